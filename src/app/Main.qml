import QtQuick
import QtQuick.Window
import Tarrow.Onboarding

Window {
    id: root
    // The onboarding flow's services, handed in by the application.
    required property OnboardingServices onboardingServices

    width: 964
    height: 651
    minimumWidth: 964
    maximumWidth: 964
    minimumHeight: 651
    maximumHeight: 651
    visible: true
    title: "Dashboard"
    color: "#FFFFFF"

    // The flow while onboarding is incomplete (the shell adds the sign-in gate and the dashboard).
    Loader {
        anchors.fill: parent
        active: !root.onboardingServices.onboardingComplete
        sourceComponent: OnboardingView { services: root.onboardingServices }
    }
    OnboardingAlertHost {}
}
