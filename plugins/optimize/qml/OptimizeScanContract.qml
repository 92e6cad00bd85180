import QtQuick
import Sorvi.Kit
import Sorvi.Optimize

// What Optimize does before there is a report: one tag per step and three promises.
NativeSection {
    id: card
    required property OptimizeModel pageModel
    title: card.pageModel.texts.contractTitle
    subtitle: card.pageModel.contractSubtitle

    Column {
        width: parent.width
        spacing: 10
        FlowLayout {
            width: parent.width
            spacing: 6
            Repeater {
                model: card.pageModel.steps
                AppTag {
                    id: step
                    required property var modelData
                    title: step.modelData.name
                    systemImage: "wrench.adjustable"
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.4 }
        Flow {
            width: parent.width
            spacing: 16
            Repeater {
                model: card.pageModel.contractNotes
                Row {
                    id: note
                    required property var modelData
                    spacing: 4
                    SymbolIcon { symbol: note.modelData.symbol; size: 11; color: Theme.quiet; anchors.verticalCenter: parent.verticalCenter }
                    KitText {
                        text: note.modelData.text
                        font: Qt.font({ family: Typography.caption.family, pixelSize: 11 })
                        color: Theme.quiet
                    }
                }
            }
        }
    }
}
