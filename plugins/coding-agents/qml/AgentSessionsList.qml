import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.CodingAgents
// Delegates read the file's root and their own model data.
// qmllint disable unqualified

// The sessions the filter and the search keep: the search field, the count line, "Check
// Listed", the order menu and the rows (or a placeholder when none is listed).
Panel {
    id: list
    required property CodingAgentSessionsModel model
    readonly property var texts: model.texts

    compact: true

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
                objectName: "sessionSearch"
                x: glass.x + glass.width + 4
                width: parent.width - x
                height: parent.height
                leftPadding: 4
                font: Typography.bodyFont(12.5)
                placeholderText: list.texts.search
                text: list.model.search
                background: null
                onTextEdited: list.model.search = text
            }
        }

        Item {
            id: controls
            width: parent.width
            implicitHeight: Math.max(checkListed.implicitHeight, order.implicitHeight)
            KitText {
                objectName: "listedLine"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - checkListed.width - order.width - 22
                text: list.model.listedLine
                font: Typography.captionFont(11)
                color: Theme.muted
                elide: Text.ElideRight
            }
            ActionButton {
                id: checkListed
                objectName: "checkListed"
                anchors.right: order.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: list.texts.checkListed
                enabled: list.model.listedIDs.length > 0
                onClicked: list.model.markAllListed()
            }
            ActionButton {
                id: order
                objectName: "sessionOrder"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                systemImage: "arrow.up.arrow.down"
                text: list.model.order === 0 ? list.texts.bySize : list.texts.byDate
                onClicked: orderMenu.open()
                // The kit's popup below the button: it holds the keyboard while open, opens on
                // the current order (its default) and gives the ring back to the button; Escape
                // or a click outside closes it.
                ModalSheet {
                    id: orderMenu
                    objectName: "sessionOrderMenu"
                    visible: false
                    anchorItem: order
                    anchorEdge: Qt.AlignRight
                    sheetWidth: orderChoices.implicitWidth + 2 * contentPadding
                    contentPadding: 6
                    hasCancelButton: true
                    onEscapePressed: orderMenu.close()
                    onOutsideClicked: orderMenu.close()
                    onAboutToShow: orderMenu.defaultButton = orderRepeater.itemAt(list.model.order)
                    Column {
                        id: orderChoices
                        spacing: 2
                        Repeater {
                            id: orderRepeater
                            model: [list.texts.bySize, list.texts.byDate]
                            delegate: ActionButton {
                                required property int index
                                required property string modelData
                                objectName: "sessionOrder" + index
                                width: Math.max(implicitWidth, 110)
                                kind: list.model.order === index ? "prominent" : "quiet"
                                text: modelData
                                focus: list.model.order === index
                                onClicked: {
                                    list.model.order = index
                                    orderMenu.close()
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: parent.height - searchRow.height - controls.height - 20
            EmptyState {
                objectName: "noSuchSessions"
                anchors.fill: parent
                visible: list.model.listedIDs.length === 0
                title: list.texts.noSuchSessions
                subtitle: list.texts.tryAnother
                systemImage: "bubble.left.and.bubble.right"
            }
            ListView {
                objectName: "sessionRows"
                anchors.fill: parent
                visible: list.model.listedIDs.length > 0
                clip: true
                spacing: 2
                model: list.model.listedIDs
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: AgentSessionRow {
                    id: rowDelegate
                    required property string modelData
                    readonly property var shown: { list.model.revision; return list.model.row(rowDelegate.modelData) }
                    width: ListView.view.width - 8
                    title: rowDelegate.shown.title || ""
                    subtitle: rowDelegate.shown.subtitle || ""
                    sizeText: rowDelegate.shown.sizeText || ""
                    isSelected: rowDelegate.shown.isSelected || false
                    isMarked: rowDelegate.shown.isMarked || false
                    locked: rowDelegate.shown.locked || false
                    lockedReason: rowDelegate.shown.lockedReason || ""
                    onToggleMarkRequested: list.model.toggleMark(rowDelegate.modelData)
                    onSelectRequested: list.model.selectedID = rowDelegate.modelData
                }
            }
        }
    }
}
