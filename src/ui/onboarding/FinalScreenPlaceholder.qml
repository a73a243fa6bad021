import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding

// Position 11 until the final screen arrives: "Start Now!" completes onboarding.
Item {
    id: root
    required property OnboardingServices services

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 24
        TarrowLogo { logoHeight: 32; Layout.alignment: Qt.AlignHCenter }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "You're all set!"
            font.family: Theme.fontFamily
            font.pixelSize: 32
            font.weight: Font.Medium
            color: Theme.black
        }
        ScaleButton {
            objectName: "startNowButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: false
            Layout.preferredWidth: 144
            text: "Start Now!"
            onClicked: root.services.completeOnboarding()
        }
    }
}
