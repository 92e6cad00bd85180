import QtQuick
import Sorvi.Kit
import Sorvi.Optimize

// The steps of the last preview: name, description and, when there is one, what the step runs
// or resets. A report without steps shows the empty state.
NativeSection {
    id: panel
    required property OptimizeModel pageModel
    title: panel.pageModel.texts.previewTitle
    subtitle: panel.pageModel.previewSubtitle

    Item {
        width: parent.width
        height: panel.pageModel.entries.length === 0 ? 180 : rows.implicitHeight
        EmptyState {
            objectName: "emptyPreview"
            anchors.fill: parent
            visible: panel.pageModel.entries.length === 0
            title: panel.pageModel.texts.emptyTitle
            subtitle: panel.pageModel.texts.emptySubtitle
            systemImage: "checkmark.circle"
        }
        Column {
            id: rows
            width: parent.width
            spacing: 8
            Repeater {
                model: panel.pageModel.entries
                Row {
                    id: row
                    required property var modelData
                    objectName: "step-" + row.modelData.id
                    width: parent ? parent.width : 0
                    spacing: 12
                    Item {
                        width: 22
                        height: texts.height
                        SymbolIcon { symbol: "wrench.adjustable"; size: 16; color: Theme.accent; anchors.centerIn: parent }
                    }
                    Column {
                        id: texts
                        width: row.width - 34
                        spacing: 2
                        KitText {
                            width: parent.width
                            text: row.modelData.name
                            font: Qt.font({ family: Typography.bodyStrong.family, pixelSize: 13, weight: Typography.bodyStrong.weight })
                            color: Theme.ink
                            wrapMode: Text.Wrap
                        }
                        KitText {
                            width: parent.width
                            text: row.modelData.description
                            font.pixelSize: 11
                            color: Theme.muted
                            wrapMode: Text.Wrap
                        }
                        KitText {
                            objectName: "detail"
                            width: parent.width
                            visible: row.modelData.detail.length > 0
                            text: row.modelData.detail
                            font.pixelSize: 11
                            color: Theme.quiet
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
