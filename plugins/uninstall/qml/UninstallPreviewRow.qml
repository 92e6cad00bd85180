import QtQuick
import Sorvi.Kit

// One application or orphan leftover group: selection mark in selection mode, the expand
// button, the icon, name with its badge and path, the action buttons, last opened, source and
// disk usage; expanded, its lifecycle details. The row keeps no state: selection and expansion
// are the model's, and every text is handed in with the row.
Column {
    id: rowView
    objectName: "uninstallRow-" + row.name
    required property var row
    property bool selectionMode: false
    property bool highlighted: false
    property var quickLook: null
    property string heading
    property string agentsHeading
    property string revealTitle
    signal toggleSelected(string path, bool selected)
    signal toggleExpanded(string path)
    signal disableAgent(string label, string plistPath)
    signal restoreAgent(string label, string disabledArchivePath)

    readonly property bool selectable: selectionMode && row.canChoose

    spacing: 0

    ResultsTableRow {
        id: tableRow
        objectName: "uninstallRow"
        width: rowView.width
        Accessible.role: rowView.selectionMode ? Accessible.CheckBox : Accessible.ListItem
        Accessible.name: rowView.row.accessibleLabel
        Accessible.description: rowView.row.unselectableReason
        Accessible.checkable: rowView.selectable
        Accessible.checked: rowView.selectionMode && rowView.row.selected
        Accessible.onToggleAction: if (rowView.selectable) rowView.toggleSelected(rowView.row.path, !rowView.row.selected)

        Item {
            width: parent.width
            height: Math.max(nameColumn.implicitHeight, 30)

            RowSelection {
                selectable: rowView.selectable
                isSelected: rowView.row.selected
                onSelectionToggled: (selected) => rowView.toggleSelected(rowView.row.path, selected)
            }
            Rectangle {
                objectName: "rowHighlight"
                anchors.fill: parent
                anchors.margins: -8
                radius: 8
                color: "transparent"
                border.color: Theme.accent
                border.width: 2
                visible: rowView.highlighted
            }

            Row {
                id: leading
                spacing: 10
                height: parent.height
                width: parent.width - 16 - 96 - 142 - 120
                Item {
                    visible: rowView.selectionMode
                    width: 28
                    height: parent.height
                    SelectionMark {
                        objectName: "selectionMark"
                        anchors.centerIn: parent
                        isOn: rowView.row.selected
                        isEnabled: rowView.row.canChoose
                        size: 14
                    }
                }
                KitButton {
                    id: expandButton
                    objectName: "expandButton"
                    width: 18
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: rowView.row.expandActionName
                    background: Item {}
                    contentItem: SymbolIcon {
                        symbol: rowView.row.expanded ? "chevron.down" : "chevron.right"
                        size: 10
                        color: Theme.quiet
                    }
                    onClicked: rowView.toggleExpanded(rowView.row.path)
                }
                Item {
                    width: 24
                    height: 24
                    anchors.verticalCenter: parent.verticalCenter
                    Image {
                        id: appIcon
                        anchors.fill: parent
                        visible: rowView.row.iconFile.length > 0 && status !== Image.Error
                        // Read off the window's thread by the thumbnail provider.
                        source: rowView.row.iconFile.length > 0 ? ReviewActions.thumbnailSource(rowView.row.iconFile, false) : ""
                        sourceSize.width: 48
                        sourceSize.height: 48
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    SymbolIcon {
                        anchors.centerIn: parent
                        visible: !appIcon.visible
                        symbol: "app"
                        size: 20
                        color: Theme.muted
                    }
                }
                Column {
                    id: nameColumn
                    spacing: 3
                    anchors.verticalCenter: parent.verticalCenter
                    width: leading.width - x - actions.width - 8
                    Row {
                        spacing: 6
                        width: parent.width
                        KitText {
                            objectName: "rowName"
                            width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.implicitWidth + 6 : 0))
                            text: rowView.row.name
                            font: Typography.system(13, "semibold", "default")
                            color: Theme.ink
                            elide: Text.ElideMiddle
                        }
                        KitText {
                            id: badge
                            objectName: "rowBadge"
                            visible: text.length > 0
                            anchors.verticalCenter: parent.verticalCenter
                            text: rowView.row.badge
                            font: Typography.captionFont(10)
                            color: rowView.row.badgeAmber ? Theme.amber : Theme.muted
                        }
                    }
                    KitText {
                        objectName: "rowPath"
                        width: parent.width
                        text: rowView.row.pathText
                        font: Typography.system(11, "regular", "default")
                        color: Theme.muted
                        elide: Text.ElideMiddle
                    }
                    KitText {
                        objectName: "rowBlockedNote"
                        width: parent.width
                        visible: text.length > 0
                        text: rowView.row.blockedNote
                        font: Typography.captionFont(10)
                        color: Theme.amber
                        wrapMode: Text.Wrap
                    }
                }
            }
            ReviewItemActionButtons {
                id: actions
                x: leading.width - width
                anchors.verticalCenter: parent.verticalCenter
                path: rowView.row.path
                quickLook: rowView.quickLook
            }
            KitText {
                objectName: "rowLastOpened"
                x: parent.width - 120 - 142 - 96
                width: 96
                anchors.verticalCenter: parent.verticalCenter
                text: rowView.row.lastOpened
                font: Typography.system(12, "medium", "default")
                color: Theme.muted
                elide: Text.ElideRight
            }
            KitText {
                objectName: "rowSource"
                x: parent.width - 120 - 142 + 4
                width: 142 - 8
                anchors.verticalCenter: parent.verticalCenter
                text: rowView.row.source
                font: Typography.system(12, "medium", "default")
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            KitText {
                objectName: "rowSize"
                x: parent.width - 120
                width: 120
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: rowView.row.sizeText
                font: Typography.system(12, "semibold", "monospaced")
                color: Theme.primary
                elide: Text.ElideLeft
                SorviTooltip { text: rowView.row.sizeTooltip; maxWidth: 280 }
            }
        }
    }
    Item {
        visible: rowView.row.expanded
        width: rowView.width
        height: visible ? lifecycle.implicitHeight + 10 : 0
        UninstallLifecycleDetail {
            id: lifecycle
            objectName: "lifecycleDetail"
            x: 12
            width: parent.width - 24
            row: rowView.row
            heading: rowView.heading
            agentsHeading: rowView.agentsHeading
            revealTitle: rowView.revealTitle
            onDisableAgent: (label, plistPath) => rowView.disableAgent(label, plistPath)
            onRestoreAgent: (label, archive) => rowView.restoreAgent(label, archive)
        }
    }
}
