import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.Duplicates

// One group of identical files: the copies and the space to free, which copy stays and why, the
// clone notice, and one row per copy with its selection mark, name, path, date, size and
// actions. The member rows are a list of their own, so a group of thousands of copies draws only
// the rows in view. The card changes nothing itself: toggling, keeping, previewing and revealing
// are asked of the page.
Panel {
    id: card
    required property DuplicatesModel pageModel
    // The model's card value (DuplicatesModel.group).
    property var group: ({})
    property string highlighted: ""
    signal toggleRequested(string path)
    signal keepRequested(string path)
    signal previewRequested(string path)
    signal revealRequested(string path)

    readonly property var rows: card.group.rows || []
    readonly property real rowHeight: 50 * Typography.textScale
    // At most this many rows are laid out at once; the rest scroll inside the card.
    readonly property int visibleRows: 8

    objectName: "groupCard"
    compact: true
    cornerRadius: 12

    Column {
        width: parent.width
        spacing: 8
        Item {
            width: parent.width
            height: Math.max(copiesText.implicitHeight, spaceText.implicitHeight)
            KitText { id: copiesText; text: card.group.copies || ""; font: Typography.bodyStrong; color: Theme.ink; anchors.verticalCenter: parent.verticalCenter }
            KitText { id: spaceText; anchors.right: parent.right; text: card.group.space || ""; font: Typography.caption; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
        }
        KitText {
            objectName: "keepReason"
            width: parent.width
            text: card.group.keepReason || ""
            font: Typography.captionFont(10.5)
            color: card.group.ambiguous ? Theme.amber : Theme.quiet
            wrapMode: Text.Wrap
        }
        Row {
            width: parent.width
            spacing: 6
            visible: card.group.clones === true
            SymbolIcon { symbol: "info.circle"; size: 11; color: Theme.quiet }
            KitText { width: parent.width - 20; text: card.pageModel.texts.cloneNotice; font: Typography.captionFont(10.5); color: Theme.quiet; wrapMode: Text.Wrap }
        }
        ListView {
            id: members
            objectName: "memberList"
            width: parent.width
            height: Math.min(card.rows.length, card.visibleRows) * (card.rowHeight + spacing)
            interactive: card.rows.length > card.visibleRows
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: card.rows
            ScrollBar.vertical: ScrollBar { policy: card.rows.length > card.visibleRows ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            // The delegate reads the card by id (no bound component behaviour before Qt 6.5).
            // qmllint disable unqualified
            delegate: Item {
                id: memberRow
                required property var modelData
                objectName: "memberRow"
                width: ListView.view.width
                height: card.rowHeight
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.label
                Accessible.selected: modelData.selected
                Accessible.description: modelData.reason

                Rectangle {
                    anchors.fill: parent
                    visible: card.highlighted === memberRow.modelData.path
                    radius: 8
                    color: "transparent"
                    border.color: Theme.accent
                    border.width: 1.5
                }
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    spacing: 8
                    SelectionToggle {
                        objectName: "memberMark"
                        anchors.verticalCenter: parent.verticalCenter
                        isOn: memberRow.modelData.selected
                        isEnabled: memberRow.modelData.selectable
                        size: 14
                        onClicked: card.toggleRequested(memberRow.modelData.path)
                        SorviTooltip { text: memberRow.modelData.selectable ? memberRow.modelData.tooltip : memberRow.modelData.reason }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 14 - trailing.width - 3 * parent.spacing
                        spacing: 2
                        Row {
                            width: parent.width
                            spacing: 6
                            KitText { text: memberRow.modelData.name; font: Typography.system(12, "semibold", "default"); color: Theme.ink; elide: Text.ElideRight; width: Math.min(implicitWidth, parent.width - keepBadge.width - 6) }
                            KitText { id: keepBadge; visible: memberRow.modelData.kept; text: card.pageModel.texts.keepBadge; font: Typography.captionFont(10); color: Theme.accent }
                        }
                        KitText { width: parent.width; text: memberRow.modelData.shownPath; font: Typography.system(10.5, "regular", "monospaced"); color: Theme.muted; elide: Text.ElideMiddle }
                        // A copy its removal would refuse says why in place of its date: it stays.
                        KitText { objectName: "memberLockedReason"; visible: memberRow.modelData.locked; width: parent.width; text: memberRow.modelData.locked ? memberRow.modelData.reason : ""; font: Typography.captionFont(10); color: Theme.amber; elide: Text.ElideRight }
                        KitText { visible: !memberRow.modelData.locked && memberRow.modelData.modified.length > 0; text: memberRow.modelData.modified; font: Typography.captionFont(10); color: Theme.quiet }
                    }
                    Row {
                        id: trailing
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        ActionButton {
                            objectName: "keepThisButton"
                            visible: !memberRow.modelData.kept
                            anchors.verticalCenter: parent.verticalCenter
                            text: card.pageModel.texts.keepThis
                            onClicked: card.keepRequested(memberRow.modelData.path)
                            SorviTooltip { text: card.pageModel.texts.keepThisHelp }
                        }
                        KitText { anchors.verticalCenter: parent.verticalCenter; text: memberRow.modelData.size; font: Typography.caption; color: Theme.quiet }
                        ReviewIconButton {
                            objectName: "memberQuickLookButton"
                            anchors.verticalCenter: parent.verticalCenter
                            systemImage: "eye"
                            help: card.pageModel.texts.quickLook
                            onClicked: card.previewRequested(memberRow.modelData.path)
                        }
                        ReviewIconButton {
                            objectName: "memberRevealButton"
                            anchors.verticalCenter: parent.verticalCenter
                            systemImage: "folder"
                            help: Localization.showInFileManagerText
                            onClicked: card.revealRequested(memberRow.modelData.path)
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }
    }
}
