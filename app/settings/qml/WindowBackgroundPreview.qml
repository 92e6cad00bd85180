import QtQuick
import Sorvi.Kit
import Sorvi.Settings

// The square thumbnail of the window background: the chosen image faintly under the canvas
// wash, or a computer symbol when none is chosen. The image is decoded off the main thread at
// no more than SettingsRules.backgroundPreviewMaxPixels on its longer side; a new identity
// (path and revision) drops the old thumbnail and loads afresh.
Item {
    id: preview
    // Local file path of the image, or "" for none.
    property string path
    property int revision: 0
    property real previewSize: 80
    readonly property string identity: SettingsRules.backgroundPreviewIdentity(path, revision)
    width: previewSize
    height: previewSize

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.12)
    }
    SymbolIcon {
        objectName: "previewSymbol"
        anchors.centerIn: parent
        visible: preview.path.length === 0
        symbol: "desktopcomputer"
        size: 22
        color: Theme.quiet
    }
    Loader {
        objectName: "previewImageLoader"
        anchors.fill: parent
        active: preview.path.length > 0
        // A new identity builds a new image item, so a replaced file with the same path reloads.
        sourceComponent: preview.path.length > 0 ? imageComponent : null
        property string loadedIdentity: preview.identity
        onLoadedIdentityChanged: if (active) { active = false; active = true }
    }
    // The component reads the preview by id (no bound component behaviour before Qt 6.5).
    // qmllint disable unqualified
    Component {
        id: imageComponent
        Item {
            Item {
                anchors.fill: parent
                clip: true
                Image {
                    objectName: "previewImage"
                    anchors.fill: parent
                    asynchronous: true
                    cache: false
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: SettingsRules.backgroundPreviewMaxPixels()
                    sourceSize.height: SettingsRules.backgroundPreviewMaxPixels()
                    source: SettingsRules.fileUrl(preview.path)
                }
            }
            Rectangle {
                anchors.fill: parent
                color: Theme.canvas
                opacity: SettingsRules.backgroundWashOpacity(Theme.dark)
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 0.8
        border.color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.35)
    }
}
