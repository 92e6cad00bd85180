import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// One card of the status grid: symbol and title, the card's own body, then its text lines.
// `card` is one entry of the page model's `cards`.
Surface {
    id: cardView
    property var card: ({})
    property var pageModel
    role: "row"
    implicitHeight: content.implicitHeight + 16

    Column {
        id: content
        x: 14
        y: 8
        width: cardView.width - 28
        spacing: 10

        RowLayout {
            width: parent.width
            spacing: 8
            SymbolIcon {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                symbol: cardView.card.systemImage || ""
                size: 11
                font.weight: Font.DemiBold
                color: Theme.accent
            }
            KitText {
                Layout.fillWidth: true
                text: cardView.card.title || ""
                font: Typography.system(13, "semibold", "default")
                color: Theme.ink
                elide: Text.ElideRight
            }
        }
        Loader {
            width: parent.width
            active: (cardView.card.kind || "none") !== "none"
            visible: active
            sourceComponent: {
                switch (cardView.card.kind) {
                case "cpu": return cpuBody
                case "memory": return memoryBody
                case "gpu": return gpuBody
                case "disk": return diskBody
                case "power": return powerBody
                case "network": return networkBody
                case "processes": return processBody
                }
                return null
            }
        }
        Column {
            width: parent.width
            spacing: 8
            visible: (cardView.card.rows || []).length > 0
            Repeater {
                model: (cardView.card.rows || []).length
                MetricBarRow {
                    required property int index
                    readonly property var modelData: (cardView.card.rows || [])[index]
                    width: parent.width
                    row: modelData
                }
            }
        }
    }

    Component { id: cpuBody; CpuBody { body: cardView.card.body } }
    Component { id: memoryBody; MemoryBody { body: cardView.card.body; pageModel: cardView.pageModel } }
    Component { id: gpuBody; GpuBody { body: cardView.card.body } }
    Component { id: diskBody; DiskBody { body: cardView.card.body; pageModel: cardView.pageModel } }
    Component { id: powerBody; PowerBody { body: cardView.card.body; pageModel: cardView.pageModel } }
    Component { id: networkBody; NetworkBody { body: cardView.card.body; pageModel: cardView.pageModel } }
    Component { id: processBody; ProcessBody { body: cardView.card.body } }
}
