import QtQuick
import QtQuick.Shapes
import Sorvi.EditorChats

// Diagonal stripes rising to the right, 4.5 points apart along the width and 1.4 points wide,
// over the whole item: the share of a timeline bar that the current filter selects. The strokes
// come from ChatShapes; an empty item draws none.
Shape {
    id: stripes
    property color color: "black"

    ShapePath {
        strokeColor: stripes.color
        strokeWidth: ChatShapes.stripeWidth
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 10
        PathMultiline { paths: ChatShapes.stripes(stripes.width, stripes.height) }
    }
}
