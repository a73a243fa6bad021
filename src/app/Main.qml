import QtQuick
import QtQuick.Window
import Tarrow.Shell
import Tarrow.Dashboard
import Tarrow.Auth
import Tarrow.Onboarding
import Tarrow.OnboardingPractice
import Tarrow.App

// The dashboard window: fixed 964 × 651, no maximise (shrunk to fit a screen that cannot hold it).
// The pages fill the root view's slots.
FittedWindow {
    id: root

    required property AppViewModel appView
    required property UpdaterService updater
    required property DashboardModels dashboardModels
    // The settings, referrals and style-matching pages' models.
    required property DashboardPages dashboardPages
    // The onboarding flow's services, handed in by the application.
    required property OnboardingServices onboardingServices
    // Offered from the dashboard to a user who has not picked writing styles yet.
    property PersonalizationIntro personalizationIntro: null

    designWidth: 964
    designHeight: 651
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint
           | Qt.WindowCloseButtonHint
    visible: true
    title: "Dashboard"
    color: "#FFFFFF"

    // A returning user's dashboard compiles on the loader thread while the window's first frame and
    // the session restore run; the page's loader then finds its types ready.
    readonly property Component dashboardTypes: appView.hasCompletedOnboarding
        ? Qt.createComponent("qrc:/Tarrow/App/AppDashboard.qml", Component.Asynchronous) : null

    // The page the sign-in state asks for is made and the loader has left it (start-up warnings
    // wait for it).
    readonly property bool pageShown: shownView.pageShown

    AppView {
        id: shownView
        anchors.fill: parent
        viewModel: root.appView
        authPage: Component {
            LazyPage {
                page: "qrc:/Tarrow/Auth/AuthView.qml"
                properties: ({coordinator: AuthVisualCoordinator})
            }
        }
        onboardingPage: Component {
            LazyPage {
                page: "qrc:/Tarrow/Onboarding/OnboardingView.qml"
                properties: ({services: root.onboardingServices})
            }
        }
        dashboardPage: Component {
            LazyPage {
                page: "qrc:/Tarrow/App/AppDashboard.qml"
                properties: ({models: root.dashboardModels, pages: root.dashboardPages, updater: root.updater,
                              intro: root.personalizationIntro, onboardingServices: root.onboardingServices})
            }
        }
    }
}
