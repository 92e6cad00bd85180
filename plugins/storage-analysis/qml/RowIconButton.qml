import QtQuick
import Sorvi.Kit

// A row's hover action: a 26 × 26 symbol button, red when it removes; its help is its tooltip
// and accessible name.
KitButton {
    id: control
    property string systemImage
    property string help
    property bool isDestructive: false

    implicitWidth: 26
    implicitHeight: 26
    focusRingRadius: 6
    Accessible.name: help
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            symbol: control.systemImage
            size: 12
            color: control.isDestructive ? Theme.danger : Theme.muted
        }
    }
    background: Item {}
    SorviTooltip { text: control.help; maxWidth: 280 }
}
