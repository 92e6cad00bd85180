import QtQuick
import Sorvi.Kit

// The last finished removal: how many and about how much, where they went and when the space
// is freed, how many could not be moved, and which ones and why, and which were already gone.
Rectangle {
    id: banner
    // {title, where, failedLine, keptLine, goneLine}
    property var summary: ({})

    implicitHeight: Math.max(lines.implicitHeight, 26) + 28
    radius: 12
    color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.08)
    border.width: 0.75
    border.color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.25)

    SymbolIcon {
        id: seal
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        symbol: "checkmark.seal.fill"
        size: 22
        color: Theme.success
    }
    Column {
        id: lines
        x: seal.x + seal.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: banner.width - x - 14
        spacing: 2
        KitText {
            objectName: "doneTitle"
            width: parent.width
            text: banner.summary.title ?? ""
            font: Typography.system(14, "semibold", "default")
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "doneWhere"
            width: parent.width
            text: banner.summary.where ?? ""
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "doneFailed"
            width: parent.width
            visible: text !== ""
            text: banner.summary.failedLine ?? ""
            font: Typography.caption
            color: Theme.amber
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "doneKept"
            width: parent.width
            visible: text !== ""
            text: banner.summary.keptLine ?? ""
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "doneGone"
            width: parent.width
            visible: text !== ""
            text: banner.summary.goneLine ?? ""
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
    }
}
