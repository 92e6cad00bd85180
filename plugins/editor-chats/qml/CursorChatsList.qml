import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.EditorChats
// Delegates read the file's root and their own model data.
// qmllint disable unqualified

// The conversations the filter and the search keep: the search field (every keystroke filters),
// the current filter's caption, "Check Listed", the order menu and the rows (or a placeholder
// when none is shown). Up and Down move between rows; Space on a row's check box ticks it.
Panel {
    id: list
    required property CursorChatsModel model

    compact: true

    CursorChatsViews {
        id: views
        model: list.model
        language: Localization.language
    }

    Column {
        width: parent.width
        height: list.height - 2 * list.padding
        spacing: 10

        Surface {
            id: searchRow
            role: "field"
            cornerRadius: 8
            width: parent.width
            height: 32
            SymbolIcon {
                id: glass
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                symbol: "magnifyingglass"
                color: Theme.quiet
            }
            KitTextField {
                id: search
                objectName: "chatSearch"
                x: glass.x + glass.width + 8
                width: parent.width - x - 4
                height: parent.height
                leftPadding: 0
                font: Typography.bodyFont(12.5)
                placeholderText: views.texts.searchPrompt
                text: list.model.search
                background: null
                onTextEdited: list.model.search = text
            }
        }

        Item {
            id: tools
            width: parent.width
            implicitHeight: Math.max(caption.implicitHeight, checkListed.implicitHeight, order.implicitHeight)
            KitText {
                id: caption
                objectName: "chatCaption"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - checkListed.width - order.width - 22
                text: views.caption
                font: Typography.captionFont(11)
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            ActionButton {
                id: checkListed
                objectName: "checkListed"
                anchors.right: order.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: views.texts.checkListed
                enabled: views.canMarkShown
                onClicked: views.markShown()
            }
            ActionButton {
                id: order
                objectName: "chatOrder"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                systemImage: "arrow.up.arrow.down"
                text: views.order === 0 ? views.texts.bySize : views.texts.byDate
                Accessible.role: Accessible.ComboBox
                onClicked: orderMenu.open()
                Keys.onDownPressed: orderMenu.open()
                // The kit's popup below the button: it holds the keyboard while open, opens on
                // the current order (its default) and gives the ring back to the button; Escape
                // or a click outside closes it.
                ModalSheet {
                    id: orderMenu
                    objectName: "chatOrderMenu"
                    visible: false
                    anchorItem: order
                    anchorEdge: Qt.AlignRight
                    sheetWidth: orderChoices.implicitWidth + 2 * contentPadding
                    contentPadding: 6
                    hasCancelButton: true
                    onEscapePressed: orderMenu.close()
                    onOutsideClicked: orderMenu.close()
                    onAboutToShow: orderMenu.defaultButton = orderRepeater.itemAt(views.order)
                    Column {
                        id: orderChoices
                        spacing: 2
                        Repeater {
                            id: orderRepeater
                            model: [views.texts.bySize, views.texts.byDate]
                            delegate: ActionButton {
                                required property int index
                                required property string modelData
                                objectName: "chatOrder" + index
                                width: Math.max(implicitWidth, 110)
                                kind: views.order === index ? "prominent" : "quiet"
                                text: modelData
                                focus: views.order === index
                                Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
                                Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                                onClicked: {
                                    views.order = index
                                    orderMenu.close()
                                    order.forceActiveFocus(Qt.TabFocusReason)
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: parent.height - searchRow.height - tools.height - 20
            EmptyState {
                objectName: "noSuchChats"
                anchors.fill: parent
                visible: views.rowIDs.length === 0
                title: views.texts.noSuch
                subtitle: views.texts.noSuchText
                systemImage: "bubble.left.and.bubble.right"
            }
            ListView {
                id: rows
                objectName: "chatRows"
                anchors.fill: parent
                visible: views.rowIDs.length > 0
                clip: true
                spacing: 2
                model: views.rowIDs
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: false
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: CursorChatRow {
                    id: rowDelegate
                    required property string modelData
                    required property int index
                    readonly property var shown: { views.revision; return views.row(rowDelegate.modelData) }
                    objectName: "chatRow" + index
                    width: ListView.view.width - 8
                    title: shown.title || ""
                    subtitle: shown.subtitle || ""
                    sizeText: shown.sizeText || ""
                    countText: shown.countText || ""
                    markHelp: shown.markHelp || ""
                    accessibleName: shown.accessibleName || ""
                    canMark: shown.canMark || false
                    isSelected: shown.isSelected || false
                    isMarked: shown.isMarked || false
                    onToggleMarkRequested: views.toggle(rowDelegate.modelData)
                    onSelectRequested: views.select(rowDelegate.modelData)
                    Keys.onUpPressed: rows.focusRow(index - 1)
                    Keys.onDownPressed: rows.focusRow(index + 1)
                }
                // Moves the keyboard focus to the row's button, scrolling it into view.
                function focusRow(index) {
                    if (index < 0 || index >= count)
                        return
                    positionViewAtIndex(index, ListView.Contain)
                    const target = itemAtIndex(index) as CursorChatRow
                    if (target)
                        target.focusButton()
                }
            }
        }
    }
}
