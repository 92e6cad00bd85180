import QtQuick
import Sorvi.Kit

// The prominent action: canvas-coloured label on the accent surface.
KitButton {
    id: control
    kitStyle: "prominent"
    pressedScale: 0.98
    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.ceil(implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: KitText {
        text: control.text
        font: Typography.system(12, "semibold", "default")
        color: Theme.canvas
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Surface { role: "primaryControl"; cornerRadius: 8 }
}
