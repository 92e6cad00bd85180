import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.SmartClean

// One preview report in three buckets (suggested, needs review, won't auto-clean): the summary,
// the last receipt, the bucket switcher and the bucket's rows. Everything comes from the model;
// the panel only asks for the commit and never starts work.
Column {
    id: panel
    required property SmartCleanModel pageModel

    signal commitRequested()

    spacing: 12

    Column {
        width: parent.width
        spacing: 2
        KitText { text: panel.pageModel.texts.reviewTitle; font: Typography.sectionTitle }
        KitText {
            objectName: "summaryLine"
            width: parent.width
            wrapMode: Text.Wrap
            text: panel.pageModel.summaryText
            font: Typography.sectionSubtitle
            color: Theme.muted
        }
    }
    CleanupReceiptBanner {
        objectName: "receiptBanner"
        width: parent.width
        visible: panel.pageModel.hasReceipt
        receipt: panel.pageModel.receipt
    }
    // The rows the last cleanup removed in part: what went of each, and what stayed and why.
    Panel {
        objectName: "partialRows"
        width: parent.width
        compact: true
        visible: panel.pageModel.hasReceipt && panel.pageModel.partialRows.length > 0
        Column {
            width: parent.width
            spacing: 10
            Repeater {
                model: panel.pageModel.partialRows
                delegate: Item {
                    id: partialRow
                    required property var modelData
                    required property int index
                    objectName: "partialRow" + partialRow.index
                    width: partialRow.parent ? partialRow.parent.width : 0
                    implicitHeight: partialText.implicitHeight
                    SymbolIcon {
                        id: partialSymbol
                        symbol: "exclamationmark.triangle.fill"
                        size: 14
                        color: Theme.amber
                    }
                    Column {
                        id: partialText
                        x: partialSymbol.width + 10
                        width: partialRow.width - x
                        spacing: 3
                        KitText {
                            objectName: "title"
                            width: parent.width
                            text: partialRow.modelData.title
                            font: Typography.bodyStrong
                            wrapMode: Text.Wrap
                        }
                        Repeater {
                            model: partialRow.modelData.stayed
                            delegate: KitText {
                                id: stayedLine
                                required property string modelData
                                required property int index
                                objectName: "stayed" + stayedLine.index
                                width: stayedLine.parent ? stayedLine.parent.width : 0
                                text: stayedLine.modelData
                                font: Typography.caption
                                color: Theme.muted
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
    GlassSegmentedControl {
        objectName: "bucketSwitcher"
        options: panel.pageModel.bucketOptions
        selection: panel.pageModel.bucket
        onSelectionRequested: (value) => panel.pageModel.bucket = value
    }
    Panel {
        id: bucketPanel
        width: parent.width
        height: panel.height > 0 ? Math.max(220, panel.height - y) : implicitHeight

        EmptyState {
            objectName: "bucketEmpty"
            width: parent.width
            height: Math.max(160, implicitHeight)
            visible: panel.pageModel.bucketCount === 0
            systemImage: "checkmark.circle"
            title: panel.pageModel.emptyTitle
            subtitle: panel.pageModel.emptySubtitle
        }

        ListView {
            objectName: "excludedList"
            width: parent.width
            height: Math.max(160, bucketPanel.height - 40)
            visible: panel.pageModel.bucketCount > 0 && panel.pageModel.bucket === 2
            clip: true
            spacing: 8
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            model: panel.pageModel.excludedRows
            delegate: SmartCleanExcludedRow {
                id: excludedRow
                required property var modelData
                width: ListView.view.width
                name: excludedRow.modelData.name
                detail: excludedRow.modelData.detail
            }
        }

        ReviewSelectionPanel {
            width: parent.width
            visible: panel.pageModel.bucketCount > 0 && panel.pageModel.bucket !== 2
            reviewModel: panel.pageModel.bucket === 1 ? panel.pageModel.reviewRows : panel.pageModel.suggestedRows
            selection: panel.pageModel
            destructiveTitle: panel.pageModel.destructiveTitle
            listHeight: Math.max(180, bucketPanel.height - 100)
            onCommitRequested: panel.commitRequested()
        }
    }
}
