import QtQuick
import Tarrow.Components
import Tarrow.Overlay

// The Undo button at the end of a cancelled dictation's toast: processes the kept recording and
// closes its toast.
SimpleScaleButton {
    id: root
    required property NewBarToastViewModel toast

    objectName: "undoButton"
    pressedScale: 0.97
    rightPadding: 8

    contentItem: Row {
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow.uturn.backward"
            size: 12
            color: Theme.black
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "undoLabel"
            text: qsTr("Undo")
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.black
        }
    }

    onClicked: root.toast.triggerButton()
}
