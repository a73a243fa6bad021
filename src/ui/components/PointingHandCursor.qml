import QtQuick

// Shows the pointing-hand cursor while the pointer is over the parent item.
HoverHandler {
    cursorShape: Qt.PointingHandCursor
}
