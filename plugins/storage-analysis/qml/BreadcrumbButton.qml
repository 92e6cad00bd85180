import QtQuick
import Sorvi.Kit

// The content refers to its own parts by id; nothing reads it before the button is made.
// qmllint disable deferred-property-id
// One segment of the location breadcrumb: its optional symbol and its title; the current one
// is emphasised and does nothing when pressed. Its help (the segment's full path) is its tooltip.
KitButton {
    id: control
    property string title
    property string symbolName
    property bool isCurrent: false
    property string help

    leftPadding: 6
    rightPadding: 6
    topPadding: 4
    bottomPadding: 4
    focusRingRadius: 6
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: control.title
    Accessible.description: control.help
    contentItem: Row {
        spacing: 4
        SymbolIcon {
            visible: control.symbolName !== ""
            anchors.verticalCenter: parent.verticalCenter
            symbol: control.symbolName
            size: 11
            color: label.color
        }
        KitText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: control.title
            font: Typography.system(13, control.isCurrent ? "semibold" : "regular", "default")
            color: control.isCurrent ? Theme.ink : Theme.muted
        }
    }
    background: Rectangle {
        radius: 6
        color: control.hovered && !control.isCurrent ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.07) : "transparent"
    }
    SorviTooltip { text: control.help }
}
