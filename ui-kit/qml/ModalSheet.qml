import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sorvi.Kit

// The kit's one sheet container, for every sheet, dialog and popup of the application and its
// features: a dimmed layer over the whole window with the sheet's panel centred on it, or, with
// `anchorItem` set, a popup of a button (a menu, a help text, a list of notices) whose panel
// stands just below the button over the undimmed window. While it is open it holds the
// keyboard: it is a modal popup, so Tab and Shift+Tab cycle through its own controls only and no
// key or click reaches the page behind.
//   It opens with the keyboard on the control that Return presses, with its focus ring: a
// control inside that asks for `focus` keeps it; else the `defaultButton`, else the
// `cancelButton`, else its first control; a sheet without controls holds the keyboard itself.
// When it closes or goes away it gives the focus back to the item that held it before (the
// opener), with the ring the opener showed.
//   Return presses the focused button; with no button focused, the `defaultButton`, or else
// `returnPressed` is reported when `hasDefaultButton`. Escape presses the `cancelButton`, or
// reports `escapePressed` when `hasCancelButton`. A left or right click outside the panel
// reports `outsideClicked` and is swallowed. The sheet acts on none of them itself: its owner
// closes it (clears `visible` or the loader that made it).
//   It opens when made; bind `visible` to open and close it with its owner's state.
Popup {
    id: sheet
    property real sheetWidth: 460
    // The panel's width is the owner's to fit to the window. Its height: by default its
    // content's (with the padding), at most the window's less 40.
    property real sheetHeight: -1
    // Between the panel's edge and its content.
    property real contentPadding: 24
    property bool hasDefaultButton: false
    property bool hasCancelButton: false
    property Item defaultButton: null
    property Item cancelButton: null
    // The button the panel of a popup stands below (null: a sheet in the window's centre), and
    // which of its edges the panel lines up with: Qt.AlignLeft or Qt.AlignRight.
    property Item anchorItem: null
    property int anchorEdge: Qt.AlignLeft
    // The item that held the keyboard focus when the sheet opened; it gets it back.
    property Item opener: null
    property bool openerRing: false
    // The opener's name and the window's content: a list or grid that made its items again
    // while the sheet was open (an install changed the market's cards) has a new opener of that
    // name there.
    property string openerName: ""
    property Item openerRoot: null
    default property alias content: panelContent.data
    readonly property alias panel: panelSurface
    // The room the content has inside the panel.
    readonly property real bodyWidth: panelSurface.width - 2 * sheet.contentPadding
    readonly property real bodyHeight: panelSurface.height - 2 * sheet.contentPadding
    // The window it is shown in (its activeFocusItem: where the keys go).
    readonly property var focusWindow: layer.Window.window
    // Whether the keyboard focus is inside the sheet (for tests and the automation mode).
    readonly property bool hasKeyboard: sheet.focusWindow && sheet.focusWindow.activeFocusItem
                                        ? sheet.holds(sheet.focusWindow.activeFocusItem) : false
    // Marks a sheet for the window's keyboard helpers: the page beneath takes no key.
    readonly property bool kitModalSheet: true
    signal outsideClicked()
    signal returnPressed()
    signal escapePressed()

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: true
    background: Item {}

    onAboutToShow: {
        const window = sheet.parent ? sheet.parent.Window : null
        const held = window ? window.activeFocusItem : null
        sheet.opener = held && !sheet.holds(held) ? held : null
        sheet.openerName = sheet.opener ? sheet.opener.objectName : ""
        sheet.openerRoot = window ? window.contentItem : null
        // A control gets its ring back only if it showed it; plain items ring on any focus.
        sheet.openerRing = !!sheet.opener && sheet.opener.visualFocus !== false
        if (window)
            KeyboardFocus.follow(window.window)
        sheet.placeBesideAnchor()
    }
    onOpened: {
        sheet.placeBesideAnchor()
        sheet.focusOnOpen()
    }
    onClosed: {
        // Opened again, it starts afresh rather than on the control last used.
        KeyboardFocus.clearFocusWithin(layer)
        sheet.giveBack()
    }
    Component.onDestruction: if (sheet.opened) sheet.giveBack()

    // Where the anchor item stands in the layer, read when the popup opens and when the window's
    // size changes (a binding would not follow the item's moves either).
    property rect anchorRect: Qt.rect(0, 0, 0, 0)
    function placeBesideAnchor() {
        if (!sheet.anchorItem)
            return
        const at = sheet.anchorItem.mapToItem(layer, 0, 0)
        sheet.anchorRect = Qt.rect(at.x, at.y, sheet.anchorItem.width, sheet.anchorItem.height)
    }

    // Whether the item lies inside the sheet (its own popups' items excepted).
    function holds(item) {
        for (let at = item; at; at = at.parent) {
            if (at === layer)
                return true
        }
        return false
    }
    // Gives the item the keyboard focus for the reason. An item that has it already (a popup
    // that closes hands the focus back before its owner hears of it, and one that opens hands it
    // on, each with the popup's reason) takes the reason too: a control shows its ring only for
    // focus that came from the keyboard.
    function giveFocus(item, reason) {
        item.forceActiveFocus(reason)
        if (item.activeFocus && item.focusReason !== undefined && item.focusReason !== reason)
            item.focusReason = reason
    }
    // Whether the item is shown in the window still (a list lets go of an item it made again).
    function shownInWindow(item) {
        if (!item || !item.visible)
            return false
        for (let at = item; at; at = at.parent) {
            if (at === sheet.openerRoot)
                return true
        }
        return false
    }
    // The opener takes the focus back, or the item of its name that a list made in its place.
    function giveBack() {
        let to = sheet.opener
        sheet.opener = null
        if (!sheet.shownInWindow(to))
            to = KeyboardFocus.shownControlNamed(sheet.openerRoot, sheet.openerName)
        if (!to)
            return
        sheet.giveFocus(to, sheet.openerRing ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    // Whether the sheet can put the keyboard on the button.
    function usable(item) {
        return !!item && item.visible && item.enabled && sheet.holds(item)
    }
    // Puts the keyboard on the control that Return presses, with its ring, in the order the
    // head of this file gives.
    function focusOnOpen() {
        layer.forceActiveFocus(Qt.TabFocusReason)
        const held = layer.Window.activeFocusItem
        let target = held && held !== layer && held.activeFocusOnTab && sheet.holds(held) ? held : null
        if (!target && sheet.usable(sheet.defaultButton))
            target = sheet.defaultButton
        if (!target && sheet.usable(sheet.cancelButton))
            target = sheet.cancelButton
        if (!target) {
            const first = layer.nextItemInFocusChain(true)
            target = first && first !== layer && sheet.holds(first) ? first : null
        }
        if (target)
            sheet.giveFocus(target, Qt.TabFocusReason)
    }
    // The sheet itself takes the keyboard, no control inside it: Return then presses the
    // default button and Tab goes to the first control.
    function focusSheet() {
        KeyboardFocus.clearFocusWithin(layer)
        sheet.holdingItself = true
        layer.forceActiveFocus()
    }
    // Whether the sheet holds the keyboard itself because focusSheet asked for it.
    property bool holdingItself: false
    // A control with the keyboard that goes away while the sheet is open (an install turned
    // Install into Open) leaves the keyboard to the sheet: it goes to the control Return
    // presses again, once the sheet's controls have settled.
    Connections {
        target: sheet.opened ? sheet.focusWindow : null
        function onActiveFocusItemChanged() {
            if (sheet.focusWindow.activeFocusItem !== layer)
                sheet.holdingItself = false
            else if (!sheet.holdingItself)
                Qt.callLater(sheet.focusAgain)
        }
    }
    function focusAgain() {
        if (sheet.opened && !sheet.holdingItself && sheet.focusWindow && sheet.focusWindow.activeFocusItem === layer)
            sheet.focusOnOpen()
    }
    function moveFocus(forward) {
        const from = layer.Window.activeFocusItem || layer
        const next = from.nextItemInFocusChain(forward)
        if (next && sheet.holds(next))
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function pressReturn() {
        if (KeyboardFocus.pressButton(layer.Window.activeFocusItem))
            return
        if (sheet.defaultButton && sheet.defaultButton.visible)
            KeyboardFocus.pressButton(sheet.defaultButton)
        else if (sheet.hasDefaultButton)
            sheet.returnPressed()
    }
    function pressEscape() {
        if (sheet.cancelButton && sheet.cancelButton.visible)
            KeyboardFocus.pressButton(sheet.cancelButton)
        else if (sheet.hasCancelButton)
            sheet.escapePressed()
    }

    contentData: [FocusScope {
        id: layer
        objectName: "sheetLayer"
        // The sheet puts the keyboard back on its own controls (focusAgain), or holds it here.
        readonly property bool keepsKeyboard: true
        anchors.fill: parent
        focus: true
        onWidthChanged: sheet.placeBesideAnchor()
        onHeightChanged: sheet.placeBesideAnchor()
        // Keys the focused control leaves reach this layer and stop here. A control moves Tab
        // itself (a popup keeps the chain inside); from anything else Tab moves here.
        Keys.onReturnPressed: sheet.pressReturn()
        Keys.onEnterPressed: sheet.pressReturn()
        Keys.onEscapePressed: sheet.pressEscape()
        Keys.onTabPressed: (event) => sheet.moveFocus(!(event.modifiers & Qt.ShiftModifier))
        Keys.onBacktabPressed: sheet.moveFocus(false)
        Keys.onPressed: (event) => { event.accepted = true }
        Keys.onReleased: (event) => { event.accepted = true }

        Rectangle {
            objectName: "sheetDimming"
            anchors.fill: parent
            visible: !sheet.anchorItem
            color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.22)
        }
        // Takes every click and wheel event outside the panel.
        MouseArea {
            objectName: "sheetOutside"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            hoverEnabled: true
            onPressed: (mouse) => { mouse.accepted = true }
            onClicked: sheet.outsideClicked()
            onWheel: (wheel) => { wheel.accepted = true }
        }
        Rectangle {
            id: panelSurface
            objectName: "sheetPanel"
            // A sheet in the middle; a popup below its button (above it where the room below
            // is too small), its edge on the button's, 8 points inside the window at least.
            readonly property real below: sheet.anchorRect.y + sheet.anchorRect.height + 4
            readonly property real above: sheet.anchorRect.y - 4 - height
            x: !sheet.anchorItem ? Math.round((layer.width - width) / 2)
               : Math.max(8, Math.min(layer.width - width - 8, sheet.anchorEdge === Qt.AlignRight
                                      ? sheet.anchorRect.x + sheet.anchorRect.width - width : sheet.anchorRect.x))
            y: !sheet.anchorItem ? Math.round((layer.height - height) / 2)
               : below + height <= layer.height - 8 || above < 8 ? Math.max(8, Math.min(below, layer.height - height - 8)) : above
            width: sheet.sheetWidth
            height: Math.min(sheet.sheetHeight >= 0 ? sheet.sheetHeight : panelContent.implicitHeight + 2 * sheet.contentPadding,
                             layer.height - 40)
            radius: 12
            color: Theme.surface
            border.color: Theme.line
            border.width: Theme.outlineWidth
            clip: true
            // Clicks inside the panel stay inside it.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
            }
            Flickable {
                objectName: "sheetScroller"
                anchors.fill: parent
                anchors.margins: sheet.contentPadding
                contentWidth: width
                contentHeight: panelContent.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                Column {
                    id: panelContent
                    width: parent.width
                }
            }
        }
    }]
}
