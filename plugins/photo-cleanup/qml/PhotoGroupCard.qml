import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// One group of similar shots: its size and date, what of it is marked, Keep Best Only, and
// its photos in a strip, the best one first with its badge.
Surface {
    id: card
    objectName: "groupCard"
    required property PhotoCleanupModel pageModel
    property int rowIndex: -1
    property string title
    property string detail
    property string removing
    property var photos: []
    property string keepBestOnlyText

    signal keepBestOnly()
    signal previewRequested(var item)

    role: "panel"
    implicitHeight: column.implicitHeight + 28

    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10

        Row {
            id: topRow
            width: parent.width
            spacing: 8
            KitText {
                id: titleText
                objectName: "groupTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                font: Typography.bodyStrong
                color: Theme.ink
            }
            KitText {
                id: dateText
                objectName: "groupDate"
                visible: card.detail !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: card.detail
                font: Typography.caption
                color: Theme.muted
            }
            Item {
                height: 1
                width: Math.max(0, topRow.width - titleText.implicitWidth - (dateText.visible ? dateText.implicitWidth + 8 : 0)
                                - (removingText.visible ? removingText.implicitWidth + 8 : 0) - keepBest.implicitWidth - 16)
            }
            KitText {
                id: removingText
                objectName: "groupRemoving"
                visible: card.removing !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: card.removing
                font: Typography.caption
                color: Theme.muted
            }
            ActionButton {
                id: keepBest
                objectName: "keepBestOnly"
                anchors.verticalCenter: parent.verticalCenter
                kind: "quiet"
                text: card.keepBestOnlyText
                onClicked: card.keepBestOnly()
            }
        }

        // The group's photos in one strip, scrolled sideways.
        ListView {
            id: strip
            objectName: "groupStrip"
            width: parent.width
            height: 150 + 6 + 16 + 4
            orientation: ListView.Horizontal
            spacing: 10
            leftMargin: 2
            rightMargin: 2
            topMargin: 2
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            activeFocusOnTab: false
            keyNavigationEnabled: false
            model: card.photos
            // The delegate reads the view around it by id (no bound component behaviour in this Qt).
            // qmllint disable unqualified
            delegate: PhotoTile {
                id: stripTile
                required property var modelData
                required property int index
                width: 150
                pageModel: card.pageModel
                item: stripTile.modelData
                isSelected: { card.pageModel.selectionRevision; return card.pageModel.isSelected(stripTile.modelData.id) }
                badge: stripTile.index === 0 ? "best" : ""
                onToggleRequested: card.pageModel.toggle(stripTile.modelData.id)
                onPreviewRequested: card.previewRequested(stripTile.modelData)
                // A tile that takes the keyboard focus scrolls into view.
                onActiveFocusChanged: if (stripTile.activeFocus) strip.positionViewAtIndex(stripTile.index, ListView.Contain)
            }
        }
    }
}
