import QtQuick
import Tarrow.Auth

// The sign-in flow: exactly one page, the coordinator's current one, swapped without transition.
// Each appearance builds the page and its model afresh.
Item {
    id: root
    required property AuthVisualCoordinator coordinator
    readonly property Item page: loader.item

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: {
            switch (root.coordinator.currentPage) {
            case "registrationPage": return registration
            case "loginPage": return login
            case "forgotPasswordPage": return forgotPassword
            case "ssoPage": return sso
            }
            return emailPage
        }
    }

    Component { id: emailPage; AuthEmailView { coordinator: root.coordinator } }
    Component { id: registration; AuthRegistrationView { coordinator: root.coordinator } }
    Component { id: login; AuthLoginView { coordinator: root.coordinator } }
    Component { id: forgotPassword; ForgotPasswordView { coordinator: root.coordinator } }
    Component { id: sso; AuthSSOView { coordinator: root.coordinator } }
}
