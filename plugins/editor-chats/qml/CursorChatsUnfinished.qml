import QtQuick
import Sorvi.Kit
import Sorvi.EditorChats

// The banner of a deletion that did not finish: what is left, Dismiss (forgets the record,
// deletes nothing) and Continue… (the sheet asks first), disabled with the reason under the row
// while the banner's own plan is blocked.
Panel {
    id: banner
    required property CursorChatsPageState pageState
    signal finishRequested()

    compact: true
    cornerRadius: 10
    Column {
        width: parent.width
        spacing: 8
        Item {
            width: parent.width
            implicitHeight: Math.max(texts.implicitHeight, buttons.implicitHeight)
            SymbolIcon {
                id: symbol
                y: 1
                symbol: "arrow.triangle.2.circlepath"
                size: 13
                color: Theme.amber
            }
            Column {
                id: texts
                x: symbol.width + 12
                width: parent.width - x - buttons.width - 24
                spacing: 3
                KitText {
                    width: parent.width
                    text: banner.pageState.texts.unfinishedTitle
                    font: Typography.system(12.5, "semibold", "default")
                    color: Theme.ink
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: "unfinishedBody"
                    width: parent.width
                    text: banner.pageState.unfinishedBody
                    font: Typography.caption
                    color: Theme.muted
                    wrapMode: Text.Wrap
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 8
                ActionButton {
                    objectName: "unfinishedDismiss"
                    text: banner.pageState.texts.dismiss
                    onClicked: banner.pageState.clearUnfinished()
                }
                ActionButton {
                    objectName: "unfinishedContinue"
                    kind: "destructive"
                    text: banner.pageState.texts.continueEllipsis
                    enabled: banner.pageState.canContinue
                    onClicked: banner.finishRequested()
                }
            }
        }
        Row {
            width: parent.width
            visible: banner.pageState.unfinishedBlocker !== ""
            spacing: 6
            SymbolIcon { symbol: "info.circle"; size: 11; color: Theme.amber }
            KitText {
                objectName: "unfinishedBlocker"
                width: parent.width - 20
                text: banner.pageState.unfinishedBlocker
                font: Typography.captionFont(11)
                color: Theme.amber
                wrapMode: Text.Wrap
            }
        }
    }
}
