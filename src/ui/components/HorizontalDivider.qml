import QtQuick
import QtQuick.Layouts

// A one-point horizontal rule.
Rectangle {
    implicitHeight: 1
    implicitWidth: 1
    Layout.fillWidth: true
    color: Theme.divider
}
