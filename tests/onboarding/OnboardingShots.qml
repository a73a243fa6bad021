import QtQuick
import Tarrow.Onboarding

// One window of the application's size showing the flow with the alert host above it.
Rectangle {
    id: root
    required property OnboardingServices services
    width: 964
    height: 651
    color: "white"

    OnboardingView {
        objectName: "flow"
        anchors.fill: parent
        services: root.services
    }
    OnboardingAlertHost {}
}
