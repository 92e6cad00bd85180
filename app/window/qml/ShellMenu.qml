import QtQuick
import QtQuick.Controls
import Sorvi.Kit

// A menu of the window's menu bar in the kit's look.
Menu {
    id: menu
    topPadding: 6
    bottomPadding: 6
    leftPadding: 6
    rightPadding: 6
    background: Rectangle {
        implicitWidth: 240
        color: Theme.surface
        radius: 10
        border.color: Theme.line
        border.width: 0.75
    }
    delegate: ShellMenuItem {}
}
