import QtQuick
import QtQuick.Controls
import Sorvi.Kit

// A menu of the window's menu bar in the kit's look.
Menu {
    id: menu
    // Open or opening, not closing: what the bar's keys follow.
    property bool showing: false
    // Set when the menu first opens: items it builds only then wait for it.
    property bool everShown: false
    onAboutToShow: {
        everShown = true
        showing = true
    }
    onAboutToHide: showing = false
    topPadding: 6
    bottomPadding: 6
    leftPadding: 6
    rightPadding: 6
    background: Item {
        implicitWidth: 240
        // A soft shadow lifts the menu off the page.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -1
            anchors.topMargin: 2
            anchors.bottomMargin: -4
            radius: 12
            color: "black"
            opacity: 0.07
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.surface
            radius: 10
            border.color: Theme.line
            border.width: 0.75
        }
    }
    delegate: ShellMenuItem {}
}
