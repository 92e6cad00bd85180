import QtQuick
import Sorvi.Kit

// One entry of the list: selection mark (not for kept entries), kind symbol, title and note
// line, the optional "Look Inside" button, Quick Look and Show in File Manager, and the size.
// A click on a selectable row flips its selection; the row keeps no state of its own. A row whose
// removal road refuses every member it counts is locked: a lock in place of the mark, and the
// reason under the note; one whose road refuses some says which stay in place.
ResultsTableRow {
    id: row
    objectName: "entryRow-" + row.entry.id
    // {id, title, note, symbol, kept, selectable, locked, lockedNote, bytesText, revealPath,
    // accessibleName, …}
    required property var entry
    property bool isSelected: false
    property bool highlighted: false
    property bool inspectable: false
    property string inspectTitle
    property string inspectHelp
    property ReviewQuickLook quickLook
    signal toggleRequested(string id)
    signal inspectRequested(string id)

    readonly property bool selectable: row.entry.selectable

    Accessible.role: row.selectable ? Accessible.CheckBox : Accessible.ListItem
    Accessible.name: row.entry.accessibleName
    Accessible.description: row.selectable ? Localization.rowToggleHintText : row.entry.note
    Accessible.checkable: row.selectable
    Accessible.checked: row.selectable && row.isSelected
    Accessible.onToggleAction: if (row.selectable) row.toggleRequested(row.entry.id)

    Item {
        width: parent.width
        height: Math.max(textColumn.implicitHeight, 28)

        RowSelection {
            selectable: row.selectable
            isSelected: row.isSelected
            onSelectionToggled: row.toggleRequested(row.entry.id)
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: contextMenu.popup()
        }
        ReviewItemContextMenu {
            id: contextMenu
            path: row.entry.revealPath
            quickLook: row.quickLook
            isProtected: row.entry.kept
        }
        Rectangle {
            objectName: "rowHighlight"
            anchors.fill: parent
            anchors.margins: -8
            radius: 8
            color: "transparent"
            border.color: Theme.accent
            border.width: 2
            visible: row.highlighted
        }

        Row {
            id: leading
            spacing: 10
            height: parent.height
            SymbolIcon {
                objectName: "lockMark"
                visible: row.entry.locked === true
                anchors.verticalCenter: parent.verticalCenter
                symbol: "lock"
                size: 13
                color: Theme.quiet
            }
            SelectionMark {
                objectName: "selectionMark"
                visible: !row.entry.kept && row.entry.locked !== true
                anchors.verticalCenter: parent.verticalCenter
                isOn: row.isSelected && row.selectable
                isEnabled: row.selectable
                size: 14
            }
            Item {
                width: 20
                height: parent.height
                SymbolIcon {
                    objectName: "kindSymbol"
                    anchors.centerIn: parent
                    symbol: row.entry.symbol
                    size: 13
                    color: row.entry.kept ? Theme.quiet : Theme.accent
                }
            }
        }
        Column {
            id: textColumn
            x: leading.implicitWidth + 10
            anchors.verticalCenter: parent.verticalCenter
            width: trailing.x - x - 8
            spacing: 2
            KitText {
                objectName: "entryTitle"
                width: parent.width
                text: row.entry.title
                font: Qt.font({ family: Typography.bodyStrong.family, pixelSize: 13, weight: Typography.bodyStrong.weight })
                color: Theme.ink
                elide: Text.ElideMiddle
            }
            KitText {
                objectName: "entryNote"
                width: parent.width
                visible: text.length > 0
                text: row.entry.note
                font: Typography.system(11, "regular", "default")
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            KitText {
                objectName: "lockedNote"
                width: parent.width
                visible: text.length > 0
                text: row.entry.lockedNote || ""
                font: Typography.system(11, "regular", "default")
                color: Theme.amber
                wrapMode: Text.Wrap
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            ActionButton {
                objectName: "lookInsideButton"
                visible: row.inspectable
                anchors.verticalCenter: parent.verticalCenter
                kind: "quiet"
                systemImage: "text.magnifyingglass"
                text: row.inspectTitle
                SorviTooltip { text: row.inspectHelp; maxWidth: 280 }
                onClicked: row.inspectRequested(row.entry.id)
            }
            ReviewItemActionButtons {
                anchors.verticalCenter: parent.verticalCenter
                path: row.entry.revealPath
                quickLook: row.quickLook
                isProtected: row.entry.kept
            }
            KitText {
                objectName: "entryBytes"
                anchors.verticalCenter: parent.verticalCenter
                width: 84
                rightPadding: 4
                horizontalAlignment: Text.AlignRight
                text: row.entry.bytesText
                font: Typography.system(12, "semibold", "monospaced")
                color: !row.entry.kept && !row.selectable ? Theme.quiet : Theme.ink
            }
        }
    }
}
