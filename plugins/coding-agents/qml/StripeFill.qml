import QtQuick

// Diagonal stripes rising to the right, 4.5 points apart along the width and 1.4 points wide,
// over the whole item: the share of a timeline bar that the current filter selects.
Canvas {
    id: stripes
    property color color: "black"
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const context = getContext("2d")
        context.reset()
        context.strokeStyle = stripes.color
        context.lineWidth = 1.4
        context.lineCap = "butt"
        context.beginPath()
        for (let x = -height; x < width; x += 4.5) {
            context.moveTo(x, height)
            context.lineTo(x + height, 0)
        }
        context.stroke()
    }
}
