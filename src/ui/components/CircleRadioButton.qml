import QtQuick

// A round radio button for one value; buttons sharing `selectedID` form a group. A click sets
// `selectedID` to `buttonID` (also when already selected) and emits `selected`.
SimpleScaleButton {
    id: root
    // Any comparable value (an answer's text, a severity).
    property var buttonID
    property var selectedID
    readonly property bool isSelected: selectedID === buttonID
    signal selected(var buttonID)

    focusRadius: 12
    implicitWidth: 24
    implicitHeight: 24

    // The whole 18 x 18 square takes clicks, not only the drawn ring.
    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        Rectangle {
            anchors.centerIn: parent
            width: 18
            height: 18
            radius: 9
            color: "transparent"
            border.width: 1.2
            border.color: root.isSelected ? Theme.primary : Theme.lightPurple
        }
        Rectangle {
            anchors.centerIn: parent
            visible: root.isSelected
            width: 12
            height: 12
            radius: 6
            color: Theme.primary
        }
    }

    onClicked: {
        selectedID = buttonID
        selected(buttonID)
    }
}
