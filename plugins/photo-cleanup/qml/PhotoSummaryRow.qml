import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The four categories side by side, in the order similar, screenshots, blurry, all; a tile
// opens its category.
Row {
    id: row
    required property PhotoCleanupModel model
    spacing: 12
    readonly property real tileWidth: Math.max(10, (width - 3 * spacing) / 4)
    readonly property real tallest: {
        let h = 0
        for (let i = 0; i < tiles.count; ++i)
            if (tiles.itemAt(i)) h = Math.max(h, tiles.itemAt(i).implicitHeight)
        return h
    }

    Repeater {
        id: tiles
        model: row.model.summaryTiles
        // The delegate reads the view around it by id (no bound component behaviour in this Qt).
        // qmllint disable unqualified
        PhotoCategoryTile {
            id: categoryTile
            required property var modelData
            tile: categoryTile.modelData
            width: row.tileWidth
            height: row.tallest
            onActivated: row.model.category = categoryTile.modelData.category
        }
    }
}
