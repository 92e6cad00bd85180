import QtQuick
import Sorvi.Kit

// A grey placeholder block. While it is shown it fades between 0.30 and 0.14 and back, 0.95 s
// each way, with every block of its placeholder: the fade is the placeholder's one `pulse`
// (a StatusSkeleton's), not an animation of each block, so a page of blocks costs one running
// animation. Hidden (the first report arrived, another page is shown) the pulse rests, so an
// idle window draws no frames. Reduce motion, read when it first shows, keeps it at 0.30.
Rectangle {
    id: block
    objectName: "skeletonBlock"
    property real cornerRadius: 4
    // The shared fade: an object with `value`, or null for a block that stays at 0.30.
    property var pulse: null
    property bool pulsing: false
    readonly property real fillOpacity: block.pulsing && block.pulse !== null ? block.pulse.value : 0.30
    radius: cornerRadius
    color: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, fillOpacity)

    Component.onCompleted: pulsing = !Motion.reduceMotion
}
