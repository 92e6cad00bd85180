import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvi.Kit

// A titled results section whose list scrolls inside its panel. Setting scrollTarget to a row's
// identity (one of rowIds) brings that row into view without animation; an empty target or the
// same value again leaves the list where it is.
ColumnLayout {
    id: section
    property string title
    property string subtitle
    property real listSpacing: 6
    property string scrollTarget
    // The identity of each row, in list order.
    property var rowIds: []
    property alias header: headerLoader.sourceComponent
    property alias model: list.model
    property alias delegate: list.delegate
    readonly property alias listView: list
    spacing: 10

    SectionHeading {
        Layout.fillWidth: true
        title: section.title
        subtitle: section.subtitle
    }
    Panel {
        id: resultsPanel
        Layout.fillWidth: true
        Layout.fillHeight: true
        ColumnLayout {
            width: parent.width
            height: resultsPanel.height - 2 * resultsPanel.padding
            spacing: 12
            Loader { id: headerLoader; Layout.fillWidth: true }
            ListView {
                id: list
                objectName: "resultsList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: section.listSpacing
                topMargin: 8
                bottomMargin: 8
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            }
        }
    }

    onScrollTargetChanged: {
        if (scrollTarget.length === 0)
            return
        const index = rowIds.indexOf(scrollTarget)
        if (index >= 0)
            list.positionViewAtIndex(index, ListView.Contain)
    }
}
