import QtQuick
import Sorvi.Kit

// The destructive commit: a filled capsule in the danger fill colour, optional symbol first.
KitButton {
    id: control
    property string systemImage: ""
    kitStyle: "destructive"
    pressedScale: 0.98
    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.ceil(implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: text

    contentItem: Row {
        spacing: 5
        opacity: control.look.labelOpacity
        SymbolIcon {
            visible: control.systemImage !== ""
            symbol: control.systemImage
            size: 12
            color: Theme.dangerOn
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            text: control.text
            font: Typography.system(12, "semibold", "default")
            color: Theme.dangerOn
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Theme.dangerFill
        opacity: control.look.backgroundOpacity
    }
}
