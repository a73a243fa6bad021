pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// Sign-up with full name, e-mail and password, then "Verify your email"; offline, where no mail
// goes out and the account is confirmed at once, "Your account is ready" instead.
AuthTwoColumnFrame {
    id: root
    required property AuthVisualCoordinator coordinator
    readonly property AuthRegistrationViewModel viewModel: model
    property bool isSecureTextEntry: true
    readonly property bool accountReady: model.showEmailConfirmation && root.coordinator.offline

    prompt: model.showEmailConfirmation ? "Continue to" : "Already have an account?"
    linkText: model.showEmailConfirmation ? "log in manually" : "Log in"
    onLinkClicked: {
        if (root.accountReady)
            model.continueToLogIn()
        else
            root.coordinator.currentPage = "loginPage"
    }
    // Under the form, outside its scrolled part: with an error line the fields scroll, and the button
    // and the terms line under it stay whole.
    formFooter: ActionBlock {
        objectName: "createAccountBlock"
        visible: !model.showEmailConfirmation
        coordinator: root.coordinator
        text: "Create Account"
        isLoading: model.isLoading
        onClicked: model.signUp()
    }

    AuthRegistrationViewModel {
        id: model
        coordinator: root.coordinator
        onFocusRequested: field => {
            const target = field === "fullName" ? nameField : field === "email" ? emailField : passwordField
            target.field.forceActiveFocus()
        }
    }
    Component.onCompleted: model.scheduleFirstFocus()

    PageHeader {
        title: root.accountReady ? "Your account is ready"
                                 : model.showEmailConfirmation ? "Verify your email" : "Registration"
        description: root.accountReady
                     ? "Tarrow is running offline, so no e-mail is sent: your account can be used now. Log in with your e-mail and password."
                     : model.showEmailConfirmation
                       ? "Please check your email for the verification link and directions." : ""
    }

    ColumnLayout {
        visible: !model.showEmailConfirmation
        Layout.fillWidth: true
        spacing: 16
        FormTextInput {
            id: nameField
            objectName: "fullNameField"
            Layout.fillWidth: true
            placeholder: "Enter your full name"
            label: "Full Name"
            onTextChanged: model.fullName = text
            onAccepted: (model.email.length > 0 ? passwordField : emailField).field.forceActiveFocus()
        }
        FormTextInput {
            id: emailField
            objectName: "emailField"
            Layout.fillWidth: true
            placeholder: "Enter your email"
            label: "Email"
            Component.onCompleted: text = model.localEmail
            onTextChanged: model.localEmail = text
            onAccepted: passwordField.field.forceActiveFocus()
        }
        SecureTextInput {
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            placeholder: "Enter your password"
            label: "Password"
            isSecureTextEntry: root.isSecureTextEntry
            onIsSecureTextEntryChanged: root.isSecureTextEntry = isSecureTextEntry
            onTextChanged: model.password = text
            Connections {
                target: passwordField.field
                function onAccepted() { model.signUp() }
            }
        }
        StrengthBlock {
            strength: model.passwordStrength
            containsPersonal: model.containsNameOrEmail
            longEnough: model.isPasswordLongEnough
            personalRule: "Cannot contain your name or email address"
        }
    }

    ErrorLine {
        objectName: "errorLine"
        message: model.showEmailConfirmation ? "" : model.errorMessage
    }

    AuthPrimaryButton {
        objectName: "logInNowButton"
        visible: root.accountReady
        Layout.topMargin: 24
        text: "Log in"
        onClicked: model.continueToLogIn()
        // The way on takes the keyboard (Space) from the password field that has gone.
        onVisibleChanged: if (visible) forceActiveFocus()
    }

    ColumnLayout {
        visible: model.showEmailConfirmation && !root.coordinator.offline
        Layout.fillWidth: true
        spacing: 8
        AuthPrimaryButton {
            objectName: "resendButton"
            Layout.topMargin: 24
            text: "Resend email"
            isLoading: model.isLoading
            onClicked: model.resendVerificationEmail()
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
