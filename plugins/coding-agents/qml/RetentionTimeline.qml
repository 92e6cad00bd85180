import QtQuick
import Sorvi.Kit
import Sorvi.CodingAgents

// The retention timeline of the review bucket: the 7, 30 or 90 day choice with what it would
// clean, 27 weekly bars of the history data's ages (accent where the choice cleans, grey where
// it keeps), the marker at the chosen age and the age labels. The choice writes the model's
// retention, which stores the setting.
Column {
    id: timeline
    // The feature's model (its report and `retentionDays`).
    property var pageModel: null
    // The history entries to chart (ids of the report's entries).
    property var entryIDs: []
    readonly property int days: timeline.pageModel ? timeline.pageModel.retentionDays : 30
    readonly property alias layout: geometry
    readonly property real springDuration: Motion.reduceMotion ? 0 : 400

    spacing: 8
    Accessible.role: Accessible.Grouping

    RetentionTimelineLayout {
        id: geometry
        model: timeline.pageModel
        entryIDs: timeline.entryIDs
        days: timeline.days
        chartWidth: timeline.width
        english: Localization.english
    }

    Item {
        width: parent.width
        height: Math.max(choice.implicitHeight, lead.implicitHeight)
        Row {
            spacing: 10
            anchors.verticalCenter: parent.verticalCenter
            KitText {
                id: lead
                text: geometry.leadText
                font: Typography.captionFont(12)
                color: Theme.muted
                anchors.verticalCenter: parent.verticalCenter
            }
            GlassSegmentedControl {
                id: choice
                objectName: "retentionChoice"
                width: Math.min(240, implicitWidth)
                options: geometry.choices
                selection: timeline.days
                anchors.verticalCenter: parent.verticalCenter
                onSelectionRequested: (value) => { if (timeline.pageModel) timeline.pageModel.retentionDays = value }
            }
        }
        KitText {
            objectName: "timelineSummary"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: geometry.summaryText
            font: Typography.system(12, "semibold", "rounded")
            color: Theme.accent
        }
    }

    Item {
        id: chartArea
        objectName: "timelineChart"
        visible: geometry.hasChart
        width: parent.width
        height: 44
        Rectangle {
            y: geometry.baselineY
            width: parent.width
            height: 1
            color: Theme.line
        }
        // The bars read the timeline by id (no bound component behaviour before Qt 6.5).
        // qmllint disable unqualified
        Repeater {
            model: geometry.bars
            delegate: Rectangle {
                id: bar
                required property var modelData
                required property int index
                objectName: "timelineBar" + index
                x: modelData.x
                y: modelData.y
                width: modelData.width
                height: modelData.height
                visible: modelData.height > 0
                radius: 1.5
                readonly property bool accent: modelData.accent
                color: accent ? Theme.accent : Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.4)
                Behavior on color { ColorAnimation { duration: timeline.springDuration; easing.type: Easing.OutCubic } }
            }
        }
        Rectangle {
            id: marker
            objectName: "timelineMarker"
            x: geometry.markerX
            width: 1
            height: 44
            color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.55)
            Behavior on x { NumberAnimation { duration: timeline.springDuration; easing.type: Easing.OutCubic } }
        }
        KitText {
            objectName: "timelineMarkerLabel"
            x: geometry.markerLabelX
            y: geometry.markerLabelBottom - implicitHeight
            text: geometry.markerText
            font: Typography.captionFont(10.5)
            color: Theme.ink
            Behavior on x { NumberAnimation { duration: timeline.springDuration; easing.type: Easing.OutCubic } }
        }
    }

    Item {
        objectName: "timelineAxis"
        visible: geometry.hasChart
        width: parent.width
        height: 14
        KitText {
            text: geometry.sixMonthsText
            font: Typography.captionFont(10.5)
            color: Theme.quiet
        }
        KitText {
            x: geometry.threeMonthsX - implicitWidth / 2
            y: 7 - implicitHeight / 2
            text: geometry.threeMonthsText
            font: Typography.captionFont(10.5)
            color: Theme.quiet
        }
        KitText {
            x: geometry.oneMonthX - implicitWidth / 2
            y: 7 - implicitHeight / 2
            text: geometry.oneMonthText
            font: Typography.captionFont(10.5)
            color: Theme.quiet
        }
        KitText {
            anchors.right: parent.right
            text: geometry.nowText
            font: Typography.captionFont(10.5)
            color: Theme.quiet
        }
    }
}
