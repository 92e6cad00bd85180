import QtQuick
import Sorvi.Kit

// One line of the overview column: a caption on the left, a figure on the right in its tint.
Item {
    id: figure
    property string title
    property string value
    property color tint: Theme.ink

    implicitWidth: titleText.implicitWidth + 6 + valueText.implicitWidth
    implicitHeight: Math.max(titleText.implicitHeight, valueText.implicitHeight)

    KitText {
        id: titleText
        objectName: "figureTitle"
        anchors.verticalCenter: parent.verticalCenter
        text: figure.title
        font: Typography.caption
        color: Theme.muted
    }
    KitText {
        id: valueText
        objectName: "figureValue"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: figure.value
        font: Typography.system(13, "semibold", "rounded")
        color: figure.tint
    }
}
