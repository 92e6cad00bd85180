import QtQuick
import Sorvi.Kit
import Sorvi.Settings

// A read-only settings row: a title over its detail, at the leading edge of the full width.
Item {
    id: row
    property string title
    property string detail
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 4

    Column {
        id: column
        y: 2
        width: row.width
        spacing: 3
        KitText {
            objectName: "infoRowTitle"
            width: parent.width
            text: row.title
            font: Typography.system(13, "semibold", "default")
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "infoRowDetail"
            width: parent.width
            text: row.detail
            font: Typography.system(12, "regular", "default")
            color: Theme.muted
            wrapMode: Text.Wrap
        }
    }
}
