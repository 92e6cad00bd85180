import QtQuick
import Sorvi.Kit

// Gives its parent a kit tooltip: place it inside the view (it fills it). The tip is shown the
// moment the pointer enters and removed when it leaves, and also when the view is hidden or
// destroyed; it follows the view while it moves. Either `text` (wrapped at maxWidth) or `tip`
// (a component, created by the host with `tipData`) is shown. An empty text and no component
// means no hover tracking at all.
Item {
    id: anchorItem
    property string text
    property Component tip: null
    property var tipData
    property real maxWidth: 280
    property var token: 0
    readonly property bool enabledTip: text.length > 0 || tip !== null

    anchors.fill: parent
    Accessible.ignored: true

    function frame() {
        const p = anchorItem.mapToItem(null, 0, 0)
        return Qt.rect(p.x, p.y, anchorItem.width, anchorItem.height)
    }
    function present() {
        if (!hover.hovered || anchorItem.width <= 0 || anchorItem.height <= 0)
            return
        if (token !== 0 && TooltipStore.token === token)
            TooltipStore.move(token, frame())
        else if (token === 0)
            token = TooltipStore.show(frame(), maxWidth, text, tip, tipData)
    }
    function dismiss() {
        TooltipStore.hide(token)
        token = 0
    }

    HoverHandler {
        id: hover
        enabled: anchorItem.enabledTip
        onHoveredChanged: hovered ? anchorItem.present() : anchorItem.dismiss()
    }
    onWidthChanged: present()
    onHeightChanged: present()
    onVisibleChanged: if (!visible) dismiss()
    Component.onDestruction: dismiss()
}
