pragma ComponentBehavior: Bound
import QtQuick
import Sorvi.Kit
import Sorvi.Uninstall

// What the preview looks at: the places of applications and their leftovers, how it sorts and
// the orphan groups, then how it treats them.
NativeSection {
    id: card
    required property UninstallModel pageModel
    title: card.pageModel.texts.contractTitle
    subtitle: card.pageModel.texts.contractSubtitle

    Column {
        width: parent.width
        spacing: 10
        FlowLayout {
            width: parent.width
            spacing: 6
            Repeater {
                model: card.pageModel.checkedPlaces
                AppTag {
                    id: place
                    required property var modelData
                    title: place.modelData.text
                    systemImage: place.modelData.symbol
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.4 }
        KitText {
            width: parent.width
            wrapMode: Text.Wrap
            text: card.pageModel.texts.contractNote
            font: Typography.caption
            color: Theme.muted
        }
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
                    KitText { text: safeguard.modelData.text; font: Typography.captionFont(11); color: Theme.quiet }
                }
            }
        }
    }
}
