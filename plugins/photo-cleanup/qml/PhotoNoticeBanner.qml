import QtQuick
import Sorvi.Kit

// The model's notice with a button that dismisses it.
Surface {
    id: banner
    property string text
    // The dismiss button's accessible name.
    property string dismissName
    signal dismissRequested()

    role: "row"
    cornerRadius: 10
    implicitHeight: Math.max(message.implicitHeight, 16) + 24

    SymbolIcon {
        id: icon
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        symbol: "info.circle.fill"
        size: 13
        color: Theme.accent
    }
    KitText {
        id: message
        objectName: "noticeText"
        x: icon.x + icon.width + 10
        anchors.verticalCenter: parent.verticalCenter
        width: banner.width - x - dismiss.width - 22
        text: banner.text
        font: Typography.caption
        color: Theme.ink
        wrapMode: Text.Wrap
    }
    KitButton {
        id: dismiss
        objectName: "noticeDismiss"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        Accessible.role: Accessible.Button
        Accessible.name: banner.dismissName
        onClicked: banner.dismissRequested()
        contentItem: SymbolIcon { symbol: "xmark"; size: 10; font.bold: true; color: Theme.muted }
        background: Item {}
    }
}
