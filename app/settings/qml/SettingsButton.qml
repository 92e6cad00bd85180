import QtQuick
import Sorvi.Kit
import Sorvi.Settings

// A quiet or prominent action of the settings page with an optional leading symbol; a
// destructive one draws its label in the danger colour.
KitButton {
    id: control
    property string systemImage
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

    readonly property color labelColor: prominent ? Theme.canvas : (destructive ? Theme.danger : Theme.ink)

    contentItem: Row {
        spacing: 6
        opacity: control.look.labelOpacity
        SymbolIcon {
            visible: control.systemImage.length > 0
            anchors.verticalCenter: parent.verticalCenter
            symbol: control.systemImage
            size: 12
            color: control.labelColor
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: Typography.system(12, "semibold", "default")
            color: control.labelColor
        }
    }
    background: Surface { role: control.prominent ? "primaryControl" : "control"; cornerRadius: 8 }
}
