pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.Settings
import QtQuick.Layouts
import QtQuick.Controls
import Tarrow.Components
import Tarrow.Overlay

// The dictation languages: auto-detect, or a searchable grid of languages with the chosen ones as
// chips. Every change is stored at once; there is nothing to apply or cancel.
Item {
    id: root
    // Opened, the search field has focus: typing finds a language at once.
    readonly property Item initialFocusItem: search
    required property SettingsViewModel viewModel
    readonly property LanguageSelectionModel selection: working

    implicitWidth: 540 + 1 + 240
    implicitHeight: 540
    width: implicitWidth
    height: implicitHeight

    LanguageSelectionModel {
        id: working
        viewModel: root.viewModel
    }
    // Each showing starts from the stored settings again.
    onVisibleChanged: if (visible) working.reload()

    Rectangle {
        id: body
        anchors.fill: parent
        radius: 12
        color: "white"
        clip: true

        RowLayout {
            anchors.fill: parent
            spacing: 0

            ColumnLayout {
                Layout.preferredWidth: 540
                Layout.fillHeight: true
                Layout.margins: 24
                spacing: 16

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: "Preferred Languages"
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        color: Theme.black
                    }
                    Item { Layout.fillWidth: true }
                    RowLayout {
                        spacing: 8
                        Layout.rightMargin: 24 // clear of the close button
                        Text {
                            text: "Auto-detect"
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.black
                        }
                        CustomToggle {
                            objectName: "autoDetectToggle"
                            isOn: working.tempIsAutoDetect
                            onToggled: on => working.tempIsAutoDetect = on
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 36
                    radius: 18
                    color: Theme.lightGrey
                    RowLayout {
                        anchors.fill: parent
                        spacing: 6
                        Icon {
                            Layout.leftMargin: 12
                            name: "magnifyingglass"
                            size: 14
                            color: Theme.withOpacity(Theme.black, 0.5)
                        }
                        TextField {
                            id: search
                            objectName: "languageSearch"
                            Layout.fillWidth: true
                            placeholderText: "Search for any languages"
                            text: working.searchText
                            onTextEdited: working.searchText = text
                            background: null
                            color: Theme.black
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            selectByMouse: true
                            // Focused when the panel opens: a ring shows where typing goes.
                            FocusRing { cornerRadius: 6 }
                        }
                        SimpleScaleButton {
                            objectName: "clearSearch"
                            visible: working.searchText.length > 0
                            Layout.rightMargin: 12
                            pressedScale: 1
                            onClicked: working.searchText = ""
                            contentItem: SymbolImage { name: "xmark.circle.fill"; size: 14; color: Theme.systemGray }
                        }
                    }
                }
                ScrollView {
                    id: languageScroll
                    objectName: "languageScroll"
                    // The grid keeps `ringRoom` clear on every side inside the clip, so a focused card's
                    // ring (2 outside the card) is drawn whole, also at the end of the list.
                    readonly property int ringRoom: 3
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    // Three children: the size is the one that shows.
                    contentHeight: working.tempIsAutoDetect ? autoDetectMessage.implicitHeight
                                   : working.candidates.length === 0 ? noLanguageFound.implicitHeight
                                   : languageGrid.implicitHeight + 2 * ringRoom
                    ScrollBar.vertical.policy: ScrollBar.AsNeeded

                    Text {
                        id: autoDetectMessage
                        objectName: "autoDetectMessage"
                        visible: working.tempIsAutoDetect
                        width: parent.width
                        topPadding: 40
                        bottomPadding: 40
                        text: "Language selection is disabled when auto-detect is enabled. Tarrow will detect the language you are speaking."
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.withOpacity(Theme.black, 0.6)
                    }
                    Text {
                        id: noLanguageFound
                        objectName: "noLanguageFound"
                        visible: !working.tempIsAutoDetect && working.candidates.length === 0
                        width: parent.width
                        topPadding: 40
                        bottomPadding: 40
                        text: "No languages match \u201C" + working.searchText + "\u201D"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.withOpacity(Theme.black, 0.6)
                    }
                    GridLayout {
                        id: languageGrid
                        objectName: "languageGrid"
                        visible: !working.tempIsAutoDetect
                        width: parent.width - 2 * languageScroll.ringRoom
                        x: languageScroll.ringRoom
                        y: languageScroll.ringRoom
                        columns: 3
                        rowSpacing: 10
                        columnSpacing: 8
                        Repeater {
                            model: working.tempIsAutoDetect ? [] : working.candidates
                            LanguageCard {
                                id: card
                                required property var modelData
                                objectName: "language_" + modelData.code
                                code: modelData.code
                                displayName: modelData.displayName
                                isSelected: working.tempSelectedLanguages.indexOf(modelData.code) >= 0
                                Layout.fillWidth: true
                                Layout.preferredWidth: 10
                                Layout.minimumWidth: 10
                                onSelect: working.toggle(modelData.code)
                                // Brought into sight, its ring with it, when it takes focus from the keyboard.
                                onActiveFocusChanged: if (activeFocus) Utilities.bringIntoSight(languageScroll.contentItem, card, languageScroll.ringRoom)
                            }
                        }
                    }
                }
            }
            VerticalDivider { Layout.fillHeight: true }
            ColumnLayout {
                Layout.preferredWidth: 240
                Layout.maximumWidth: 240
                Layout.fillHeight: true
                Layout.margins: 24
                spacing: 16

                Text {
                    text: "Selected"
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: Theme.black
                }
                Text {
                    objectName: "selectedStatus"
                    visible: working.tempIsAutoDetect || working.tempSelectedLanguages.length === 0
                    Layout.fillWidth: true
                    text: working.tempIsAutoDetect ? "Auto-detect is enabled" : "No languages selected"
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.withOpacity(Theme.black, 0.6)
                }
                ScrollView {
                    visible: !working.tempIsAutoDetect && working.tempSelectedLanguages.length > 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    Column {
                        objectName: "chipList"
                        x: 2
                        y: 2
                        width: parent.width - 4
                        spacing: 8
                        Repeater {
                            model: working.chips
                            Rectangle {
                                id: chip
                                required property var modelData
                                objectName: "chip_" + modelData.code
                                width: parent.width
                                implicitHeight: chipRow.implicitHeight + 20
                                radius: 8
                                color: Theme.withOpacity(Theme.lightGrey, 0.5)
                                RowLayout {
                                    id: chipRow
                                    anchors.fill: parent
                                    anchors.leftMargin: 12
                                    anchors.rightMargin: 12
                                    spacing: 8
                                    Text {
                                        Layout.fillWidth: true
                                        text: chip.modelData.displayName
                                        elide: Text.ElideRight
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                        color: Theme.black
                                    }
                                    SimpleScaleButton {
                                        objectName: "removeChip"
                                        onClicked: working.remove(chip.modelData.code)
                                        contentItem: SymbolImage { name: "minus.circle.fill"; size: 16; color: Theme.grey }
                                    }
                                }
                            }
                        }
                    }
                }
                Item { Layout.fillHeight: true; visible: working.tempIsAutoDetect || working.tempSelectedLanguages.length === 0 }
            }
        }
    }
    SimpleScaleButton {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        padding: 16
        onClicked: AlertController.dismiss()
        contentItem: Icon { name: "xmark"; size: 12; color: Theme.grey }
    }
}
