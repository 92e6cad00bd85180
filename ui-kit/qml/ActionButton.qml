import QtQuick
import Sorvi.Kit

// The kit's one action button, in three looks: "quiet" (a control surface; with
// `destructiveRole` its label is drawn in the danger colour), "prominent" (canvas-coloured label
// on the accent surface) and "destructive" (a filled capsule in the danger fill colour). An
// optional symbol stands before the label.
KitButton {
    id: control
    // "quiet", "prominent" or "destructive"
    property string kind: "quiet"
    // A quiet button whose action destroys something.
    property bool destructiveRole: false
    property string systemImage: ""
    readonly property color labelColor: kind === "prominent" ? Theme.canvas
                                      : kind === "destructive" ? Theme.dangerOn
                                      : destructiveRole ? Theme.danger : Theme.ink

    kitStyle: kind
    pressedScale: 0.98
    leftPadding: kind === "quiet" ? 10 : 12
    rightPadding: leftPadding
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.ceil(implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: control.kind === "destructive" ? 5 : 6
            opacity: control.look.labelOpacity
            SymbolIcon {
                visible: control.systemImage !== ""
                symbol: control.systemImage
                size: 12
                color: control.labelColor
                anchors.verticalCenter: parent.verticalCenter
            }
            KitText {
                text: control.text
                font: Typography.system(12, "semibold", "default")
                color: control.labelColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Item {
        Surface {
            anchors.fill: parent
            visible: control.kind !== "destructive"
            role: control.kind === "prominent" ? "primaryControl" : "control"
            cornerRadius: 8
        }
        Rectangle {
            anchors.fill: parent
            visible: control.kind === "destructive"
            radius: height / 2
            color: Theme.dangerFill
            opacity: control.look.backgroundOpacity
        }
    }
}
