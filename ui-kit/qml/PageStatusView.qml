import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Sorvi.Kit

// A running task: spinner, title, detail, an optional cancel button, then a determinate bar when
// the task reported a finite fraction, else the endless sliding bar.
ColumnLayout {
    id: view
    // {title, detail, progress (number or undefined), canCancel}: a map, or a plugin's task status
    // (`pageModel.status`), which has these properties.
    property var taskState: ({ title: "", detail: "", progress: undefined, canCancel: false })
    // Called by the cancel button; without one no button is shown.
    property var cancelAction: null
    readonly property var fraction: KitRules.determinateProgress(taskState.progress)
    spacing: 12
    Accessible.role: Accessible.ProgressBar
    Accessible.name: taskState.title
    Accessible.description: taskState.detail

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        Item {
            id: spinner
            implicitWidth: 16
            implicitHeight: 16
            Accessible.ignored: true
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: Theme.accent
                    strokeWidth: 2
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc { centerX: 8; centerY: 8; radiusX: 6.5; radiusY: 6.5; startAngle: 0; sweepAngle: 270 }
                }
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
                running: !Motion.reduceMotion && view.visible
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            KitText {
                objectName: "statusTitle"
                Layout.fillWidth: true
                text: view.taskState.title
                font: Typography.bodyStrong
                color: Theme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            KitText {
                objectName: "statusDetail"
                Layout.fillWidth: true
                text: view.taskState.detail
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Item { Layout.minimumWidth: 8; implicitWidth: 8 }
        ToolbarActionButton {
            objectName: "cancelButton"
            visible: view.taskState.canCancel === true && typeof view.cancelAction === "function"
            title: Localization.cancelScanText
            systemImage: "xmark.circle"
            isPrimary: false
            respectsOperationRunning: false
            onClicked: {
                const cancel = view.cancelAction
                cancel()
            }
        }
    }

    Rectangle {
        objectName: "determinateBar"
        Layout.fillWidth: true
        visible: view.fraction !== undefined
        implicitHeight: 4
        radius: 2
        color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.6)
        Rectangle {
            objectName: "determinateFill"
            width: parent.width * (view.fraction === undefined ? 0 : view.fraction)
            height: parent.height
            radius: parent.radius
            color: Theme.accent
        }
    }
    IndeterminateStatusBar {
        objectName: "indeterminateBar"
        Layout.fillWidth: true
        visible: view.fraction === undefined
    }
}
