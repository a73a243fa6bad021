import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dictionary

// The one term in edit mode: term field, replacement field for replacements, Save and Cancel.
ColumnLayout {
    id: root
    property string editText
    property string editReplacementText
    property bool isReplacement: false
    signal editTextEdited(string text)
    signal editReplacementTextEdited(string text)
    signal save()
    signal cancel()

    spacing: 8
    // The cursor is in the term field as soon as the row switches to edit mode.
    onVisibleChanged: if (visible) termField.forceActiveFocus()

    Item { implicitHeight: 6 }
    TextField {
        id: termField
        objectName: "editTermField"
        Layout.fillWidth: true
        text: root.editText
        leftPadding: 16; rightPadding: 16; topPadding: 10; bottomPadding: 10
        font.family: Theme.fontFamily
        background: Rectangle { radius: 6; color: Qt.rgba(0.86, 0.86, 0.89, 0.5) }
        onTextEdited: root.editTextEdited(text)
    }
    TextField {
        objectName: "editReplacementField"
        visible: root.isReplacement
        Layout.fillWidth: true
        text: root.editReplacementText
        placeholderText: "Replacement"
        leftPadding: 16; rightPadding: 16; topPadding: 10; bottomPadding: 10
        font.family: Theme.fontFamily
        background: Rectangle { radius: 6; color: Qt.rgba(0.86, 0.86, 0.89, 0.5) }
        onTextEdited: root.editReplacementTextEdited(text)
        onAccepted: root.save()
    }
    RowLayout {
        spacing: 6
        Layout.bottomMargin: 6
        ScaleButton { objectName: "saveEdit"; Layout.fillWidth: false; Layout.maximumWidth: 96; text: "Save"; fixedHeight: 28; cornerRadius: 14
                      font.pixelSize: 12; onClicked: root.save() }
        ScaleButton { objectName: "cancelEdit"; Layout.fillWidth: false; Layout.maximumWidth: 96; text: "Cancel"; fixedHeight: 28; cornerRadius: 14
                      font.pixelSize: 12; textColor: "black"; backgroundColor: Theme.lightGrey; onClicked: root.cancel() }
    }
}
