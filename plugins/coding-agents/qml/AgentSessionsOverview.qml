import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.CodingAgents
import Sorvi.EditorChats

// How much the sessions take, how many there are, what is marked and what would be left, the
// title-reading progress, and the weekly timeline with the retention marker.
Panel {
    id: overview
    required property CodingAgentSessionsModel model
    readonly property var texts: model.texts
    readonly property var figures: model.overview
    readonly property var timeline: model.timeline

    compact: true

    component Figure: Item {
        property string label
        property string value
        property color valueColor: Theme.ink
        width: parent.width
        implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)
        KitText { id: labelText; text: parent.label; font: Typography.caption; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
        KitText {
            id: valueText
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: parent.value
            font: Typography.system(13, "semibold", "rounded")
            color: parent.valueColor
        }
    }

    Item {
        width: parent.width
        implicitHeight: Math.max(figuresColumn.implicitHeight, bars.implicitHeight)

        Column {
            id: figuresColumn
            width: 210
            spacing: 10
            Column {
                spacing: 2
                KitText { text: overview.texts.usage; font: Typography.caption; color: Theme.muted }
                KitText {
                    objectName: "usageFigure"
                    text: overview.figures.usage
                    font: Typography.system(30, "semibold", "rounded")
                    color: Theme.ink
                }
            }
            Column {
                width: parent.width
                spacing: 5
                Figure { label: overview.texts.sessions; value: overview.figures.sessions }
                Figure { label: overview.texts.selected; value: overview.figures.selected; valueColor: Theme.accent }
                Figure { label: overview.texts.afterwards; value: overview.figures.afterwards; valueColor: Theme.muted }
            }
            Column {
                visible: overview.figures.isSummarizing
                width: parent.width
                spacing: 4
                ProgressBar { width: parent.width; from: 0; to: 1; value: overview.figures.progress }
                KitText { text: overview.figures.progressText; font: Typography.captionFont(11); color: Theme.muted }
            }
        }
        Rectangle {
            id: rule
            x: figuresColumn.width + 20
            width: 1
            height: parent.height
            color: Theme.line
            opacity: 0.5
        }
        WeeklyTimeline {
            id: bars
            x: rule.x + 21
            width: parent.width - x
            bars: overview.timeline.bars
            barsHeight: 62
            title: overview.texts.byLastUse
            othersLabel: overview.texts.others
            filteredLabel: overview.texts.filtered
            selectedLabel: overview.texts.selected
            oldestLabel: overview.texts.sixMonths
            middleLabel: overview.texts.threeMonths
            middleShare: overview.timeline.threeMonthsShare
            newestLabel: overview.texts.now
            markerShare: overview.timeline.markerShare
            markerLabel: overview.timeline.markerLabel
            markerLabelLift: 50
        }
    }
}
