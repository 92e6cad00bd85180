import QtQuick
import QtQuick.Window
import Sorvi.Kit

// The in-application preview of one review item (picture, plain text or folder listing), shown
// while its coordinator asks for it; closing it (also Escape, in the view) tells the coordinator.
Window {
    id: window
    required property ReviewQuickLook quickLook
    width: 720
    height: 540
    visible: quickLook.shown
    title: quickLook.currentPath
    color: Theme.canvas
    onClosing: quickLook.shown = false
    // The preview takes the keyboard when it shows, so Escape reaches it, and hands it back to
    // the window it previews for when it goes.
    onVisibleChanged: {
        if (visible)
            requestActivate()
        else if (transientParent)
            transientParent.requestActivate()
    }

    QuickLookView {
        anchors.fill: parent
        quickLook: window.quickLook
    }
}
