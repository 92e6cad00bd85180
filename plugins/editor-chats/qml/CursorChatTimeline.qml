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

    objectName: "chatTimeline"
    bars: shown.bars
    barsHeight: 50
    title: shown.title
    othersLabel: timeline.views.texts.others
    filteredLabel: timeline.views.texts.filtered
    selectedLabel: timeline.views.texts.selected
    oldestLabel: timeline.views.texts.sixMonths
    middleLabel: timeline.views.texts.threeMonths
    middleShare: shown.threeMonthsShare
    secondMiddleLabel: timeline.views.texts.oneMonth
    secondMiddleShare: shown.oneMonthShare
    newestLabel: timeline.views.texts.now
    markerShare: shown.markerShare
    markerLabel: shown.markerText
    markerLabelLift: 38
    motionDuration: views.motionDuration
    motionEasing: views.motionEasing
}
