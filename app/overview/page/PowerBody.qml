import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The power card's body: battery glyph and charge, state line, power flow and fact chips.
Column {
    id: power
    property var body: ({})
    property var pageModel
    readonly property color tint: Theme[body.tint || "quiet"]
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8
        BatteryGlyph {
            Layout.preferredWidth: 64
            Layout.preferredHeight: 26
            percent: power.body.percent
            tint: power.tint
            isCharging: power.body.isCharging === true
            pageModel: power.pageModel
        }
        KitText {
            text: power.body.percentText || ""
            font: Typography.system(20, "bold", "rounded")
            color: power.tint
        }
        SymbolIcon {
            visible: power.body.isCharging === true
            symbol: "bolt.fill"
            size: 10
            font.weight: Font.Bold
            color: Theme.amber
        }
        Item { Layout.fillWidth: true }
    }
    KitText {
        width: parent.width
        text: power.body.statusText || ""
        font: Typography.system(10.5, "medium", "default")
        color: Theme.muted
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Flow {
        visible: (power.body.flow || []).length > 0
        width: parent.width
        spacing: 10
        Repeater {
            model: (power.body.flow || []).length
            Surface {
                required property int index
                readonly property var modelData: (power.body.flow || [])[index]
                role: "tag"
                cornerRadius: 8
                implicitWidth: wattRow.implicitWidth + 16
                implicitHeight: wattRow.implicitHeight + 8
                Row {
                    id: wattRow
                    anchors.centerIn: parent
                    spacing: 5
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: modelData.icon
                        size: 9
                        font.weight: Font.Bold
                        color: Theme[modelData.tint]
                    }
                    Column {
                        KitText {
                            text: modelData.label
                            font: Typography.system(9, "semibold", "default")
                            color: Theme.muted
                        }
                        KitText {
                            text: modelData.wattText
                            font: Typography.system(11, "bold", "monospaced")
                            color: Theme.ink
                        }
                    }
                }
            }
        }
    }
    Column {
        visible: (power.body.chipRows || []).length > 0
        width: parent.width
        spacing: 4
        Repeater {
            model: (power.body.chipRows || []).length
            Row {
                id: chipLine
                required property int index
                readonly property var chips: (power.body.chipRows || [])[index] || []
                spacing: 6
                Repeater {
                    model: chipLine.chips.length
                    Surface {
                        required property int index
                        readonly property var modelData: chipLine.chips[index]
                        role: "tag"
                        cornerRadius: 7
                        implicitWidth: chipRow.implicitWidth + 14
                        implicitHeight: chipRow.implicitHeight + 6
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 4
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: modelData.icon
                                size: 9
                                font.weight: Font.Bold
                                color: Theme[modelData.tint]
                            }
                            KitText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.text
                                font: Typography.system(10.5, "semibold", "default")
                                color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.85)
                            }
                        }
                    }
                }
            }
        }
    }
}
