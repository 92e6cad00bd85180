import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The memory card's body: the used share, the stacked bar with its swap marker, the figure lines.
Column {
    id: memory
    property var body: ({})
    property var pageModel
    readonly property color tint: Theme[body.color || "success"]
    spacing: 12

    RowLayout {
        width: parent.width
        spacing: 8
        KitText {
            Layout.alignment: Qt.AlignBaseline
            text: memory.body.usedCaption || ""
            font: Typography.system(11, "semibold", "default")
            color: Theme.muted
        }
        Item { Layout.fillWidth: true }
        KitText {
            text: memory.body.usedText || ""
            font: Typography.system(22, "semibold", "rounded")
            color: memory.tint
        }
    }

    Item {
        id: stacked
        width: parent.width
        height: 10
        readonly property var marker: memory.pageModel
            ? memory.pageModel.swapMarker(memory.body.usedPercent || 0, memory.body.swapPercent, width) : null
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.28)
        }
        Rectangle {
            id: usedFill
            height: parent.height
            width: (memory.body.fraction || 0) * stacked.width
            radius: height / 2
            color: Qt.rgba(memory.tint.r, memory.tint.g, memory.tint.b, 0.84)
        }
        Rectangle {
            objectName: "swapMarker"
            visible: stacked.marker !== null && stacked.marker !== undefined
            x: visible ? stacked.marker.start : 0
            width: visible ? stacked.marker.width : 0
            height: parent.height
            radius: height / 2
            color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.72)
        }
    }

    Column {
        width: parent.width
        spacing: 5
        Repeater {
            model: (memory.body.lines || []).length
            RowLayout {
                required property int index
                readonly property var modelData: (memory.body.lines || [])[index]
                readonly property bool hasSwatch: modelData.swatchOpacity > 0
                width: parent.width
                spacing: 8
                Rectangle {
                    visible: parent.hasSwatch
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    radius: 2
                    readonly property color swatch: Theme[modelData.swatch]
                    color: Qt.rgba(swatch.r, swatch.g, swatch.b, modelData.swatchOpacity)
                }
                KitText {
                    Layout.preferredWidth: parent.hasSwatch ? 50 : 58
                    text: modelData.label
                    font: Typography.system(11, "semibold", "default")
                    color: Theme.muted
                    elide: Text.ElideRight
                }
                KitText {
                    Layout.fillWidth: true
                    text: modelData.value
                    font: Typography.system(11, "medium", parent.hasSwatch ? "monospaced" : "default")
                    color: Theme.ink
                    elide: Text.ElideRight
                }
            }
        }
    }
}
