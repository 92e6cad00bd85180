import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The processes card's body: the busiest processes with their processor share as a bar.
Column {
    id: processes
    property var body: ({})
    spacing: 8

    Repeater {
        model: (processes.body.rows || []).length
        Column {
            required property int index
            readonly property var modelData: (processes.body.rows || [])[index]
            width: processes.width
            spacing: 5
            RowLayout {
                width: parent.width
                spacing: 8
                KitText {
                    Layout.fillWidth: true
                    text: modelData.name
                    font: Typography.system(11, "semibold", "default")
                    color: Theme.ink
                    elide: Text.ElideMiddle
                }
                KitText {
                    visible: modelData.hasPercent
                    text: modelData.percentText
                    font: Typography.system(11, "bold", "rounded")
                    color: Theme[modelData.color]
                }
            }
            AnimatedProgressBar {
                visible: modelData.hasPercent
                width: parent.width
                height: 5
                value: modelData.fraction
                tint: Theme[modelData.color]
            }
        }
    }
}
