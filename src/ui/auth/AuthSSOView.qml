pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// Single sign-on: the work address, then the organisation's sign-in in the browser.
AuthTwoColumnFrame {
    id: root
    required property AuthVisualCoordinator coordinator
    readonly property AuthLoginViewModel viewModel: model

    prompt: "Don't have SSO?"
    linkText: "Go back ←"
    onLinkClicked: root.coordinator.currentPage = "loginPage"

    AuthLoginViewModel {
        id: model
        coordinator: root.coordinator
        forSingleSignOn: true
        onFocusRequested: emailField.field.forceActiveFocus()
    }
    Component.onCompleted: model.scheduleFirstFocus()

    PageHeader { title: "Log in with SSO 🔑" }

    FormTextInput {
        id: emailField
        objectName: "emailField"
        Layout.fillWidth: true
        placeholder: "Enter your email"
        label: "Email"
        Component.onCompleted: text = model.email
        onTextChanged: model.email = text
        onAccepted: model.signInWithSSO()
    }

    ErrorLine { objectName: "errorLine"; message: model.errorMessage }

    ActionBlock {
        objectName: "ssoBlock"
        coordinator: root.coordinator
        text: "Sign in with SSO"
        isLoading: model.isLoading
        buttonEnabled: !model.isLoading
        onClicked: model.signInWithSSO()
    }
}
