import QtQuick
import Sorvi.Kit

// A plain list row on a row surface: content padded 14 at the sides, vertically centred, at
// least 46 high scaled with the text size.
Surface {
    id: row
    property real verticalPadding: 0
    default property alias content: inner.data
    readonly property real minRowHeight: 46 * Typography.textScale
    role: "row"
    implicitHeight: Math.max(minRowHeight, inner.childrenRect.height + 2 * verticalPadding)

    Item {
        id: inner
        x: 14
        width: row.width - 28
        height: childrenRect.height
        anchors.verticalCenter: parent.verticalCenter
    }
}
