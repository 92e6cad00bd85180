import QtQuick
import Sorvi.Kit

// Quick Look and Show in File Manager as two icon buttons, for feature pages whose review lists
// draw their own rows. Quick Look is left out when `canPreview` is false; it previews through
// the page's coordinator with the item's protection flag.
Row {
    id: buttons
    required property string path
    required property ReviewQuickLook quickLook
    property bool canPreview: true
    property bool isProtected: false

    spacing: 6
    ReviewIconButton {
        objectName: "quickLookButton"
        visible: buttons.canPreview
        systemImage: "eye"
        help: Localization.quickLookText
        onClicked: buttons.quickLook.preview(buttons.path, buttons.isProtected)
    }
    ReviewIconButton {
        objectName: "revealButton"
        systemImage: "folder"
        help: Localization.showInFileManagerText
        onClicked: ReviewActions.revealInFileManager(buttons.path)
    }
}
