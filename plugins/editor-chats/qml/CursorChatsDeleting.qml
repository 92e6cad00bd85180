import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.EditorChats
// The step delegates read the file's root.
// qmllint disable unqualified

// The running deletion: its title with the size and elapsed time, the overall percent, the
// progress bar, the three steps (done, current with its detail, pending) and the notice that it
// cannot be stopped.
Panel {
    id: panel
    required property CursorChatsPageState pageState
    readonly property var steps: pageState.steps

    Column {
        width: parent.width
        spacing: 16

        Item {
            width: parent.width
            implicitHeight: Math.max(42, heading.implicitHeight, percent.implicitHeight)
            Rectangle {
                id: badge
                width: 42
                height: 42
                radius: 21
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.dangerSoft
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: "trash"
                    size: 17
                    font.weight: Font.DemiBold
                    color: Theme.danger
                }
            }
            Column {
                id: heading
                x: badge.width + 14
                width: parent.width - x - percent.width - 12 - 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                KitText {
                    objectName: "deletingTitle"
                    width: parent.width
                    text: panel.pageState.deletingTitle
                    font: Typography.system(16, "semibold", "default")
                    color: Theme.ink
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: "deletingSizeAndTime"
                    width: parent.width
                    text: panel.pageState.sizeAndTime
                    font: Typography.caption
                    color: Theme.muted
                    wrapMode: Text.Wrap
                }
            }
            KitText {
                id: percent
                objectName: "deletingPercent"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: panel.pageState.percent
                font: Typography.system(30, "semibold", "default")
                color: Theme.ink
            }
        }

        ChatsProgressBar {
            id: progress
            width: parent.width
            fraction: panel.pageState.fraction
            fillWidth: panel.pageState.fillWidth(progress.width, progress.fraction)
        }

        Row {
            id: stepRow
            width: parent.width
            // Always three steps: the delegates stay while their figures change.
            Repeater {
                model: 3
                delegate: Item {
                    id: step
                    required property int index
                    readonly property var modelData: panel.steps[step.index]
                    objectName: "deletionStep" + step.index
                    // Read by the tests: "done", "current" or "pending".
                    readonly property string stepState: step.modelData.state
                    width: stepRow.width / 3
                    implicitHeight: Math.max(20, stepTexts.implicitHeight)
                    height: implicitHeight
                    Rectangle {
                        id: dot
                        width: 20
                        height: 20
                        radius: 10
                        color: step.stepState === "done" ? Theme.success
                             : step.stepState === "current" ? Qt.alpha(Theme.accent, 0.15)
                             : Qt.alpha(Theme.line, 0.5)
                        SymbolIcon {
                            anchors.centerIn: parent
                            visible: step.stepState === "done"
                            symbol: "checkmark"
                            size: 10
                            font.weight: Font.Bold
                            color: "white"
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: step.stepState === "current"
                            running: visible
                            width: 16
                            height: 16
                            padding: 0
                            // The spinner's dots in the accent, readable in both themes.
                            palette.dark: Theme.accent
                        }
                        KitText {
                            anchors.centerIn: parent
                            visible: step.stepState === "pending"
                            text: step.modelData.number
                            font: Typography.system(10, "semibold", "default")
                            color: Theme.muted
                        }
                    }
                    Column {
                        id: stepTexts
                        x: dot.width + 8
                        width: parent.width - x - 10
                        spacing: 2
                        KitText {
                            width: parent.width
                            text: step.modelData.title
                            font: step.stepState === "current" ? Typography.system(12.5, "semibold", "default")
                                                               : Typography.bodyFont(12.5)
                            color: step.stepState === "pending" ? Theme.muted : Theme.ink
                            wrapMode: Text.Wrap
                        }
                        KitText {
                            objectName: "deletionStepDetail" + step.index
                            width: parent.width
                            visible: text !== ""
                            text: step.modelData.detail
                            font: Typography.captionFont(11)
                            color: Theme.muted
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        Row {
            width: parent.width
            spacing: 6
            SymbolIcon { symbol: "lock.shield"; size: 11.5; color: Theme.muted }
            KitText {
                width: parent.width - 24
                text: panel.pageState.texts.deletingNotice
                font: Typography.captionFont(11.5)
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
    }
}
