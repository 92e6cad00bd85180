import QtQuick
import Sorvi.Kit

// A thin capsule bar filled to `value` (clamped to 0 … 1) in `tint`. Width changes glide over
// 0.55 s and colour changes over 0.35 s unless reduce motion is on. The caller sets the height.
Item {
    id: bar
    property real value: 0
    property color tint: Theme.accent
    readonly property real fraction: isFinite(value) ? Math.max(0, Math.min(1, value)) : 0

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.28)
    }
    Rectangle {
        id: fill
        objectName: "fill"
        height: parent.height
        width: bar.fraction * bar.width
        radius: height / 2
        color: Qt.rgba(bar.tint.r, bar.tint.g, bar.tint.b, 0.84)
        Behavior on width {
            // Under a pixel: at once, without a glide that would only redraw the window.
            enabled: !Motion.reduceMotion && Math.abs(targetValue - fill.width) >= 1
            NumberAnimation { duration: 550; easing.type: Easing.InOutQuad }
        }
        Behavior on color {
            enabled: !Motion.reduceMotion
            ColorAnimation { duration: 350; easing.type: Easing.InOutQuad }
        }
    }
}
