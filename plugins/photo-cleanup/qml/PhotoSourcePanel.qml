import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// Where the photos come from and the scan button. The library choice is there for the eye but
// this computer has no photo library: the choice stays on Folders and says so. The folders
// show as chips with a remove button, then "Add Folder…" and the note about subfolders.
Panel {
    id: panel
    required property PhotoCleanupModel model
    // The plugin's own task runs.
    property bool isBusy: false
    readonly property var texts: panel.model.texts

    Column {
        width: parent.width
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(sourceChoice.implicitHeight, scanButton.implicitHeight)
            GlassSegmentedControl {
                id: sourceChoice
                objectName: "sourceChoice"
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth
                options: [{ value: "library", title: panel.texts.sourceLibrary },
                          { value: "folders", title: panel.texts.sourceFolders }]
                selection: panel.model.source
                enabled: !panel.isBusy && panel.model.libraryAvailable
                opacity: enabled ? 1 : 0.6
                onSelectionRequested: (value) => panel.model.source = value
            }
            ToolbarActionButton {
                id: scanButton
                objectName: "scanButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                title: panel.model.scanTitle
                systemImage: "sparkle.magnifyingglass"
                isPrimary: true
                respectsOperationRunning: true
                operationRunning: panel.isBusy
                enabled: !panel.isBusy && panel.model.canScan
                onClicked: panel.model.scan()
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.5 }

        Column {
            width: parent.width
            spacing: 8
            visible: panel.model.source === "folders"

            Flickable {
                id: chipScroller
                objectName: "folderChips"
                width: parent.width
                height: chipRow.implicitHeight + 8
                contentWidth: chipRow.implicitWidth + 8
                contentHeight: height
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: chipRow
                    x: 4
                    y: 4
                    spacing: 8
                    Repeater {
                        model: panel.model.folderEntries
                        // The delegate reads the view around it by id (no bound component behaviour in this Qt).
                        // qmllint disable unqualified
                        PhotoFolderChip {
                            id: folderChip
                            required property var modelData
                            path: folderChip.modelData.path
                            name: folderChip.modelData.name
                            removeTip: panel.texts.removeFolder
                            removeEnabled: !panel.isBusy
                            onRemoveRequested: panel.model.removeFolder(folderChip.modelData.path)
                        }
                    }
                    ActionButton {
                        objectName: "addFolderButton"
                        kind: "quiet"
                        text: panel.texts.addFolder
                        enabled: !panel.isBusy
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: panel.model.chooseFolder()
                        onActiveFocusChanged: if (activeFocus) chipScroller.contentX = Math.max(0, chipScroller.contentWidth - chipScroller.width)
                    }
                }
            }
            KitText {
                width: parent.width
                text: panel.texts.foldersNote
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
            }
            Row {
                width: parent.width
                spacing: 6
                visible: !panel.model.libraryAvailable
                SymbolIcon { symbol: "info.circle.fill"; size: 12; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
                KitText {
                    objectName: "libraryUnavailable"
                    width: parent.width - 24
                    text: panel.texts.libraryUnavailable
                    font: Typography.caption
                    color: Theme.muted
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
