import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.CodingAgents

// The selected session: its title, tags and path, then its messages (or why none are shown).
Panel {
    id: detail
    required property CodingAgentSessionsModel model
    readonly property var texts: model.texts
    readonly property var shown: model.detail

    compact: true

    Item {
        width: parent.width
        height: detail.height - 2 * detail.padding

        EmptyState {
            anchors.fill: parent
            visible: !detail.shown.hasSelection
            title: detail.texts.chooseSession
            subtitle: detail.texts.chooseSessionDetail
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
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: detail.shown.title || ""
                font: Typography.system(15, "semibold", "default")
                color: Theme.ink
                selectionColor: Theme.selectedRow
                selectedTextColor: Theme.ink
                height: Math.min(implicitHeight, 2 * font.pixelSize * 1.35)
                clip: true
            }
            Flow {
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
            KitText {
                width: parent.width
                text: detail.shown.path || ""
                font: Typography.system(11, "regular", "monospaced")
                color: Theme.quiet
                elide: Text.ElideMiddle
                maximumLineCount: 1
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
                anchors.centerIn: parent
                visible: detail.shown.state === "loading"
                spacing: 8
                BusyIndicator { width: 16; height: 16; running: parent.visible }
                KitText { text: detail.texts.readingMessages; font: Typography.caption; color: Theme.muted }
            }
            EmptyState {
                anchors.fill: parent
                visible: detail.shown.state === "empty"
                title: detail.texts.noMessages
                subtitle: detail.texts.noMessagesDetail
                systemImage: "text.bubble"
            }
            Column {
                anchors.fill: parent
                visible: detail.shown.state === "messages"
                spacing: 8
                KitText {
                    id: showing
                    visible: text !== ""
                    text: detail.shown.showingLine || ""
                    font: Typography.captionFont(11)
                    color: Theme.quiet
                }
                ListView {
                    objectName: "messageRows"
                    width: parent.width
                    height: parent.height - (showing.visible ? showing.height + 8 : 0)
                    clip: true
                    spacing: 8
                    model: detail.model.messageRows
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: AgentSessionMessage {
                        id: messageDelegate
                        required property var modelData
                        width: ListView.view.width - 8
                        speaker: messageDelegate.modelData.speaker
                        isUser: messageDelegate.modelData.isUser
                        isTool: messageDelegate.modelData.isTool
                        toolName: messageDelegate.modelData.toolName
                        text: messageDelegate.modelData.text
                    }
                }
            }
        }
    }
}
