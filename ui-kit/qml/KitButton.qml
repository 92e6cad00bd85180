import QtQuick
import QtQuick.Templates as T
import Sorvi.Kit

// The base of the kit's buttons: scale and opacity by the style's pressed and enabled looks,
// with the press spring unless reduce motion is on. Every kit button is in the Tab chain, draws
// the kit's focus ring while it has the keyboard focus, and presses with Space (Return stays
// the page's or sheet's default action).
T.AbstractButton {
    id: control
    // "pressable", "destructive", "quiet" or "prominent"
    property string kitStyle: "pressable"
    property real pressedScale: 0.975
    // The corner radius its focus ring follows.
    property real focusRingRadius: 8
    readonly property var look: KitRules.buttonLook(kitStyle, enabled, down, Motion.reduceMotion, pressedScale)

    scale: look.scale
    opacity: look.opacity
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    FocusRing { cornerRadius: control.focusRingRadius }

    Behavior on scale {
        enabled: !Motion.reduceMotion
        NumberAnimation { duration: Motion.pressDuration; easing: Motion.pressEasing }
    }
}
