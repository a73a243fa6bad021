import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// The step bar's "Back": the arrow and the word, black on white with a light border.
ScaleButton {
    id: root
    objectName: "backButton"
    text: "Back"
    textColor: Theme.black
    backgroundColor: "white"
    borderColor: Theme.divider
    font.pixelSize: 13
    Layout.fillWidth: false
    Layout.maximumWidth: 144
    label: Component {
        Row {
            spacing: 8
            OnboardingIcon {
                name: "arrow.left"
                size: 13
                color: Theme.black
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Back"
                font: root.font
                color: Theme.black
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
