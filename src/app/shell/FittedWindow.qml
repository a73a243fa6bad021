import QtQuick
import QtQuick.Window
import Tarrow.Shell

// A window of one fixed size in points (no resizing, no maximise) whose children are laid out at
// that size. Where the screen's available area cannot hold it (a large scale factor on a small
// screen), the window shrinks to fit and draws its content scaled down, whole and on screen.
Window {
    id: root

    property int designWidth: 964
    property int designHeight: 651
    default property alias content: canvas.data
    // The item the children fill, at the design size.
    readonly property alias canvas: canvas
    readonly property alias fit: fit

    width: fit.width
    height: fit.height
    minimumWidth: fit.width
    maximumWidth: fit.width
    minimumHeight: fit.height
    maximumHeight: fit.height

    WindowFit {
        id: fit
        window: root
        designWidth: root.designWidth
        designHeight: root.designHeight
    }

    Item {
        id: canvas
        objectName: "canvas"
        width: root.designWidth
        height: root.designHeight
        scale: fit.scale
        transformOrigin: Item.TopLeft
    }
}
