import QtQuick
import Sorvi.Kit
import Sorvi.CodingAgents
import Sorvi.EditorChats
// Delegates read the file's root and their own model data.
// qmllint disable unqualified

// The viewer of one agent's sessions, shown as a sheet over the Coding Agents page: the title
// and folder with Done (also Escape), the result of the last move, the overview, the filter
// tiles, the list beside the selected session, the trash bar while sessions are marked, and the
// notice that looking only reads. Moving asks first.
FocusScope {
    id: sheet
    required property CodingAgentSessionsModel model
    property bool confirming: false
    readonly property var texts: model.texts
    readonly property var result: model.result
    property alias confirmation: confirmationDialog
    // For the automation mode, as JSON texts.
    readonly property string resultJson: JSON.stringify(sheet.result)
    readonly property string listedJson: JSON.stringify(sheet.model.listedIDs)
    signal closeRequested()

    implicitWidth: 1080
    implicitHeight: 760
    focus: true
    Keys.onEscapePressed: sheet.closeRequested()
    Component.onCompleted: sheet.model.start()
    Component.onDestruction: if (sheet.model) sheet.model.stop()

    // Every text follows the interface language while the sheet is open.
    Binding { target: sheet.model; property: "language"; value: Localization.language }

    Rectangle { anchors.fill: parent; color: Theme.background }

    Item {
        id: header
        width: parent.width
        height: Math.max(titles.implicitHeight, done.implicitHeight) + 32
        Column {
            id: titles
            x: 22
            y: 16
            width: parent.width - 44 - done.width - 16
            spacing: 4
            KitText {
                objectName: "sheetTitle"
                width: parent.width
                text: sheet.model.pageTitle
                font: Typography.sectionTitle
                color: Theme.ink
                elide: Text.ElideRight
            }
            KitText {
                width: parent.width
                text: sheet.model.revealPath
                font: Typography.caption
                color: Theme.muted
                elide: Text.ElideMiddle
            }
        }
        ActionButton {
            id: done
            objectName: "sheetDone"
            anchors.right: parent.right
            anchors.rightMargin: 22
            y: 16
            text: sheet.texts.done
            onClicked: sheet.closeRequested()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.line; opacity: 0.5 }
    }

    Item {
        id: content
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width

        Column {
            id: stack
            x: 22
            y: 14
            width: parent.width - 44
            height: parent.height - 28 - (sheet.model.markedCount > 0 ? 70 : 0)
            spacing: 12

            AgentSessionsResult {
                id: result
                objectName: "sessionsResult"
                width: parent.width
                visible: sheet.result.isShown
                isSuccess: sheet.result.isSuccess || false
                headline: sheet.result.headline || ""
                lines: sheet.result.lines || []
                okTitle: sheet.texts.ok
                onDismissed: sheet.model.dismissResult()
            }
            AgentSessionsOverview {
                id: overview
                width: parent.width
                model: sheet.model
            }
            Row {
                id: tiles
                width: parent.width
                spacing: 8
                Repeater {
                    model: sheet.model.tiles
                    delegate: CursorChatFilterTile {
                        id: tileDelegate
                        required property var modelData
                        objectName: "filterTile" + tileDelegate.modelData.filter
                        width: (sheet.width - 44 - 16) / 3
                        title: tileDelegate.modelData.title
                        symbol: tileDelegate.modelData.icon
                        count: tileDelegate.modelData.count
                        bytesText: tileDelegate.modelData.bytesText
                        isCurrent: tileDelegate.modelData.isCurrent
                        onActivated: sheet.model.filter = tileDelegate.modelData.filter
                    }
                }
            }
            Item {
                width: parent.width
                height: Math.max(stack.height - (result.visible ? result.height + 12 : 0) - overview.height
                                 - tiles.height - 24, 160)
                enabled: !sheet.model.isTrashing
                AgentSessionsList {
                    id: list
                    width: 430
                    height: parent.height
                    model: sheet.model
                }
                AgentSessionDetail {
                    x: list.width + 14
                    width: parent.width - x
                    height: parent.height
                    model: sheet.model
                }
            }
        }

        AgentSessionsTrashBar {
            objectName: "trashBar"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            visible: sheet.model.markedCount > 0
            chosenText: sheet.model.chosenText
            aboutText: sheet.model.aboutText
            clearTitle: sheet.texts.clear
            trashTitle: sheet.model.isTrashing ? sheet.texts.moving : sheet.texts.trashButton
            isTrashing: sheet.model.isTrashing
            onClearRequested: sheet.model.clearMarks()
            onTrashRequested: sheet.confirming = true
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: notice.implicitHeight + 24
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.5 }
        Row {
            id: notice
            x: 22
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            SymbolIcon { symbol: "lock.shield"; size: 11; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
            KitText { text: sheet.texts.notice; font: Typography.captionFont(11); color: Theme.muted }
        }
    }

    ConfirmationDialog {
        id: confirmationDialog
        objectName: "sessionsConfirmation"
        visible: sheet.confirming
        title: sheet.texts.confirmTitle
        message: sheet.model.confirmationMessage
        confirmTitle: sheet.texts.moveToTrash
        cancelTitle: sheet.texts.cancel
        confirmObjectName: "confirmSessionsTrash"
        onCancelled: sheet.confirming = false
        onConfirmed: {
            sheet.confirming = false
            sheet.model.trashMarked()
        }
    }
}
