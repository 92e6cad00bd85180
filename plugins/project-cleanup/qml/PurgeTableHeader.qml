import QtQuick
import Sorvi.Kit

// The column titles above the project rows: name, type, disk usage and the actions' column.
ResultsTableHeader {
    id: header
    property string nameTitle
    property string typeTitle
    property string sizeTitle

    Row {
        width: parent.width
        spacing: 12
        KitText { width: parent.width - 92 - 100 - 88 - 36; text: header.nameTitle; font: header.headerFont; color: header.headerColor; elide: Text.ElideRight }
        KitText { width: 92; text: header.typeTitle; font: header.headerFont; color: header.headerColor; elide: Text.ElideRight }
        KitText { width: 100; text: header.sizeTitle; font: header.headerFont; color: header.headerColor; horizontalAlignment: Text.AlignRight; elide: Text.ElideRight }
        Item { width: 88; height: 1 }
    }
}
