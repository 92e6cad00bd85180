import QtQuick
import QtQuick.Shapes

// A small spinning progress indicator, white 88 %, shown in place of a figure while loading.
Item {
    id: spinner
    objectName: "loadingSpinner"
    implicitWidth: 12
    implicitHeight: 12
    width: 12
    height: 12
    Accessible.ignored: true

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.88)
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc { centerX: 6; centerY: 6; radiusX: 5; radiusY: 5; startAngle: 0; sweepAngle: 270 }
        }
        RotationAnimator on rotation {
            running: spinner.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
