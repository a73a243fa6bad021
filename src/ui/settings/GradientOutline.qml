import QtQuick

// A rounded outline stroked with a top-left to bottom-right gradient (stops: [[position, colour], …]).
Canvas {
    id: root
    property real radius: 12
    property real lineWidth: 1
    property var stops: [] // pairs of mixed types, as above

    onStopsChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const gradient = ctx.createLinearGradient(0, 0, width, height)
        for (const stop of stops)
            gradient.addColorStop(stop[0], stop[1])
        ctx.strokeStyle = gradient
        ctx.lineWidth = lineWidth
        const h = lineWidth / 2
        const r = Math.min(radius, width / 2, height / 2)
        ctx.beginPath()
        ctx.roundedRect(h, h, width - lineWidth, height - lineWidth, r, r)
        ctx.stroke()
    }
}
