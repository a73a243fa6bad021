import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dashboard

// The phone edition's card: where to find it and its QR code.
Item {
    id: root
    signal close()
    anchors.fill: parent

    Rectangle {
        anchors.centerIn: parent
        width: 400; height: 600
        radius: 16
        color: "white"
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24; Layout.rightMargin: 24; Layout.topMargin: 24; Layout.bottomMargin: 12
                Text { text: "Dictate anywhere on your iPhone"; font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.black }
                Item { Layout.fillWidth: true }
                SimpleScaleButton {
                    objectName: "closeButton"
                    contentItem: Icon { name: "xmark"; size: 12; color: Theme.grey }
                    onClicked: root.close()
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            ColumnLayout {
                Layout.preferredWidth: 400 - 32
                Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 16; Layout.bottomMargin: 24
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "Search \"Tarrow Rozaz\" on the App Store"
                           font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.Medium; color: Theme.black }
                    Text { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: "Or scan the QR code below"
                           font.family: Theme.fontFamily; font.pixelSize: 13; color: Theme.black; opacity: 0.6 }
                }
                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 180; Layout.preferredHeight: 180
                    source: Qt.resolvedUrl("../Components/icons/iOSQRCode.svg")
                    sourceSize: Qt.size(184, 184)
                    smooth: false
                    fillMode: Image.PreserveAspectFit
                }
                Text { Layout.alignment: Qt.AlignHCenter; text: "Make sure to sign in with the same account!"
                       font.family: Theme.fontFamily; font.pixelSize: 13; color: Theme.black; opacity: 0.6 }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
