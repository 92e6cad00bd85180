import QtQuick
import Sorvi.Kit

// A figure whose new value rolls in from below while the old one leaves upwards, over
// `duration` ms with `easing`; with no duration (or reduce motion) it changes at once. Nothing
// runs between changes; the first value, and a value after or before an empty text, show as
// they are.
Item {
    id: figure
    property string text
    property font font: Typography.body
    property color color: Theme.ink
    property int duration: 0
    property var easing: plainMotion.easing
    readonly property bool rolling: roll.running
    property string previousText: ""
    property bool ready: false

    implicitWidth: Math.max(current.implicitWidth, roll.running ? previous.implicitWidth : 0)
    implicitHeight: current.implicitHeight
    clip: roll.running

    onTextChanged: {
        if (ready && duration > 0 && !Motion.reduceMotion && previousText !== text && previousText !== "" && text !== "") {
            roll.stop()
            previous.text = previousText
            roll.start()
        }
        previousText = text
    }
    Component.onCompleted: {
        previousText = text
        ready = true
    }

    KitText {
        id: previous
        visible: roll.running
        font: figure.font
        color: figure.color
    }
    KitText {
        id: current
        text: figure.text
        font: figure.font
        color: figure.color
    }

    NumberAnimation { id: plainMotion }
    ParallelAnimation {
        id: roll
        NumberAnimation { target: previous; property: "y"; from: 0; to: -figure.height; duration: figure.duration; easing: figure.easing }
        NumberAnimation { target: previous; property: "opacity"; from: 1; to: 0; duration: figure.duration; easing: figure.easing }
        NumberAnimation { target: current; property: "y"; from: figure.height; to: 0; duration: figure.duration; easing: figure.easing }
        NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: figure.duration; easing: figure.easing }
    }
}
