import QtQuick
import QtQuick.Shapes
import Sorvi.EditorChats

// Diagonal stripes rising to the right, 4.5 points apart along the width and 1.4 points wide,
// over the whole item and cut to it (its corners rounded by `radius`): the share of a timeline
// bar that the current filter selects. The strokes' outlines come from ChatShapes; an empty item
// draws none.
Shape {
    id: stripes
    property color color: "black"
    property real radius: 0

    ShapePath {
        fillColor: stripes.color
        strokeColor: "transparent"
        strokeWidth: 0
        PathSvg { path: ChatShapes.stripesWithin(stripes.width, stripes.height, stripes.radius) }
    }
}
