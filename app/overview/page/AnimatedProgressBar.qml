import QtQuick
import Sorvi.Kit

// A thin capsule bar filled to `value` (clamped to 0 … 1) in `tint`. The caller sets the height.
// Its values come from the live status refresh, which applies a new report without animation:
// the bar takes the new width and colour at once, so a refresh draws one frame, not a glide.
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
    }
}
