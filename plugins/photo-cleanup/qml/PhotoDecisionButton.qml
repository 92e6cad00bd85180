import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// A decision of the review: its symbol in a tinted circle over its title and key.
KitButton {
    id: control
    property string symbol
    property string title
    // The title with its key ("Remove  ←").
    property string label
    property color tint: Theme.ink
    property bool small: false
    readonly property real circle: small ? 44 : 58

    kitStyle: "pressable"
    pressedScale: 0.92
    focusRingRadius: 12
    implicitWidth: Math.max(circleShape.width, caption.implicitWidth)
    implicitHeight: circleShape.height + 6 + caption.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: title

    contentItem: null
    background: null

    Rectangle {
        id: circleShape
        anchors.horizontalCenter: parent.horizontalCenter
        width: control.circle
        height: control.circle
        radius: width / 2
        color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b, 0.12)
        border.width: 1
        border.color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b, 0.35)
        SymbolIcon {
            anchors.centerIn: parent
            symbol: control.symbol
            size: control.small ? 15 : 20
            font.weight: Font.DemiBold
            color: control.tint
        }
    }
    KitText {
        id: caption
        anchors.horizontalCenter: parent.horizontalCenter
        y: circleShape.height + 6
        text: control.label
        font: Typography.captionFont(11)
        color: Theme.muted
    }
}
