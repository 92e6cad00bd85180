import QtQuick
import Sorvi.Kit

// The column titles of the uninstall table: name, the last-opened sort button, source and the
// disk-usage sort button. The active sort column is tinted and shows its direction.
ResultsTableHeader {
    id: header
    property string nameTitle
    property string lastOpenedTitle
    property string sourceTitle
    property string sizeTitle
    // "lastOpened" or "size".
    property string sortKey: "lastOpened"
    property bool sortDescending: false
    signal toggleLastOpenedSort()
    signal toggleSizeSort()

    Item {
        width: parent.width
        height: 22
        KitText {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 16 - 96 - 142 - 120
            text: header.nameTitle
            font: header.headerFont
            color: header.headerColor
            elide: Text.ElideRight
        }
        UninstallSortButton {
            objectName: "lastOpenedSort"
            x: parent.width - 120 - 142 - 96
            width: 96
            anchors.verticalCenter: parent.verticalCenter
            title: header.lastOpenedTitle
            active: header.sortKey === "lastOpened"
            descending: header.sortDescending
            labelFont: header.headerFont
            onClicked: header.toggleLastOpenedSort()
        }
        KitText {
            x: parent.width - 120 - 142 + 4
            width: 142 - 8
            anchors.verticalCenter: parent.verticalCenter
            text: header.sourceTitle
            font: header.headerFont
            color: header.headerColor
            elide: Text.ElideRight
        }
        UninstallSortButton {
            objectName: "sizeSort"
            x: parent.width - 120
            width: 120
            anchors.verticalCenter: parent.verticalCenter
            alignRight: true
            title: header.sizeTitle
            active: header.sortKey === "size"
            descending: header.sortDescending
            labelFont: header.headerFont
            onClicked: header.toggleSizeSort()
        }
    }
}
