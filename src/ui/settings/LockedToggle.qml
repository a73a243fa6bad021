import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A switch the organisation's policy holds: a lock and a dimmed switch that takes no clicks.
RowLayout {
    id: root
    property bool isOn: false
    SymbolImage { name: "lock.fill"; size: 12; color: "#FF9500" }
    CustomToggle {
        objectName: "lockedSwitch"
        isOn: root.isOn
        enabled: false
        opacity: 0.5
    }
}
