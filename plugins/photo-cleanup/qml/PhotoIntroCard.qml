import QtQuick
import Sorvi.Kit

// One kind of finding before the first scan: its symbol, title and description, and whether a
// scan selects it by default.
Surface {
    id: card
    // {category, symbol, title, description, defaultLine, selectedByDefault}
    required property var card
    role: "panel"
    implicitHeight: Math.max(30, textColumn.fixedHeight + 6) + 28
    Accessible.role: Accessible.StaticText
    Accessible.name: card.card.title + ". " + card.card.description + " " + card.card.defaultLine

    Row {
        id: content
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12
        Rectangle {
            width: 30
            height: 30
            radius: 15
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
            SymbolIcon { anchors.centerIn: parent; symbol: card.card.symbol; size: 14; color: Theme.accent }
        }
        Column {
            id: textColumn
            width: content.width - 42
            spacing: 4
            KitText { id: titleText; width: parent.width; text: card.card.title; font: Typography.system(14, "semibold", "default"); color: Theme.ink; wrapMode: Text.Wrap }
            KitText { id: descriptionText; width: parent.width; text: card.card.description; font: Typography.caption; color: Theme.muted; wrapMode: Text.Wrap }
            Item { width: 1; height: Math.max(6, card.height - 28 - textColumn.fixedHeight) }
            Rectangle {
                id: defaultLine
                objectName: "defaultLine"
                width: Math.min(parent.width, defaultRow.implicitWidth + 16)
                height: defaultRow.implicitHeight + 8
                radius: height / 2
                color: card.card.selectedByDefault ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1) : Theme.row
                Row {
                    id: defaultRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolIcon {
                        symbol: card.card.selectedByDefault ? "checkmark.circle.fill" : "circle"
                        size: 11
                        color: card.card.selectedByDefault ? Theme.accent : Theme.muted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitText {
                        text: card.card.defaultLine
                        font: Typography.captionFont(11)
                        color: card.card.selectedByDefault ? Theme.accent : Theme.muted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            // The height of everything but the flexible space.
            readonly property real fixedHeight: titleText.implicitHeight + descriptionText.implicitHeight + defaultLine.height + 3 * spacing
        }
    }
}
