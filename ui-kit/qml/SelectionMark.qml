import QtQuick
import Sorvi.Kit

// A rounded square that shows whether something is selected. It only draws: no action, no
// accessible text. Changes of isOn spring unless reduce motion is on.
Item {
    id: mark
    property bool isOn: false
    property bool isEnabled: true
    property real size: 14
    readonly property var geometry: KitRules.selectionMarkGeometry(size)
    readonly property var look: KitRules.selectionMarkLook(isOn, isEnabled)

    implicitWidth: geometry.hitSide
    implicitHeight: geometry.hitSide
    Accessible.ignored: true

    Rectangle {
        id: square
        anchors.centerIn: parent
        width: mark.size
        height: mark.size
        radius: mark.geometry.cornerRadius
        readonly property color fill: Theme[mark.look.fillRole]
        color: mark.look.filled ? Qt.rgba(fill.r, fill.g, fill.b, mark.look.fillOpacity) : "transparent"
        border.width: mark.look.outlined ? 1.25 : 0
        border.color: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, mark.look.outlineOpacity)

        SymbolIcon {
            id: check
            objectName: "check"
            anchors.centerIn: parent
            symbol: "checkmark"
            size: mark.geometry.checkSize
            font.bold: true
            color: Theme.canvas
            opacity: mark.look.showsCheck ? 1 : 0
            scale: mark.look.showsCheck ? 1 : 0.5
            Behavior on opacity {
                enabled: !Motion.reduceMotion
                NumberAnimation { duration: Motion.markDuration; easing: Motion.markEasing }
            }
            Behavior on scale {
                enabled: !Motion.reduceMotion
                NumberAnimation { duration: Motion.markDuration; easing: Motion.markEasing }
            }
        }
    }
}
