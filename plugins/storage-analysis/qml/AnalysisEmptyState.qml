import QtQuick
import Sorvi.Kit

// A location never analysed: what the analysis does and does not do, and the button that
// starts it (disabled while an operation runs).
Item {
    id: empty
    property var texts: ({})
    property string analyzeTitle
    property bool operationRunning: false
    signal analyzeRequested()

    Column {
        anchors.centerIn: parent
        width: Math.min(empty.width, 480)
        spacing: 14
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "chart.pie"
            size: 30
            color: Theme.accent
        }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.texts.emptyTitle
            font: Typography.bodyStrong
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 420)
            horizontalAlignment: Text.AlignHCenter
            text: empty.texts.emptySubtitle
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        ToolbarActionButton {
            objectName: "emptyAnalyzeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            title: empty.analyzeTitle
            systemImage: "chart.pie"
            isPrimary: true
            operationRunning: empty.operationRunning
            onClicked: empty.analyzeRequested()
        }
    }
}
