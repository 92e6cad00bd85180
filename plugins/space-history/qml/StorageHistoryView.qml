import QtQuick
import Sorvi.Kit
import Sorvi.SpaceHistory

// The Space History page: the record card (latest snapshot, "Record daily", Record Snapshot),
// the running recording, the window choice, the available-space trend, the largest growth, the
// cleanup effect trends with the last twelve events, and the privacy actions. Everything shown
// is the model's, recomputed for the chosen window; the page keeps only the window and which
// confirmation is open.
NativePage {
    id: page
    objectName: "storageHistoryPage"
    required property SpaceHistoryModel pageModel
    // The plugin's task status (the plugin kit's PluginTaskStatus).
    readonly property PluginTaskStatus status: page.pageModel.status

    // Page-local state: day 0, week 1, month 2.
    property int window: 1
    property bool confirmingSnapshots: false
    property bool confirmingHistory: false

    readonly property var texts: page.pageModel.texts
    readonly property var trend: { page.pageModel.revision; return page.pageModel.trend(page.window) }
    readonly property var growth: { page.pageModel.revision; return page.pageModel.growth(page.window) }
    readonly property var cleanupTrend: { page.pageModel.revision; return page.pageModel.cleanupTrend(page.window) }
    readonly property var events: { page.pageModel.revision; return page.pageModel.eventRows() }
    // The height the page needs to show every block without scrolling (for screenshots).
    readonly property real fullHeight: stack.height + 170

    title: page.texts.pageTitle
    subtitle: page.texts.pageSubtitle

    Binding { target: page.pageModel; property: "english"; value: Localization.english }
    Component.onCompleted: page.pageModel.reload()

    Column {
        id: stack
        width: parent.width
        spacing: 16

        // 1. The record card.
        Panel {
            objectName: "recordCard"
            width: parent.width
            Column {
                width: parent.width
                spacing: 10
                Row {
                    id: recordRow
                    width: parent.width
                    spacing: 16
                    SymbolIcon {
                        symbol: "chart.line.uptrend.xyaxis"
                        size: 18
                        color: Theme.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        width: recordRow.width - 18 - dailySwitch.width - recordButton.width - 3 * recordRow.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        KitText {
                            objectName: "latestSnapshotLine"
                            width: parent.width
                            text: { page.pageModel.revision; return page.pageModel.latestLine }
                            font: Typography.bodyStrong
                            color: Theme.ink
                            elide: Text.ElideRight
                        }
                        KitText {
                            width: parent.width
                            text: page.texts.coverage
                            font: Typography.caption
                            color: Theme.muted
                            wrapMode: Text.WordWrap
                        }
                    }
                    SorviSwitch {
                        id: dailySwitch
                        objectName: "recordDailySwitch"
                        label: page.texts.recordDaily
                        isOn: page.pageModel.autoRecord
                        anchors.verticalCenter: parent.verticalCenter
                        onToggleRequested: (on) => page.pageModel.requestAutoRecord(on)
                        SorviTooltip { text: page.texts.recordDailyHelp }
                    }
                    ToolbarActionButton {
                        id: recordButton
                        objectName: "recordButton"
                        title: page.texts.recordSnapshot
                        systemImage: "plus.circle"
                        isPrimary: true
                        enabled: !page.status.isRunning
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: page.pageModel.record()
                    }
                }
                BusyElsewhereNotice {
                    objectName: "busyNotice"
                    width: parent.width
                    visible: page.status.isBlocked
                    runningTaskTitle: page.status.blockingTaskTitle.length > 0 ? page.status.blockingTaskTitle : null
                    blockedAction: page.texts.recordBlockedAction
                    hasShow: page.status.blockingPlugin.length > 0
                    onShowRequested: page.pageModel.openPlugin(page.status.blockingPlugin)
                }
            }
        }

        // 2. The running recording.
        NativeSection {
            objectName: "recordingSection"
            width: parent.width
            visible: page.status.isRunning
            title: page.texts.recording
            PageStatusView {
                width: parent.width
                taskState: page.status
                cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
            }
        }

        // 3. The window choice.
        GlassSegmentedControl {
            id: windowChoice
            objectName: "windowChoice"
            width: Math.min(parent.width, 420)
            options: { page.pageModel.revision; return page.pageModel.windowOptions }
            selection: page.window
            Accessible.name: page.texts.windowPicker
            onSelectionRequested: (value) => page.window = value
        }

        // 4. The available-space trend.
        NativeSection {
            objectName: "trendSection"
            width: parent.width
            visible: page.trend.show
            title: page.texts.trendTitle
            subtitle: page.texts.trendSubtitle
            Column {
                width: parent.width
                spacing: 14
                Row {
                    width: parent.width
                    spacing: 10
                    FigureTile {
                        objectName: "availableTile"
                        width: (parent.width - 20) / 3
                        title: page.texts.available
                        value: page.trend.available
                        caption: page.texts.currentVolume
                    }
                    FigureTile {
                        objectName: "windowChangeTile"
                        width: (parent.width - 20) / 3
                        title: page.texts.windowChange
                        value: page.trend.change
                        valueColor: Theme.color(page.trend.changeTone)
                        caption: page.texts.firstVsLatest
                    }
                    FigureTile {
                        objectName: "volumeTile"
                        width: (parent.width - 20) / 3
                        title: page.texts.volumeSize
                        value: page.trend.volume
                        caption: page.texts.thisDisk
                    }
                }
                KitText {
                    objectName: "recordAnotherCaption"
                    width: parent.width
                    visible: !page.trend.hasChart
                    text: page.texts.recordAnother
                    font: Typography.caption
                    color: Theme.muted
                    wrapMode: Text.WordWrap
                }
                AvailableSpaceChart {
                    objectName: "availableChart"
                    width: parent.width
                    visible: page.trend.hasChart
                    pageModel: page.pageModel
                    window: page.window
                    accessibleName: page.texts.availableChart
                }
            }
        }

        // 5. The largest growth.
        NativeSection {
            objectName: "growthSection"
            width: parent.width
            visible: page.growth.rows.length > 0
            title: page.texts.growthTitle
            subtitle: page.growth.subtitle
            Column {
                width: parent.width
                spacing: 14
                GrowthBarChart {
                    objectName: "growthChart"
                    width: parent.width
                    visible: page.growth.bars.length > 0
                    growth: page.growth
                }
                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: page.growth.rows
                        // The delegate reads the page by id (no bound component behaviour before Qt 6.5).
                        // qmllint disable unqualified
                        delegate: GrowthRow {
                            required property var modelData
                            width: parent.width
                            row: modelData
                            newTag: page.texts.newTag
                        }
                        // qmllint enable unqualified
                    }
                }
            }
        }
        Panel {
            objectName: "noGrowthPanel"
            width: parent.width
            visible: page.growth.rows.length === 0
            EmptyState {
                width: parent.width
                title: page.texts.noGrowthTitle
                subtitle: page.texts.noGrowthSubtitle
                systemImage: "chart.bar"
            }
        }

        // 6. The cleanup effect trends.
        NativeSection {
            objectName: "cleanupSection"
            width: parent.width
            title: page.texts.cleanupTitle
            subtitle: page.texts.cleanupSubtitle
            Column {
                width: parent.width
                spacing: 10
                Row {
                    width: parent.width
                    spacing: 10
                    FigureTile {
                        objectName: "cleanupsTile"
                        width: (parent.width - 20) / 3
                        title: page.texts.cleanups
                        value: page.cleanupTrend.cleanups
                        caption: page.texts.thisWindow
                    }
                    FigureTile {
                        width: (parent.width - 20) / 3
                        title: page.texts.succeededFailed
                        value: page.cleanupTrend.succeededFailed
                        caption: page.texts.itemTotals
                    }
                    FigureTile {
                        objectName: "observedTile"
                        width: (parent.width - 20) / 3
                        title: page.texts.observedFreed
                        value: page.cleanupTrend.observed
                        caption: page.cleanupTrend.observedCaption
                    }
                }
                FreedSpaceChart {
                    objectName: "freedChart"
                    width: parent.width
                    visible: page.cleanupTrend.hasFreed
                    freed: page.cleanupTrend
                }
                Column {
                    objectName: "eventList"
                    width: parent.width
                    spacing: 8
                    visible: page.events.length > 0
                    Repeater {
                        model: page.events
                        delegate: CleanupEventRow {
                            required property var modelData
                            width: parent.width
                            row: modelData
                        }
                    }
                }
                Panel {
                    objectName: "noCleanupPanel"
                    width: parent.width
                    visible: page.events.length === 0
                    EmptyState {
                        width: parent.width
                        title: page.texts.noCleanupTitle
                        subtitle: page.texts.noCleanupSubtitle
                        systemImage: "clock.arrow.circlepath"
                    }
                }
            }
        }

        // 7. Privacy and data.
        NativeSection {
            objectName: "privacySection"
            width: parent.width
            title: page.texts.privacyTitle
            Column {
                width: parent.width
                spacing: 10
                KitText {
                    width: parent.width
                    text: page.texts.privacyText
                    font: Typography.caption
                    color: Theme.muted
                    wrapMode: Text.WordWrap
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    ActionButton {
                        objectName: "clearSnapshotsButton"
                        text: page.texts.clearSnapshots
                        systemImage: "trash"
                        destructiveRole: true
                        enabled: page.pageModel.snapshotCount > 0
                        onClicked: page.confirmingSnapshots = true
                    }
                    ActionButton {
                        objectName: "clearHistoryButton"
                        text: page.texts.clearCleanupHistory
                        systemImage: "trash"
                        destructiveRole: true
                        enabled: page.pageModel.cleanupEventCount > 0
                        onClicked: page.confirmingHistory = true
                    }
                    ActionButton {
                        objectName: "exportButton"
                        text: page.texts.exportCleanupHistory
                        systemImage: "square.and.arrow.up"
                        enabled: page.pageModel.cleanupEventCount > 0
                        onClicked: page.pageModel.exportHistory()
                    }
                }
            }
        }
    }

    // Clearing is final: each clear asks first.
    ConfirmationDialog {
        objectName: "clearSnapshotsConfirmation"
        visible: page.confirmingSnapshots
        title: page.texts.clearSnapshotsTitle
        message: page.texts.clearSnapshotsMessage
        confirmTitle: page.texts.clear
        cancelTitle: page.texts.cancel
        confirmObjectName: "confirmClearSnapshots"
        onConfirmed: { page.confirmingSnapshots = false; page.pageModel.clearSnapshots() }
        onCancelled: page.confirmingSnapshots = false
    }
    ConfirmationDialog {
        objectName: "clearHistoryConfirmation"
        visible: page.confirmingHistory
        title: page.texts.clearCleanupTitle
        message: page.texts.clearCleanupMessage
        confirmTitle: page.texts.clear
        cancelTitle: page.texts.cancel
        confirmObjectName: "confirmClearHistory"
        onConfirmed: { page.confirmingHistory = false; page.pageModel.clearHistory() }
        onCancelled: page.confirmingHistory = false
    }
    // The model's failures.
    ConfirmationDialog {
        objectName: "alert"
        visible: page.pageModel.alertMessage.length > 0
        title: page.texts.alertTitle
        message: page.pageModel.alertMessage
        confirmTitle: page.texts.ok
        confirmKind: "prominent"
        onConfirmed: page.pageModel.dismissAlert()
        onCancelled: page.pageModel.dismissAlert()
    }
}
