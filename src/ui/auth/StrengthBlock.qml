import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// "Password strength: …" and the two rule lines.
ColumnLayout {
    id: root
    property string strength
    property bool containsPersonal
    property bool longEnough
    property string personalRule

    spacing: 8

    Text {
        objectName: "strengthText"
        text: "Password strength: " + root.strength
        color: Theme.withOpacity(Theme.black, 0.9)
        font.family: Theme.fontFamily
        font.pixelSize: 10
    }
    RuleLine {
        objectName: "personalRule"
        checked: !root.containsPersonal
        text: root.personalRule
    }
    RuleLine {
        objectName: "lengthRule"
        checked: root.longEnough
        text: "Must be at least 8 characters"
    }
}
