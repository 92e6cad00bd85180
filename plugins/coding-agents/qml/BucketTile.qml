import QtQuick
import Sorvi.Kit

// qmllint disable deferred-property-id
// One bucket as a tile: symbol, name and the selected count on the first line; the number of
// entries with its unit and their size on the second. Pressing it makes the bucket current.
KitButton {
    id: tile
    // {bucket, name, symbol, count, unit, bytesText, selected, selectedText, accessibleName}
    required property var tileData
    property bool isCurrent: false

    pressedScale: 0.98
    focusRingRadius: 12
    implicitHeight: lines.implicitHeight + 22
    Accessible.role: Accessible.Button
    Accessible.name: tile.tileData.accessibleName
    Accessible.selected: tile.isCurrent

    background: Rectangle {
        radius: 12
        color: tile.isCurrent ? Theme.selectedRow : (tile.hovered ? Theme.row : Theme.surface)
        border.color: tile.isCurrent ? Qt.alpha(Theme.accent, 0.45) : Theme.line
        border.width: tile.isCurrent ? 1 : 0.75
    }
    contentItem: Item {
        implicitHeight: lines.implicitHeight
        Column {
            id: lines
            x: 14
            y: 11
            width: tile.width - 28
            spacing: 8
            Item {
                width: parent.width
                height: 24
                Rectangle {
                    id: symbolCircle
                    width: 24
                    height: 24
                    radius: 12
                    color: tile.isCurrent ? Theme.accent : Qt.alpha(Theme.accent, 0.1)
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: tile.tileData.symbol
                        size: 11
                        color: tile.isCurrent ? Theme.canvas : Theme.accent
                    }
                }
                KitText {
                    objectName: "tileName"
                    x: 32
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - selectedText.implicitWidth - 4
                    text: tile.tileData.name
                    font: Qt.font({ family: Typography.bodyStrong.family, pixelSize: 13, weight: Typography.bodyStrong.weight })
                    color: Theme.ink
                    elide: Text.ElideRight
                }
                KitText {
                    id: selectedText
                    objectName: "tileSelected"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.tileData.selected >= 1
                    text: tile.tileData.selectedText
                    font: Typography.captionFont(11)
                    color: Theme.accent
                }
            }
            Item {
                width: parent.width
                height: countText.implicitHeight
                Row {
                    spacing: 4
                    KitText {
                        id: countText
                        objectName: "tileCount"
                        text: String(tile.tileData.count)
                        font: Typography.system(22, "semibold", "rounded")
                        color: tile.tileData.count !== 0 ? Theme.ink : Theme.quiet
                    }
                    KitText {
                        objectName: "tileUnit"
                        anchors.baseline: countText.baseline
                        text: tile.tileData.unit
                        font: Typography.caption
                        color: Theme.muted
                    }
                }
                KitText {
                    objectName: "tileBytes"
                    anchors.right: parent.right
                    y: countText.baselineOffset - baselineOffset
                    text: tile.tileData.bytesText
                    font: Typography.system(12, "semibold", "monospaced")
                    color: Theme.muted
                }
            }
        }
    }
}
