import QtQuick
import Sorvi.Kit

// Arrow keys, Home and End among the focusable items of one grid or list (cards, picker
// entries, rows), in reading order (KitRules.focusStep). Each item forwards its key presses:
//     Keys.onPressed: (event) => grid.handle(event, index)
// and the grid moves the keyboard focus (with its ring) to the item `itemAt(index)` returns.
// Keys that do not move the focus pass on. Tab and Shift+Tab leave the group as usual.
QtObject {
    property int count: 0
    property int columns: 1
    // function(index) → Item: the group's item at an index.
    property var itemAt: null

    function handle(event, index) {
        const next = KitRules.focusStep(event.key, event.modifiers, index, count, columns)
        if (next < 0 || typeof itemAt !== "function")
            return false
        const item = itemAt(next)
        if (!item)
            return false
        item.forceActiveFocus(Qt.TabFocusReason)
        event.accepted = true
        return true
    }
}
