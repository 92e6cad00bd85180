import QtQuick
import Sorvi.Kit
// Delegates read the file's root and their own model data.
// qmllint disable unqualified

// The weekly last-use timeline of the editor chats page and the agent sessions sheet: a title
// with a legend (others, filtered, selected), 27 bars, oldest at the left, split into the three
// shares (the filtered one striped), an optional day marker and the axis labels (one or two in
// the middle). Every figure comes from the owner's model (bar heights in points, places as
// shares of the width).
Column {
    id: timeline
    // [{rest, shown, marked}] x 27, heights in points
    property var bars: []
    property real barsHeight: 62
    property string title
    property string othersLabel
    property string filteredLabel
    property string selectedLabel
    property string oldestLabel
    property string middleLabel
    property real middleShare: 0.5
    property string secondMiddleLabel: ""
    property real secondMiddleShare: 0.5
    property string newestLabel
    // The marker's place as a share of the width (from the left) and its label; no label, no marker.
    property real markerShare: 1
    property string markerLabel: ""
    property real markerLabelLift: 50
    readonly property real binWidth: width / 27
    readonly property real inset: Math.max(binWidth * 0.14, 0.5)

    spacing: 6

    component Swatch: Item {
        property bool striped: false
        property color fill
        width: 12
        height: 8
        Rectangle { anchors.fill: parent; radius: 2; color: parent.fill }
        StripeFill {
            anchors.fill: parent
            visible: parent.striped
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
        }
    }

    Item {
        width: timeline.width
        implicitHeight: Math.max(titleText.implicitHeight, legend.implicitHeight)
        KitText { id: titleText; text: timeline.title; font: Typography.caption; color: Theme.muted }
        Row {
            id: legend
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Accessible.ignored: true
            Repeater {
                model: [
                    { label: timeline.othersLabel, fill: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.4), striped: false },
                    { label: timeline.filteredLabel, fill: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12), striped: true },
                    { label: timeline.selectedLabel, fill: Theme.accent, striped: false }
                ]
                delegate: Row {
                    required property var modelData
                    spacing: 4
                    Swatch {
                        fill: parent.modelData.fill
                        striped: parent.modelData.striped
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitText {
                        text: parent.modelData.label
                        font: Typography.captionFont(10.5)
                        color: Theme.muted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }

    Item {
        objectName: "timelineBars"
        width: timeline.width
        height: timeline.barsHeight
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.line }
        Row {
            anchors.bottom: parent.bottom
            Repeater {
                model: timeline.bars
                delegate: Item {
                    id: bin
                    required property var modelData
                    width: timeline.binWidth
                    height: timeline.barsHeight
                    Item {
                        x: timeline.inset
                        width: Math.max(parent.width - 2 * timeline.inset, 0)
                        height: bin.modelData.rest + bin.modelData.shown + bin.modelData.marked
                        anchors.bottom: parent.bottom
                        clip: true
                        Column {
                            width: parent.width
                            Rectangle { width: parent.width; height: bin.modelData.rest; color: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.4) }
                            Rectangle {
                                width: parent.width
                                height: bin.modelData.shown
                                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                clip: true
                                StripeFill {
                                    anchors.fill: parent
                                    visible: parent.height > 0
                                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                                }
                            }
                            Rectangle { width: parent.width; height: bin.modelData.marked; color: Theme.accent }
                        }
                    }
                }
            }
        }
        Rectangle {
            objectName: "retentionMarker"
            visible: timeline.markerLabel !== ""
            x: timeline.width * timeline.markerShare
            width: 1
            height: timeline.barsHeight
            color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.55)
        }
        KitText {
            visible: timeline.markerLabel !== ""
            x: timeline.width * timeline.markerShare + 5
            y: timeline.barsHeight - timeline.markerLabelLift - implicitHeight
            text: timeline.markerLabel
            font: Typography.captionFont(10.5)
            color: Theme.ink
        }
    }

    Item {
        width: timeline.width
        height: 14
        KitText { text: timeline.oldestLabel; font: Typography.captionFont(10.5); color: Theme.quiet }
        KitText {
            x: timeline.width * timeline.middleShare - implicitWidth / 2
            y: 7 - implicitHeight / 2
            text: timeline.middleLabel
            font: Typography.captionFont(10.5)
            color: Theme.quiet
        }
        KitText {
            visible: timeline.secondMiddleLabel !== ""
            x: timeline.width * timeline.secondMiddleShare - implicitWidth / 2
            y: 7 - implicitHeight / 2
            text: timeline.secondMiddleLabel
            font: Typography.captionFont(10.5)
            color: Theme.quiet
        }
        KitText {
            anchors.right: parent.right
            text: timeline.newestLabel
            font: Typography.captionFont(10.5)
            color: Theme.quiet
        }
    }
}
