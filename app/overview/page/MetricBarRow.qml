import QtQuick
import Sorvi.Kit

// A labelled value with an optional share: the percentage in the row colour and a bar under it.
// `row` is {label, value, showsValue, hasPercent, percentText, fraction, color}.
Column {
    id: metric
    property var row: ({})
    readonly property color rowColor: Theme[row.color || "muted"]
    readonly property bool hasPercent: row.hasPercent === true
    spacing: 5

    Item {
        width: parent.width
        height: Math.max(labelText.implicitHeight, valueText.implicitHeight)
        KitText {
            id: labelText
            width: 52
            text: metric.row.label || ""
            font: Typography.system(11, "semibold", "default")
            color: Theme.muted
            elide: Text.ElideRight
        }
        KitText {
            id: valueText
            x: 58
            visible: metric.row.showsValue !== false
            // The value keeps its natural width and gives way only to the percentage.
            width: Math.max(0, Math.min(implicitWidth, parent.width - x - (metric.hasPercent ? percentText.implicitWidth + 6 : 0)))
            anchors.baseline: labelText.baseline
            text: metric.row.value || ""
            font: Typography.system(11, "medium", "monospaced")
            color: Theme.ink
            elide: Text.ElideRight
        }
        KitText {
            id: percentText
            anchors.right: parent.right
            anchors.baseline: labelText.baseline
            visible: metric.hasPercent
            text: metric.row.percentText || ""
            font: Typography.system(11, "bold", "rounded")
            color: metric.rowColor
        }
    }
    AnimatedProgressBar {
        visible: metric.hasPercent
        width: parent.width
        height: 6
        value: metric.row.fraction || 0
        tint: metric.rowColor
    }
}
