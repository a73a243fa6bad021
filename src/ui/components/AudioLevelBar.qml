pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.Components

// A ten-segment live level meter: the largest level lights the bars up to it.
Item {
    id: root
    property var audioLevels: [] // an array: Qt 6.4 drops a typed list given as an initial property
    readonly property int activeCount: Utilities.activeLevelBarCount(audioLevels)

    implicitWidth: 10 * 4 + 9 * 2
    implicitHeight: 24

    Row {
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: 10
            delegate: Rectangle {
                required property int index
                readonly property bool active: index < root.activeCount
                anchors.bottom: parent.bottom
                width: 4
                height: 8 + index
                radius: 2
                color: !active ? Theme.systemGray
                     : index < 4 ? Theme.systemRed
                     : index < 7 ? Theme.systemYellow : Theme.systemGreen
                opacity: active ? 1.0 : 0.3
                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }
            }
        }
    }
}
