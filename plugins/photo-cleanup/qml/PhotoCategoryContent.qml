import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The photos of the open category under its header, in a list that creates only the rows in
// view: a card per group of similar shots, all photos in month sections, screenshots and
// blurry photos in one grid, and an empty panel for a category without photos. Tiles toggle
// their marks through the model and ask the page for the large preview.
// Inside a page that scrolls (a Flickable above it), the content takes the list's whole height
// and its list shows just the part of it in the page's view; on its own it scrolls itself.
FocusScope {
    id: categoryContent
    required property PhotoCleanupModel model
    required property string category
    // Called with the photo ({id, …}) whose large preview the page opens.
    property var preview: function(item) {}
    // The page's scrolling view; found among the ancestors when not given.
    property Flickable viewport: null
    readonly property alias rows: rows
    readonly property alias list: list
    readonly property var texts: rows.texts
    readonly property real gridWidth: rows.columns * rows.tileWidth + (rows.columns - 1) * rows.spacing
    // Grid tiles alive now and made so far (a long grid makes only those in view).
    property int tilesAlive: 0
    property int tilesMade: 0

    implicitWidth: 640
    implicitHeight: categoryContent.viewport ? list.contentHeight : 480

    // Where this content lies in the viewport's content, followed as the page scrolls.
    readonly property real topInViewport: {
        if (!categoryContent.viewport) return 0
        categoryContent.viewport.contentY; categoryContent.viewport.contentHeight; categoryContent.y; categoryContent.height
        return categoryContent.mapToItem(categoryContent.viewport.contentItem, 0, 0).y
    }

    Component.onCompleted: {
        if (categoryContent.viewport) return
        for (let item = categoryContent.parent; item; item = item.parent) {
            if (item instanceof Flickable) {
                categoryContent.viewport = item
                return
            }
        }
    }

    PhotoContentRows {
        id: rows
        model: categoryContent.model
        category: categoryContent.category
        availableWidth: list.width
    }

    Binding {
        when: categoryContent.viewport !== null
        target: list
        property: "contentY"
        value: list.originY + list.y
        restoreMode: Binding.RestoreNone
    }

    ListView {
        id: list
        objectName: "contentList"
        width: parent.width
        // Embedded: as tall as the viewport and moved along with it, showing the rows there.
        y: categoryContent.viewport ? Math.max(0, Math.min(categoryContent.viewport.contentY - categoryContent.topInViewport,
                                                   categoryContent.height - height)) : 0
        height: categoryContent.viewport ? Math.max(1, Math.min(categoryContent.viewport.height, categoryContent.height)) : categoryContent.height
        interactive: !categoryContent.viewport
        clip: true
        focus: true
        activeFocusOnTab: false
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        spacing: categoryContent.category === "similar" ? 12 : rows.spacing
        cacheBuffer: 0
        model: rows
        ScrollBar.vertical: ScrollBar { policy: categoryContent.viewport ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded }
        // The footer reads the view around it by id (no bound component behaviour in this Qt).
        // qmllint disable unqualified
        footer: Item {
            width: categoryContent.width
            height: categoryContent.rows.count === 0 ? emptyPanel.height : 0
            Panel {
                id: emptyPanel
                objectName: "emptyPanel"
                visible: categoryContent.rows.count === 0
                width: parent.width
                cornerRadius: 12
                EmptyState {
                    width: parent.width
                    title: categoryContent.texts.noneFound
                    subtitle: ""
                    systemImage: "checkmark.circle"
                }
            }
        }
        // The delegate reads the view around it by id (no bound component behaviour in this Qt).
        // qmllint disable unqualified
        delegate: Item {
            id: row
            required property int index
            required property string kind
            required property string title
            required property string detail
            required property string removing
            required property var photos
            width: categoryContent.width
            height: shown.height

            Loader {
                id: shown
                width: row.width
                sourceComponent: row.kind === "group" ? groupCard : row.kind === "header" ? monthHeader : tileRow
            }

            Component {
                id: monthHeader
                PhotoMonthHeader {
                    width: row.width
                    title: row.title
                    detail: row.detail
                }
            }

            Component {
                id: groupCard
                PhotoGroupCard {
                    width: row.width
                    pageModel: categoryContent.model
                    title: row.title
                    detail: row.detail
                    removing: row.removing
                    photos: row.photos
                    keepBestOnlyText: categoryContent.texts.keepBestOnly
                    onKeepBestOnly: categoryContent.rows.keepBestOnly(row.index)
                    onPreviewRequested: item => categoryContent.preview(item)
                }
            }

            Component {
                id: tileRow
                Item {
                    objectName: "tileRow"
                    width: row.width
                    implicitHeight: tilesInRow.implicitHeight
                    Row {
                        id: tilesInRow
                        // The whole grid is centred for screenshots and blurry photos, leading for all.
                        x: categoryContent.category === "all" ? 0 : Math.max(0, (row.width - categoryContent.gridWidth) / 2)
                        spacing: categoryContent.rows.spacing
                        Repeater {
                            model: row.photos
                            PhotoTile {
                                id: gridTile
                                required property var modelData
                                width: categoryContent.rows.tileWidth
                                pageModel: categoryContent.model
                                item: gridTile.modelData
                                isSelected: { categoryContent.model.selectionRevision; return categoryContent.model.isSelected(gridTile.modelData.id) }
                                badge: ""
                                onToggleRequested: categoryContent.model.toggle(gridTile.modelData.id)
                                onPreviewRequested: categoryContent.preview(gridTile.modelData)
                                Component.onCompleted: { categoryContent.tilesAlive += 1; categoryContent.tilesMade += 1 }
                                Component.onDestruction: if (categoryContent) categoryContent.tilesAlive -= 1
                            }
                        }
                    }
                }
            }
        }
    }
}
