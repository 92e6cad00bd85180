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
    readonly property var texts: root.coordinator.figureTexts[Localization.english ? "en" : "zh"]
    readonly property var layout: root.coordinator.layout
    readonly property var settings: root.coordinator.settings

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Item {
        id: strip
        objectName: "notchStrip"
        width: root.width
        height: root.layout.stripHeight
        Text {
            objectName: "leftFigure"
            anchors.right: parent.horizontalCenter
            anchors.rightMargin: root.layout.cameraGapWidth / 2 + 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.texts[root.settings.leftMetric]
            color: Qt.rgba(1, 1, 1, 0.92)
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "rightFigure"
            anchors.left: parent.horizontalCenter
            anchors.leftMargin: root.layout.cameraGapWidth / 2 + 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.texts[root.settings.rightMetric]
            color: Qt.rgba(1, 1, 1, 0.92)
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.coordinator.toggleExpanded()
        }
    }
}
