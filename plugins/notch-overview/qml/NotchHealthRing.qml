import QtQuick
import QtQuick.Shapes
import Sorvi.Kit
import Sorvi.NotchOverview

// The health score as a ring gauge 52 points square: a faint track, the arc of the score from
// the top clockwise in the accent colour, and the score above its caption in the middle.
Item {
    id: ring
    // The score, or undefined when there is none (no arc, "—").
    property var score
    property color color: "white"
    property bool english: true
    readonly property real fraction: NotchDrawing.percentFraction(score)

    implicitWidth: 52
    implicitHeight: 52
    width: 52
    height: 52

    Accessible.role: Accessible.StaticText
    Accessible.name: NotchDrawing.ringLabel(score, english)

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.08)
            strokeWidth: 4
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc { centerX: 26; centerY: 26; radiusX: 24; radiusY: 24; startAngle: 0; sweepAngle: 360 }
        }
    }
    Shape {
        objectName: "arc"
        anchors.fill: parent
        visible: ring.fraction > 0
        ShapePath {
            strokeColor: ring.color
            strokeWidth: 4
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 26; centerY: 26; radiusX: 24; radiusY: 24
                startAngle: -90; sweepAngle: 360 * ring.fraction
            }
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 0
        Text {
            objectName: "ringScore"
            anchors.horizontalCenter: parent.horizontalCenter
            text: NotchDrawing.ringScore(ring.score)
            color: ring.color
            font: Typography.system(15, "bold", "rounded")
            Accessible.ignored: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: NotchDrawing.text("healthCaption", ring.english)
            color: Qt.rgba(1, 1, 1, 0.40)
            font: Typography.system(7, "semibold", "default")
            Accessible.ignored: true
        }
    }
}
