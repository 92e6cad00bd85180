import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// One preview report in three buckets (suggested, needs review, won't auto-clean): the summary,
// the last receipt, the bucket switcher and the bucket's rows. The page owns the bucket and the
// selection; the panel only asks for changes and never starts work.
Column {
    id: panel
    // The plugin's SmartCleanModel (report, buckets, texts, selection arithmetic).
    required property QtObject reviewModel
    property int selectedBucket: 0
    property var selectedPaths: []
    property string destructiveTitle

    signal bucketRequested(int bucket)
    signal selectionRequested(var paths)
    signal commitRequested()

    spacing: 12
    // Re-read the model's derived values whenever it announces a change.
    property int revision: 0
    Connections { target: panel.reviewModel; function onChanged() { panel.revision++ } }

    Column {
        width: parent.width
        spacing: 2
        KitText { text: Localization.text("统一清理流程", "Unified Cleanup Flow"); font: Typography.sectionTitle }
        KitText {
            objectName: "summaryLine"
            width: parent.width
            wrapMode: Text.Wrap
            text: panel.reviewModel.summaryText
            font: Typography.sectionSubtitle
            color: Theme.muted
        }
    }
    CleanupReceiptBanner {
        objectName: "receiptBanner"
        width: parent.width
        visible: panel.reviewModel.hasReceipt
        receipt: panel.reviewModel.receipt
    }
    GlassSegmentedControl {
        objectName: "bucketSwitcher"
        options: { panel.revision; return [0, 1, 2].map(b => ({ value: b, title: panel.reviewModel.bucketLabel(b) })) }
        selection: panel.selectedBucket
        onSelectionRequested: (value) => panel.bucketRequested(value)
    }
    Panel {
        id: bucketPanel
        width: parent.width
        height: panel.height > 0 ? Math.max(220, panel.height - y) : implicitHeight
        readonly property int count: { panel.revision; return panel.reviewModel.bucketCount(panel.selectedBucket) }

        EmptyState {
            objectName: "bucketEmpty"
            width: parent.width
            height: Math.max(160, implicitHeight)
            visible: bucketPanel.count === 0
            systemImage: "checkmark.circle"
            title: { panel.revision; return panel.reviewModel.emptyTitle(panel.selectedBucket) }
            subtitle: { panel.revision; return panel.reviewModel.emptySubtitle(panel.selectedBucket) }
        }

        ListView {
            objectName: "excludedList"
            width: parent.width
            height: Math.max(160, bucketPanel.height - 40)
            visible: bucketPanel.count > 0 && panel.selectedBucket === 2
            clip: true
            spacing: 8
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            model: { panel.revision; return panel.reviewModel.excludedRows() }
            delegate: SmartCleanExcludedRow {
                required property var modelData
                width: ListView.view.width
                name: modelData.name
                detail: modelData.detail
            }
        }

        Column {
            width: parent.width
            spacing: 10
            visible: bucketPanel.count > 0 && panel.selectedBucket !== 2
            BatchSelectionBar {
                objectName: "batchBar"
                width: parent.width
                selectedCount: { panel.revision; return panel.reviewModel.selectedSelectableCount(panel.selectedPaths) }
                totalCount: { panel.revision; return panel.reviewModel.selectableCount() }
                detail: {
                    panel.revision
                    const text = panel.reviewModel.selectionDetail(panel.selectedPaths)
                    return text.length > 0 ? text : null
                }
                destructiveTitle: panel.destructiveTitle
                onSelectAllRequested: panel.selectionRequested(panel.reviewModel.selectingAll(panel.selectedPaths))
                onClearSelectionRequested: panel.selectionRequested(panel.reviewModel.clearingSelection(panel.selectedPaths))
                onCommitRequested: panel.commitRequested()
            }
            ReviewPanel {
                objectName: "reviewList"
                width: parent.width
                height: Math.max(180, bucketPanel.height - 100)
                keyboardActive: visible
                reviewModel: ReviewListModel {
                    id: rows
                    english: Localization.english
                    homePath: panel.reviewModel.homePath
                    rows: { panel.revision; return panel.selectedBucket === 2 ? [] : panel.reviewModel.bucketRows(panel.selectedBucket) }
                    selectedPaths: panel.selectedPaths
                    onToggleRequested: (path) => panel.selectionRequested(panel.reviewModel.toggling(panel.selectedPaths, path))
                    onRevealRequested: (path) => ReviewActions.revealInFileManager(path)
                    onPreviewRequested: (path, isProtected) => quickLook.preview(path, isProtected)
                }
            }
        }
    }
    property ReviewQuickLook quickLook: ReviewQuickLook { id: quickLook }
    QuickLookWindow { quickLook: panel.quickLook }
}
