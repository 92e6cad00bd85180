import QtQuick
import Sorvi.Kit

// The endless bar: a segment that slides across the track once every 1.4 s, or rests at 34 %
// of the width when reduce motion is on. It slides only while shown: a hidden bar would keep
// the window drawing frames for nothing.
Rectangle {
    id: bar
    readonly property var geometry: KitRules.slidingSegment(width, height)
    readonly property bool animates: !Motion.reduceMotion && width > 0 && visible
    implicitHeight: 4
    radius: height / 2
    color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.2)
    clip: true

    Rectangle {
        id: segment
        objectName: "segment"
        width: bar.geometry.segmentWidth || 0
        height: bar.height
        radius: height / 2
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.82)
        x: bar.geometry.restLeft || 0
        visible: bar.width > 0
    }

    NumberAnimation {
        id: slide
        target: segment
        property: "x"
        from: bar.geometry.slideFromLeft || 0
        to: bar.geometry.slideToLeft || 0
        duration: bar.geometry.cycleMilliseconds || 1400
        loops: Animation.Infinite
        running: bar.animates
        // When the slide stops, the segment goes back to its resting place.
        onRunningChanged: if (!running) segment.x = Qt.binding(function() { return bar.geometry.restLeft || 0 })
    }
    // A new width restarts the cycle with the new geometry; the same width leaves it running.
    onWidthChanged: if (slide.running) slide.restart()
}
