import QtQuick
import QtQuick.Shapes
import Sorvi.NotchOverview

// A history line over the whole area it is given: the newest 40 values, the area under them
// filled at 16 % and the line on top; with fewer than two values a flat base line at 55 %.
Item {
    id: line
    property var values: []
    property color color: "white"
    // The value drawn at the top; both lines of a chart share it.
    property real peak: 0.01
    readonly property var points: width > 0 && height > 0 ? NotchDrawing.sparklinePoints(values, width, height, peak) : []
    readonly property bool flat: points.length < 2

    Shape {
        objectName: "curve"
        anchors.fill: parent
        visible: !line.flat
        ShapePath {
            strokeColor: "transparent"
            fillColor: Qt.rgba(line.color.r, line.color.g, line.color.b, 0.16)
            PathPolyline {
                path: line.flat ? [] : NotchDrawing.sparklineArea(line.values, line.width, line.height, line.peak)
            }
        }
        ShapePath {
            strokeColor: line.color
            strokeWidth: 1.2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathPolyline { path: line.points }
        }
    }
    Shape {
        objectName: "baseLine"
        anchors.fill: parent
        visible: line.flat
        ShapePath {
            strokeColor: Qt.rgba(line.color.r, line.color.g, line.color.b, 0.55)
            strokeWidth: 1.1
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: 0; startY: line.height - 2
            PathLine { x: line.width; y: line.height - 2 }
        }
    }
}
