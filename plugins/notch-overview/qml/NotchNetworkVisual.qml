import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
import Sorvi.NotchOverview

// The network figure: the current down and up rates, then the receive and send histories in one
// 36-point chart, drawn against one shared peak.
ColumnLayout {
    id: network
    property real downRate: 0
    property real upRate: 0
    property var rxHistory: []
    property var txHistory: []
    property color downColor: "white"
    property color upColor: "white"
    property bool english: true
    readonly property real peak: NotchDrawing.sparklinePeak(rxHistory, txHistory, downRate, upRate)

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: NotchDrawing.networkLabel(downRate, upRate, english)

    // One line of text in both scripts: Chinese glyphs are taller, and the panel's height is fixed.
    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 14
        spacing: 4
        Text {
            text: NotchDrawing.text("networkTitle", network.english)
            color: Qt.rgba(1, 1, 1, 0.46)
            font: Typography.system(10.5, "medium", "default")
            Accessible.ignored: true
        }
        // The two rates share what is left of the row and shrink to 70 % before they run out.
        Item {
            Layout.fillWidth: true
            implicitHeight: rates.implicitHeight
            TextMetrics { id: downFull; text: down.text; font: Typography.system(10.5, "medium", "default") }
            TextMetrics { id: upFull; text: up.text; font: Typography.system(10.5, "medium", "default") }
            Row {
                id: rates
                anchors.right: parent.right
                spacing: 6
                readonly property real scale: Math.max(0.7, Math.min(1, parent.width / Math.max(1, downFull.width + upFull.width + 6)))
                Text {
                    id: down
                    objectName: "downRate"
                    text: NotchDrawing.downRateText(network.downRate)
                    color: network.downColor
                    font: Typography.system(10.5 * rates.scale, "medium", "default")
                    Accessible.ignored: true
                }
                Text {
                    id: up
                    objectName: "upRate"
                    text: NotchDrawing.upRateText(network.upRate)
                    color: network.upColor
                    font: Typography.system(10.5 * rates.scale, "medium", "default")
                    Accessible.ignored: true
                }
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 36
        radius: 5
        color: Qt.rgba(1, 1, 1, 0.04)
        clip: true
        NotchSparkline {
            objectName: "rxLine"
            anchors.fill: parent
            values: network.rxHistory
            color: network.downColor
            peak: network.peak
        }
        NotchSparkline {
            objectName: "txLine"
            anchors.fill: parent
            values: network.txHistory
            color: network.upColor
            peak: network.peak
        }
    }
}
