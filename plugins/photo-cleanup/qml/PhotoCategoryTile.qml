import QtQuick
import Sorvi.Kit

// One category in the summary row: symbol, title, count with its unit, the known size and how
// many of its photos are marked; the open category is drawn chosen. Click, Space or Return
// opens it.
KitButton {
    id: control
    // {category, symbol, title, count, countIsZero, unit, bytesText, selectedText, isCurrent}
    required property var tile
    readonly property bool isCurrent: control.tile.isCurrent === true
    signal activated()

    objectName: "categoryTile_" + control.tile.category
    focusRingRadius: 12
    pressedScale: 0.985
    implicitHeight: content.implicitHeight + 28
    Accessible.role: Accessible.Button
    Accessible.name: control.tile.title + ", " + control.tile.count + " " + control.tile.unit
    Accessible.checkable: true
    Accessible.checked: control.isCurrent
    Keys.onReturnPressed: control.activated()
    Keys.onEnterPressed: control.activated()
    onClicked: control.activated()

    background: Rectangle {
        radius: 12
        color: control.isCurrent ? Theme.selectedRow : Theme.surface
        border.width: control.isCurrent ? 1.5 : 0.75
        border.color: control.isCurrent ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55)
                    : control.hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
                    : Theme.line
    }
    contentItem: Item {}
    Item {
        anchors.fill: parent
        Column {
            id: content
            x: 14
            y: 14
            width: control.width - 28
            spacing: 8
            Item {
                width: parent.width
                height: 26
                Rectangle {
                    width: 26
                    height: 26
                    radius: 13
                    color: control.isCurrent ? Theme.accent : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: control.tile.symbol
                        size: 13
                        color: control.isCurrent ? Theme.canvas : Theme.accent
                    }
                }
                KitText {
                    objectName: "tileSelected"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 32)
                    visible: text !== ""
                    text: control.tile.selectedText
                    font: Typography.captionFont(11)
                    color: Theme.accent
                    elide: Text.ElideRight
                }
            }
            KitText {
                width: parent.width
                text: control.tile.title
                font: Typography.system(13, "semibold", "default")
                color: Theme.ink
                elide: Text.ElideRight
            }
            Item {
                width: parent.width
                height: countText.implicitHeight
                Row {
                    spacing: 4
                    KitText {
                        id: countText
                        objectName: "tileCount"
                        text: control.tile.count
                        font: Typography.system(24, "semibold", "rounded")
                        color: control.tile.countIsZero ? Theme.quiet : Theme.ink
                    }
                    KitText {
                        text: control.tile.unit
                        font: Typography.caption
                        color: Theme.muted
                        anchors.baseline: countText.baseline
                    }
                }
                KitText {
                    objectName: "tileBytes"
                    anchors.right: parent.right
                    y: countText.baselineOffset - baselineOffset
                    visible: text !== ""
                    text: control.tile.bytesText
                    font: Typography.caption
                    color: Theme.muted
                }
            }
        }
    }
}
