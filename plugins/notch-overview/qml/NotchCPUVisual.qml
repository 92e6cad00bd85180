import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Sorvi.Kit
import Sorvi.NotchOverview

// The processor figure: "CPU" and the usage, then a 28-point usage ring beside one bar per core
// (at most 16, standing on the bottom), or a single usage bar when no core is known.
ColumnLayout {
    id: cpu
    // Percent of the total load, or undefined.
    property var usage
    // Percent per core, in core order.
    property var cores: []
    property bool english: true
    readonly property real fraction: NotchDrawing.percentFraction(usage)
    readonly property color loadColor: Theme.color(NotchDrawing.loadRole(usage))
    readonly property var bars: NotchDrawing.coreBars(cores)
    // The bars share the row's width equally, 2 apart.
    readonly property real barWidth: bars.length > 0 ? Math.max(0, (barArea.width - 2 * (bars.length - 1)) / bars.length) : 0

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: NotchDrawing.cpuLabel(usage, english)

    // One line of text in both scripts: Chinese glyphs are taller, and the panel's height is fixed.
    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 14
        spacing: 4
        Text {
            text: NotchDrawing.text("cpuTitle", cpu.english)
            color: Qt.rgba(1, 1, 1, 0.46)
            font: Typography.system(10.5, "medium", "default")
            Accessible.ignored: true
        }
        Text {
            objectName: "cpuUsage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: NotchDrawing.percentText(cpu.usage, cpu.english)
            color: Qt.rgba(1, 1, 1, 0.92)
            font: Typography.system(10.5, "medium", "default")
            Accessible.ignored: true
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item {
            implicitWidth: 28
            implicitHeight: 28
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: Qt.rgba(1, 1, 1, 0.08)
                    strokeWidth: 3
                    fillColor: "transparent"
                    capStyle: ShapePath.FlatCap
                    PathAngleArc { centerX: 14; centerY: 14; radiusX: 12.5; radiusY: 12.5; startAngle: 0; sweepAngle: 360 }
                }
            }
            Shape {
                objectName: "cpuArc"
                anchors.fill: parent
                visible: cpu.fraction > 0
                ShapePath {
                    strokeColor: cpu.loadColor
                    strokeWidth: 3
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: 14; centerY: 14; radiusX: 12.5; radiusY: 12.5
                        startAngle: -90; sweepAngle: 360 * cpu.fraction
                    }
                }
            }
        }
        Item {
            id: barArea
            Layout.fillWidth: true
            implicitHeight: 28

            Row {
                objectName: "coreBars"
                anchors.bottom: parent.bottom
                spacing: 2
                visible: cpu.bars.length > 0
                Repeater {
                    model: cpu.bars.map(bar => ({ height: bar.height, role: bar.role, width: cpu.barWidth }))
                    Rectangle {
                        required property var modelData
                        anchors.bottom: parent ? parent.bottom : undefined
                        width: modelData.width
                        height: modelData.height
                        radius: 1.5
                        color: Theme.color(modelData.role)
                        opacity: 0.9
                    }
                }
            }
            // No core figures: one usage bar across the row, without a minimum stub.
            Item {
                objectName: "usageBar"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 4
                visible: cpu.bars.length === 0
                Rectangle { anchors.fill: parent; radius: 2; color: Qt.rgba(1, 1, 1, 0.08) }
                Rectangle {
                    height: parent.height
                    width: parent.width * cpu.fraction
                    radius: 2
                    color: cpu.loadColor
                }
            }
        }
    }
}
