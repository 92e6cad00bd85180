import QtQuick
import QtQuick.Shapes

// One segment of the composition bar: a rectangle in its colour, its outer corners rounded where
// it ends the bar (the bar's corners have a radius of 3).
Shape {
    id: segment
    property color fill
    property real leftRadius: 0
    property real rightRadius: 0

    ShapePath {
        fillColor: segment.fill
        strokeColor: "transparent"
        strokeWidth: 0
        startX: segment.leftRadius
        startY: 0
        PathLine { x: segment.width - segment.rightRadius; y: 0 }
        PathArc { x: segment.width; y: segment.rightRadius; radiusX: segment.rightRadius; radiusY: segment.rightRadius }
        PathLine { x: segment.width; y: segment.height - segment.rightRadius }
        PathArc { x: segment.width - segment.rightRadius; y: segment.height; radiusX: segment.rightRadius; radiusY: segment.rightRadius }
        PathLine { x: segment.leftRadius; y: segment.height }
        PathArc { x: 0; y: segment.height - segment.leftRadius; radiusX: segment.leftRadius; radiusY: segment.leftRadius }
        PathLine { x: 0; y: segment.leftRadius }
        PathArc { x: segment.leftRadius; y: 0; radiusX: segment.leftRadius; radiusY: segment.leftRadius }
    }
}
