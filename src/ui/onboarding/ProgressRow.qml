import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// "n of total" with its thin bar, shared by the step pages and the style picker.
RowLayout {
    id: root
    property int current: 0
    property int total: 13
    spacing: 16

    LinearProgressBar {
        objectName: "progressBar"
        Layout.fillWidth: true
        currentValue: root.current
        totalValue: root.total
        showLabel: false
        barHeight: 2
        showDividers: false
    }
    Text {
        objectName: "progressLabel"
        text: root.current + " of " + root.total
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.black
    }
}
