import QtQuick
import Sorvi.Kit

// A rounded panel surface around its content, padded 20 (14 when compact). Children are
// stacked top to bottom and usually take `width: parent.width`.
Surface {
    id: panel
    property bool compact: false
    readonly property real padding: compact ? 14 : 20
    default property alias content: inner.data
    role: "panel"
    cornerRadius: 12
    implicitWidth: inner.implicitWidth + 2 * padding
    implicitHeight: inner.implicitHeight + 2 * padding

    Column {
        id: inner
        x: panel.padding
        y: panel.padding
        width: panel.width - 2 * panel.padding
    }
}
