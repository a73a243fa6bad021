import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Overlay

// The "Open" button at the end of a permission toast: runs the toast's action (opening the
// settings page) and then closes the toast it sits in.
ScaleButton {
    id: root
    required property NewBarToastViewModel toast

    objectName: "permissionOpenButton"
    textColor: Theme.black
    backgroundColor: "white"
    borderColor: Theme.withOpacity(Theme.grey, 0.5)
    borderWidth: 1
    fixedHeight: 48
    cornerRadius: 8
    showGradient: false
    buttonPadding: 8
    implicitWidth: 120

    label: Component {
        RowLayout {
            width: root.availableWidth
            spacing: 6
            Icon {
                Layout.alignment: Qt.AlignVCenter
                name: "SystemSettings"
                size: 24
                color: "transparent"
            }
            Text {
                Layout.alignment: Qt.AlignVCenter
                objectName: "openLabel"
                text: qsTr("Open")
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: root.textColor
            }
            Item { Layout.fillWidth: true }
            VerticalDivider { Layout.preferredHeight: 24 }
            Icon {
                Layout.alignment: Qt.AlignVCenter
                name: "chevron.down"
                size: 12
                color: Theme.systemGray
            }
        }
    }

    onClicked: root.toast.triggerButton()
}
