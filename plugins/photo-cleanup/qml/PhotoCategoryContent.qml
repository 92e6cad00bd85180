import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The photos of the open category under its header: a grid of tiles, each toggling its mark
// through the model and asking the page for the large preview.
Item {
    id: content
    required property PhotoCleanupModel model
    required property string category
    // Called with the photo ({id, …}) whose large preview the page opens.
    property var preview: function(item) {}

    readonly property var items: { content.model.reportRevision; return content.model.photos(content.category) }
    readonly property int columns: Math.max(1, Math.floor((width + 12) / (150 + 12)))
    readonly property real tileWidth: (width - (columns - 1) * 12) / columns

    implicitHeight: grid.implicitHeight

    Grid {
        id: grid
        width: content.width
        columns: content.columns
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            model: content.items
            // The delegate reads the view around it by id (no bound component behaviour in this Qt).
            // qmllint disable unqualified
            PhotoTile {
                id: photoTile
                required property var modelData
                width: content.tileWidth
                pageModel: content.model
                item: photoTile.modelData
                isSelected: { content.model.selectionRevision; return content.model.isSelected(photoTile.modelData.id) }
                badge: ""
                onToggleRequested: content.model.toggle(photoTile.modelData.id)
                onPreviewRequested: content.preview(photoTile.modelData)
            }
        }
    }
}
