import QtQuick
import Sorvi.Kit
import Sorvi.ProjectCleanup

// What the project scan looks for, by ecosystem, straight from the developer rule table; when
// ambiguous names count; and how what it finds is treated.
NativeSection {
    id: card
    required property ProjectCleanupModel pageModel
    readonly property var explanation: card.pageModel.explanation
    title: card.explanation.title
    subtitle: card.explanation.subtitle

    Column {
        width: parent.width
        spacing: 12
        Repeater {
            model: card.explanation.ecosystems
            Column {
                id: ecosystem
                required property var modelData
                width: parent.width
                spacing: 6
                KitText { text: ecosystem.modelData.title; font: Typography.caption; color: Theme.muted }
                FlowLayout {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: ecosystem.modelData.tags
                        AppTag {
                            required property var modelData
                            title: modelData
                            cornerRadius: 4
                            monospace: true
                        }
                    }
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.4 }
        KitText {
            objectName: "markerSentence"
            width: parent.width
            text: card.explanation.markers
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        Row {
            spacing: 16
            Repeater {
                model: card.explanation.badges
                Row {
                    id: badge
                    required property var modelData
                    spacing: 4
                    SymbolIcon { symbol: badge.modelData.symbol; size: 11; color: Theme.quiet; anchors.verticalCenter: parent.verticalCenter }
                    KitText {
                        text: badge.modelData.text
                        font: Qt.font({ family: Typography.caption.family, pixelSize: 11 })
                        color: Theme.quiet
                    }
                }
            }
        }
    }
}
