import QtQuick
import Sorvi.Kit

// The deletion's progress bar: a capsule track across the width and the accent fill at the
// clamped fraction of it, never narrower than 8 (`fillWidth`, from the page state's rule); the
// fill eases out over 0.4 s.
Item {
    id: bar
    property real fraction: 0
    property real fillWidth: 8

    implicitHeight: 8
    Rectangle {
        width: parent.width
        height: parent.height
        radius: height / 2
        color: Theme.line
        opacity: 0.6
    }
    Rectangle {
        objectName: "progressFill"
        width: bar.fillWidth
        height: parent.height
        radius: height / 2
        color: Theme.accent
        Behavior on width {
            enabled: !Motion.reduceMotion
            NumberAnimation { duration: 400; easing.type: Easing.OutCubic }
        }
    }
}
