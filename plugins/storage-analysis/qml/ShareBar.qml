import QtQuick
import Sorvi.Kit

// An entry's part of the analysed total: a 5-high capsule track with the filled part (at least a
// 2-point sliver for any share above 0) and the percentage text ("<1%" below one percent).
Item {
    id: bar
    property real share: 0
    property string percent: ""
    property string accessibleName: ""
    implicitWidth: 90
    implicitHeight: 14
    Accessible.role: Accessible.Indicator
    Accessible.name: bar.accessibleName
    Accessible.description: bar.percent

    Rectangle {
        id: track
        anchors.left: parent.left
        anchors.right: percentText.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        height: 5
        radius: 2.5
        color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.6 * Theme.line.a)
        Rectangle {
            objectName: "shareFill"
            height: parent.height
            radius: 2.5
            width: Math.min(track.width, Math.max(bar.share > 0 ? 2 : 0, track.width * bar.share))
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.75)
        }
    }
    KitText {
        id: percentText
        objectName: "sharePercent"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        horizontalAlignment: Text.AlignRight
        text: bar.percent
        font: Typography.system(10, "regular", "monospaced")
        color: Theme.quiet
    }
}
