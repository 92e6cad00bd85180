import QtQuick
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The graphics card's body: the facts line, usage and video-memory rows, and the note.
Column {
    id: gpu
    property var body: ({})
    spacing: 8

    KitText {
        visible: gpu.body.metaLine !== undefined && gpu.body.metaLine !== null
        width: parent.width
        text: gpu.body.metaLine || ""
        font: Typography.system(11, "semibold", "default")
        color: Theme.muted
        elide: Text.ElideMiddle
    }
    Repeater {
        model: (gpu.body.rows || []).length
        MetricBarRow {
            required property int index
            readonly property var modelData: (gpu.body.rows || [])[index]
            width: gpu.width
            row: modelData
        }
    }
    KitText {
        visible: gpu.body.note !== undefined && gpu.body.note !== null
        width: parent.width
        text: gpu.body.note || ""
        font: Typography.system(10, "medium", "default")
        color: Theme.quiet
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
