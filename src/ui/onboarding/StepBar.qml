import QtQuick
import QtQuick.Layouts

// The standard bottom bar of a step: Back and Next, 16 apart, at the leading edge.
RowLayout {
    id: root
    property bool answered: true
    property bool busy: false
    property bool fadeWhenDisabled: false
    property bool showBack: true
    signal back()
    signal next()

    spacing: 16
    Layout.fillWidth: true

    BackButton {
        visible: root.showBack
        Layout.preferredWidth: 144
        onClicked: root.back()
    }
    NextButton {
        answered: root.answered
        fadeWhenDisabled: root.fadeWhenDisabled
        enabled: root.answered && !root.busy
        Layout.preferredWidth: 144
        onClicked: root.next()
    }
    Item { Layout.fillWidth: true }
}
