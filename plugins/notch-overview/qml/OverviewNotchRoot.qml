import QtQuick
import Sorvi.Kit
import Sorvi.NotchOverview

// What the notch panel shows: a black band at the top edge, centred on the camera housing, with
// the two chosen figures left and right of it; a click on the strip expands the details below
// it, whose button opens the overview. The panel window sizes itself to `coordinator.layout`
// and `coordinator.expanded`; this item fills it.
Item {
    id: root
    required property NotchOverviewCoordinator coordinator
    readonly property var layout: root.coordinator.layout
    readonly property var settings: root.coordinator.settings

    OverviewNotchView {
        objectName: "notchView"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        snapshot: root.coordinator.snapshot
        figureTexts: root.coordinator.figureTexts
        layout: root.layout
        expanded: root.coordinator.expanded
        leftMetric: root.settings.leftMetric
        rightMetric: root.settings.rightMetric
        english: Localization.english
        onToggleRequested: root.coordinator.toggleExpanded()
        onOpenOverviewRequested: root.coordinator.openOverview()
    }
}
