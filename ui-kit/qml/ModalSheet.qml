import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sorvi.Kit

// The kit's one sheet container, for every sheet and dialog of the application and its
// features: a dimmed layer over the whole window with the sheet's panel centred on it. While it
// is open it holds the keyboard: it is a modal popup, so Tab and Shift+Tab cycle through its own
// controls only and no key or click reaches the page behind. It takes the keyboard focus when
// it opens (a control inside that asks for `focus` keeps it) and gives it back to the item that
// held it before (the opener) when it closes or goes away.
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
    // The item that held the keyboard focus when the sheet opened; it gets it back.
    property Item opener: null
    property bool openerRing: false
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
        // A control gets its ring back only if it showed it; plain items ring on any focus.
        sheet.openerRing = !!sheet.opener && sheet.opener.visualFocus !== false
        if (window)
            KeyboardFocus.follow(window.window)
    }
    onOpened: layer.forceActiveFocus()
    onClosed: {
        // Opened again, it starts afresh rather than on the control last used.
        KeyboardFocus.clearFocusWithin(layer)
        sheet.giveBack()
    }
    Component.onDestruction: if (sheet.opened) sheet.giveBack()

    // Whether the item lies inside the sheet (its own popups' items excepted).
    function holds(item) {
        for (let at = item; at; at = at.parent) {
            if (at === layer)
                return true
        }
        return false
    }
    function giveBack() {
        const to = sheet.opener
        sheet.opener = null
        if (!to || !to.visible)
            return
        to.forceActiveFocus(sheet.openerRing ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    // The sheet itself takes the keyboard, no control inside it: Return then presses the
    // default button and Tab goes to the first control.
    function focusSheet() {
        KeyboardFocus.clearFocusWithin(layer)
        layer.forceActiveFocus()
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
        anchors.fill: parent
        focus: true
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
            anchors.fill: parent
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
            anchors.centerIn: parent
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
