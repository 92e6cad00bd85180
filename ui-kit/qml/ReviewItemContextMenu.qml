import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// The context menu of a review item for feature pages' own rows: Quick Look (when offered),
// then Show in File Manager. Open it with popup().
Menu {
    id: menu
    required property string path
    required property ReviewQuickLook quickLook
    property bool canPreview: true
    property bool isProtected: false

    MenuItem {
        objectName: "menuQuickLook"
        text: Localization.quickLookText
        visible: menu.canPreview
        height: visible ? implicitHeight : 0
        onTriggered: menu.quickLook.preview(menu.path, menu.isProtected)
    }
    MenuItem {
        objectName: "menuReveal"
        text: Localization.showInFileManagerText
        onTriggered: ReviewActions.revealInFileManager(menu.path)
    }
}
