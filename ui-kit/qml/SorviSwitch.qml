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
    property bool springNext: false
    readonly property var knob: KitRules.switchKnob(isOn)
    signal toggleRequested(bool on)

    opacity: enabled ? 1.0 : 0.45
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.description: isOn ? Localization.texts.on : Localization.texts.off
    Accessible.checked: isOn
    onClicked: {
        springNext = !Motion.reduceMotion
        toggleRequested(!isOn)
    }
    onIsOnChanged: Qt.callLater(function() { control.springNext = false })

    contentItem: Row {
        id: row
        spacing: 10
        KitText {
            visible: control.label.length > 0
            text: control.label
            color: Theme.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            id: track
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
                x: knobCircle.x
                y: knobCircle.y + 1
                width: knobCircle.width
                height: knobCircle.height
                radius: width / 2
                color: Qt.rgba(0, 0, 0, 0.18)
            }
            Rectangle {
                id: knobCircle
                objectName: "knob"
                x: control.knob.x
                y: 2
                width: control.knob.diameter
                height: control.knob.diameter
                radius: width / 2
                color: "white"
                Behavior on x {
                    enabled: control.springNext
                    NumberAnimation { duration: Motion.switchDuration; easing: Motion.switchEasing }
                }
            }
        }
    }
}
