pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// The three reset steps: ask for the link, link sent, set the new password.
Item {
    id: root
    required property AuthVisualCoordinator coordinator
    readonly property ForgotPasswordViewModel viewModel: model

    ForgotPasswordViewModel {
        id: model
        coordinator: root.coordinator
        onFocusRequested: field => (field === "email" ? emailField : newPasswordField).field.forceActiveFocus()
    }
    Component.onCompleted: model.scheduleFirstFocus()

    AuthImage {
        x: 24
        y: 24
        width: 90
        height: 24
        name: "TarrowLogo"
    }

    ColumnLayout {
        width: Math.min(400, parent.width)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 24 + 72
            spacing: 16

            LinearProgressBar {
                objectName: "progress"
                Layout.fillWidth: true
                currentValue: model.currentStep
                totalValue: 3
                showLabel: false
                barHeight: 2
                showDividers: false
            }

            // Step 1: the address.
            ColumnLayout {
                objectName: "stepRequest"
                visible: model.currentStep === 1
                Layout.fillWidth: true
                spacing: 16
                PageHeader {
                    title: "Forgot password?"
                    description: "Don't worry, we'll send you reset instructions."
                }
                FormTextInput {
                    id: emailField
                    objectName: "emailField"
                    Layout.fillWidth: true
                    placeholder: "Enter your email"
                    label: "Email"
                    Component.onCompleted: text = model.email
                    onTextChanged: model.email = text
                    onAccepted: model.sendResetLink()
                }
                ErrorLine { objectName: "errorLine1"; message: model.errorMessage }
                AuthPrimaryButton {
                    objectName: "nextButton"
                    Layout.topMargin: 8
                    text: "Next"
                    isLoading: model.isLoading
                    enabled: !model.isLoading
                    onClicked: model.sendResetLink()
                }
            }

            // Step 2: sent.
            ColumnLayout {
                objectName: "stepSent"
                visible: model.currentStep === 2
                Layout.fillWidth: true
                spacing: 16
                PageHeader {
                    title: "Reset password"
                    description: "Please check your email for the password reset link and directions."
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AuthPrimaryButton {
                        objectName: "resendButton"
                        Layout.topMargin: 24
                        text: "Resend email"
                        isLoading: model.isLoading
                        onClicked: model.resendResetLink()
                    }
                    Text {
                        Layout.topMargin: 16
                        Layout.alignment: Qt.AlignHCenter
                        text: "If you don't see the email, check your spam folder"
                        color: Theme.withOpacity(Theme.black, 0.6)
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                }
            }

            // Step 3: the new password.
            ColumnLayout {
                objectName: "stepNewPassword"
                visible: model.currentStep === 3
                Layout.fillWidth: true
                spacing: 16
                PageHeader {
                    title: "Set new password"
                    description: "Please set your new login password."
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    SecureTextInput {
                        id: newPasswordField
                        objectName: "newPasswordField"
                        Layout.fillWidth: true
                        placeholder: "Enter new password"
                        label: "New Password"
                        isSecureTextEntry: !model.isPasswordVisible
                        onIsSecureTextEntryChanged: model.isPasswordVisible = !isSecureTextEntry
                        onTextChanged: model.newPassword = text
                        Connections {
                            target: newPasswordField.field
                            function onAccepted() { confirmField.field.forceActiveFocus() }
                        }
                    }
                    SecureTextInput {
                        id: confirmField
                        objectName: "confirmPasswordField"
                        Layout.fillWidth: true
                        placeholder: "Confirm new password"
                        label: "Confirm Password"
                        isSecureTextEntry: !model.isPasswordVisible
                        onIsSecureTextEntryChanged: model.isPasswordVisible = !isSecureTextEntry
                        onTextChanged: model.confirmPassword = text
                        Connections {
                            target: confirmField.field
                            function onAccepted() { model.setNewPassword() }
                        }
                    }
                }
                StrengthBlock {
                    Layout.bottomMargin: 8
                    strength: model.passwordStrength
                    containsPersonal: model.containsEmail
                    longEnough: model.isPasswordLongEnough
                    personalRule: "Cannot contain your email address"
                }
                ErrorLine { objectName: "errorLine3"; message: model.errorMessage }
                AuthPrimaryButton {
                    objectName: "setPasswordButton"
                    Layout.topMargin: 24
                    text: "Set new password"
                    isLoading: model.isLoading
                    enabled: !model.isLoading
                    onClicked: model.setNewPassword()
                }
            }
        }

        Item { Layout.fillHeight: true }

        SimpleScaleButton {
            objectName: "backToLogIn"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 24
            onClicked: root.coordinator.currentPage = "loginPage"
            contentItem: Row {
                spacing: 8
                AuthImage {
                    name: "arrow.left"
                    width: 12
                    height: 12
                    color: Theme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Back to Log In"
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
            }
        }
    }
}
