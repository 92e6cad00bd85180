import QtQuick
import Sorvi.Kit

// A 7-point dot in the agent's state colour; while the agent runs (and motion is allowed) a
// halo grows from it and fades, every 1.6 seconds.
Item {
    id: dot
    // "running", "installed" or "notInstalled"
    property string state: "installed"
    readonly property bool breathes: dot.state === "running" && !Motion.reduceMotion
    readonly property color tint: dot.state === "running" ? Theme.success
                                : dot.state === "installed" ? Theme.quiet : Theme.amber

    implicitWidth: 7
    implicitHeight: 7
    Accessible.ignored: true

    Rectangle {
        id: halo
        objectName: "halo"
        anchors.fill: parent
        radius: width / 2
        color: Qt.alpha(dot.tint, 0.35)
        visible: dot.breathes
        SequentialAnimation on scale {
            running: dot.breathes
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 2.2; duration: 1600; easing.type: Easing.OutCubic }
        }
        SequentialAnimation on opacity {
            running: dot.breathes
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 0.0; duration: 1600; easing.type: Easing.OutCubic }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: dot.tint
    }
}
