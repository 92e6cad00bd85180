import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// A square 36-point toolbar button with a symbol; its help text is the hover tip and the
// accessible name.
KitButton {
    id: control
    property string systemImage
    property string help
    property bool respectsOperationRunning: true
    property bool operationRunning: false

    enabled: !(respectsOperationRunning && operationRunning)
    implicitWidth: 36
    implicitHeight: 36
    Accessible.name: help
    ToolTip.visible: hovered && help.length > 0
    ToolTip.text: help
    ToolTip.delay: 600

    contentItem: SymbolIcon { symbol: control.systemImage; size: 13; font.weight: Font.DemiBold; color: Theme.ink }
    background: Surface { role: "control" }
}
