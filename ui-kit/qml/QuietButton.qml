import QtQuick
import Sorvi.Kit

// A quiet action on a control surface; a destructive one draws its label in the danger colour.
KitButton {
    id: control
    property bool destructive: false
    kitStyle: "quiet"
    pressedScale: 0.98
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.ceil(implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: KitText {
        text: control.text
        font: Typography.system(12, "semibold", "default")
        color: control.destructive ? Theme.danger : Theme.ink
        opacity: control.look.labelOpacity
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Surface { role: "control"; cornerRadius: 8 }
}
