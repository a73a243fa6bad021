import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Tarrow.Components

// The frame of the log-in, registration and single sign-on pages: logo, form block and link row
// on the left, the picture exactly 400 wide on the right.
Item {
    id: root
    default property alias form: formColumn.data
    property alias formFooter: footer.data
    property alias prompt: linkRow.prompt
    property alias linkText: linkRow.linkText
    readonly property alias formBlock: formBlock
    readonly property alias picture: picture
    signal linkClicked()

    // Scrolls the form back to its top (the page's title).
    function showTop() { formScroll.contentY = formScroll.originY }

    Item {
        id: left
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: pictureColumn.left }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 8

            AuthImage {
                name: "TarrowLogo"
                Layout.preferredHeight: 24
                Layout.preferredWidth: 90
                Layout.alignment: Qt.AlignLeft
            }
            Item { id: spaceAbove; Layout.fillHeight: true }
            // At most 400 by 440 in the layout. Taller content (a log-in form with an error line or
            // a provider's notice) spills evenly into the free space above and below, centred between
            // the logo and the link row (the layout's spacing keeps it off them); only what still
            // does not fit (a long error) scrolls, with its bar always shown, so the title keeps its
            // place under the logo, the link row its own, and nothing is cut off unseen. The footer
            // (the provider buttons under their "Or continue with") stays whole under the scrolled
            // part, so the line is never in sight without its buttons.
            Item {
                id: formBlock
                objectName: "formBlock"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 400
                Layout.preferredHeight: Math.min(440, formColumn.implicitHeight + footerExtent)
                readonly property real spill: Math.max(0, Math.min(spaceAbove.height, spaceBelow.height))
                readonly property real footerExtent: footer.implicitHeight > 0 ? formColumn.spacing + footer.implicitHeight : 0
                Flickable {
                    id: formScroll
                    objectName: "formScroll"
                    // The room the form may take; a form taller than that scrolls.
                    readonly property real room: Math.max(0, Math.min(formColumn.implicitHeight,
                                                                      parent.height + 2 * parent.spill - parent.footerExtent))

                    // The vertical extents of what the form draws, in its own coordinates: the pieces of
                    // its columns, a text line by line.
                    function extents(item, offset, into) {
                        for (let i = 0; i < item.children.length; ++i) {
                            const child = item.children[i]
                            if (!child.visible || child.height <= 0) continue
                            const top = offset + child.y
                            if (child instanceof ColumnLayout || child instanceof Column) {
                                extents(child, top, into)
                            } else if (child.lineCount !== undefined && child.lineCount > 1) {
                                const line = child.height / child.lineCount
                                for (let l = 0; l < child.lineCount; ++l)
                                    into.push([top + l * line, top + (l + 1) * line])
                            } else {
                                into.push([top, top + child.height])
                            }
                        }
                        return into
                    }
                    // Whether an edge at `y` of the form passes through no piece of it (1 of slack).
                    function clear(pieces, y) {
                        for (const piece of pieces)
                            if (y > piece[0] + 1 && y < piece[1] - 1) return false
                        return true
                    }
                    // A form that scrolls keeps room under its last line for the focus ring of a link
                    // there (4 beyond the link).
                    readonly property bool scrolls: room < formColumn.implicitHeight - 0.5
                    readonly property real end: formColumn.implicitHeight + (scrolls ? 4 : 0)
                    // A form that scrolls shows no line cut in half: its height is the tallest, within a
                    // quarter of its room, whose bottom edge at the top of the form and top edge at its
                    // end both fall between pieces (or, failing that, the latter alone).
                    function fittedHeight() {
                        if (!scrolls) return room
                        const pieces = extents(formColumn, 0, [])
                        const lowest = Math.floor(room * 0.75)
                        for (let h = Math.floor(room); h >= lowest; --h)
                            if (clear(pieces, h) && clear(pieces, end - h)) return h
                        for (let h = Math.floor(room); h >= lowest; --h)
                            if (clear(pieces, end - h)) return h
                        return room
                    }

                    // A control inside the form that takes the focus comes whole into sight, with the
                    // ring drawn around its frame (a field's box rather than its editor).
                    function showFocused(item) {
                        let control = null
                        for (let at = item; at; at = at.parent) {
                            if (at === formColumn) {
                                if (interactive) Utilities.bringIntoSight(formScroll, control || item, 4)
                                return
                            }
                            if (!control)
                                for (let i = 0; i < at.children.length; ++i)
                                    if (at.children[i].objectName === "focusRing") control = at
                        }
                    }
                    Connections {
                        target: root.Window.window
                        function onActiveFocusItemChanged() { formScroll.showFocused(root.Window.activeFocusItem) }
                    }

                    width: parent.width
                    height: fittedHeight()
                    y: (parent.height - height - parent.footerExtent) / 2
                    contentWidth: width
                    contentHeight: end
                    interactive: contentHeight > height + 0.5
                    clip: interactive
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: formScroll.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
                    ColumnLayout {
                        id: formColumn
                        x: 32
                        width: formScroll.width - 64
                        spacing: 20
                    }
                }
                ColumnLayout {
                    id: footer
                    objectName: "formFooter"
                    x: 32
                    y: formScroll.y + formScroll.height + formColumn.spacing
                    width: formScroll.width - 64
                    spacing: formColumn.spacing
                }
            }
            Item { id: spaceBelow; Layout.fillHeight: true }
            BottomLinkRow {
                id: linkRow
                Layout.alignment: Qt.AlignHCenter
                onClicked: root.linkClicked()
            }
        }
    }

    Item {
        id: pictureColumn
        width: 400
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        Rectangle {
            id: picture
            objectName: "picture"
            anchors.fill: parent
            anchors.margins: 12
            radius: 8
            clip: true
            color: Theme.lightPurple
            layer.enabled: true
            layer.smooth: true
            AuthImage {
                anchors.fill: parent
                name: "RegistrationView"
                fillMode: Image.Stretch
            }
        }
    }
}
