pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// Overlapping application logos beside a title and a description, inside a faint gradient outline.
Item {
    id: root
    // Each: { imageName, size, showCircleBackground }
    property var logos: [] // plain objects: imageName, size, showCircleBackground
    property string title
    property string description

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 16
    Layout.fillWidth: true

    GradientOutline {
        anchors.fill: parent
        radius: 12
        stops: [[0.0, Theme.divider], [0.6, Theme.withOpacity(Theme.divider, 0.7)], [1.0, Theme.withOpacity(Theme.divider, 0.2)]]
    }
    RowLayout {
        id: row
        x: 8
        y: 8
        width: root.width - 16
        spacing: 12
        Row {
            spacing: -8
            Repeater {
                model: root.logos
                Item {
                    id: logo
                    required property var modelData
                    width: Math.max(36, modelData.size)
                    height: Math.max(36, modelData.size)
                    Rectangle {
                        visible: logo.modelData.showCircleBackground
                        anchors.centerIn: parent
                        width: 36
                        height: 36
                        radius: 18
                        color: Theme.lightGrey
                        border.color: "white"
                        border.width: 2
                    }
                    Image {
                        anchors.centerIn: parent
                        width: logo.modelData.size
                        height: logo.modelData.size
                        source: "images/" + logo.modelData.imageName + ".svg"
                        sourceSize: Qt.size(logo.modelData.size * 2, logo.modelData.size * 2)
                        fillMode: Image.PreserveAspectFit
                    }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: root.title
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.withOpacity(Theme.black, 0.9)
            }
            Text {
                Layout.fillWidth: true
                text: root.description
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: Theme.black
                opacity: 0.6
            }
        }
    }
}
