import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The processor card's body: total bar and ring, the per-core grid and the load line.
Column {
    id: cpu
    property var body: ({})
    readonly property color tint: Theme[body.color || "quiet"]
    readonly property int columns: Math.max(1, body.columns || 4)
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 12
        Column {
            Layout.fillWidth: true
            spacing: 6
            KitText {
                text: cpu.body.totalCaption || ""
                font: Typography.system(11, "semibold", "default")
                color: Theme.muted
            }
            AnimatedProgressBar {
                width: parent.width
                height: 6
                value: cpu.body.fraction || 0
                tint: cpu.tint
            }
        }
        Item {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            RingGauge {
                anchors.fill: parent
                value: cpu.body.fraction || 0
                tint: cpu.tint
                lineWidth: 5
                // A new report is applied without animation.
                animated: false
            }
            KitText {
                objectName: "ringText"
                anchors.centerIn: parent
                // Inside the ring's opening (44 less two 5-wide strokes) with a margin, so "100%"
                // never runs over the ring.
                width: 26
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 7
                text: cpu.body.ringText || ""
                font: Typography.system(11, "bold", "rounded")
                color: cpu.tint
            }
        }
    }

    Grid {
        id: cores
        objectName: "coreGrid"
        visible: (cpu.body.cores || []).length > 0
        width: parent.width
        columns: cpu.columns
        columnSpacing: 8
        rowSpacing: 6
        readonly property real cellWidth: (width - (cpu.columns - 1) * columnSpacing) / cpu.columns
        Repeater {
            model: (cpu.body.cores || []).length
            Column {
                required property int index
                readonly property var modelData: (cpu.body.cores || [])[index]
                width: cores.cellWidth
                spacing: 4
                KitText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData.caption
                    font: Typography.system(8, "semibold", "monospaced")
                    color: Theme.muted
                }
                Item {
                    width: parent.width
                    height: 34
                    Rectangle {
                        anchors.fill: parent
                        radius: 3
                        color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.22)
                    }
                    Rectangle {
                        id: level
                        readonly property color tint: Theme[modelData.color]
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: modelData.level
                        radius: 3
                        color: Qt.rgba(tint.r, tint.g, tint.b, 0.82)
                    }
                }
                KitText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 6
                    text: modelData.text
                    font: Typography.system(8, "bold", "monospaced")
                    color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.75)
                }
            }
        }
    }

    KitText {
        visible: (cpu.body.estimatedNote || "") !== ""
        width: parent.width
        text: cpu.body.estimatedNote || ""
        font: Typography.system(10, "regular", "default")
        color: Theme.muted
        wrapMode: Text.Wrap
    }

    RowLayout {
        width: parent.width
        spacing: 6
        KitText {
            text: cpu.body.loadCaption || ""
            font: Typography.system(10, "semibold", "default")
            color: Theme.muted
        }
        KitText {
            Layout.fillWidth: true
            text: cpu.body.loadText || ""
            font: Typography.system(11, "medium", "monospaced")
            color: Theme.ink
            elide: Text.ElideRight
        }
    }
}
