import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// One example use on the final screen: icon and title in a rounded outline; shown while isVisible.
Item {
    id: root
    property string iconName
    property real iconShift: 0
    property string title
    property bool isVisible: false

    implicitHeight: row.implicitHeight + 24
    opacity: isVisible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 400; easing.type: Easing.InQuad } }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        OnboardingIcon {
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: -root.iconShift
            Layout.rightMargin: root.iconShift
            name: root.iconName
            size: 24
        }
        Text {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.black
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Theme.divider
    }
}
