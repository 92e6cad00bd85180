import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.StorageAnalysis

// Delegates read the enclosing component by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// The report on screen: the switch between the folder's contents and the largest files below
// it, a hint, then the rows (with "Up One Level" above the contents) driven by the mouse and by
// the browser keys. The page owns the list mode and the highlight; rows ask for a move to Trash
// through `trashRequested`.
Item {
    id: browser
    required property StorageAnalysisModel pageModel
    property string listMode: "contents"
    property string highlighted: ""
    // While a popup of the page is open the browser keys rest.
    property bool keysSuspended: false
    readonly property var rows: browser.listMode === "largeFiles" ? browser.pageModel.largeFileRows : browser.pageModel.entryRows
    readonly property var texts: browser.pageModel.texts
    readonly property bool showsParent: browser.listMode === "contents" && browser.pageModel.parentPath !== ""
    signal listModeRequested(string mode)
    signal highlightRequested(string id)
    signal trashRequested(var entry)

    function openEntry(entry) {
        if (!entry.hasPath || entry.path === "")
            return
        if (entry.isDirectory) {
            browser.pageModel.openFolder(entry.path)
            return
        }
        browser.highlightRequested(entry.id)
        ReviewActions.revealInFileManager(entry.path)
    }
    function openInApp(entry) {
        if (!entry.hasPath)
            return
        // Programs and desktop entries are never run: they are shown in the file manager. The
        // model looks at the file off the window's thread and answers with openAnswered.
        browser.pageModel.openInApp(entry.path)
    }
    Connections {
        target: browser.pageModel
        function onOpenAnswered(path, inApp) {
            if (inApp)
                ReviewActions.openInDefaultApp(path)
            else
                ReviewActions.revealInFileManager(path)
        }
    }
    // Gives the keyboard back to the row of `path`, on its Move to Trash button, when that row
    // is listed: false when it is not.
    function focusRow(path) {
        return browser.focusRowAt(browser.indexOfPath(path))
    }
    // The index of the row of `path`, or -1.
    function indexOfPath(path) {
        for (let i = 0; i < browser.rows.length; ++i) {
            if (browser.rows[i].path === path)
                return i
        }
        return -1
    }
    // Gives the keyboard to the row at `index`, or to the last row when the list ends before it
    // (the neighbour of a row that left the end): false when no row is listed.
    function focusRowAt(index) {
        if (index < 0 || browser.rows.length === 0)
            return false
        const at = Math.min(index, browser.rows.length - 1)
        list.positionViewAtIndex(at, ListView.Contain)
        list.forceLayout()
        const row = list.itemAtIndex(at)
        if (!row)
            return false
        row.focusTrashButton()
        return true
    }
    function goUp() {
        if (browser.pageModel.parentPath !== "")
            browser.pageModel.goToParent()
    }

    Row {
        id: header
        width: parent.width
        height: modeSwitch.implicitHeight
        GlassSegmentedControl {
            id: modeSwitch
            objectName: "listModeSwitch"
            width: 240
            options: [{ value: "contents", title: browser.pageModel.contentsTitle },
                      { value: "largeFiles", title: browser.pageModel.largeFilesTitle }]
            selection: browser.listMode
            onSelectionRequested: (value) => browser.listModeRequested(value)
        }
        Item { width: Math.max(12, header.width - modeSwitch.width - hint.implicitWidth); height: 1 }
        KitText {
            id: hint
            objectName: "listHint"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, header.width - modeSwitch.width - 12)
            elide: Text.ElideRight
            text: browser.listMode === "largeFiles" ? browser.texts.largeFilesHint : browser.texts.contentsHint
            font: Typography.caption
            color: Theme.quiet
        }
    }

    ListView {
        id: list
        objectName: "browserList"
        anchors.top: header.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 2
        topMargin: 2
        bottomMargin: 2
        boundsBehavior: Flickable.StopAtBounds
        model: browser.rows
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        header: Item {
            width: list.width
            height: browser.showsParent ? 38 : 0
            AnalysisParentRow {
                objectName: "parentRow"
                visible: browser.showsParent
                width: parent.width
                title: browser.texts.upOneLevel
                help: browser.texts.parentRowHelp
                parentName: browser.pageModel.parentName
                onClicked: browser.goUp()
            }
        }
        footer: Item {
            width: list.width
            height: browser.rows.length === 0 ? Math.max(160, list.height - 40) : 0
            EmptyState {
                objectName: "emptyList"
                anchors.fill: parent
                visible: browser.rows.length === 0
                systemImage: "tray"
                title: browser.listMode === "largeFiles" ? browser.texts.emptyLargeTitle : browser.texts.emptyContentsTitle
                subtitle: browser.listMode === "largeFiles" ? browser.texts.emptyLargeSubtitle : browser.texts.emptyContentsSubtitle
            }
        }
        delegate: AnalysisBrowserRow {
            required property var modelData
            required property int index
            objectName: "row-" + modelData.name
            width: list.width
            entry: modelData
            texts: browser.texts
            isHighlighted: browser.highlighted !== "" && browser.highlighted === modelData.id
            onOpenRequested: browser.openEntry(modelData)
            onRevealRequested: if (modelData.hasPath) ReviewActions.revealInFileManager(modelData.path)
            onOpenInAppRequested: browser.openInApp(modelData)
            onTrashRequested: browser.trashRequested(modelData)
        }
    }

    // The highlighted row is scrolled into view.
    onHighlightedChanged: {
        if (browser.highlighted === "")
            return
        for (let i = 0; i < browser.rows.length; ++i) {
            if (browser.rows[i].id === browser.highlighted) {
                list.positionViewAtIndex(i, ListView.Contain)
                return
            }
        }
    }

    AnalysisBrowserKeyboard {
        id: keyboard
        objectName: "browserKeyboard"
        target: browser
        active: browser.visible
        suspended: browser.keysSuspended
        ids: browser.rows.map(row => row.id)
        highlighted: browser.highlighted
        onHighlightedChanged: if (keyboard.highlighted !== browser.highlighted) browser.highlightRequested(keyboard.highlighted)
        onOpenRequested: (id) => {
            for (let i = 0; i < browser.rows.length; ++i) {
                if (browser.rows[i].id === id) {
                    browser.openEntry(browser.rows[i])
                    return
                }
            }
        }
        onParentRequested: browser.goUp()
    }
}
