import QtQuick
import Sorvi.Kit

// The round amber button beside the Settings row while an update can be installed. Hovered, it
// opens into a pill with the word "Update"; a click runs `action`.
Item {
    id: button
    signal action()
    readonly property bool hovered: mouse.containsMouse
    readonly property string word: Localization.english ? "Update" : "更新"

    implicitHeight: 26
    implicitWidth: hovered ? Math.max(26, label.implicitWidth + 16) : 26
    Behavior on implicitWidth { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

    Rectangle {
        id: shadow
        anchors.fill: capsule
        anchors.topMargin: 1
        anchors.bottomMargin: -1
        radius: height / 2
        color: Theme.amber
        opacity: button.hovered ? 0.45 : 0.28
        scale: button.hovered ? 1.12 : 1.08
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
    Rectangle {
        id: capsule
        anchors.centerIn: parent
        width: button.width
        height: 26
        radius: 13
        color: Theme.amber
        scale: mouse.pressed ? 0.94 : 1
        Behavior on scale { NumberAnimation { duration: 120 } }
    }
    SidebarSymbol {
        anchors.centerIn: capsule
        visible: !button.hovered
        symbol: "arrow.down.circle.fill"
        size: 14
        color: "white"
    }
    KitText {
        id: label
        anchors.centerIn: capsule
        visible: button.hovered
        text: button.word
        font: Typography.system(11, "semibold", "default")
        color: "white"
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.action()
    }
    activeFocusOnTab: true
    Keys.onSpacePressed: (event) => { button.action(); event.accepted = true }
    Keys.onReturnPressed: (event) => { button.action(); event.accepted = true }
    FocusRing { cornerRadius: 13 }
    Accessible.role: Accessible.Button
    Accessible.name: button.word
    Accessible.description: Localization.english ? "Download and install the new version" : "下载并安装新版本"
    Accessible.onPressAction: button.action()
}
