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
