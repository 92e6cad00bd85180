import QtQuick
import Sorvi.Kit

// The batch bar above the review list of a kit list model: the list keeps the selection
// (`ownsSelection`), so a click or Space on a row, Select All and Clear All change it without the
// page; Quick Look previews in the panel's own window and Show in File Manager reveals. Only
// the commit goes to the page. A page whose selection spans several lists passes the object
// that keeps it as `selection` (with `selectedCount`, `selectableCount`, `selectionDetail`,
// `selectAll()` and `clearSelection()`, as the list model has).
Column {
    id: section
    required property ReviewListModel reviewModel
    property var selection: reviewModel
    property string destructiveTitle
    property real listHeight: 320
    property string listObjectName: "reviewList"

    signal commitRequested()

    property ReviewQuickLook quickLook: ReviewQuickLook {}

    spacing: 10
    Component.onCompleted: section.reviewModel.ownsSelection = true
    onReviewModelChanged: section.reviewModel.ownsSelection = true

    BatchSelectionBar {
        objectName: "batchBar"
        width: parent.width
        selectedCount: section.selection.selectedCount
        totalCount: section.selection.selectableCount
        detail: section.selection.selectionDetail.length > 0 ? section.selection.selectionDetail : null
        destructiveTitle: section.destructiveTitle
        onSelectAllRequested: section.selection.selectAll()
        onClearSelectionRequested: section.selection.clearSelection()
        onCommitRequested: section.commitRequested()
    }
    ReviewPanel {
        objectName: section.listObjectName
        width: parent.width
        height: section.listHeight
        reviewModel: section.reviewModel
    }
    QuickLookWindow { quickLook: section.quickLook }
    Connections {
        target: section.reviewModel
        function onPreviewRequested(path, isProtected) { section.quickLook.preview(path, isProtected) }
        function onRevealRequested(path) { ReviewActions.revealInFileManager(path) }
    }
}
