import QtQuick
import Sorvi.Kit

// The content refers to its own parts by id; nothing reads it before the button is made.
// qmllint disable deferred-property-id
// One folder or file of the browser: icon, name (and, in the large-files list, where it lies),
// its share of the analysed total, its size, and the hover actions (show in the file manager,
// open, move to Trash), shown while the pointer is over the row or the row is highlighted.
Item {
    id: row
    // {id, name, path, hasPath, sizeText, isDirectory, share, percent, location, removable, notRemovable}
    property var entry: ({})
    property bool isHighlighted: false
    property var texts: ({})
    readonly property bool isDirectory: row.entry.isDirectory === true
    // A row the move to the Trash would refuse is not offered: it says why instead.
    readonly property bool removable: row.entry.removable !== false
    readonly property bool hovering: hover.hovered
    readonly property bool showsActions: row.hovering || row.isHighlighted || actionsFocused
    readonly property bool actionsFocused: revealButton.activeFocus || openButton.activeFocus || trashButton.activeFocus
    signal openRequested()
    signal revealRequested()
    signal openInAppRequested()
    signal trashRequested()

    // Puts the keyboard, with its ring, on the row's Move to Trash button: where a move of the
    // row was asked from.
    // A row that is not offered has no Move to Trash button: its Reveal button takes the keyboard.
    function focusTrashButton() {
        (row.removable ? trashButton : revealButton).forceActiveFocus(Qt.TabFocusReason)
    }

    implicitHeight: 36 + (row.entry.location ? 8 : 0) + (row.removable ? 0 : 14)
    Accessible.role: Accessible.ListItem
    Accessible.name: row.entry.name + ", " + row.entry.sizeText + (row.removable ? "" : ". " + row.entry.notRemovable)

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.isHighlighted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                 : (row.hovering ? Theme.row : "transparent")
        border.width: 1
        border.color: row.isHighlighted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5) : "transparent"
    }

    KitButton {
        id: mainButton
        objectName: "rowMain"
        anchors.left: parent.left
        anchors.right: actions.left
        anchors.rightMargin: 10
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        leftPadding: 10
        Accessible.name: row.entry.name
        onClicked: row.openRequested()
        background: Item {}
        contentItem: Item {
            SymbolIcon {
                id: icon
                width: 20
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                symbol: row.isDirectory ? "folder.fill" : "doc"
                size: 15
                color: row.isDirectory ? Theme.accent : Theme.muted
            }
            Column {
                anchors.left: icon.right
                anchors.leftMargin: 10
                anchors.right: share.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                KitText {
                    objectName: "rowName"
                    width: parent.width
                    text: row.entry.name
                    font: Typography.system(13, "semibold", "default")
                    color: Theme.ink
                    elide: Text.ElideMiddle
                }
                KitText {
                    objectName: "rowNotRemovable"
                    width: parent.width
                    visible: !row.removable
                    text: row.entry.notRemovable || ""
                    font: Typography.system(11, "regular", "default")
                    color: Theme.amber
                    elide: Text.ElideRight
                }
                KitText {
                    objectName: "rowLocation"
                    width: parent.width
                    visible: !!row.entry.location
                    text: row.entry.location || ""
                    font: Typography.system(11, "regular", "default")
                    color: Theme.quiet
                    elide: Text.ElideLeft
                }
            }
            ShareBar {
                id: share
                width: 90
                anchors.right: sizeText.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                share: row.entry.share
                percent: row.entry.percent
                accessibleName: row.texts.share
            }
            KitText {
                id: sizeText
                objectName: "rowSize"
                width: 78
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: row.entry.sizeText
                font: Typography.system(12, "semibold", "default")
                color: Theme.ink
            }
        }
        SorviTooltip { text: row.isDirectory ? row.texts.openFolder : row.texts.reveal }
    }

    Row {
        id: actions
        objectName: "rowActions"
        anchors.right: chevron.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        opacity: row.showsActions ? 1 : 0
        RowIconButton {
            id: revealButton
            objectName: "revealButton"
            systemImage: "magnifyingglass"
            help: row.texts.reveal
            onClicked: row.revealRequested()
        }
        RowIconButton {
            id: openButton
            objectName: "openButton"
            systemImage: "arrow.up.forward.app"
            help: row.texts.open
            onClicked: row.openInAppRequested()
        }
        RowIconButton {
            id: trashButton
            objectName: "trashButton"
            systemImage: "trash"
            help: row.texts.moveToTrash
            isDestructive: true
            visible: row.removable
            onClicked: row.trashRequested()
        }
        // In its place, for a row the move would refuse: a lock, the reason as its tooltip.
        Item {
            objectName: "notRemovableMark"
            width: 26
            height: 26
            visible: !row.removable
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "lock"
                size: 12
                color: Theme.quiet
            }
            HoverHandler { id: lockHover }
            SorviTooltip { text: row.entry.notRemovable || ""; maxWidth: 280; visible: lockHover.hovered }
        }
    }

    SymbolIcon {
        id: chevron
        width: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        symbol: "chevron.right"
        size: 10
        font.weight: Font.DemiBold
        color: Theme.quiet
        opacity: row.isDirectory ? 1 : 0
    }
}
