import QtQuick
import Sorvi.Kit

// A grey placeholder block. While it is shown it fades between 0.30 and 0.14 and back, 0.95 s
// each way; hidden (the first report arrived, another page is shown) it rests, so an idle
// window draws no frames. Reduce motion, read when it first shows, keeps it at 0.30.
Rectangle {
    id: block
    objectName: "skeletonBlock"
    property real cornerRadius: 4
    property real fillOpacity: 0.30
    property bool pulsing: false
    radius: cornerRadius
    color: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, fillOpacity)

    Component.onCompleted: pulsing = !Motion.reduceMotion

    SequentialAnimation {
        running: block.pulsing && block.visible
        loops: Animation.Infinite
        NumberAnimation { target: block; property: "fillOpacity"; from: 0.30; to: 0.14; duration: 950; easing.type: Easing.InOutQuad }
        NumberAnimation { target: block; property: "fillOpacity"; from: 0.14; to: 0.30; duration: 950; easing.type: Easing.InOutQuad }
    }
}
