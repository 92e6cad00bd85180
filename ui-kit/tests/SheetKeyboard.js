.pragma library

// The check every sheet of the application passes while it is open: the Qt Quick tests of the
// kit, the market, the settings page and the features run it on their own sheets over their
// real pages. `test` is the calling TestCase, `sheet` the open kit ModalSheet, `opener` the item
// that held the keyboard focus when it opened, `behind()` a text of the page state behind the
// sheet that no key may change, and `close()` presses what closes the sheet (Escape by default)
// and `closed()` tells when it is gone.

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

function describe(item) {
    return item ? String(item) + " " + (item.objectName || "") : "nothing"
}

function holdsKeyboard(test, sheet, opener, behind, options) {
    const close = options && options.close ? options.close : () => test.keyClick(Qt.Key_Escape)
    const closed = options && options.closed ? options.closed : () => !sheet || !sheet.visible
    const window = sheet.focusWindow
    // It took the focus when it opened.
    test.tryVerify(() => sheet.holds(window.activeFocusItem), 2000,
                   "the sheet has the focus, not " + describe(window.activeFocusItem))
    const stops = tabStops(sheet.contentItem)
    test.verify(stops.length > 0, "the sheet has controls")
    const before = behind()

    // Tab from the first control cycles through the sheet's own controls and comes back;
    // Shift+Tab as well, the other way round.
    stops[0].forceActiveFocus(Qt.TabFocusReason)
    const reached = []
    for (let i = 0; i < stops.length; ++i) {
        test.keyClick(Qt.Key_Tab)
        const at = window.activeFocusItem
        test.verify(sheet.holds(at), "Tab left the sheet for " + describe(at))
        reached.push(at)
    }
    test.verify(reached[reached.length - 1] === stops[0],
                "Tab came back to the first control, not " + describe(reached[reached.length - 1]))
    for (const stop of stops)
        test.verify(reached.indexOf(stop) >= 0, "Tab reached " + describe(stop))
    for (let i = 0; i < stops.length; ++i) {
        test.keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        test.verify(sheet.holds(window.activeFocusItem), "Shift+Tab left the sheet for " + describe(window.activeFocusItem))
    }
    test.verify(window.activeFocusItem === stops[0], "Shift+Tab came back to the first control")

    // Keys that the page behind would take reach nothing there, whether a control or the sheet
    // itself holds the focus.
    for (const holder of [stops[0], sheet.contentItem]) {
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

    // It closes and gives the focus back to its opener.
    stops[0].forceActiveFocus(Qt.TabFocusReason)
    close()
    test.tryVerify(closed, 2000, "the sheet closed")
    test.tryVerify(() => window.activeFocusItem === opener, 2000,
                   "the focus went back to " + describe(opener) + ", not " + describe(window.activeFocusItem))
}
