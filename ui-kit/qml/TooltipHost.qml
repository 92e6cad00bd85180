import QtQuick
import Sorvi.Kit

// Draws the current kit tooltip over a window's whole content; lay it over the content with
// anchors.fill and a high z. It takes no clicks or hover. Changing `pageKey` (the page shown)
// removes any tip.
Item {
    id: host
    property var pageKey
    onPageKeyChanged: TooltipStore.hideAll()

    Item {
        id: chrome
        objectName: "tooltipChrome"
        visible: TooltipStore.active
        readonly property size measured: Qt.size(width, height)
        readonly property point origin: TooltipStore.origin(TooltipStore.anchor, measured, Qt.size(host.width, host.height))
        x: origin.x
        y: origin.y
        width: content.width + 24
        height: content.height + 20

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.12)
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.raisedSurface
            border.width: 0.75
            border.color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.85)
        }
        Item {
            id: content
            x: 12
            y: 10
            width: Math.min(TooltipStore.maxWidth, TooltipStore.tip ? loader.implicitWidth : plain.implicitWidth)
            height: TooltipStore.tip ? loader.implicitHeight : plain.implicitHeight
            KitText {
                id: plain
                objectName: "tooltipText"
                visible: !TooltipStore.tip
                width: TooltipStore.maxWidth
                text: TooltipStore.text
                font: Typography.caption
                wrapMode: Text.Wrap
            }
            Loader {
                id: loader
                width: TooltipStore.maxWidth
                sourceComponent: TooltipStore.tip
                readonly property var tipData: TooltipStore.tipData
            }
        }
    }
}
