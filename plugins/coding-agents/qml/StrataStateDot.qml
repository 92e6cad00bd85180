import QtQuick
import Sorvi.Kit

// The agent's state dot before its name in the strata: 7 points in the state's colour inside a
// 10-point cell.
Item {
    id: dot
    // "running", "installed" or "notInstalled"
    property string agentState
    width: 10
    height: 10
    Accessible.ignored: true
    Rectangle {
        anchors.centerIn: parent
        width: 7
        height: 7
        radius: 3.5
        color: dot.agentState === "running" ? Theme.success : dot.agentState === "installed" ? Theme.quiet : Theme.amber
    }
}
