import QtQuick
import Sorvi.Kit
import Sorvi.SmartClean

// What the preview looks at: six kinds of leftovers, and how it treats them.
NativeSection {
    id: card
    required property SmartCleanModel pageModel
    title: card.pageModel.texts.contractTitle
    subtitle: card.pageModel.texts.contractSubtitle

    Column {
        width: parent.width
        spacing: 10
        FlowLayout {
            width: parent.width
            spacing: 6
            Repeater {
                model: card.pageModel.checkedCategories
                AppTag {
                    id: category
                    required property var modelData
                    title: category.modelData.text
                    systemImage: category.modelData.symbol
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.4 }
        Flow {
            width: parent.width
            spacing: 16
            Repeater {
                model: card.pageModel.safeguards
                Row {
                    id: safeguard
                    required property var modelData
                    spacing: 4
                    SymbolIcon { symbol: safeguard.modelData.symbol; size: 11; color: Theme.quiet; anchors.verticalCenter: parent.verticalCenter }
                    KitText {
                        text: safeguard.modelData.text
                        font: Qt.font({ family: Typography.caption.family, pixelSize: 11 })
                        color: Theme.quiet
                    }
                }
            }
        }
    }
}
