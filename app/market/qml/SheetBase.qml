import QtQuick
import Sorvi.Kit
import Sorvi.Market

// The one base of the market's sheets: a dimmed layer over the whole window with the sheet
// panel centred on it. A left or right click outside the panel runs `outsideClicked` (the
// sheet's close or cancel action) and is swallowed, so the control beneath never reacts.
// Return and Escape are reported only when the sheet has a default or cancel button.
FocusScope {
    id: base
    property real sheetWidth: 460
    property bool hasDefaultButton: false
    property bool hasCancelButton: false
    default property alias content: panelContent.data
    readonly property alias panel: panelSurface
    // Marks a sheet for the window's keyboard helpers: the page beneath takes no key.
    readonly property bool kitModalSheet: true
    signal outsideClicked()
    signal returnPressed()
    signal escapePressed()

    anchors.fill: parent
    focus: true
    z: 1000
    Component.onCompleted: forceActiveFocus()

    Keys.onReturnPressed: function(event) { if (base.hasDefaultButton) base.returnPressed(); event.accepted = true }
    Keys.onEnterPressed: function(event) { if (base.hasDefaultButton) base.returnPressed(); event.accepted = true }
    Keys.onEscapePressed: function(event) { if (base.hasCancelButton) base.escapePressed(); event.accepted = true }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.22)
    }
    // Takes every click and wheel event outside the panel.
    MouseArea {
        objectName: "sheetOutside"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        onPressed: function(mouse) { mouse.accepted = true }
        onClicked: base.outsideClicked()
        onWheel: function(wheel) { wheel.accepted = true }
    }
    Rectangle {
        id: panelSurface
        objectName: "sheetPanel"
        anchors.centerIn: parent
        width: base.sheetWidth
        height: Math.min(panelContent.implicitHeight + 48, base.height - 40)
        radius: 12
        color: Theme.surface
        border.color: Theme.line
        border.width: Theme.outlineWidth
        clip: true
        // Clicks inside the panel stay inside it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
        }
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentWidth: width
            contentHeight: panelContent.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            Column {
                id: panelContent
                width: parent.width
            }
        }
    }
}
