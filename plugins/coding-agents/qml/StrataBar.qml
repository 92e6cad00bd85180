import QtQuick
import QtQuick.Shapes
import Sorvi.Kit

// One agent's strata bar: what stays, the striped cleanable layer and the selected layer, each
// a shape of its outline inside the rounded bar (the row's `layout` map of AgentStrataLayout).
Item {
    id: bar
    property var layout: ({})
    width: bar.layout.barWidth || 0

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillColor: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.32)
            PathSvg { path: bar.layout.trackPath || "" }
        }
        ShapePath {
            strokeWidth: -1
            fillColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
            PathSvg { path: bar.layout.cleanablePath || "" }
        }
        ShapePath {
            strokeWidth: -1
            fillColor: Theme.accent
            PathSvg { path: bar.layout.selectedPath || "" }
        }
    }
    // The stripes are clipped to the cleanable layer's rectangle.
    Item {
        objectName: "stripes"
        x: bar.layout.cleanableX || 0
        width: bar.layout.cleanableWidth || 0
        height: parent.height
        clip: true
        visible: width > 0
        Shape {
            x: -parent.x
            width: bar.width
            height: parent.height
            ShapePath {
                strokeColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                strokeWidth: 1.4
                capStyle: ShapePath.FlatCap
                joinStyle: ShapePath.MiterJoin
                fillColor: "transparent"
                PathSvg { path: bar.layout.stripesPath || "" }
            }
        }
    }
}
