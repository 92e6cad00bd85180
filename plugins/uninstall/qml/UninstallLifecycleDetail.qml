pragma ComponentBehavior: Bound
import QtQuick
import Sorvi.Kit

// The expanded part of an uninstall row: every lifecycle component with its symbol, size (or,
// for a part that stays, the reason) and a reveal button, then the user's login agents with
// Disable or Restore, or a short note. It only asks: disabling and restoring run in the model.
Rectangle {
    id: detail
    required property var row
    property string heading
    property string agentsHeading
    property string revealTitle
    signal disableAgent(string label, string plistPath)
    signal restoreAgent(string label, string disabledArchivePath)

    implicitHeight: column.implicitHeight + 20
    radius: 8
    color: Qt.alpha(Theme.row, 0.9)

    Column {
        id: column
        x: 10
        y: 10
        width: detail.width - 20
        spacing: 8

        KitText { text: detail.heading; font: Typography.caption; color: Theme.quiet }

        Repeater {
            model: detail.row.components
            Item {
                id: component
                required property var modelData
                objectName: "componentLine"
                width: column.width
                height: Math.max(componentText.implicitHeight, 22)
                SymbolIcon {
                    objectName: "componentSymbol"
                    property string kindSymbol: component.modelData.symbol
                    width: 14
                    symbol: component.modelData.symbol
                    size: 12
                    color: Theme.accent
                }
                Column {
                    id: componentText
                    x: 22
                    width: parent.width - 22 - sizeText.implicitWidth - 40
                    spacing: 2
                    KitText {
                        objectName: "componentTitle"
                        text: component.modelData.title
                        font: Typography.system(11, "semibold", "default")
                        color: Theme.ink
                    }
                    KitText {
                        objectName: "componentPath"
                        width: parent.width
                        text: component.modelData.pathText
                        font: Typography.system(10.5, "regular", "monospaced")
                        color: Theme.muted
                        elide: Text.ElideMiddle
                    }
                    // A part that stays where it is says why, in place of its size.
                    KitText {
                        objectName: "componentKeptNote"
                        visible: text.length > 0
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: component.modelData.keptNote || ""
                        font: Typography.captionFont(10)
                        color: Theme.amber
                    }
                }
                KitText {
                    id: sizeText
                    anchors.right: revealButton.left
                    anchors.rightMargin: 8
                    text: component.modelData.size
                    font: Typography.system(11, "regular", "monospaced")
                    color: Theme.quiet
                }
                ReviewIconButton {
                    id: revealButton
                    anchors.right: parent.right
                    systemImage: "folder"
                    help: detail.revealTitle
                    onClicked: ReviewActions.revealInFileManager(component.modelData.path)
                }
            }
        }

        Rectangle {
            visible: detail.row.agents.length > 0
            width: column.width
            height: 1
            color: Theme.line
            opacity: 0.35
        }
        KitText {
            visible: detail.row.agents.length > 0
            text: detail.agentsHeading
            font: Typography.caption
            color: Theme.quiet
        }
        Repeater {
            model: detail.row.agents
            Item {
                id: agent
                required property var modelData
                objectName: "agentLine"
                width: column.width
                height: Math.max(agentText.implicitHeight, agentButton.visible ? agentButton.implicitHeight : 0)
                Column {
                    id: agentText
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - agentButton.width - 16
                    spacing: 2
                    KitText {
                        width: parent.width
                        text: agent.modelData.label
                        font: Typography.system(11, "semibold", "default")
                        color: Theme.ink
                        elide: Text.ElideMiddle
                    }
                    KitText {
                        text: agent.modelData.state
                        font: Typography.captionFont(10)
                        color: agent.modelData.disabled ? Theme.amber : Theme.muted
                    }
                }
                ActionButton {
                    id: agentButton
                    objectName: "agentButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: agent.modelData.action.length > 0
                    text: agent.modelData.actionTitle
                    kind: "quiet"
                    onClicked: {
                        if (agent.modelData.action === "disable")
                            detail.disableAgent(agent.modelData.label, agent.modelData.argument)
                        else
                            detail.restoreAgent(agent.modelData.label, agent.modelData.argument)
                    }
                }
            }
        }
        KitText {
            objectName: "lifecycleNote"
            visible: text.length > 0
            width: column.width
            wrapMode: Text.Wrap
            text: detail.row.note
            font: Typography.caption
            color: Theme.muted
        }
    }
}
