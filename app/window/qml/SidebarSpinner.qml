import QtQuick
import Sorvi.Kit

// The small spinner of a row whose page runs a task: an open ring turning once a second.
Item {
    id: spinner
    property color color: Theme.accent
    implicitWidth: 12
    implicitHeight: 12

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.lineWidth = 1.8
            context.lineCap = "round"
            context.strokeStyle = spinner.color
            context.beginPath()
            context.arc(width / 2, height / 2, width / 2 - 1.2, 0, Math.PI * 1.5)
            context.stroke()
        }
        Connections {
            target: spinner
            function onColorChanged() { ring.requestPaint() }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
