import QtQuick
import Sorvi.Kit
import Sorvi.NotchOverview

// The Notch Overview's part of the Settings page: the left and right figure, the note, and, when
// the desktop has no tray to show them in, why they are not shown.
Column {
    id: section
    objectName: "notchOverviewSettingsSection"
    required property NotchOverviewSettings pageModel
    width: parent ? parent.width : implicitWidth
    spacing: 12
    readonly property var t: section.pageModel.texts

    Binding { target: section.pageModel; property: "english"; value: Localization.english }

    SettingsChoiceRow {
        objectName: "leftMetricRow"
        width: section.width
        title: section.t.leftTitle
        options: section.pageModel.metricOptions
        selection: section.pageModel.leftMetric
        onSelectionRequested: function(value) { section.pageModel.chooseLeftMetric(value) }
    }
    SettingsChoiceRow {
        objectName: "rightMetricRow"
        width: section.width
        title: section.t.rightTitle
        options: section.pageModel.metricOptions
        selection: section.pageModel.rightMetric
        onSelectionRequested: function(value) { section.pageModel.chooseRightMetric(value) }
    }
    KitText {
        objectName: "notchNote"
        width: section.width
        wrapMode: Text.WordWrap
        text: section.t.note
        font: Typography.system(12, "regular", "default")
        color: Theme.muted
    }
    KitText {
        objectName: "trayMissingNote"
        visible: !section.pageModel.trayAvailable
        width: section.width
        wrapMode: Text.WordWrap
        text: section.t.trayMissing
        font: Typography.system(12, "regular", "default")
        color: Theme.amber
    }
}
