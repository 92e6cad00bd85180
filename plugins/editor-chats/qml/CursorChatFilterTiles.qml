import QtQuick
import Sorvi.Kit
import Sorvi.EditorChats
// Delegates read the file's root and their own model data.
// qmllint disable unqualified

// The five list filters as tiles sharing the row's width, each with how many conversations it
// keeps and, once measured, their size; clicking (or Space on) a tile switches the filter.
Row {
    id: tiles
    required property CursorChatsModel model

    spacing: 8

    CursorChatsViews {
        id: views
        model: tiles.model
        language: Localization.language
    }

    // One delegate per filter for the view's life, so a tile keeps the keyboard focus while
    // the figures change.
    Repeater {
        model: 5
        delegate: CursorChatFilterTile {
            id: tile
            required property int index
            readonly property var shown: views.tiles[index]
            objectName: "chatFilter" + tile.index
            width: (tiles.width - 4 * tiles.spacing) / 5
            title: tile.shown.title
            symbol: tile.shown.icon
            count: tile.shown.count
            bytesText: tile.shown.bytesText
            isCurrent: tile.shown.isCurrent
            onActivated: views.filter = tile.shown.filter
        }
    }
}
