import QtQuick
import Sorvi.Kit
import Sorvi.Installers

// The column titles of the installer list and the size-sort button (disk usage, largest first
// or smallest first). The columns match the rows': name takes what the others leave, source 120,
// type 110, size 92 at the right.
ResultsTableHeader {
    id: header
    required property InstallersModel pageModel
    property bool sortDescending: true
    signal toggleSizeSort()

    Item {
        width: parent.width
        height: Math.max(nameTitle.implicitHeight, sortButton.implicitHeight)
        KitText { id: nameTitle; width: parent.width - 322; text: header.pageModel.texts.nameColumn; font: header.headerFont; color: header.headerColor; anchors.verticalCenter: parent.verticalCenter }
        KitText { x: parent.width - 322; width: 120; text: header.pageModel.texts.sourceColumn; font: header.headerFont; color: header.headerColor; anchors.verticalCenter: parent.verticalCenter }
        KitText { x: parent.width - 202; width: 110; text: header.pageModel.texts.typeColumn; font: header.headerFont; color: header.headerColor; anchors.verticalCenter: parent.verticalCenter }
        KitButton {
            id: sortButton
            objectName: "sizeSortButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 92
            implicitHeight: sortLabel.implicitHeight + 4
            pressedScale: 0.98
            Accessible.role: Accessible.Button
            Accessible.name: header.pageModel.texts.sortBySize
            Accessible.description: { header.pageModel.english; return header.pageModel.sortValue(header.sortDescending) }
            onClicked: header.toggleSizeSort()
            // The button's height follows the label, by id.
            // qmllint disable deferred-property-id
            contentItem: Item {
                Row {
                    id: sortLabel
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    KitText { text: header.pageModel.texts.sizeColumn; font: header.headerFont; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                    SymbolIcon { symbol: header.sortDescending ? "chevron.down" : "chevron.up"; size: 9; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            // qmllint enable deferred-property-id
        }
    }
}
