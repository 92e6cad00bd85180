import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.Optimize

// The Optimize page: the last run with the preview, start and safeguard buttons, the
// explanation before the first report, the running task, or the preview of the steps. A run
// asks for a confirmation first; the safeguard sheet opens over the page. State and texts are
// the model's; the page keeps none of its own.
NativePage {
    id: page
    objectName: "optimizePage"
    required property OptimizeModel pageModel
    // The plugin's task status (the plugin kit's PluginTaskStatus).
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: page.status.isRunning

    // For the automation mode: the preview's entries as JSON, and whether the sheet is open.
    readonly property string entriesJson: JSON.stringify(page.pageModel.entries)
    readonly property bool safeguardsShown: page.pageModel.showingSafeguards

    title: page.pageModel.texts.title
    subtitle: page.pageModel.texts.subtitle
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }

    Column {
        id: stack
        width: parent.width
        spacing: 20

        Panel {
            objectName: "headerPanel"
            width: parent.width
            Column {
                width: parent.width
                spacing: 10
                Item {
                    width: parent.width
                    height: Math.max(headerText.implicitHeight, buttons.implicitHeight)
                    Row {
                        id: headerText
                        spacing: 10
                        width: parent.width - buttons.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        SymbolIcon {
                            symbol: page.pageModel.hasRun ? "clock.arrow.circlepath" : "speedometer"
                            size: 18
                            color: Theme.accent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            spacing: 2
                            width: parent.width - 28
                            KitText {
                                objectName: "lastRunLine"
                                width: parent.width
                                text: page.pageModel.headerTitle
                                font: Typography.bodyStrong
                                color: Theme.ink
                                wrapMode: Text.Wrap
                            }
                            KitText {
                                objectName: "resultLine"
                                width: parent.width
                                text: page.pageModel.headerCaption
                                font: Typography.caption
                                color: Theme.muted
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        ToolbarActionButton {
                            objectName: "previewButton"
                            title: page.pageModel.previewButtonTitle
                            systemImage: "eye"
                            isPrimary: true
                            operationRunning: page.taskRunning
                            onClicked: page.pageModel.preview()
                        }
                        ToolbarActionButton {
                            objectName: "startButton"
                            visible: page.pageModel.hasReport
                            title: page.pageModel.texts.startButton
                            systemImage: "speedometer"
                            operationRunning: page.taskRunning
                            onClicked: page.pageModel.confirmingRun = true
                        }
                        ToolbarIconButton {
                            objectName: "safeguardsButton"
                            systemImage: "slider.horizontal.3"
                            help: page.pageModel.texts.safeguards
                            operationRunning: page.taskRunning
                            onClicked: page.pageModel.openSafeguards()
                        }
                    }
                }
                BusyElsewhereNotice {
                    objectName: "busyNotice"
                    width: parent.width
                    visible: page.status.isBlocked
                    runningTaskTitle: page.status.blockingTaskTitle
                    blockedAction: page.pageModel.texts.blockedAction
                    hasShow: page.status.blockingPlugin.length > 0
                    onShowRequested: page.pageModel.openPlugin(page.status.blockingPlugin)
                }
            }
        }

        OptimizeScanContract {
            objectName: "scanContract"
            width: parent.width
            visible: !page.pageModel.hasReport && !page.taskRunning
            pageModel: page.pageModel
        }

        NativeSection {
            objectName: "taskSection"
            width: parent.width
            visible: page.taskRunning
            title: page.pageModel.texts.previewTitle
            PageStatusView {
                width: parent.width
                taskState: page.status
            }
        }

        OptimizePreviewPanel {
            objectName: "previewPanel"
            width: parent.width
            visible: page.pageModel.hasReport && !page.taskRunning
            pageModel: page.pageModel
        }
    }

    ConfirmationDialog {
        objectName: "runConfirmation"
        visible: page.pageModel.confirmingRun
        title: page.pageModel.texts.confirmationTitle
        message: page.pageModel.texts.confirmationMessage
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: page.pageModel.texts.startButton
        cancelObjectName: "confirmCancel"
        confirmObjectName: "confirmRun"
        onCancelled: page.pageModel.confirmingRun = false
        onConfirmed: {
            page.pageModel.confirmingRun = false
            page.pageModel.optimize()
        }
    }

    OptimizeSafeguardSheet {
        objectName: "safeguardPopup"
        visible: page.pageModel.showingSafeguards
        pageModel: page.pageModel
    }
}
