import QtQuick
import Sorvi.Kit

// A compact accent label on a tag surface, optionally monospaced; the title is shown exactly as
// given.
Surface {
    id: tag
    property string title
    property string systemImage
    property bool monospace: false
    readonly property real verticalPadding: monospace ? 3 : 4
    role: "tag"
    cornerRadius: 6
    implicitWidth: Math.ceil(row.implicitWidth) + 16
    implicitHeight: row.implicitHeight + 2 * verticalPadding

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon {
            visible: tag.systemImage.length > 0
            symbol: tag.systemImage
            size: 10
            font.weight: Font.DemiBold
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            text: tag.title
            font: Typography.system(11, "medium", tag.monospace ? "monospaced" : "default")
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
