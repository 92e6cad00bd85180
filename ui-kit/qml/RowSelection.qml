import QtQuick
import Sorvi.Kit

// Makes a whole row one click target for its selection: fill the row with it. A click anywhere
// in the row, gaps included, asks the owner to flip the selection; a disabled row is inert.
MouseArea {
    id: area
    property bool selectable: true
    property bool isSelected: false
    signal selectionToggled(bool selected)

    anchors.fill: parent
    enabled: selectable
    cursorShape: selectable ? Qt.PointingHandCursor : Qt.ArrowCursor
    Accessible.role: selectable ? Accessible.Button : Accessible.NoRole
    Accessible.selected: selectable && isSelected
    Accessible.description: selectable ? Localization.rowToggleHintText : ""
    onClicked: if (selectable) selectionToggled(!isSelected)
}
