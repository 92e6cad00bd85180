import QtQuick
import Sorvi.Kit

// The content refers to its own parts by id; nothing reads it before the button is made.
// qmllint disable deferred-property-id
// Delegates read the enclosing component by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// The easy-to-miss space notices: a header and one row per notice. A notice that leads
// somewhere (a folder to browse, another feature's page) can be pressed; the others only inform.
Column {
    id: list
    property string title
    property string subtitle
    // [{title, detail, figures, symbol, enabled}]
    property var notices: []
    signal noticeSelected(int index)
    width: 440
    padding: 16
    spacing: 10

    Column {
        width: list.width - 2 * list.padding
        spacing: 3
        KitText {
            width: parent.width
            text: list.title
            font: Typography.system(13, "semibold", "default")
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText {
            width: parent.width
            text: list.subtitle
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
    }
    Column {
        width: list.width - 2 * list.padding
        spacing: 8
        Repeater {
            model: list.notices
            delegate: KitButton {
                id: noticeRow
                required property var modelData
                required property int index
                objectName: "notice" + index
                width: parent.width
                enabled: modelData.enabled
                // A notice that leads nowhere is not dimmed: it is information.
                opacity: 1
                padding: 10
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                Accessible.name: modelData.title
                Accessible.description: modelData.detail
                onClicked: list.noticeSelected(index)
                background: Rectangle {
                    radius: 8
                    color: Qt.rgba(Theme.row.r, Theme.row.g, Theme.row.b, 0.9 * Theme.row.a)
                }
                contentItem: Item {
                    implicitHeight: Math.max(textColumn.implicitHeight, 16)
                    SymbolIcon {
                        id: noticeIcon
                        width: 16
                        horizontalAlignment: Text.AlignHCenter
                        symbol: noticeRow.modelData.symbol
                        size: 14
                        color: Theme.accent
                    }
                    Column {
                        id: textColumn
                        anchors.left: noticeIcon.right
                        anchors.leftMargin: 10
                        anchors.right: noticeChevron.left
                        anchors.rightMargin: 10
                        spacing: 3
                        Item {
                            width: parent.width
                            height: Math.max(noticeTitle.implicitHeight, figures.implicitHeight)
                            KitText {
                                id: noticeTitle
                                width: Math.min(implicitWidth, parent.width - figures.implicitWidth - 8)
                                anchors.verticalCenter: parent.verticalCenter
                                text: noticeRow.modelData.title
                                elide: Text.ElideRight
                                font: Typography.system(13, "semibold", "default")
                                color: Theme.ink
                            }
                            KitText {
                                id: figures
                                objectName: "noticeFigures"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: noticeRow.modelData.figures
                                font: Typography.caption
                                color: Theme.muted
                            }
                        }
                        KitText {
                            width: parent.width
                            text: noticeRow.modelData.detail
                            font: Typography.caption
                            color: Theme.muted
                            wrapMode: Text.Wrap
                        }
                    }
                    SymbolIcon {
                        id: noticeChevron
                        objectName: "noticeChevron"
                        anchors.right: parent.right
                        width: noticeRow.modelData.enabled ? 10 : 0
                        visible: noticeRow.modelData.enabled
                        symbol: "chevron.right"
                        size: 10
                        font.weight: Font.DemiBold
                        color: Theme.quiet
                    }
                }
            }
        }
    }
}
