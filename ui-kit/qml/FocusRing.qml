import QtQuick
import Sorvi.Kit

// The kit's keyboard focus ring: an accent outline 3 points outside its parent while the parent
// holds the keyboard focus, in both themes. Controls (buttons, switches, fields) show it for
// focus that came from the keyboard (their visualFocus), so a click does not ring them; plain
// items that take the focus only from the keyboard (cards, rows) show it for any active focus.
// Place it inside the focusable item; it fills it and draws above its content.
Rectangle {
    id: ring
    // The focusable item (a control or a plain item); untyped, as only controls have visualFocus.
    property var target: parent
    // The corner radius of the item it surrounds.
    property real cornerRadius: 8
    property bool shown: target !== null && target.visible
        && (target.visualFocus !== undefined ? target.visualFocus : target.activeFocus)

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    radius: cornerRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
    z: 1000
    Accessible.ignored: true
}
