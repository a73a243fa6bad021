import QtQuick
import QtQuick.Layouts

// A one-point vertical rule.
Rectangle {
    implicitWidth: 1
    implicitHeight: 1
    Layout.fillHeight: true
    color: Theme.divider
}
