import QtQuick
import Sorvi.Kit

// Equal text segments on a field surface; the selected one sits on a selected-control surface
// that springs from segment to segment. A tap on another value emits selectionRequested; the
// owner changes `selection`. Tapping the selected value does nothing. All labels share one type
// size: when the widest does not fit its segment, every label gets smaller alike.
Surface {
    id: control
    // [{value, title}, …]; titles are shown verbatim.
    property var options: []
    property var selection
    readonly property var frames: KitRules.segmentFrames(width, options.length)
    readonly property int selectedIndex: {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === selection)
                return i
        }
        return -1
    }
    // The widest segment's need at full size: its label in the selected weight plus padding.
    readonly property real widestNaturalWidth: {
        let widest = 0
        for (let i = 0; i < repeater.count; ++i)
            widest = Math.max(widest, repeater.itemAt(i) ? repeater.itemAt(i).naturalWidth : 0)
        return widest
    }
    readonly property int labelPixelSize: KitRules.segmentLabelPixelSize(frames.length > 0 ? frames[0].width : 0,
                                                                         widestNaturalWidth - 20)
    signal selectionRequested(var value)

    role: "field"
    cornerRadius: 10
    implicitHeight: 8 + 29
    implicitWidth: 8 + options.length * widestNaturalWidth + Math.max(0, options.length - 1) * 3
    Accessible.role: Accessible.PageTabList

    Surface {
        id: indicator
        objectName: "indicator"
        role: "selectedControl"
        cornerRadius: 8
        visible: control.selectedIndex >= 0 && control.frames.length > control.selectedIndex
        y: 4
        height: control.height - 8
        x: visible ? control.frames[control.selectedIndex].x : 0
        width: visible ? control.frames[control.selectedIndex].width : 0
        Behavior on x {
            enabled: !Motion.reduceMotion
            NumberAnimation { duration: Motion.segmentDuration; easing: Motion.segmentEasing }
        }
        Behavior on width {
            enabled: !Motion.reduceMotion
            NumberAnimation { duration: Motion.segmentDuration; easing: Motion.segmentEasing }
        }
    }

    Repeater {
        id: repeater
        model: control.options.length
        // The delegate reads the control by id (no bound component behaviour before Qt 6.5).
        // qmllint disable unqualified
        delegate: KitButton {
            id: segment
            required property int index
            readonly property var option: control.options[segment.index]
            readonly property bool selected: segment.option !== undefined && segment.option.value === control.selection
            readonly property real naturalWidth: Math.ceil(fullLabel.advanceWidth) + 20
            objectName: "segment" + segment.index
            pressedScale: 0.985
            x: control.frames.length > segment.index ? control.frames[segment.index].x : 0
            y: 4
            width: control.frames.length > segment.index ? control.frames[segment.index].width : 0
            height: control.height - 8
            Accessible.role: Accessible.PageTab
            Accessible.name: segment.option ? segment.option.title : ""
            Accessible.selected: segment.selected

            // A second option equal to the selection shows as selected on its own surface.
            background: Surface {
                role: "selectedControl"
                cornerRadius: 8
                visible: segment.selected && segment.index !== control.selectedIndex
            }
            TextMetrics {
                id: fullLabel
                font: Typography.system(12, "semibold", "default")
                text: segment.option ? segment.option.title : ""
            }
            contentItem: KitText {
                objectName: "label"
                text: segment.option ? segment.option.title : ""
                font: Typography.system(control.labelPixelSize, segment.selected ? "semibold" : "medium", "default")
                color: segment.selected ? Theme.ink : Theme.muted
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                maximumLineCount: 1
                elide: Text.ElideRight
                leftPadding: 10
                rightPadding: 10
            }
            onClicked: if (!segment.selected) control.selectionRequested(segment.option.value)
        }
    }
}
