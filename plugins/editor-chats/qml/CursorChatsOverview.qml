import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.EditorChats

// The overview of the chat database: on the left how large the file is, how many conversations
// it holds, what is marked and what would be left, and the measuring control (measure, follow
// and stop, measure again); on the right what measuring will show (before it) or the
// composition bar, and always the weekly timeline by last use. Changes of the marks, the filter
// and the file size move the figures and the bars with their springs (the adapter's motion).
Panel {
    id: overview
    required property CursorChatsModel model
    readonly property var figures: views.overview

    compact: true

    CursorChatsViews {
        id: views
        model: overview.model
        language: Localization.language
    }

    component Figure: Item {
        property string label
        property string value
        property color valueColor: Theme.ink
        property int motionDuration: 0
        property var motionEasing
        width: parent.width
        implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)
        KitText {
            id: labelText
            width: parent.width - valueText.implicitWidth - 8
            text: parent.label
            font: Typography.caption
            color: Theme.muted
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
        NumericText {
            id: valueText
            objectName: "figureValue"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: parent.value
            font: Typography.system(13, "semibold", "rounded")
            color: parent.valueColor
            duration: parent.motionDuration
            easing: parent.motionEasing
        }
    }

    Item {
        width: parent.width
        implicitHeight: Math.max(left.implicitHeight, right.implicitHeight)

        Column {
            id: left
            width: 210
            spacing: 10
            Column {
                spacing: 2
                KitText { text: views.texts.usage; font: Typography.caption; color: Theme.muted }
                NumericText {
                    objectName: "usageFigure"
                    text: overview.figures.usage
                    font: Typography.system(30, "semibold", "rounded")
                    color: Theme.ink
                    duration: views.motionDuration
                    easing: views.motionEasing
                }
            }
            Column {
                width: parent.width
                spacing: 5
                Figure {
                    objectName: "conversationsFigure"
                    label: views.texts.conversations
                    value: overview.figures.conversations
                    motionDuration: views.motionDuration
                    motionEasing: views.motionEasing
                }
                Figure {
                    objectName: "selectedFigure"
                    label: views.texts.selected
                    value: overview.figures.selected
                    valueColor: Theme.accent
                    motionDuration: views.motionDuration
                    motionEasing: views.motionEasing
                }
                Figure {
                    objectName: "afterwardsFigure"
                    label: views.texts.afterwards
                    value: overview.figures.afterwards
                    valueColor: Theme.muted
                    motionDuration: views.motionDuration
                    motionEasing: views.motionEasing
                }
            }
            // Measuring: progress and Stop.
            Column {
                objectName: "measuringControl"
                visible: overview.figures.isMeasuring
                width: parent.width
                spacing: 5
                HoverHandler { id: measuringHover }
                ToolTip.visible: measuringHover.hovered
                ToolTip.text: views.texts.measuringHelp
                ToolTip.delay: 600
                ProgressBar { width: parent.width; from: 0; to: 1; value: overview.figures.measuring }
                Item {
                    width: parent.width
                    implicitHeight: Math.max(progressText.implicitHeight, stop.implicitHeight)
                    KitText {
                        id: progressText
                        objectName: "measuringText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - stop.width - 6
                        text: overview.figures.measuringText
                        font: Typography.system(11, "regular", "monospaced")
                        color: Theme.muted
                        elide: Text.ElideRight
                    }
                    ActionButton {
                        id: stop
                        objectName: "stopMeasuring"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: views.texts.stop
                        onClicked: views.stopMeasuring()
                    }
                }
            }
            // Measured: when, and Measure Again.
            Item {
                visible: !overview.figures.isMeasuring && overview.figures.measuredText !== ""
                width: parent.width
                implicitHeight: Math.max(measuredText.implicitHeight, again.implicitHeight)
                KitText {
                    id: measuredText
                    objectName: "measuredText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - again.width - 6
                    text: overview.figures.measuredText
                    font: Typography.captionFont(11)
                    color: Theme.quiet
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                ActionButton {
                    id: again
                    objectName: "measureAgain"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: views.texts.measureAgain
                    onClicked: views.measure()
                }
            }
            ActionButton {
                objectName: "measure"
                visible: !overview.figures.isMeasuring && overview.figures.measuredText === ""
                width: Math.min(implicitWidth, parent.width)
                text: views.texts.measure
                onClicked: views.measure()
            }
        }

        Rectangle {
            id: rule
            x: left.width + 20
            width: 1
            height: parent.height
            color: Theme.line
            opacity: 0.5
        }

        Column {
            id: right
            x: rule.x + 21
            width: parent.width - x
            spacing: 12
            KitText {
                objectName: "compositionExplanation"
                visible: !overview.figures.hasSizes
                width: parent.width
                wrapMode: Text.Wrap
                text: views.texts.explanation
                font: Typography.caption
                color: Theme.muted
            }
            // No bar when every part is too small to show: a caption over nothing says nothing.
            CompositionBar {
                objectName: "compositionBar"
                visible: overview.figures.hasSizes && views.composition.length > 0
                width: parent.width
                caption: views.texts.byKind
                parts: views.composition
                widths: { views.revision; return views.compositionWidths(width) }
            }
            CursorChatTimeline {
                width: parent.width
                views: views
            }
        }
    }
}
