import QtQuick
import Tarrow.Components

// A prompt and a link button at the foot of a sign-in page.
Row {
    id: root
    property string prompt
    property string linkText
    signal clicked()

    spacing: 2

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.prompt
        color: Theme.withOpacity(Theme.black, 0.6)
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    SimpleScaleButton {
        objectName: "bottomLink"
        anchors.verticalCenter: parent.verticalCenter
        padding: 2
        text: root.linkText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        onClicked: root.clicked()
    }
}
