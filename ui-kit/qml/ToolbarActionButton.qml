import QtQuick
import Sorvi.Kit

// A labelled toolbar action, 36 high, at least 104 wide (88 when primary). It disables itself
// while an operation runs unless respectsOperationRunning is false.
KitButton {
    id: control
    property string title
    property string systemImage
    property bool isPrimary: false
    property bool respectsOperationRunning: true
    // Set by the page's host while an operation of the application runs.
    property bool operationRunning: false
    readonly property color labelColor: isPrimary ? Theme.canvas : Theme.ink

    enabled: !(respectsOperationRunning && operationRunning)
    text: title
    leftPadding: 14
    rightPadding: 14
    implicitHeight: 36
    implicitWidth: Math.max(isPrimary ? 88 : 104, Math.ceil(implicitContentWidth) + leftPadding + rightPadding)
    Accessible.name: title

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                symbol: control.systemImage
                size: 12
                font.weight: Font.DemiBold
                color: control.labelColor
                anchors.verticalCenter: parent.verticalCenter
            }
            KitText {
                text: control.title
                font: Typography.system(12, "semibold", "default")
                color: control.labelColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Surface { role: control.isPrimary ? "primaryControl" : "control" }
}
