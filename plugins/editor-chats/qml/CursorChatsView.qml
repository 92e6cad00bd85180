import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.EditorChats

// The editor chats sheet over the Coding Agents page: the title and the database with Done
// (also Escape), then the failure, the loading state or the main view, and the note that looking
// only reads. The main view shows the deletion's progress alone while it runs (the columns below
// dimmed and out of reach), else the unfinished banner, the outcome, the notice and the
// overview; then the filter tiles and the list beside the detail, with the deletion bar over the
// bottom while conversations are ticked. Deleting and continuing ask first. Opening loads the
// model (nothing when its list is read already); closing stops nothing.
FocusScope {
    id: sheet
    required property CursorChatsModel model
    property bool confirmingDeletion: false
    property bool confirmingFinish: false
    readonly property CursorChatsPageState pageState: CursorChatsPageState {
        model: sheet.model
        english: Localization.english
    }
    property alias deleteConfirmation: deleteDialog
    property alias finishConfirmation: finishDialog
    signal closeRequested()

    // The main view's parts (the tests and the automation mode read them).
    readonly property string content: pageState.content
    readonly property bool showsDeletionBar: pageState.showsDeletionBar
    readonly property string shownJson: JSON.stringify(pageState.shownIDs)

    implicitWidth: 1080
    implicitHeight: 760
    focus: true
    Component.onCompleted: sheet.pageState.load()

    // Escape closes the sheet like Done, wherever the focus is in it (also while deleting);
    // while a confirmation is open, Escape only cancels that.
    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible && !sheet.confirmingDeletion && !sheet.confirmingFinish
        onActivated: sheet.closeRequested()
    }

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
                objectName: "chatsTitle"
                width: parent.width
                text: sheet.pageState.texts.title
                font: Typography.sectionTitle
                color: Theme.ink
                elide: Text.ElideRight
            }
            KitText {
                objectName: "chatsSubtitle"
                width: parent.width
                text: sheet.pageState.subtitle
                font: Typography.caption
                color: Theme.muted
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }
        ActionButton {
            id: done
            objectName: "chatsDone"
            anchors.right: parent.right
            anchors.rightMargin: 22
            y: 16
            text: sheet.pageState.texts.done
            onClicked: sheet.closeRequested()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.line; opacity: 0.5 }
    }

    Item {
        id: contentArea
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width

        EmptyState {
            objectName: "chatsFailure"
            anchors.fill: parent
            visible: sheet.pageState.content === "failure"
            title: sheet.pageState.texts.couldNotRead
            subtitle: sheet.pageState.failure
            systemImage: "exclamationmark.triangle"
        }

        Column {
            objectName: "chatsLoading"
            anchors.centerIn: parent
            visible: sheet.pageState.content === "loading"
            spacing: 10
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
                width: 24
                height: 24
                padding: 0
                palette.dark: Theme.muted
            }
            KitText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: sheet.pageState.texts.loading
                font: Typography.caption
                color: Theme.muted
            }
        }

        Item {
            id: mainView
            objectName: "chatsMain"
            anchors.fill: parent
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.topMargin: 14
            anchors.bottomMargin: 14 + barInset
            visible: sheet.pageState.content === "main"
            property real barInset: sheet.pageState.showsDeletionBar ? 76 : 0
            Behavior on barInset {
                enabled: !Motion.reduceMotion
                SpringAnimation { spring: 3.5; damping: 0.86; epsilon: 0.5 }
            }

            Column {
                id: panels
                width: parent.width
                spacing: 12

                CursorChatsDeleting {
                    objectName: "chatsDeleting"
                    width: parent.width
                    visible: sheet.pageState.showsProgress
                    pageState: sheet.pageState
                }
                CursorChatsUnfinished {
                    objectName: "chatsUnfinished"
                    width: parent.width
                    visible: sheet.pageState.showsUnfinished
                    pageState: sheet.pageState
                    onFinishRequested: sheet.confirmingFinish = true
                }
                CursorChatsDeleted {
                    objectName: "chatsDeleted"
                    width: parent.width
                    visible: sheet.pageState.showsOutcome
                    opacity: visible ? 1 : 0
                    Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 200 } }
                    pageState: sheet.pageState
                    onDismissed: sheet.pageState.dismissOutcome()
                }
                CursorChatsNotice {
                    objectName: "chatsNotice"
                    width: parent.width
                    visible: sheet.pageState.showsNotice
                    message: sheet.pageState.failure
                }
                CursorChatsOverview {
                    width: parent.width
                    visible: !sheet.pageState.showsProgress
                    model: sheet.model
                }
            }

            Item {
                id: columns
                objectName: "chatsColumns"
                anchors.top: panels.bottom
                anchors.topMargin: 12
                anchors.bottom: parent.bottom
                width: parent.width
                enabled: !sheet.pageState.isDeleting
                opacity: sheet.pageState.isDeleting ? 0.4 : 1
                Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

                CursorChatFilterTiles {
                    id: tiles
                    width: parent.width
                    model: sheet.model
                }
                CursorChatsList {
                    id: list
                    anchors.top: tiles.bottom
                    anchors.topMargin: 12
                    anchors.bottom: parent.bottom
                    width: 430
                    model: sheet.model
                }
                CursorChatDetail {
                    anchors.top: tiles.bottom
                    anchors.topMargin: 12
                    anchors.bottom: parent.bottom
                    x: list.width + 14
                    width: parent.width - x
                    model: sheet.model
                }
            }
        }

        CursorChatsDeletionBar {
            objectName: "chatsDeletionBar"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            visible: sheet.pageState.content === "main" && sheet.pageState.showsDeletionBar
            model: sheet.model
            onDeleteRequested: sheet.confirmingDeletion = true
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: note.implicitHeight + 24
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.5 }
        Row {
            id: note
            x: 22
            width: parent.width - 44
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            SymbolIcon { symbol: "lock.shield"; size: 11; color: Theme.muted }
            KitText {
                objectName: "chatsReadOnlyNote"
                width: parent.width - 20
                text: sheet.pageState.texts.readOnlyNote
                font: Typography.captionFont(11)
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
    }

    ConfirmationDialog {
        id: deleteDialog
        objectName: "chatsDeleteConfirmation"
        visible: sheet.confirmingDeletion
        title: sheet.pageState.texts.deleteTitle
        message: sheet.pageState.deletionMessage
        cancelTitle: sheet.pageState.texts.cancel
        confirmTitle: sheet.pageState.texts.deleteButton
        messageObjectName: "chatsDeleteMessage"
        cancelObjectName: "chatsDeleteCancel"
        confirmObjectName: "chatsDeleteConfirm"
        onCancelled: sheet.confirmingDeletion = false
        onConfirmed: {
            sheet.confirmingDeletion = false
            sheet.pageState.deleteMarked()
        }
    }

    ConfirmationDialog {
        id: finishDialog
        objectName: "chatsFinishConfirmation"
        visible: sheet.confirmingFinish
        title: sheet.pageState.texts.finishTitle
        message: sheet.pageState.finishMessage
        cancelTitle: sheet.pageState.texts.cancel
        confirmTitle: sheet.pageState.texts.continueButton
        messageObjectName: "chatsFinishMessage"
        cancelObjectName: "chatsFinishCancel"
        confirmObjectName: "chatsFinishConfirm"
        onCancelled: sheet.confirmingFinish = false
        onConfirmed: {
            sheet.confirmingFinish = false
            sheet.pageState.continueDeletion()
        }
    }
}
