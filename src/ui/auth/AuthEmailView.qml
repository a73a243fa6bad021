pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// The first sign-in page: an e-mail address, then sign-up or log-in, or a provider.
Item {
    id: root
    required property AuthVisualCoordinator coordinator
    readonly property AuthEmailViewModel viewModel: model

    AuthEmailViewModel {
        id: model
        coordinator: root.coordinator
        onFocusRequested: emailField.field.forceActiveFocus()
    }
    Component.onCompleted: model.scheduleFirstFocus()

    AuthImage {
        anchors.fill: parent
        name: "EmailView"
        fillMode: Image.Stretch
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        AuthImage {
            name: "TarrowLogo"
            Layout.preferredHeight: 32
            Layout.preferredWidth: 120
            Layout.alignment: Qt.AlignHCenter
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignHCenter
            spacing: 24

            Item { Layout.fillHeight: true }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "<i>Get started</i> with<br>Tarrow Rozaz"
                    textFormat: Text.StyledText
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.black
                    font.family: Theme.fontFamily
                    font.pixelSize: 32
                    font.weight: Font.Medium
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Your voice is your new keyboard"
                    color: Theme.black
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 400
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 8
                spacing: 20

                ErrorLine {
                    message: model.errorMessage
                    horizontalAlignment: Text.AlignHCenter
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 24
                    FormTextInput {
                        id: emailField
                        objectName: "emailField"
                        Layout.fillWidth: true
                        placeholder: "Enter your email"
                        label: "Email"
                        Component.onCompleted: text = model.email
                        onTextChanged: model.email = text
                        onAccepted: model.continueWithEmail()
                    }
                    ActionBlock {
                        objectName: "continueBlock"
                        coordinator: root.coordinator
                        text: "Continue with Email"
                        buttonHeight: 36
                        Layout.topMargin: 8
                        onClicked: model.continueWithEmail()
                    }
                }
                OAuthSection {
                    coordinator: root.coordinator
                }
            }
            BottomLinkRow {
                Layout.alignment: Qt.AlignHCenter
                prompt: "Already have an account?"
                linkText: "Log in"
                onClicked: model.goToLogin()
            }
            Item { Layout.fillHeight: true }
        }
    }
}
