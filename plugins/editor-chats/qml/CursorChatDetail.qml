import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.EditorChats
// Delegates read the file's root and their own model data.
// qmllint disable unqualified

// The selected conversation: its title, summary, tags and project, then its first messages (or
// why none are shown). The messages scroll with the keyboard once the list has the focus (Tab
// reaches it): Up, Down, Page Up, Page Down, Home and End.
Panel {
    id: detail
    required property CursorChatsModel model
    readonly property var shown: views.detail

    compact: true

    CursorChatsViews {
        id: views
        model: detail.model
        language: Localization.language
    }

    Item {
        width: parent.width
        height: detail.height - 2 * detail.padding

        EmptyState {
            objectName: "chooseConversation"
            anchors.fill: parent
            visible: !detail.shown.hasSelection
            title: views.texts.chooseTitle
            subtitle: views.texts.chooseText
            systemImage: "text.bubble"
        }

        Column {
            id: header
            visible: detail.shown.hasSelection
            width: parent.width
            spacing: 6
            TextEdit {
                objectName: "detailTitle"
                width: parent.width
                readOnly: true
                selectByMouse: true
                activeFocusOnTab: false
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: detail.shown.title || ""
                font: Typography.system(15, "semibold", "default")
                color: Theme.ink
                selectionColor: Theme.selectedRow
                selectedTextColor: Theme.ink
                height: Math.min(implicitHeight, 2 * fontMetrics.lineSpacing + 2)
                clip: true
                FontMetrics { id: fontMetrics; font: Typography.system(15, "semibold", "default") }
            }
            KitText {
                objectName: "detailSummary"
                visible: text !== ""
                width: parent.width
                text: detail.shown.summary || ""
                font: Typography.captionFont(11.5)
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Flow {
                objectName: "detailTags"
                width: parent.width
                spacing: 6
                Repeater {
                    model: detail.shown.tags || []
                    delegate: AppTag {
                        id: tagDelegate
                        required property string modelData
                        title: tagDelegate.modelData
                        cornerRadius: 5
                    }
                }
            }
            TextInput {
                objectName: "detailProject"
                visible: text !== ""
                width: parent.width
                readOnly: true
                selectByMouse: true
                activeFocusOnTab: false
                text: detail.shown.project || ""
                font: Typography.system(11, "regular", "monospaced")
                color: Theme.quiet
                clip: true
                autoScroll: false
            }
        }
        Rectangle {
            id: divider
            visible: detail.shown.hasSelection
            y: header.height + 12
            width: parent.width
            height: 1
            color: Theme.line
            opacity: 0.4
        }
        Item {
            visible: detail.shown.hasSelection
            y: divider.y + 13
            width: parent.width
            height: parent.height - y

            Row {
                objectName: "readingMessages"
                anchors.centerIn: parent
                visible: detail.shown.isLoading || false
                spacing: 8
                BusyIndicator { width: 16; height: 16; running: parent.visible }
                KitText { text: views.texts.reading; font: Typography.caption; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
            }
            EmptyState {
                objectName: "noMessages"
                anchors.fill: parent
                visible: !detail.shown.isLoading && (detail.shown.messages || []).length === 0
                title: views.texts.noMessages
                subtitle: views.texts.noMessagesText
                systemImage: "text.bubble"
            }
            Column {
                anchors.fill: parent
                visible: !detail.shown.isLoading && (detail.shown.messages || []).length > 0
                spacing: 8
                KitText {
                    id: showing
                    objectName: "showingLine"
                    visible: text !== ""
                    width: parent.width
                    text: detail.shown.showingLine || ""
                    font: Typography.captionFont(11)
                    color: Theme.quiet
                    elide: Text.ElideRight
                }
                ListView {
                    id: messages
                    objectName: "messageRows"
                    width: parent.width
                    height: parent.height - (showing.visible ? showing.height + 8 : 0)
                    clip: true
                    spacing: 8
                    topMargin: 2
                    bottomMargin: 2
                    activeFocusOnTab: true
                    model: detail.shown.messages || []
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    Accessible.role: Accessible.List
                    Accessible.name: detail.shown.title || ""
                    // Scrolls to `y`, kept within the messages.
                    function scrollTo(y) {
                        const first = originY - topMargin
                        const last = Math.max(first, originY + contentHeight + bottomMargin - height)
                        contentY = Math.max(first, Math.min(y, last))
                    }
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Down) {
                            scrollTo(contentY + 40)
                        } else if (event.key === Qt.Key_Up) {
                            scrollTo(contentY - 40)
                        } else if (event.key === Qt.Key_PageDown) {
                            scrollTo(contentY + height)
                        } else if (event.key === Qt.Key_PageUp) {
                            scrollTo(contentY - height)
                        } else if (event.key === Qt.Key_Home) {
                            scrollTo(-Infinity)
                        } else if (event.key === Qt.Key_End) {
                            scrollTo(Infinity)
                        } else {
                            return
                        }
                        event.accepted = true
                    }
                    FocusRing { cornerRadius: 6; anchors.margins: 0 }
                    delegate: CursorChatMessage {
                        id: messageDelegate
                        required property var modelData
                        width: ListView.view.width - 8
                        speaker: messageDelegate.modelData.speaker
                        isUser: messageDelegate.modelData.isUser
                        toolName: messageDelegate.modelData.toolName
                        text: messageDelegate.modelData.text
                    }
                }
            }
        }
    }
}
