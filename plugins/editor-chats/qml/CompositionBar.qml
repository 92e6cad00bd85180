import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
// Delegates read the file's root and their own model data.
// qmllint disable unqualified

// What fills the database, by kind: the caption, a 12-point bar of one segment per part (widths
// from the owner, 1.5 points apart, the bar's ends rounded) and the legend. A segment's and a
// legend entry's tooltip explain the kind. Parts: [{title, bytesText, help, tooltip, isLeftover,
// opacity}] in display order.
Column {
    id: bar
    property var parts: []
    property var widths: []
    property string caption

    spacing: 8

    function colourOf(part) {
        const base = part.isLeftover ? Theme.amber : Theme.accent
        return Qt.rgba(base.r, base.g, base.b, part.opacity)
    }

    KitText { text: bar.caption; font: Typography.caption; color: Theme.muted }

    Item {
        objectName: "compositionBar"
        width: bar.width
        height: 12
        Row {
            spacing: 1.5
            Repeater {
                model: bar.parts
                delegate: CompositionSegment {
                    id: segment
                    required property var modelData
                    required property int index
                    objectName: "compositionSegment" + index
                    width: bar.widths[index] || 0
                    height: 12
                    fill: bar.colourOf(modelData)
                    leftRadius: index === 0 ? Math.min(3, width / 2) : 0
                    rightRadius: index === bar.parts.length - 1 ? Math.min(3, width / 2) : 0
                    HoverHandler { id: segmentHover }
                    ToolTip.visible: segmentHover.hovered
                    ToolTip.text: segment.modelData.tooltip
                    ToolTip.delay: 600
                }
            }
        }
    }

    Flow {
        objectName: "compositionLegend"
        width: bar.width
        spacing: 12
        Repeater {
            model: bar.parts
            delegate: Row {
                id: entry
                required property var modelData
                spacing: 5
                Rectangle {
                    width: 10
                    height: 8
                    radius: 2
                    color: bar.colourOf(entry.modelData)
                    anchors.verticalCenter: parent.verticalCenter
                }
                KitText {
                    text: entry.modelData.title
                    font: Typography.captionFont(11)
                    color: Theme.ink
                    anchors.verticalCenter: parent.verticalCenter
                }
                KitText {
                    text: entry.modelData.bytesText
                    font: Typography.system(11, "semibold", "monospaced")
                    color: Theme.muted
                    anchors.verticalCenter: parent.verticalCenter
                }
                HoverHandler { id: entryHover }
                ToolTip.visible: entryHover.hovered
                ToolTip.text: entry.modelData.help
                ToolTip.delay: 600
            }
        }
    }
}
