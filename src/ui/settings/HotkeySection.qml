pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Settings
import Tarrow.Components
import Tarrow.HotkeyRecorder

// One list of the hotkey panel: a recorder per entry, the remove buttons, and "Add Hotkey" while the
// list holds at most 3. Every change goes straight to the settings model.
ColumnLayout {
    id: root
    required property SettingsViewModel viewModel
    required property HotkeyRecorderHub hub
    // 0 dictation, 1 assistant, 2 hands-free
    property int section: 0
    // Rows added here that have not yet received a combination; indices are never shifted.
    property list<int> newlyAdded: []

    readonly property var list: section === 0 ? viewModel.hotkeyDataArray
        : section === 1 ? viewModel.commandModeHotkeyDataArray : viewModel.handsFreeHotkeyDataArray
    readonly property bool removable: section !== 0 || list.length >= 2

    function add() { section === 0 ? viewModel.addHotkey() : section === 1 ? viewModel.addCommandModeHotkey() : viewModel.addHandsFreeHotkey() }
    function remove(i) { section === 0 ? viewModel.removeHotkey(i) : section === 1 ? viewModel.removeCommandModeHotkey(i) : viewModel.removeHandsFreeHotkey(i) }
    function update(i, hotkey) { section === 0 ? viewModel.updateHotkey(i, hotkey) : section === 1 ? viewModel.updateCommandModeHotkey(i, hotkey) : viewModel.updateHandsFreeHotkey(i, hotkey) }
    function unmark(i) { newlyAdded = newlyAdded.filter(n => n !== i) }
    function removeRow(i) {
        remove(i)
        unmark(i)
    }

    spacing: 12
    // The remove button's column beside the recorders (the 12-point mark), kept in every row.
    readonly property int removeWidth: 12
    // The recorders' width, which the add button centres under.
    readonly property int recorderWidth: 168
    Layout.preferredWidth: recorderWidth

    Repeater {
        model: root.list.length
        RowLayout {
            id: row
            required property int index
            objectName: "hotkeyRow" + index
            spacing: 8
            // The value the row held when its recording started, for a refused only dictation hotkey.
            property var beforeRecording: undefined

            HotkeyRecorder {
                id: recorder
                objectName: "recorder"
                Layout.topMargin: 12
                fieldWidth: root.recorderWidth
                hub: root.hub
                verticalPadding: 0
                hotkeyType: "another hotkey"
                // Taken once, when the row first shows.
                existingHotkeys: root.viewModel.existingHotkeysFor(root.section, row.index)
                startRecordingOnAppear: root.newlyAdded.indexOf(row.index) >= 0
                hotkeyData: row.index < root.list.length ? root.list[row.index] : root.viewModel.defaultHotkey()
                onInvalidCombination: {
                    const onlyDictation = root.section === 0 && root.list.length < 2
                    if (onlyDictation && row.beforeRecording !== undefined)
                        root.update(row.index, row.beforeRecording)
                    root.removeRow(row.index)
                }
                // Escape on a row just added takes the row back; an older row keeps its hotkey.
                onRecordingCancelled: if (root.newlyAdded.indexOf(row.index) >= 0) root.removeRow(row.index)
                Component.onCompleted: {
                    existingHotkeys = existingHotkeys // keep the first value: no binding from here on
                }
            }
            Connections {
                target: recorder.recorderModel
                function onIsRecordingChanged() {
                    if (recorder.recorderModel.isRecording)
                        row.beforeRecording = row.index < root.list.length ? root.list[row.index] : undefined
                }
                function onHotkeyUpdated(hotkey) {
                    if (row.index >= root.list.length) return
                    root.update(row.index, hotkey)
                    root.unmark(row.index)
                }
            }
            // The remove button's place is kept where it is hidden (the only dictation hotkey), so
            // the recorders of every section stand in one column.
            Item {
                Layout.topMargin: 12 + 6
                implicitWidth: root.removeWidth
                implicitHeight: removeButton.implicitHeight
                SimpleScaleButton {
                    id: removeButton
                    objectName: "removeHotkey"
                    visible: root.removable
                    onClicked: root.removeRow(row.index)
                    contentItem: SymbolImage { name: "minus.circle.fill"; size: 12; color: Theme.systemRed }
                }
            }
        }
    }
    // Centred under the recorders and as wide as a row with its remove column, so it stands
    // at the same place in every section, with rows above it or none.
    Item {
        visible: root.list.length <= 3
        implicitWidth: root.recorderWidth + 8 + root.removeWidth
        implicitHeight: addButton.implicitHeight
        SimpleScaleButton {
            id: addButton
            objectName: "addHotkey"
            x: (root.recorderWidth - width) / 2
            onClicked: {
                const n = root.list.length
                root.add()
                root.newlyAdded = root.newlyAdded.concat([n])
            }
            contentItem: RowLayout {
                spacing: 4
                SymbolImage { name: "plus.circle.fill"; size: 16; color: Theme.primary }
                Text {
                    text: "Add Hotkey"
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.primary
                }
            }
        }
    }
}
