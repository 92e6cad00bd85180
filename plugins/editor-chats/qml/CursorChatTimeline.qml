import QtQuick
import Sorvi.Kit
import Sorvi.EditorChats

// The conversations by week of last use: weighed by their measured sizes (counted while none
// are measured), marked ones as "Selected", those the current filter keeps striped, the age
// filters' threshold as a marker; the axis from "6+ months ago" to "Now".
WeeklyTimeline {
    id: timeline
    required property CursorChatsViews views
    readonly property var shown: views.timeline
    readonly property var texts: views.texts

    objectName: "chatTimeline"
    bars: shown.bars
    barsHeight: 50
    title: shown.title
    othersLabel: texts.others
    filteredLabel: texts.filtered
    selectedLabel: texts.selected
    oldestLabel: texts.sixMonths
    middleLabel: texts.threeMonths
    middleShare: shown.threeMonthsShare
    secondMiddleLabel: texts.oneMonth
    secondMiddleShare: shown.oneMonthShare
    newestLabel: texts.now
    markerShare: shown.markerShare
    markerLabel: shown.markerText
    markerLabelLift: 38
    motionDuration: views.motionDuration
    motionEasing: views.motionEasing
}
