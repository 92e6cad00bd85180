import QtQuick
import QtQuick.Shapes
import Sorvi.Kit
import Sorvi.EditorChats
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
    // How changes of the figures move (the owner picks by what changed); none for 0 or while the
    // kit's reduce-motion is on.
    property int motionDuration: 0
    property var motionEasing: plainMotion.easing
    readonly property bool animated: motionDuration > 0 && !Motion.reduceMotion

    spacing: 6

    NumberAnimation { id: plainMotion }

    component Swatch: Item {
        property bool striped: false
        property color fill
        width: 12
        height: 8
        Rectangle { anchors.fill: parent; radius: 2; color: parent.fill }
        StripeFill {
            anchors.fill: parent
            radius: 2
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
                model: timeline.bars.length
                delegate: Item {
                    id: bin
                    required property int index
                    readonly property var target: timeline.bars[index]
                    // The parts' heights follow the figures, moving with the owner's animation.
                    property real rest: target.rest
                    property real shown: target.shown
                    property real marked: target.marked
                    readonly property var shape: ChatShapes.bar(barShape.width, rest, shown, marked)
                    Behavior on rest { enabled: timeline.animated; NumberAnimation { duration: timeline.motionDuration; easing: timeline.motionEasing } }
                    Behavior on shown { enabled: timeline.animated; NumberAnimation { duration: timeline.motionDuration; easing: timeline.motionEasing } }
                    Behavior on marked { enabled: timeline.animated; NumberAnimation { duration: timeline.motionDuration; easing: timeline.motionEasing } }

                    width: timeline.binWidth
                    height: timeline.barsHeight
                    Shape {
                        id: barShape
                        objectName: "timelineBar"
                        x: timeline.inset
                        width: Math.max(parent.width - 2 * timeline.inset, 0)
                        height: bin.rest + bin.shown + bin.marked
                        anchors.bottom: parent.bottom
                        ShapePath {
                            fillColor: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.4)
                            strokeColor: "transparent"
                            strokeWidth: 0
                            PathSvg { path: bin.shape.rest }
                        }
                        ShapePath {
                            fillColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                            strokeColor: "transparent"
                            strokeWidth: 0
                            PathSvg { path: bin.shape.shown }
                        }
                        ShapePath {
                            fillColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                            strokeColor: "transparent"
                            strokeWidth: 0
                            PathSvg { path: bin.shape.stripes }
                        }
                        ShapePath {
                            fillColor: Theme.accent
                            strokeColor: "transparent"
                            strokeWidth: 0
                            PathSvg { path: bin.shape.marked }
                        }
                    }
                }
            }
        }
        // The day marker fades in and out and moves with the owner's animation; it keeps its last
        // place and label while it fades out.
        Item {
            id: marker
            readonly property bool shown: timeline.markerLabel !== ""
            property real share: 1
            property string label: ""
            function follow() {
                if (shown) {
                    share = timeline.markerShare
                    label = timeline.markerLabel
                }
            }
            Connections {
                target: timeline
                function onMarkerShareChanged() { marker.follow() }
                function onMarkerLabelChanged() { marker.follow() }
            }
            Component.onCompleted: follow()
            x: timeline.width * share
            width: 1
            height: timeline.barsHeight
            opacity: shown ? 1 : 0
            visible: opacity > 0
            Behavior on share { enabled: timeline.animated && marker.opacity > 0; NumberAnimation { duration: timeline.motionDuration; easing: timeline.motionEasing } }
            Behavior on opacity { enabled: timeline.animated; NumberAnimation { duration: timeline.motionDuration; easing: timeline.motionEasing } }
            Rectangle {
                objectName: "retentionMarker"
                width: 1
                height: timeline.barsHeight
                color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.55)
            }
            KitText {
                x: 5
                y: timeline.barsHeight - timeline.markerLabelLift - implicitHeight
                text: marker.label
                font: Typography.captionFont(10.5)
                color: Theme.ink
            }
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
