import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The network card's body: receive and send rates, then both rate histories on one scale.
Column {
    id: network
    property var body: ({})
    property var pageModel
    spacing: 8

    RowLayout {
        width: parent.width
        spacing: 12
        // Two rows for good: a model re-made on every report would have the repeater destroy
        // and rebuild its rows inside the layout that is placing them.
        Repeater {
            model: 2
            RowLayout {
                required property int index
                readonly property var modelData: index === 0
                    ? { label: network.body.downCaption || "", text: network.body.downText || "", role: "info", symbol: "arrow.down" }
                    : { label: network.body.upCaption || "", text: network.body.upText || "", role: "success", symbol: "arrow.up" }
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 6
                Rectangle {
                    Layout.preferredWidth: 6
                    Layout.preferredHeight: 6
                    radius: 3
                    color: Theme[modelData.role]
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 1
                    Row {
                        spacing: 3
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: modelData.symbol
                            size: 8
                            font.weight: Font.Bold
                            color: Theme.muted
                        }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            font: Typography.system(10, "semibold", "default")
                            color: Theme.muted
                        }
                    }
                    KitText {
                        width: parent.width
                        text: modelData.text
                        font: Typography.system(13, "bold", "monospaced")
                        color: Theme.ink
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                    }
                }
            }
        }
    }
    Item {
        width: parent.width
        height: 46
        clip: true
        NetworkSparkline {
            objectName: "receiveChart"
            anchors.fill: parent
            values: network.body.rx || []
            tint: Theme.info
            peak: network.body.peak || 0.01
            pageModel: network.pageModel
        }
        NetworkSparkline {
            objectName: "sendChart"
            anchors.fill: parent
            values: network.body.tx || []
            tint: Theme.success
            peak: network.body.peak || 0.01
            pageModel: network.pageModel
        }
    }
}
