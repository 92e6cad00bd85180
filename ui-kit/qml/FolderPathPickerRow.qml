import QtQuick
import Sorvi.Kit

// The current folder of a folder-based page: an optional back button, the path (from the home
// folder on, "~/…", when it lies there; shortened in the middle) and a button to choose another
// folder. Both buttons ignore the running-operation
// state; the caller disables them.
Item {
    id: row
    property string path
    // The home folder the path is shown from; empty: the path as it is.
    property string homePath
    property bool hasBack: false
    property bool backDisabled: false
    property var backHelp: null
    property string chooseTitle
    property bool chooseDisabled: false
    signal backRequested()
    signal chooseRequested()

    implicitHeight: 36
    implicitWidth: 400

    ToolbarIconButton {
        id: back
        objectName: "backButton"
        visible: row.hasBack
        systemImage: "chevron.left"
        help: KitRules.folderBackHelp(row.backHelp, Localization.english)
        respectsOperationRunning: false
        enabled: !row.backDisabled
        onClicked: row.backRequested()
    }
    Surface {
        role: "field"
        x: row.hasBack ? back.width + 10 : 0
        width: choose.x - x - 10
        height: 36
        Accessible.role: Accessible.StaticText
        Accessible.name: KitRules.currentPathLabel(Localization.english)
        Accessible.description: row.path
        KitText {
            objectName: "pathText"
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            verticalAlignment: Text.AlignVCenter
            text: KitRules.shownPath(row.path, row.homePath)
            font.family: "monospace"
            font.pixelSize: 12
            elide: Text.ElideMiddle
        }
    }
    ToolbarActionButton {
        id: choose
        objectName: "chooseButton"
        anchors.right: parent.right
        title: row.chooseTitle
        systemImage: "folder"
        isPrimary: false
        respectsOperationRunning: false
        enabled: !row.chooseDisabled
        onClicked: row.chooseRequested()
    }
}
