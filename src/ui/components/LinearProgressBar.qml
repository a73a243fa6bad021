pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A horizontal progress bar with an optional label row and an optional split into one segment per step.
ColumnLayout {
    id: root
    property int currentValue: 0
    property int totalValue: 0
    property string description
    property bool showLabel: true
    property real barHeight: 6
    property bool showDividers: false
    readonly property real fraction: totalValue < 1 ? 0 : currentValue / totalValue

    spacing: 8

    RowLayout {
        visible: root.showLabel
        Layout.fillWidth: true
        Row {
            spacing: 4
            Text {
                text: qsTr("%1/%2").arg(root.currentValue).arg(root.totalValue)
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.black
            }
            Text {
                text: root.description
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.systemGray
            }
        }
        Item { Layout.fillWidth: true }
        Text {
            text: qsTr("%1%").arg(Utilities.progressPercent(root.currentValue, root.totalValue))
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.black
        }
    }

    Item {
        id: bar
        Layout.fillWidth: true
        Layout.preferredHeight: root.barHeight
        implicitWidth: 120

        Rectangle {
            visible: !segments.visible
            width: parent.width
            height: root.barHeight
            radius: height / 2
            color: Theme.lightGrey
        }
        Row {
            id: segments
            visible: root.totalValue > 0 && root.showDividers
            spacing: 4
            Repeater {
                model: segments.visible ? root.totalValue : 0
                delegate: Rectangle {
                    width: Utilities.segmentWidth(bar.width, root.totalValue, 4)
                    height: root.barHeight
                    radius: height / 2
                    color: Theme.lightGrey
                }
            }
        }
        Rectangle {
            objectName: "fill"
            width: bar.width * root.fraction
            height: root.barHeight
            radius: height / 2
            color: Theme.primary
            Behavior on width { NumberAnimation { duration: 800; easing.type: Easing.OutCubic } }
        }
    }
}
