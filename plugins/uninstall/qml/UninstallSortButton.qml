import QtQuick
import Sorvi.Kit

// A column title that sorts: accent while its key is active, with a chevron for the direction.
KitButton {
    id: button
    property string title
    property bool active: false
    property bool descending: false
    property bool alignRight: false
    property font labelFont: Typography.caption
    readonly property color tint: active ? Theme.accent : Theme.muted

    implicitHeight: 22
    Accessible.name: title
    background: Item {}
    contentItem: Item {
        implicitHeight: 22
        Row {
            spacing: 4
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: button.alignRight ? parent.right : undefined
            anchors.left: button.alignRight ? undefined : parent.left
            KitText {
                text: button.title
                font: button.labelFont
                color: button.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            SymbolIcon {
                objectName: "sortChevron"
                visible: button.active
                symbol: button.descending ? "chevron.down" : "chevron.up"
                size: 9
                color: button.tint
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
