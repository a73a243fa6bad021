import QtQuick
import Tarrow.Dashboard
import Tarrow.Overlay

// The dashboard as the window shows it, with the alert host's content over a dimmed window.
Item {
    id: root
    required property DashboardModels models
    property UpdateCheck updater: null
    readonly property alias dashboard: dashboard
    width: 964
    height: 651

    DashboardView {
        id: dashboard
        anchors.fill: parent
        models: root.models
        updater: root.updater
        // The settings module's pages are not part of this program (the settings gallery draws
        // them): a labelled stand-in fills their slots, so a page slot left empty shows as a fault.
        settingsPage: standIn
        referralsPage: standIn
        styleMatchingPage: standIn
    }
    Component {
        id: standIn
        Item {
            Text {
                anchors.centerIn: parent
                text: "This page is drawn by the settings gallery"
                font.pixelSize: 14
                color: "#666666"
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: root.models.alerts.isPresented
        color: Qt.rgba(0, 0, 0, 0.3)
    }
    // Centred at the size the card asks for, as the window's own alert host shows it.
    AlertContentHost {
        anchors.centerIn: parent
        controller: root.models.alerts
    }
}
