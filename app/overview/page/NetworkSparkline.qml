import QtQuick
import QtQuick.Shapes
import Sorvi.Kit

// One rate chart of the network card: the dashed middle guide, the area under the curve and
// the curve; with fewer than two samples a flat line one point above the bottom.
Item {
    id: chart
    property var values: []
    property color tint: Theme.info
    property real peak: 0.01
    property var pageModel
    readonly property var geometry: pageModel && width > 0 && height > 0
        ? pageModel.sparkline(values, width, height, peak) : ({ points: [], area: [], flat: true })

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.15)
            strokeWidth: 0.5
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            strokeStyle: ShapePath.DashLine
            // In stroke widths: 2 points on, 3 off at a 0.5-point stroke.
            dashPattern: [4, 6]
            startX: 0; startY: chart.height / 2
            PathLine { x: chart.width; y: chart.height / 2 }
        }
    }
    Shape {
        objectName: "curve"
        anchors.fill: parent
        visible: !chart.geometry.flat
        ShapePath {
            strokeColor: "transparent"
            fillColor: Qt.rgba(chart.tint.r, chart.tint.g, chart.tint.b, 0.1)
            PathPolyline { path: chart.geometry.area }
        }
        ShapePath {
            strokeColor: chart.tint
            strokeWidth: 1.4
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathPolyline { path: chart.geometry.points }
        }
    }
    Shape {
        objectName: "flatLine"
        anchors.fill: parent
        visible: chart.geometry.flat
        ShapePath {
            strokeColor: Qt.rgba(chart.tint.r, chart.tint.g, chart.tint.b, 0.6)
            strokeWidth: 1.2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            startX: 0; startY: chart.height - 1
            PathLine { x: chart.width; y: chart.height - 1 }
        }
    }
}
