pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding

// The frame of positions 2-10: logo, progress and the step's content on the left, its
// illustration (400 wide) on the right.
Item {
    id: root
    required property OnboardingVisualCoordinator coordinator
    required property Component content
    required property string illustration

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 24
            spacing: 20

            TarrowLogo {
                logoHeight: 32
                Layout.alignment: Qt.AlignLeft
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                spacing: 24

                ProgressRow {
                    Layout.fillWidth: true
                    current: root.coordinator.currentStep + 2
                    total: root.coordinator.totalSteps + 2
                }
                Loader {
                    objectName: "stepContent"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: root.content
                }
            }
        }
        StepIllustration {
            Layout.preferredWidth: 400
            Layout.fillHeight: true
            kind: root.illustration
        }
    }
}
