import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The title of one month of all photos and how many photos it holds.
Item {
    id: header
    objectName: "monthHeader"
    property string title
    property string detail
    implicitHeight: line.implicitHeight + 10 + 2

    Row {
        id: line
        y: 10
        spacing: 8
        KitText {
            id: titleText
            objectName: "monthTitle"
            text: header.title
            font: Typography.bodyStrong
            color: Theme.ink
        }
        KitText {
            objectName: "monthCount"
            anchors.baseline: titleText.baseline
            text: header.detail
            font: Typography.caption
            color: Theme.muted
        }
    }
}
