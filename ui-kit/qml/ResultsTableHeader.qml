import QtQuick
import Sorvi.Kit

// The header line of a results table: children use headerFont and headerColor.
Item {
    id: header
    readonly property font headerFont: Typography.system(12, "semibold", "default")
    readonly property color headerColor: Theme.muted
    default property alias content: inner.data
    implicitHeight: inner.childrenRect.height + 8

    Item {
        id: inner
        x: 12
        width: header.width - 24
        height: childrenRect.height
    }
}
