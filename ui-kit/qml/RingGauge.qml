import QtQuick
import QtQuick.Shapes
import Sorvi.Kit

// A ring that fills clockwise from 12 o'clock by the clamped value; it fills the space it is
// given. Value changes ease over 0.55 s and colour changes over 0.35 s unless reduce motion is on
// or the owner applies its values without animation (`animated` false).
Item {
    id: gauge
    property real value: 0
    property color tint: Theme.accent
    property real lineWidth: 6
    property bool animated: true
    readonly property real fraction: KitRules.gaugeFraction(value)
    property real shownFraction: fraction
    property color shownTint: tint
    readonly property real radius: Math.max(0, Math.min(width, height) / 2 - lineWidth / 2)

    Behavior on shownFraction {
        // A change of less than a pixel along the ring is drawn at once: a glide of it would
        // only redraw the window.
        enabled: gauge.animated && !Motion.reduceMotion && Math.abs(targetValue - gauge.shownFraction) * 2 * Math.PI * gauge.radius >= 1
        NumberAnimation { duration: 550; easing.type: Easing.InOutQuad }
    }
    Behavior on shownTint {
        enabled: gauge.animated && !Motion.reduceMotion
        ColorAnimation { duration: 350; easing.type: Easing.InOutQuad }
    }

    // The track is a bordered circle rather than a stroked path: it is redrawn whenever the arc
    // moves over it, and a circle's border is drawn from cached corner images where a path is
    // stroked anew each time.
    Rectangle {
        objectName: "track"
        anchors.centerIn: parent
        width: 2 * gauge.radius + gauge.lineWidth
        height: width
        radius: width / 2
        color: "transparent"
        border.width: gauge.lineWidth
        border.color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.22)
        antialiasing: true
    }
    Shape {
        objectName: "arc"
        anchors.fill: parent
        visible: gauge.shownFraction > 0
        ShapePath {
            strokeColor: Qt.rgba(gauge.shownTint.r, gauge.shownTint.g, gauge.shownTint.b, 0.86)
            strokeWidth: gauge.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: gauge.width / 2; centerY: gauge.height / 2
                radiusX: gauge.radius; radiusY: gauge.radius
                startAngle: -90; sweepAngle: 360 * gauge.shownFraction
            }
        }
    }
}
