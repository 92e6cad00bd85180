import QtQuick
import QtQuick.Templates as T
import Sorvi.Kit

// A label followed by a capsule switch. Clicking label or track asks the owner to flip isOn
// (toggleRequested); the knob springs only for that click, and jumps for outside changes or
// when reduce motion is on.
T.AbstractButton {
    id: control
    property bool isOn: false
    property string label
    // True between a click and the end of the move it asked for.
    property bool springNext: false
    readonly property var knob: KitRules.switchKnob(isOn)
    signal toggleRequested(bool on)

    opacity: enabled ? 1.0 : 0.45
    implicitWidth: implicitContentWidth
    focusPolicy: Qt.StrongFocus
    implicitHeight: implicitContentHeight
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.description: isOn ? Localization.onText : Localization.offText
    Accessible.checked: isOn
    onClicked: {
        springNext = !Motion.reduceMotion
        toggleRequested(!isOn)
        if (!springNext)
            return
        springReset.restart()
    }

    // Outside changes after a click's move must not spring: the flag ends with the move.
    Timer {
        id: springReset
        interval: Motion.switchDuration + 50
        onTriggered: control.springNext = false
    }

    contentItem: Row {
        spacing: 10
        KitText {
            visible: control.label.length > 0
            text: control.label
            color: Theme.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            objectName: "track"
            width: 34
            height: 20
            radius: 10
            anchors.verticalCenter: parent.verticalCenter
            color: control.isOn ? Theme.accent : Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.32)
            Behavior on color {
                enabled: control.springNext
                ColorAnimation { duration: Motion.switchDuration; easing: Motion.switchEasing }
            }
            Rectangle {
                objectName: "knob"
                x: control.knob.x
                y: 2
                width: control.knob.diameter
                height: control.knob.diameter
                radius: width / 2
                color: "white"
                Behavior on x {
                    enabled: control.springNext
                    NumberAnimation {
                        duration: Motion.switchDuration
                        easing: Motion.switchEasing
                        onRunningChanged: if (!running) control.springNext = false
                    }
                }
                // The knob's shadow, one point lower and drawn beneath it.
                Rectangle {
                    z: -1
                    y: 1
                    width: parent.width
                    height: parent.height
                    radius: width / 2
                    color: Qt.rgba(0, 0, 0, 0.18)
                }
            }
        }
    }

    FocusRing { cornerRadius: 10 }
}
