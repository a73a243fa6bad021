pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// "Or continue with": Google, Apple and the single sign-on page.
ColumnLayout {
    id: root
    required property AuthVisualCoordinator coordinator

    spacing: 20
    Layout.topMargin: 16
    Layout.alignment: Qt.AlignHCenter

    Text {
        objectName: "providerSeparator"
        Layout.alignment: Qt.AlignHCenter
        text: "Or continue with"
        color: Theme.withOpacity(Theme.black, 0.6)
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }

    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: 16

        component Tile: SimpleScaleButton {
            id: tile
            property color tileColor: "white"
            default property alias tileContent: face.data
            width: 72
            height: 36
            contentItem: Item {}
            background: Rectangle {
                radius: 8
                color: tile.tileColor
                border.width: 1
                border.color: Theme.divider
                Item {
                    id: face
                    anchors.centerIn: parent
                    width: childrenRect.width
                    height: childrenRect.height
                }
            }
        }

        Tile {
            objectName: "googleButton"
            onClicked: root.coordinator.signInWithGoogle()
            AuthImage { name: "GoogleAuth"; width: 24; height: 24 }
        }
        Tile {
            objectName: "appleButton"
            tileColor: "black"
            onClicked: root.coordinator.signInWithApple()
            AuthImage { name: "AppleAuth"; width: 24; height: 24 }
        }
        Tile {
            objectName: "ssoButton"
            onClicked: root.coordinator.showSingleSignOn()
            Row {
                spacing: 4
                AuthImage {
                    name: "key.fill"
                    width: 14
                    height: 14
                    color: Theme.black
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "SSO"
                    color: Theme.black
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    // Offline a provider button says here why it opened nothing.
    Text {
        objectName: "providerNotice"
        visible: text.length > 0
        text: root.coordinator.providerNotice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: 280
        Layout.alignment: Qt.AlignHCenter
        color: Theme.withOpacity(Theme.black, 0.8)
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
}
