import QtQuick
import QtQuick.Templates as T
import Sorvi.Kit

// A plain button around a selection mark. It does not flip anything itself: a click emits
// clicked and the owner changes isOn.
T.AbstractButton {
    id: toggle
    property bool isOn: false
    property bool isEnabled: true
    property real size: 14

    enabled: isEnabled
    implicitWidth: implicitContentWidth
    focusPolicy: Qt.StrongFocus
    implicitHeight: implicitContentHeight
    Accessible.role: Accessible.CheckBox
    Accessible.name: Localization.selectText
    Accessible.description: isOn ? Localization.selectedText : Localization.notSelectedText
    Accessible.checked: isOn

    contentItem: SelectionMark {
        isOn: toggle.isOn
        // The mark looks only at the toggle's own flag, not at a disabled container.
        isEnabled: toggle.isEnabled
        size: toggle.size
    }

    FocusRing { cornerRadius: 4 }
}
