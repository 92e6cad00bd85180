import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Sorvi.Kit
import Sorvi.CodingAgents

// The agent strata: one row per agent with data (six until unfolded), each with its state,
// name, strata bar and size; a row click narrows the page to that agent, "Show All" clears
// it. The page owns the filter: the chart asks for a new one through filterRequested.
Column {
    id: chart
    // [{id, name, chip, state, totalBytes, cleanableBytes, selectedBytes}] in the report's order.
    property var agents: []
    // The page's agent filter ("" = all agents).
    property string filter: ""
    property bool showsAll: false
    readonly property alias layout: strata
    signal filterRequested(string agentID)

    spacing: 4

    AgentStrataLayout {
        id: strata
        agents: chart.agents
        filter: chart.filter
        showsAll: chart.showsAll
        english: Localization.english
        barCellWidth: Math.max(0, chart.width - 12 - 116 - 76 - 20)
        onFilterRequested: (agentID) => chart.filterRequested(agentID)
    }

    Item {
        id: header
        width: parent.width
        height: Math.max(byAgent.implicitHeight, legend.implicitHeight, showAll.visible ? showAll.implicitHeight : 0) + 2
        KitText {
            id: byAgent
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -1
            text: strata.byAgentText
            font: Typography.caption
            color: Theme.muted
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: byAgent.verticalCenter
            spacing: 12
            Row {
                id: legend
                spacing: 10
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
                Repeater {
                    model: strata.legend
                    // The delegates read the layout by id (no bound component behaviour before Qt 6.5).
                    // qmllint disable unqualified
                    Row {
                        id: item
                        required property var modelData
                        spacing: 4
                        Item {
                            width: 12
                            height: 8
                            anchors.verticalCenter: parent.verticalCenter
                            Shape {
                                anchors.fill: parent
                                ShapePath {
                                    strokeWidth: -1
                                    fillColor: item.modelData.kind === "stays" ? Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.32)
                                        : item.modelData.kind === "cleanable" ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                        : Theme.accent
                                    PathSvg { path: strata.swatchPath }
                                }
                            }
                            Shape {
                                anchors.fill: parent
                                visible: item.modelData.kind === "cleanable"
                                clip: true
                                ShapePath {
                                    strokeColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                                    strokeWidth: 1.4
                                    capStyle: ShapePath.FlatCap
                                    fillColor: "transparent"
                                    PathSvg { path: strata.swatchStripes }
                                }
                            }
                        }
                        KitText {
                            text: item.modelData.text
                            font: Typography.captionFont(10.5)
                            color: Theme.muted
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            KitButton {
                id: showAll
                objectName: "showAllButton"
                kitStyle: "quiet"
                visible: strata.filterSet
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                anchors.verticalCenter: parent.verticalCenter
                text: strata.showAllText
                Accessible.name: text
                contentItem: KitText { text: showAll.text; font: Typography.captionFont(11.5); color: Theme.accent }
                background: Item {}
                onClicked: chart.filterRequested("")
            }
        }
    }

    Flickable {
        id: rowsArea
        objectName: "strataRows"
        width: parent.width
        height: chart.showsAll ? 176 : rowsColumn.implicitHeight
        contentHeight: rowsColumn.implicitHeight
        interactive: chart.showsAll
        clip: chart.showsAll
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: chart.showsAll ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        Column {
            id: rowsColumn
            width: rowsArea.width
            spacing: 4
            // One delegate per shown row, kept while the number of rows stays, so that a click
            // or a key press keeps the row (and its focus) while the figures change. The
            // delegates read the layout by id (no bound component behaviour before Qt 6.5).
            // qmllint disable unqualified
            Repeater {
                model: strata.rows.length
                delegate: KitButton {
                    id: row
                    required property int index
                    readonly property var modelData: strata.rows[row.index] || ({})
                    objectName: "strataRow_" + modelData.id
                    width: rowsColumn.width
                    height: 26
                    pressedScale: 0.99
                    focusRingRadius: 7
                    opacity: modelData.isDimmed ? 0.45 : 1
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.accessibleName
                    Accessible.checkable: true
                    Accessible.checked: modelData.isChosen
                    ToolTip.visible: row.hovered
                    ToolTip.text: modelData.help
                    ToolTip.delay: 600
                    onClicked: strata.toggle(row.modelData.id)

                    background: Rectangle {
                        radius: 7
                        color: row.modelData.isChosen ? Theme.selectedRow : row.hovered ? Theme.row : "transparent"
                    }
                    contentItem: Item {
                        Row {
                            x: 6
                            width: parent.width - 12
                            height: parent.height
                            spacing: 10
                            Row {
                                width: 116
                                spacing: 7
                                anchors.verticalCenter: parent.verticalCenter
                                StrataStateDot {
                                    agentState: row.modelData.state
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                KitText {
                                    width: 116 - 17
                                    text: row.modelData.name
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: Typography.system(12, "semibold", "default")
                                    color: Theme.ink
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            // The bar cell: the bar starts at its leading edge and may be shorter.
                            Item {
                                width: strata.barCellWidth
                                height: 11
                                anchors.verticalCenter: parent.verticalCenter
                                StrataBar {
                                    objectName: "strataBar"
                                    height: 11
                                    layout: row.modelData
                                }
                            }
                            KitText {
                                width: 76
                                horizontalAlignment: Text.AlignRight
                                text: row.modelData.sizeText
                                font: Typography.system(11.5, "semibold", "monospaced")
                                color: Theme.ink
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }
        }
    }

    KitButton {
        id: footer
        objectName: "strataFooter"
        visible: strata.hasFooter
        kitStyle: "pressable"
        x: 6
        topPadding: 2
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        text: strata.footerText
        Accessible.name: text
        onClicked: chart.showsAll = !chart.showsAll
        background: Item {}
        contentItem: Row {
            spacing: 4
            KitText {
                text: footer.text
                font: Typography.captionFont(11.5)
                color: Theme.muted
                anchors.verticalCenter: parent.verticalCenter
            }
            SymbolIcon {
                symbol: chart.showsAll ? "chevron.up" : "chevron.down"
                size: 10
                color: Theme.muted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
