import QtQuick
import Sorvi.Kit

// Tells the user that another task runs and this page's action waits for it, optionally with a
// Show button. The message wraps and is never cut off.
Item {
    id: notice
    // The running task's title, or null when unknown (an empty title still counts as known).
    property var runningTaskTitle: null
    property string blockedAction
    property bool hasShow: false
    signal showRequested()

    readonly property string message: KitRules.busyElsewhereMessage(runningTaskTitle, blockedAction, Localization.english)

    implicitWidth: 400
    implicitHeight: Math.max(spinner.height, messageText.implicitHeight)

    // A small spinner: it turns unless reduce motion is on.
    SymbolIcon {
        id: spinner
        width: 16
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        symbol: "arrow.clockwise"
        size: 11
        color: Theme.muted
        RotationAnimation on rotation {
            running: notice.visible && !Motion.reduceMotion
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
    KitText {
        id: messageText
        objectName: "message"
        x: spinner.width + 8
        width: parent.width - x - (show.visible ? show.implicitWidth + 8 : 0)
        anchors.verticalCenter: parent.verticalCenter
        text: notice.message
        font: Typography.caption
        color: Theme.muted
        wrapMode: Text.Wrap
    }
    KitText {
        id: show
        objectName: "showButton"
        visible: notice.hasShow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: KitRules.showTitle(Localization.english)
        font: Typography.caption
        color: Theme.accent
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: notice.showRequested()
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: notice.showRequested() }
        activeFocusOnTab: visible
        Keys.onSpacePressed: (event) => { notice.showRequested(); event.accepted = true }
        Keys.onReturnPressed: (event) => { notice.showRequested(); event.accepted = true }
        FocusRing { cornerRadius: 4 }
    }
}
