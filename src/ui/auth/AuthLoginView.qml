pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// E-mail and password log-in.
AuthTwoColumnFrame {
    id: root
    required property AuthVisualCoordinator coordinator
    readonly property AuthLoginViewModel viewModel: model
    property bool isSecureTextEntry: true

    prompt: "Don't have an account?"
    linkText: "Create Account"
    onLinkClicked: root.coordinator.currentPage = "registrationPage"

    AuthLoginViewModel {
        id: model
        coordinator: root.coordinator
        onFocusRequested: field => (field === "password" ? passwordField : emailField).field.forceActiveFocus()
    }
    Component.onCompleted: model.scheduleFirstFocus()
    // A provider's notice comes under the form: where the form then has to scroll, it shows its top,
    // so the page keeps its title in sight (a long error may have scrolled it down).
    Connections {
        target: root.coordinator
        function onProviderNoticeChanged() {
            if (root.coordinator.providerNotice.length > 0) root.showTop()
        }
    }

    PageHeader { title: "Welcome back! 👋" }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 16
        FormTextInput {
            id: emailField
            objectName: "emailField"
            Layout.fillWidth: true
            placeholder: "Enter your email"
            label: "Email"
            Component.onCompleted: text = model.email
            onTextChanged: model.email = text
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
                function onAccepted() { model.signIn() }
            }
        }
        SimpleScaleButton {
            objectName: "forgotPasswordLink"
            Layout.alignment: Qt.AlignRight
            text: "Forgot Password"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            onClicked: root.coordinator.currentPage = "forgotPasswordPage"
        }
    }

    ErrorLine { objectName: "errorLine"; message: model.errorMessage }

    ActionBlock {
        objectName: "logInBlock"
        coordinator: root.coordinator
        text: "Log In"
        isLoading: model.isLoading
        buttonEnabled: !model.isLoading
        onClicked: model.signIn()
    }

    formFooter: OAuthSection { coordinator: root.coordinator }
}
