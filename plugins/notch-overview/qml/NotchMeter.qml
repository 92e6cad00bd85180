import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
import Sorvi.NotchOverview

// A labelled bar: the title and its detail on one row, and a 4-point bar below filled by
// `progress` (0…1, clamped), with at least a 3-point stub for any positive share.
ColumnLayout {
    id: meter
    property string title
    property string detail
    property real progress: 0
    property color color: "white"

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: NotchDrawing.meterLabel(title, detail)

    // One line of text in both scripts: Chinese glyphs are taller, and the panel's height is fixed.
    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 14
        spacing: 6
        Text {
            text: meter.title
            color: Qt.rgba(1, 1, 1, 0.46)
            font: Typography.system(10.5, "medium", "default")
            Accessible.ignored: true
        }
        // Takes the rest of the row, so a long detail shrinks instead of running out.
        Text {
            objectName: "meterDetail"
            Layout.fillWidth: true
            text: meter.detail
            color: Qt.rgba(1, 1, 1, 0.90)
            font: Typography.system(10.5, "medium", "default")
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            horizontalAlignment: Text.AlignRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
    Item {
        id: bar
        Layout.fillWidth: true
        implicitHeight: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        Rectangle {
            objectName: "meterFill"
            height: parent.height
            width: NotchDrawing.meterFillWidth(meter.progress, bar.width)
            radius: 2
            color: meter.color
        }
    }
}
