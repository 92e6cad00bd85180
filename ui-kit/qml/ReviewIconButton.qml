import QtQuick
import Sorvi.Kit

// A borderless icon-only button of a review row; its help text is its kit tooltip and its
// accessible name.
KitButton {
    id: control
    property string systemImage
    property string help

    implicitWidth: 24
    implicitHeight: 24
    focusPolicy: Qt.NoFocus
    Accessible.name: help
    contentItem: SymbolIcon {
        symbol: control.systemImage
        size: 13
        color: Theme.muted
        opacity: control.enabled ? 1 : 0.4
    }
    background: Item {}
    SorviTooltip { text: control.help; maxWidth: 280 }
}
