import QtQuick
import Tarrow.Notch

// A circular progress indicator that starts at 12 o'clock and runs clockwise; when first shown the
// arc sweeps in from nothing over a second.
Item {
    id: root

    property NotchProgress progress
    property color color: "white"
    property real thickness: 5
    // 0 until shown, then 1: how much of the arc the first sweep has drawn.
    property real loaded: 0

    readonly property real target: progress ? Math.max(0, Math.min(1, progress.value)) : 0

    NumberAnimation on loaded {
        from: 0
        to: 1
        duration: 1000
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1.0, 1.0]
    }

    onTargetChanged: canvas.requestPaint()
    onLoadedChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        // The circle is inset by half the stroke, so the stroke's outer half still lies in the canvas.
        anchors.fill: parent
        antialiasing: true

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const cx = width / 2, cy = height / 2
            const r = Math.min(width, height) / 2 - root.thickness / 2
            if (r <= 0)
                return
            ctx.lineWidth = root.thickness
            ctx.lineCap = "butt"
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.18)
            ctx.beginPath()
            ctx.arc(cx, cy, r, 0, 2 * Math.PI)
            ctx.stroke()

            const sweep = root.target * root.loaded
            if (sweep <= 0)
                return
            const start = -Math.PI / 2
            const gradient = ctx.createConicalGradient(cx, cy, Math.PI / 2)
            gradient.addColorStop(0, Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 0.65))
            gradient.addColorStop(1, root.color)
            ctx.globalAlpha = root.loaded
            ctx.strokeStyle = gradient
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(cx, cy, r, start, start + sweep * 2 * Math.PI, false)
            ctx.stroke()
        }
    }
}
