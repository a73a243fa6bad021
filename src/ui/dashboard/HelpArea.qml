pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tarrow.Components
import Tarrow.Dashboard

// The round help button and, while open, its menu card above it. Opened, the menu's first item
// takes focus (with its ring when the menu was opened from the keyboard), so Tab walks the menu
// and Escape closes it and gives focus back to the help button.
ColumnLayout {
    id: root
    property bool open: false
    signal toggle()
    signal itemChosen(string title)

    property bool openedFromKeyboard: false
    onOpenChanged: {
        if (open) {
            openedFromKeyboard = Opener.control === helpButton ? Opener.fromKeyboard : helpButton.visualFocus
            // Once the card is shown: an item out of sight takes no focus.
            Qt.callLater(root.focusMenu)
        } else if (menuHasFocus()) {
            helpButton.forceActiveFocus(openedFromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
    }
    Keys.onEscapePressed: event => {
        if (!root.open) {
            event.accepted = false
            return
        }
        const inMenu = root.menuHasFocus()
        root.toggle()
        if (inMenu || helpButton.activeFocus)
            helpButton.forceActiveFocus(root.openedFromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    function focusMenu() {
        const first = firstItem()
        if (root.open && first) first.forceActiveFocus(openedFromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    function firstItem() {
        const section = sectionRepeater.itemAt(0)
        return section ? section.firstItem() : null
    }
    function menuHasFocus() {
        for (let item = root.Window.activeFocusItem; item; item = item.parent)
            if (item === card) return true
        return false
    }

    readonly property var sections: [
        { title: "Contact us", top: 12, items: [{ title: "Help Center", icon: "info.circle" },
                                                { title: "Report a Bug", icon: "message" }] },
        { title: "Community", top: 8, items: [{ title: "Release Notes", icon: "arrow.clockwise" },
                                              { title: "Join Our Slack!", icon: "person.2.fill" }] }
    ]
    spacing: 12

    Rectangle {
        id: card
        objectName: "helpMenu"
        visible: root.open
        Layout.alignment: Qt.AlignRight
        implicitWidth: 200
        // Room under the last item for its focus ring, which the card's shadow layer would cut.
        implicitHeight: menuColumn.implicitHeight + 4
        radius: 12
        color: "white"
        border.color: Theme.lightGrey
        border.width: 1
        layer.enabled: true
        layer.effect: DropShadow { color: Qt.rgba(0, 0, 0, 0.1); radius: 8; samples: 17; verticalOffset: 4; transparentBorder: true }

        ColumnLayout {
            id: menuColumn
            width: parent.width
            spacing: 0
            Repeater {
                id: sectionRepeater
                model: root.sections
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    function focusMenu() {
        const first = firstItem()
        if (root.open && first) first.forceActiveFocus(openedFromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    function firstItem() { return itemRepeater.itemAt(0) }
                    Rectangle {
                        visible: section.index > 0
                        Layout.fillWidth: true
                        Layout.leftMargin: 16; Layout.rightMargin: 16; Layout.topMargin: 4; Layout.bottomMargin: 4
                        implicitHeight: 1
                        color: Theme.divider
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16; Layout.rightMargin: 16
                        Layout.topMargin: section.modelData.top; Layout.bottomMargin: 8
                        text: section.modelData.title
                        font.family: Theme.fontFamily; font.pixelSize: 11; font.weight: Font.Medium
                        color: Theme.grey
                    }
                    Repeater {
                        id: itemRepeater
                        model: section.modelData.items
                        delegate: SimpleScaleButton {
                            id: itemButton
                            required property var modelData
                            objectName: "help " + modelData.title
                            Layout.fillWidth: true
                            contentItem: RowLayout {
                                spacing: 8
                                Item {
                                    implicitWidth: 16; implicitHeight: 16
                                    Layout.leftMargin: 16; Layout.topMargin: 8; Layout.bottomMargin: 8
                                    Icon { anchors.centerIn: parent; name: itemButton.modelData.icon; size: 12 }
                                }
                                Text {
                                    text: itemButton.modelData.title
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily; font.pixelSize: 12
                                    color: Theme.black
                                }
                                Item { Layout.fillWidth: true; Layout.rightMargin: 16 }
                            }
                            onClicked: root.itemChosen(modelData.title)
                        }
                    }
                }
            }
        }
    }

    SimpleScaleButton {
        id: helpButton
        objectName: "helpButton"
        Layout.alignment: Qt.AlignRight
        contentItem: Rectangle {
            implicitWidth: 28; implicitHeight: 28; radius: 14
            color: Qt.rgba(0, 0, 0, 0.8)
            Icon { anchors.centerIn: parent; name: "questionmark"; size: 14; color: "white" }
        }
        onClicked: root.toggle()
    }
}
