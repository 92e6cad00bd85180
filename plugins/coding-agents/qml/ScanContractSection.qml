import QtQuick
import Sorvi.Kit
import Sorvi.CodingAgents

// "About This Cleanup", shown before the first scan: the agents the feature knows, what a
// cleanup suggests, asks to review and never cleans, and three promises.
NativeSection {
    id: section
    readonly property ScanContractContent contract: ScanContractContent { english: Localization.english }
    title: section.contract.title
    subtitle: section.contract.subtitle

    Column {
        width: parent.width
        spacing: 12
        FlowLayout {
            objectName: "knownAgents"
            width: parent.width
            spacing: 6
            Repeater {
                model: section.contract.agents
                AppTag {
                    id: tag
                    required property var modelData
                    objectName: "agentTag_" + tag.modelData.id
                    title: tag.modelData.name
                    cornerRadius: 4
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.4 }
        Row {
            id: columns
            width: parent.width
            spacing: 18
            // The columns and their lines read their parents by id (no bound component
            // behaviour before Qt 6.5).
            // qmllint disable unqualified
            Repeater {
                model: section.contract.columns
                Column {
                    id: column
                    required property var modelData
                    width: (columns.width - 2 * columns.spacing) / 3
                    spacing: 6
                    Row {
                        spacing: 5
                        SymbolIcon {
                            symbol: column.modelData.symbol
                            size: 12
                            color: Theme.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        KitText {
                            text: column.modelData.heading
                            font: Typography.system(12, "semibold", "default")
                            color: Theme.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Repeater {
                        model: column.modelData.lines
                        KitText {
                            required property string modelData
                            width: column.width
                            text: modelData
                            wrapMode: Text.Wrap
                            font: Typography.captionFont(11.5)
                            color: Theme.muted
                        }
                    }
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.4 }
        Flow {
            width: parent.width
            spacing: 16
            Repeater {
                model: section.contract.promises
                Row {
                    id: promise
                    required property var modelData
                    spacing: 4
                    SymbolIcon {
                        symbol: promise.modelData.symbol
                        size: 11
                        color: Theme.quiet
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitText {
                        text: promise.modelData.text
                        font: Typography.captionFont(11)
                        color: Theme.quiet
                    }
                }
            }
        }
    }
}
