import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
// The row's content names its parts by id.
// qmllint disable deferred-property-id

// One conversation in the list: its check box (disabled, with the reason as help, for a
// conversation only an older editor's project lists) and a button with the title, subtitle,
// size and message count that selects it. The owner changes marks and the selection.
Item {
    id: row
    property string title
    property string subtitle
    property string sizeText
    property string countText
    property string markHelp
    property string accessibleName
    property bool canMark: true
    property bool isSelected: false
    property bool isMarked: false
    signal toggleMarkRequested()
    signal selectRequested()

    implicitHeight: button.implicitHeight

    function focusButton() { button.forceActiveFocus(Qt.TabFocusReason) }

    SelectionToggle {
        id: toggle
        objectName: "chatMark"
        x: 4
        y: 10
        size: 14
        isOn: row.isMarked
        isEnabled: row.canMark
        ToolTip.visible: hovered
        ToolTip.text: row.markHelp
        ToolTip.delay: 600
        Accessible.description: row.markHelp
        onClicked: row.toggleMarkRequested()
    }
    KitButton {
        id: button
        objectName: "chatRowButton"
        x: toggle.x + toggle.width + 8
        width: row.width - x
        pressedScale: 0.99
        leftPadding: 10
        rightPadding: 10
        topPadding: 8
        bottomPadding: 8
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        Accessible.role: Accessible.Button
        Accessible.name: row.accessibleName
        Accessible.selected: row.isSelected
        onClicked: row.selectRequested()
        Keys.onReturnPressed: row.selectRequested()
        background: Rectangle { radius: 8; color: row.isSelected ? Theme.selectedRow : "transparent" }
        contentItem: Item {
            implicitHeight: Math.max(texts.implicitHeight, figures.implicitHeight)
            Column {
                id: texts
                width: parent.width - figures.width - 8
                spacing: 3
                KitText {
                    width: parent.width
                    text: row.title
                    font: Typography.system(12.5, "semibold", "default")
                    color: Theme.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                KitText {
                    width: parent.width
                    text: row.subtitle
                    font: Typography.captionFont(11)
                    color: Theme.muted
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Column {
                id: figures
                anchors.right: parent.right
                spacing: 3
                KitText {
                    objectName: "chatRowSize"
                    anchors.right: parent.right
                    text: row.sizeText
                    font: Typography.system(12, "semibold", "monospaced")
                    color: Theme.ink
                }
                KitText {
                    objectName: "chatRowCount"
                    anchors.right: parent.right
                    visible: row.countText !== ""
                    text: row.countText
                    font: Typography.system(10.5, "regular", "monospaced")
                    color: Theme.quiet
                }
            }
        }
    }
}
