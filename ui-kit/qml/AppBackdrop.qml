import QtQuick
import Sorvi.Kit

// The bottom layer of the main window: the window colour, optionally the chosen background
// picture under a translucent layer of the window colour, and optionally a tint in the health
// score's colour. Takes no clicks, hover or scrolling.
Item {
    id: backdrop
    // The health score, or null for no aura.
    property var score: null
    property url backgroundImageUrl
    property int backgroundImageRevision: 0
    readonly property bool hasPicture: String(backgroundImageUrl).length > 0
    readonly property bool hasAura: score !== null && score !== undefined

    enabled: false

    Rectangle { anchors.fill: parent; color: Theme.canvas }
    WindowBackgroundImage {
        objectName: "backgroundImage"
        anchors.fill: parent
        visible: backdrop.hasPicture
        source: backdrop.hasPicture ? backdrop.backgroundImageUrl : ""
        revision: backdrop.backgroundImageRevision
    }
    Rectangle {
        objectName: "pictureOverlay"
        anchors.fill: parent
        visible: backdrop.hasPicture
        color: Theme.canvas
        opacity: Theme.dark ? Theme.backdropImageOverlayDark : Theme.backdropImageOverlayLight
    }
    Rectangle {
        objectName: "aura"
        anchors.fill: parent
        visible: backdrop.hasAura
        color: backdrop.hasAura ? Theme[Theme.healthRole(backdrop.score)] : "transparent"
        opacity: Theme.dark ? Theme.healthAuraOpacityDark : Theme.healthAuraOpacityLight
    }
}
