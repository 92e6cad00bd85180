import QtQuick
import Sorvi.Kit

// Loose files chosen by the user for cleanup in one block: a heading, the receipt of the last
// run when there is one, and a panel with the batch bar above the review list. The page owns the
// rows and the selection (through the review list model) and handles the bar's actions; the
// section forwards toggles as requests and previews through its own preview coordinator.
// Selection counts cover only the current selectable rows, and the bar offers Clear All once
// all of them are selected.
Column {
    id: section
    property string title
    property string subtitle
    required property ReviewListModel reviewModel
    property string selectionDetail
    // The last receipt as the page's map (kit::receiptVariant), or null.
    property var receipt: null
    // A plain receipt map of the gallery or a test fixture, or null.
    property var fixtureReceipt: null
    property string destructiveTitle
    property real listHeight: 320

    signal toggleRequested(string path)
    signal selectAllRequested()
    signal clearSelectionRequested()
    signal commitRequested()

    property ReviewQuickLook quickLook: ReviewQuickLook {}

    spacing: 10

    Column {
        width: parent.width
        spacing: 2
        KitText { width: parent.width; text: section.title; font: Typography.sectionTitle; wrapMode: Text.Wrap }
        KitText { width: parent.width; text: section.subtitle; font: Typography.sectionSubtitle; color: Theme.muted; wrapMode: Text.Wrap }
    }
    CleanupReceiptBanner {
        objectName: "receiptBanner"
        width: parent.width
        visible: (section.receipt !== null && section.receipt !== undefined)
                 || (section.fixtureReceipt !== null && section.fixtureReceipt !== undefined)
        receipt: section.receipt ? section.receipt : ({})
        fixtureReceipt: section.fixtureReceipt ? section.fixtureReceipt : ({})
        homePath: section.reviewModel.homePath
    }
    Panel {
        width: parent.width
        Column {
            width: parent.width
            spacing: 10
            BatchSelectionBar {
                objectName: "batchBar"
                width: parent.width
                selectedCount: section.reviewModel.selectedCount
                totalCount: section.reviewModel.selectableCount
                detail: section.reviewModel.selectedCount > 0 ? section.selectionDetail : null
                destructiveTitle: section.destructiveTitle
                onSelectAllRequested: section.selectAllRequested()
                onClearSelectionRequested: section.clearSelectionRequested()
                onCommitRequested: section.commitRequested()
            }
            ReviewPanel {
                objectName: "reviewPanel"
                width: parent.width
                height: section.listHeight
                reviewModel: section.reviewModel
            }
        }
    }
    QuickLookWindow { quickLook: section.quickLook }
    Connections {
        target: section.reviewModel
        function onToggleRequested(path) { section.toggleRequested(path) }
        function onPreviewRequested(path, isProtected) { section.quickLook.preview(path, isProtected) }
        function onRevealRequested(path) { ReviewActions.revealInFileManager(path) }
    }
}
