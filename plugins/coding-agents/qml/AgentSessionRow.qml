import QtQuick
import Sorvi.Kit

// One session in the list: its check box (which only asks the owner to toggle the mark) and a
// button with the session's title, subtitle and size that selects it. A session the Trash refuses
// shows a lock in place of the check box and the reason under its subtitle.
Item {
    id: row
    property string title
    property string subtitle
    property string sizeText
    property bool isSelected: false
    property bool isMarked: false
    property bool locked: false
    property string lockedReason
    signal toggleMarkRequested()
    signal selectRequested()

    implicitHeight: Math.max(toggle.implicitHeight, button.implicitHeight)

    SelectionToggle {
        id: toggle
        objectName: "sessionMark"
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        size: 14
        visible: !row.locked
        isOn: row.isMarked
        onClicked: row.toggleMarkRequested()
    }
    SymbolIcon {
        objectName: "sessionLock"
        anchors.centerIn: toggle
        visible: row.locked
        symbol: "lock"
        size: 13
        color: Theme.quiet
    }
    KitButton {
        id: button
        objectName: "sessionRowButton"
        x: toggle.x + toggle.width + 10
        width: row.width - x
        pressedScale: 0.99
        leftPadding: 10
        rightPadding: 10
        topPadding: 8
        bottomPadding: 8
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        Accessible.role: Accessible.Button
        Accessible.name: row.title + ", " + row.subtitle + ", " + row.sizeText + (row.locked ? ", " + row.lockedReason : "")
        Accessible.selected: row.isSelected
        onClicked: row.selectRequested()
        background: Rectangle { radius: 8; color: row.isSelected ? Theme.selectedRow : "transparent" }
        contentItem: Item {
            implicitHeight: children[0].implicitHeight
            Column {
                width: parent.width - parent.children[1].implicitWidth - 8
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
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                KitText {
                    objectName: "sessionLockedReason"
                    width: parent.width
                    visible: row.locked
                    text: row.lockedReason
                    font: Typography.captionFont(11)
                    color: Theme.amber
                    wrapMode: Text.Wrap
                }
            }
            KitText {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.sizeText
                font: Typography.system(12, "semibold", "monospaced")
                color: Theme.ink
            }
        }
    }
}
