import QtQuick
import Sorvi.Kit

// A quiet or prominent sheet and card button; a destructive quiet one draws its label in the
// danger colour.
KitButton {
    id: control
    property bool prominent: false
    property bool destructive: false
    kitStyle: prominent ? "prominent" : "quiet"
    pressedScale: 0.98
    leftPadding: prominent ? 12 : 10
    rightPadding: leftPadding
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.ceil(implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: KitText {
        text: control.text
        font: Typography.system(12, "semibold", "default")
        color: control.prominent ? Theme.canvas : (control.destructive ? Theme.danger : Theme.ink)
        opacity: control.look.labelOpacity
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Surface { role: control.prominent ? "primaryControl" : "control"; cornerRadius: 8 }
}
