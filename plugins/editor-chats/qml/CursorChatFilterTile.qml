import QtQuick
import Sorvi.Kit

// One list filter as a tile: its symbol and title, how many items it keeps and, when known,
// their size. The current tile is outlined in the accent colour. Clicking or Space runs
// `activated`; the owner switches the filter.
KitButton {
    id: tile
    property string title
    property string symbol
    property int count: 0
    property string bytesText: ""
    property bool isCurrent: false
    signal activated()

    pressedScale: 0.98
    focusRingRadius: 10
    leftPadding: 12
    rightPadding: 12
    topPadding: 9
    bottomPadding: 9
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.selected: isCurrent
    onClicked: activated()

    // 1 when current, 0 when not: becoming current or not eases out over 0.18 s (hovering
    // changes the fill at once).
    property real currentness: isCurrent ? 1 : 0
    Behavior on currentness {
        enabled: !Motion.reduceMotion
        NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }
    function mixed(from, to) {
        const t = tile.currentness
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                       from.a + (to.a - from.a) * t)
    }

    background: Rectangle {
        radius: 10
        color: tile.mixed(tile.hovered ? Theme.row : Theme.surface, Theme.selectedRow)
        border.color: tile.mixed(Theme.line, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.45))
        border.width: 0.75 + 0.25 * tile.currentness
    }
    contentItem: Column {
        spacing: 6
        Row {
            spacing: 6
            SymbolIcon {
                symbol: tile.symbol
                size: 10.5
                font.weight: Font.DemiBold
                color: tile.mixed(Theme.muted, Theme.accent)
                anchors.verticalCenter: parent.verticalCenter
            }
            KitText {
                text: tile.title
                font: Typography.system(12, "semibold", "default")
                color: Theme.ink
                elide: Text.ElideRight
                width: Math.min(implicitWidth, tile.availableWidth - 17)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Item {
            width: tile.availableWidth
            implicitHeight: children[0].implicitHeight
            KitText {
                text: String(tile.count)
                font: Typography.system(18, "semibold", "rounded")
                color: tile.count !== 0 ? Theme.ink : Theme.quiet
            }
            KitText {
                visible: tile.bytesText !== ""
                anchors.right: parent.right
                anchors.baseline: parent.children[0].baseline
                width: Math.min(implicitWidth, parent.width - parent.children[0].implicitWidth - 4)
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideLeft
                text: tile.bytesText
                font: Typography.system(11, "semibold", "monospaced")
                color: Theme.muted
            }
        }
    }
}
