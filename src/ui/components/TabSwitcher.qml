pragma ComponentBehavior: Bound
import QtQuick

// A horizontally scrolling row of pill tabs, one per title; `selection` is the selected title
// (compared exactly). A click sets `selection` and emits `selected`.
Item {
    id: root
    property string selection
    property var options: [] // an array: Qt 6.4 drops a typed list given as an initial property
    signal selected(string title)
    // Room kept around the pills inside the clip, so a focus ring is drawn whole.
    readonly property real ringRoom: 4

    implicitHeight: 28

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: -root.ringRoom
        contentWidth: row.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            objectName: "tabRow"
            y: root.ringRoom
            leftPadding: root.ringRoom
            rightPadding: root.ringRoom
            spacing: 12
            Repeater {
                model: root.options
                delegate: ScaleButton {
                    required property string modelData
                    readonly property bool isSelected: root.selection === modelData
                    text: modelData
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    textColor: isSelected ? "white" : Theme.withOpacity(Theme.black, 0.7)
                    backgroundColor: isSelected ? Qt.rgba(0.31, 0.27, 0.7, 1) : "transparent"
                    borderColor: isSelected ? undefined : Theme.lightGrey
                    borderWidth: 1
                    fixedHeight: 28
                    cornerRadius: 14
                    buttonPadding: 12
                    width: implicitWidth
                    height: 28
                    onClicked: {
                        root.selection = modelData
                        root.selected(modelData)
                    }
                }
            }
        }
    }
}
