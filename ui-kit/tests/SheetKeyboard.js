.pragma library

// The check every sheet of the application passes while it is open: the Qt Quick tests of the
// kit, the market, the settings page and the features run it on their own sheets over their
// real pages. `test` is the calling TestCase, `sheet` the open kit ModalSheet, `opener` the item
// that held the keyboard focus, with its ring, when it opened, `behind()` a text of the page
// state behind the sheet that no key may change, and the options: `close()` presses what closes
// the sheet (Escape by default) and `closed()` tells when it is gone; `opensOn` is the control
// the sheet opens on when that is neither its default nor its Cancel button; `controls: false`
// for a popup that only shows a text.

// The sheet's Tab stops in tree order: visible, enabled items that take the focus from Tab.
function tabStops(item) {
    const stops = []
    const collect = (at) => {
        if (!at.visible || !at.enabled)
            return
        if (at.activeFocusOnTab)
            stops.push(at)
        for (let i = 0; i < at.children.length; ++i)
            collect(at.children[i])
    }
    collect(item)
    return stops
}

// Whether the item is a row of a list or grid view (its ancestor scrolls and has a model).
function inList(item) {
    for (let at = item.parent; at; at = at.parent) {
        if (at.contentY !== undefined && at.model !== undefined)
            return true
    }
    return false
}

// Whether the item is the stop or lies inside it (a focus scope hands its focus on).
function within(item, stop) {
    for (let at = item; at; at = at.parent) {
        if (at === stop)
            return true
    }
    return false
}

// The kit's focus ring drawn for the item, among the children below `at` (the item itself by
// default), or null.
function ringOf(item, at) {
    const below = at || item
    for (let i = 0; i < below.children.length; ++i) {
        const child = below.children[i]
        if (child.objectName === "focusRing" && child.target === item)
            return child
        const inner = ringOf(item, child)
        if (inner)
            return inner
    }
    return null
}

// Whether the item shows that it has the keyboard: its ring, or, without one, a control's focus
// from the keyboard or a plain item's focus.
function ringShown(item) {
    if (!item)
        return false
    const ring = ringOf(item)
    if (ring)
        return ring.visible
    return item.visualFocus !== undefined ? item.visualFocus : item.activeFocus
}

// A usable button of the sheet (its default or Cancel), or null.
function usable(button) {
    return button && button.visible && button.enabled ? button : null
}

function describe(item) {
    if (!item)
        return "nothing"
    let name = ""
    try {
        name = String(item)
    } catch (error) {
        name = "an item"
    }
    return name + " " + (item.objectName || "")
}

function holdsKeyboard(test, sheet, opener, behind, options) {
    const close = options && options.close ? options.close : () => test.keyClick(Qt.Key_Escape)
    const closed = options && options.closed ? options.closed : () => !sheet || !sheet.visible
    const window = sheet.focusWindow
    // It took the focus when it opened, on the control that Return presses, with its ring.
    test.tryVerify(() => sheet.holds(window.activeFocusItem), 30000,
                   "the sheet has the focus, not " + describe(window.activeFocusItem))
    const stops = tabStops(sheet.contentItem)
    const hasControls = !options || options.controls !== false
    test.verify(hasControls === (stops.length > 0), hasControls ? "the sheet has controls" : "the popup has no control")
    const openedOn = window.activeFocusItem
    if (hasControls) {
        const expected = options && options.opensOn ? options.opensOn : usable(sheet.defaultButton) || usable(sheet.cancelButton)
        if (expected)
            test.verify(openedOn === expected, "the sheet opened on " + describe(expected) + ", not " + describe(openedOn))
        else
            test.verify(openedOn.activeFocusOnTab, "the sheet opened on a control, not " + describe(openedOn))
        test.verify(ringShown(openedOn), "the control the sheet opened on shows its ring: " + describe(openedOn))
    }
    const before = behind()

    // Tab from the first control cycles through the sheet's own controls and comes back;
    // Shift+Tab as well, the other way round. Without controls the popup keeps the keyboard.
    if (hasControls)
        stops[0].forceActiveFocus(Qt.TabFocusReason)
    const limit = 2 * stops.length + 10
    for (const back of [false, true]) {
        if (!hasControls) {
            test.keyClick(Qt.Key_Tab, back ? Qt.ShiftModifier : Qt.NoModifier)
            test.verify(sheet.holds(window.activeFocusItem), (back ? "Shift+Tab" : "Tab") + " left the popup for " + describe(window.activeFocusItem))
            continue
        }
        const reached = []
        let at = null
        do {
            test.keyClick(Qt.Key_Tab, back ? Qt.ShiftModifier : Qt.NoModifier)
            at = window.activeFocusItem
            test.verify(sheet.holds(at), (back ? "Shift+Tab" : "Tab") + " left the sheet for " + describe(at))
            reached.push(at)
        } while (at !== stops[0] && reached.length < limit)
        test.verify(at === stops[0], (back ? "Shift+Tab" : "Tab") + " came back to the first control, not " + describe(at))
        test.verify(reached.length > 1 || stops.length === 1, "Tab reached more than one control")
        // A list in the sheet may stand in the chain as one stop; every other control still
        // shown is reached (a running sheet may have dropped some meanwhile).
        for (const stop of stops) {
            if (!back && !inList(stop))
                test.verify(reached.some(item => within(item, stop)) || !stop.parent || !stop.visible, "Tab reached " + describe(stop))
        }
    }

    // Keys that the page behind would take reach nothing there, whether a control or the sheet
    // itself holds the focus.
    for (const holder of hasControls ? [stops[0], sheet.contentItem] : [sheet.contentItem]) {
        if (holder === stops[0])
            holder.forceActiveFocus(Qt.TabFocusReason)
        else
            sheet.focusSheet()
        for (const key of [Qt.Key_Down, Qt.Key_Up, Qt.Key_Home, Qt.Key_End, Qt.Key_F5])
            test.keyClick(key)
        test.keyClick(Qt.Key_Y, Qt.ControlModifier)
        if (holder === sheet.contentItem)
            test.keyClick(Qt.Key_Space)
        test.verify(sheet.holds(window.activeFocusItem), "a key moved the focus out to " + describe(window.activeFocusItem))
        test.compare(behind(), before, "a key reached the page behind the sheet")
    }

    // It closes and gives the focus back to its opener, whose ring shows again.
    if (hasControls)
        stops[0].forceActiveFocus(Qt.TabFocusReason)
    close()
    test.tryVerify(closed, 30000, "the sheet closed")
    test.tryVerify(() => window.activeFocusItem === opener, 30000,
                   "the focus went back to " + describe(opener) + ", not " + describe(window.activeFocusItem))
    test.tryVerify(() => ringShown(opener), 30000, "the opener shows its ring again: " + describe(opener))
}
