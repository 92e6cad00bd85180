import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The Photo Cleanup page: the source panel, the notice of a task that runs elsewhere, the
// model's notice, then the progress of this plugin's task, the report or the introduction;
// the action bar floats at the bottom while photos are marked; the removal, preview and review
// sheets open over it. The page keeps only which sheet is open and which photo is previewed;
// everything else is the model's.
Item {
    id: page
    objectName: "photoCleanupPage"
    required property PhotoCleanupModel pageModel
    // {message, dismiss} or null: set by the host, shown by the page's heading.
    property alias problem: nativePage.problem
    // The plugin's task status (the plugin kit's PluginTaskStatus).
    readonly property PluginTaskStatus status: page.pageModel.status
    readonly property bool isBusy: page.status.isRunning
    readonly property var texts: page.pageModel.texts

    // Page-local state.
    property bool confirmingRemoval: false
    // The photo ({id, …}) whose large preview is open, or null.
    property var preview: null

    readonly property bool showsActionBar: page.pageModel.hasReport && page.pageModel.selectedCount > 0 && !page.isBusy
    // What the page shows, for automation: the marked photos' paths.
    readonly property string selectedPathsJson: JSON.stringify(page.pageModel.selectedIds)
    // The height the page needs to show everything without scrolling (for screenshots).
    readonly property real fullHeight: column.height + 170

    function openRemoval() {
        if (page.showsActionBar) page.confirmingRemoval = true
    }
    function confirmRemoval() {
        page.confirmingRemoval = false
        page.pageModel.removeSelected()
    }

    PhotoImages {}
    // The model outlives its page: the previews go with the page.
    Component.onDestruction: if (page.pageModel) page.pageModel.releasePreviews()
    Binding { target: page.pageModel; property: "english"; value: Localization.english }
    Connections {
        target: page.pageModel
        function onSelectionChanged() { page.pageModel.measureSelection() }
    }

    NativePage {
        id: nativePage
        anchors.fill: parent
        title: page.texts.pageTitle
        subtitle: page.texts.pageSubtitle
        pageScrolls: true

        Column {
            id: column
            width: parent.width
            spacing: 16

            PhotoSourcePanel {
                objectName: "sourcePanel"
                width: parent.width
                model: page.pageModel
                isBusy: page.isBusy
            }

            BusyElsewhereNotice {
                objectName: "busyNotice"
                width: parent.width
                visible: page.status.isBlocked
                runningTaskTitle: page.status.blockingTaskTitle
                blockedAction: page.texts.blockedAction
                hasShow: page.status.blockingPlugin.length > 0
                onShowRequested: page.pageModel.openPlugin(page.status.blockingPlugin)
            }

            PhotoNoticeBanner {
                objectName: "noticeBanner"
                width: parent.width
                visible: page.pageModel.notice !== ""
                text: page.pageModel.notice
                dismissName: page.texts.dismiss
                onDismissRequested: page.pageModel.dismissNotice()
            }

            NativeSection {
                objectName: "progressSection"
                width: parent.width
                visible: page.isBusy
                title: page.texts.progressTitle
                PageStatusView {
                    width: parent.width
                    taskState: page.status
                    cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
                }
            }

            Column {
                id: report
                objectName: "reportContent"
                width: parent.width
                spacing: 16
                visible: !page.isBusy && page.pageModel.hasReport

                PhotoCleanupDoneBanner {
                    objectName: "doneBanner"
                    width: parent.width
                    visible: page.pageModel.hasLastCleanup
                    summary: page.pageModel.lastCleanup
                }

                Panel {
                    objectName: "emptyReport"
                    width: parent.width
                    visible: page.pageModel.photoCount === 0
                    EmptyState {
                        width: parent.width
                        title: page.texts.emptyTitle
                        subtitle: page.pageModel.emptySubtitle
                        systemImage: "photo"
                    }
                }

                Column {
                    width: parent.width
                    spacing: 16
                    visible: page.pageModel.photoCount > 0

                    Row {
                        objectName: "noFindings"
                        width: parent.width
                        spacing: 6
                        visible: !page.pageModel.hasFindings
                        SymbolIcon { symbol: "sparkles"; size: 12; color: Theme.muted }
                        KitText {
                            width: parent.width - 24
                            text: page.pageModel.noFindingsText
                            font: Typography.caption
                            color: Theme.muted
                            wrapMode: Text.Wrap
                        }
                    }
                    PhotoSummaryRow {
                        objectName: "summaryRow"
                        width: parent.width
                        model: page.pageModel
                    }
                    PhotoCategoryHeader {
                        objectName: "categoryHeader"
                        width: parent.width
                        model: page.pageModel
                        category: page.pageModel.category
                    }
                    PhotoCategoryContent {
                        objectName: "categoryContent"
                        width: parent.width
                        model: page.pageModel
                        category: page.pageModel.category
                        preview: function(item) { page.preview = item }
                    }
                }
            }

            PhotoIntro {
                objectName: "intro"
                width: parent.width
                visible: !page.isBusy && !page.pageModel.hasReport
                model: page.pageModel
            }

            // Room under the last row for the action bar (72 with the column's spacing).
            Item {
                width: 1
                height: page.pageModel.selectedCount > 0 ? 56 : 0
                visible: height > 0
            }
        }
    }

    PhotoActionBar {
        id: actionBar
        objectName: "actionBar"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.showsActionBar ? page.height - height - 18 : page.height + 8
        opacity: page.showsActionBar ? 1 : 0
        visible: opacity > 0
        enabled: page.showsActionBar
        values: page.pageModel.actionBar
        onRemoveRequested: page.openRemoval()
        Behavior on y { enabled: !Motion.reduceMotion; SpringAnimation { spring: 4; damping: 0.4; epsilon: 0.5 } }
        Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 200 } }
    }
    Shortcut {
        sequences: ["Ctrl+Delete", "Ctrl+Backspace"]
        enabled: page.showsActionBar && !page.confirmingRemoval
        onActivated: page.openRemoval()
    }

    PhotoRemovalSheet {
        objectName: "removalSheet"
        model: page.pageModel
        visible: page.confirmingRemoval
        onConfirmRequested: page.confirmRemoval()
        onCancelRequested: page.confirmingRemoval = false
    }
    PhotoPreviewSheet {
        objectName: "previewSheet"
        model: page.pageModel
        item: page.preview
        visible: page.preview !== null
        onCloseRequested: page.preview = null
    }
    PhotoReviewSheet {
        objectName: "reviewSheet"
        model: page.pageModel
    }
}
