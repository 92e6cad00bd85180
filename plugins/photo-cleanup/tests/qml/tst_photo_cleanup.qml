import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.PhotoCleanup
import "../../../../ui-kit/tests/SheetKeyboard.js" as SheetKeyboard

// `photoModel` and `photoSupport` are context properties of the test's engine.
// qmllint disable unqualified
// The page over the real model on in-memory services and a generated folder of ten photos
// (two similar groups, an old and a recent screenshot, a blurred photo, three others):
// the header's Select All and Select None, a tile's mark, the preview and removal sheets, the
// removal's key, the folder chips and the keyboard.
Item {
    id: root
    width: 1100
    height: 1600

    // How many trash requests there were when the removal sheet closed.
    property int requestsWhenSheetClosed: -1

    Component {
        id: imageComponent
        PhotoImage { width: 200; height: 200; pageModel: photoModel }
    }

    Component {
        id: pageComponent
        PhotoCleanupView { anchors.fill: parent; pageModel: photoModel }
    }

    TestCase {
        id: testCase
        name: "PhotoCleanupPage"
        when: windowShown

        property var page: null

        function init() {
            Localization.preference = "english"
            photoSupport.reset()
            page = createTemporaryObject(pageComponent, root)
            verify(page !== null)
            tryCompare(photoModel, "hasReport", true, 30000)
            waitForRendering(page)
        }

        function tileCount() { return photoModel.photos(photoModel.category).length }
        function firstTile() {
            const content = findChild(page, "categoryContent")
            for (let i = 0; i < 200; ++i) {
                const tile = findChildOfType(content, "PhotoTile")
                if (tile) return tile
            }
            return null
        }
        function findChildOfType(item, typeName) {
            if (!item) return null
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.toggleRequested !== undefined && child.previewRequested !== undefined) return child
                const found = findChildOfType(child, typeName)
                if (found) return found
            }
            return null
        }

        function test_theHeaderSelectsAllAndNone() {
            photoModel.category = "screenshots"
            const header = findChild(page, "categoryHeader")
            tryCompare(findChild(header, "headerTitle"), "text", "Screenshots", 30000)
            compare(header.info.canSelectNone, true, "the old screenshot is selected by default")
            mouseClick(findChild(header, "selectNoneButton"))
            tryCompare(findChild(header, "selectNoneButton"), "enabled", false, 30000)
            compare(findChild(page, "categoryTile_screenshots").tile.selectedText, "")
            mouseClick(findChild(header, "selectAllButton"))
            tryCompare(findChild(page, "categoryTile_screenshots").tile, "selectedText", "2 selected", 30000)
            compare(findChild(header, "selectNoneButton").enabled, true)
            photoModel.category = "all"
            tryCompare(findChild(header, "selectAllButton"), "visible", false, 30000)
            verify(findChild(header, "reviewButton").visible)
        }

        function test_aTileTogglesItsMark() {
            photoModel.category = "all"
            waitForRendering(page)
            const tile = firstTile()
            verify(tile !== null)
            const id = tile.item.id
            const was = photoModel.isSelected(id)
            compare(tile.isSelected, was)
            mouseClick(tile, 20, 20)
            tryCompare(tile, "isSelected", !was, 30000)
            compare(photoModel.isSelected(id), !was)
            compare(tile.Accessible.description, !was ? "Will be removed" : "Kept")
            mouseClick(tile, 20, 20)
            tryCompare(tile, "isSelected", was, 30000)
        }

        // The preview, the removal confirmation and the review, opened from the keyboard, hold
        // it: Tab stays inside, no key ticks a photo or switches the category behind, Escape
        // closes them and the tile or button that opened them has the focus again.
        function test_theSheetsHoldTheKeyboard() {
            photoModel.category = "all"
            waitForRendering(page)
            const behind = () => JSON.stringify([photoModel.selectedCount, photoModel.category])
            const tile = firstTile()
            tile.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const preview = findChild(page, "previewSheet")
            tryCompare(preview, "opened", true, 30000)
            SheetKeyboard.holdsKeyboard(testCase, preview, tile, behind, { closed: () => page.preview === null })

            const remove = findChild(page, "actionBarRemove")
            tryCompare(findChild(page, "actionBar"), "opacity", 1, 30000)
            remove.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const removal = findChild(page, "removalSheet")
            tryCompare(removal, "opened", true, 30000)
            // The removal opens on its default, the move to the Trash (which can be undone),
            // with its ring.
            SheetKeyboard.holdsKeyboard(testCase, removal, remove, behind,
                                        { closed: () => !page.confirmingRemoval, opensOn: findChild(removal.contentItem, "removalConfirm") })

            // The one-by-one review of the category.
            const review = findChild(page, "reviewButton")
            review.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const reviewSheet = findChild(page, "reviewSheet")
            tryCompare(reviewSheet, "opened", true, 30000)
            SheetKeyboard.holdsKeyboard(testCase, reviewSheet, review, behind, { closed: () => !reviewSheet.visible })
        }

        function test_thePreviewSheetClosesOnReturnAndEscape() {
            photoModel.category = "all"
            waitForRendering(page)
            const tile = firstTile()
            tile.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function() { return page.preview !== null }, 30000)
            compare(page.preview.id, tile.item.id)
            const sheet = findChild(page, "previewSheet")
            tryCompare(sheet, "opened", true, 30000)
            tryCompare(findChild(sheet.contentItem, "photoPicture"), "status", Image.Ready, 30000)
            keyClick(Qt.Key_Return)
            tryCompare(page, "preview", null, 30000)
            mouseDoubleClickSequence(tile, 20, 20)
            tryVerify(function() { return page.preview !== null }, 30000)
            tryCompare(sheet, "opened", true, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(page, "preview", null, 30000)
        }

        function test_theRemovalSheetClosesBeforeTheRemovalStarts() {
            const before = photoSupport.trashRequests()
            compare(photoModel.selectedCount, 4)
            const bar = findChild(page, "actionBar")
            tryCompare(bar, "opacity", 1, 30000)
            compare(findChild(bar, "actionBarCount").text, "4 selected")
            mouseClick(findChild(bar, "actionBarRemove"))
            tryCompare(page, "confirmingRemoval", true, 30000)
            const sheet = findChild(page, "removalSheet")
            tryCompare(sheet, "opened", true, 30000)
            compare(findChild(sheet.contentItem, "removalTitle").text, "Remove 4 items?")
            root.requestsWhenSheetClosed = -1
            const watch = Qt.createQmlObject("import QtQuick; Connections { function onConfirmingRemovalChanged() { if (!target.confirmingRemoval) root.requestsWhenSheetClosed = photoSupport.trashRequests() } }", root)
            watch.target = page
            keyClick(Qt.Key_Return)
            tryCompare(page, "confirmingRemoval", false, 30000)
            compare(root.requestsWhenSheetClosed, before, "the sheet closed before the removal was asked")
            tryCompare(photoModel, "hasLastCleanup", true, 30000)
            compare(photoSupport.trashRequests(), before + 1)
            tryCompare(findChild(page, "doneBanner"), "visible", true, 30000)
            compare(findChild(page, "doneTitle").text.indexOf("Cleaned 4 items"), 0)
            compare(photoModel.selectedCount, 0)
            tryCompare(findChild(page, "actionBar"), "visible", false, 30000)
            watch.destroy()
        }

        function test_theSheetsButtonsAreReachedByTab() {
            mouseClick(findChild(page, "actionBarRemove"))
            const sheet = findChild(page, "removalSheet")
            tryCompare(sheet, "opened", true, 30000)
            const cancel = findChild(sheet.contentItem, "removalCancel")
            const confirm = findChild(sheet.contentItem, "removalConfirm")
            cancel.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(confirm.activeFocus)
            verify(findChild(confirm, "focusRing").visible)
            keyClick(Qt.Key_Tab)
            verify(cancel.activeFocus, "the focus stays in the sheet")
            verify(findChild(cancel, "focusRing").visible)
            keyClick(Qt.Key_Space)
            tryCompare(page, "confirmingRemoval", false, 30000)
            compare(photoModel.hasLastCleanup, false, "Cancel removed nothing")

            page.preview = photoModel.photos("all")[0]
            const preview = findChild(page, "previewSheet")
            tryCompare(preview, "opened", true, 30000)
            const done = findChild(preview.contentItem, "previewDone")
            keyClick(Qt.Key_Tab)
            verify(done.activeFocus)
            verify(findChild(done, "focusRing").visible)
            keyClick(Qt.Key_Space)
            tryCompare(page, "preview", null, 30000)
        }

        function test_escapeCancelsTheRemovalSheet() {
            mouseClick(findChild(page, "actionBarRemove"))
            tryCompare(findChild(page, "removalSheet"), "opened", true, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(page, "confirmingRemoval", false, 30000)
            compare(photoModel.hasLastCleanup, false)
        }

        function test_ctrlDeleteOpensTheRemovalSheetOnlyWithASelection() {
            page.forceActiveFocus()
            keyClick(Qt.Key_Delete, Qt.ControlModifier)
            tryCompare(page, "confirmingRemoval", true, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(page, "confirmingRemoval", false, 30000)
            photoModel.deselectAll("all")
            compare(photoModel.selectedCount, 0)
            page.forceActiveFocus()
            keyClick(Qt.Key_Delete, Qt.ControlModifier)
            wait(50)
            compare(page.confirmingRemoval, false)
        }

        function test_foldersAreAddedAndRemovedAsChips() {
            const chips = findChild(page, "folderChips")
            compare(photoModel.folderEntries.length, 1)
            photoSupport.answerChooserWithOtherFolder()
            mouseClick(findChild(page, "addFolderButton"))
            tryCompare(photoModel.folderEntries, "length", 2, 30000)
            compare(photoModel.folderEntries[1].name, "Other")
            compare(photoModel.hasReport, false, "a new folder clears the report")
            tryVerify(function() { return findChild(chips, "folderName") !== null }, 30000)
            // The second chip's remove button.
            let removeButtons = []
            function collect(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    if (item.children[i].objectName === "removeFolderButton") removeButtons.push(item.children[i])
                    collect(item.children[i])
                }
            }
            collect(chips)
            compare(removeButtons.length, 2)
            mouseClick(removeButtons[1])
            tryCompare(photoModel.folderEntries, "length", 1, 30000)
            compare(photoModel.folders[0].indexOf("Pictures") > 0, true)
        }

        function test_everyControlIsReachedByTabWithAFocusRing() {
            photoModel.category = "screenshots"
            waitForRendering(page)
            const scan = findChild(page, "scanButton")
            scan.forceActiveFocus()
            verify(scan.activeFocus)
            const names = ["removeFolderButton", "addFolderButton", "categoryTile_similar", "categoryTile_screenshots",
                           "categoryTile_blurry", "categoryTile_all", "reviewButton", "selectAllButton", "selectNoneButton"]
            for (const name of names) {
                keyClick(Qt.Key_Tab)
                const control = findChild(page, name)
                verify(control.activeFocus, name)
                verify(findChild(control, "focusRing").visible, name + " shows its focus ring")
            }
            keyClick(Qt.Key_Tab)
            const tile = firstTile()
            verify(tile.activeFocus, "then the photos")
            compare(tile.isSelected, true, "the old screenshot comes first")
            verify(findChild(tile, "focusRing").visible)
            const was = tile.isSelected
            keyClick(Qt.Key_Space)
            tryCompare(tile, "isSelected", !was, 30000)
            for (let i = 0; i < 20 && !findChild(page, "actionBarRemove").activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(findChild(page, "actionBarRemove").activeFocus, "the action bar's button")
            keyClick(Qt.Key_Space)
            tryCompare(page, "confirmingRemoval", true, 30000)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Escape)
            tryCompare(page, "confirmingRemoval", false, 30000)
            // A category tile opens its category from the keyboard.
            findChild(page, "categoryTile_blurry").forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryCompare(photoModel, "category", "blurry", 30000)
            findChild(page, "categoryTile_all").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(photoModel, "category", "all", 30000)
        }

        function test_aPhotoWithoutACopyShowsThePlaceholderOrTheFailure() {
            const small = createTemporaryObject(imageComponent, root, { photoId: "/not/in/the/report.jpg", isLarge: false })
            const large = createTemporaryObject(imageComponent, root, { photoId: "/not/in/the/report.jpg", isLarge: true })
            tryCompare(large, "state_", "failed", 30000)
            verify(findChild(large, "previewFailure").visible)
            compare(small.state_, "placeholder", "a tile keeps its placeholder")
            const known = createTemporaryObject(imageComponent, root, { photoId: photoModel.photos("all")[0].id, isLarge: true, pixels: 400 })
            tryCompare(known, "state_", "picture", 30000)
        }

        // A removal that left one chosen photo where it was (changed since the scan): the done
        // banner names that photo and tells why, inside the banner, in either language.
        function test_theDoneBannerNamesThePhotoItKeptAndWhy() {
            const chosen = photoModel.selectedIds
            verify(chosen.length >= 2)
            photoSupport.keepOnRemoval(chosen[0], "changed since scan")
            const name = chosen[0].substring(chosen[0].lastIndexOf("/") + 1)
            const bar = findChild(page, "actionBar")
            tryCompare(bar, "opacity", 1, 30000)
            mouseClick(findChild(bar, "actionBarRemove"))
            tryCompare(page, "confirmingRemoval", true, 30000)
            tryCompare(findChild(page, "removalSheet"), "opened", true, 30000)
            keyClick(Qt.Key_Return)
            tryCompare(photoModel, "hasLastCleanup", true, 30000)
            const banner = findChild(page, "doneBanner")
            tryCompare(banner, "visible", true, 30000)
            compare(findChild(banner, "doneFailed").text, "1 item could not be moved.")
            const kept = findChild(banner, "doneKept")
            verify(kept, "the banner has no line for what it kept")
            tryCompare(kept, "visible", true, 30000)
            compare(kept.text, "Changed since scan: " + name + ". This file was modified, replaced, or moved after the "
                    + "scan, so it is not what you reviewed and Sorvi left it alone. Scan again before deciding.")
            waitForRendering(banner)
            verify(kept.height > 0)
            verify(kept.mapToItem(banner, 0, kept.height).y <= banner.height, "the line runs out of the banner")
            Localization.preference = "chinese"
            tryCompare(kept, "text", "扫描后有变化：" + name + "。这个文件在扫描后被修改、替换或移动过，和你看到的不一样了，"
                       + "所以 Sorvi 没有动它。重新扫描后再决定。", 30000)
            Localization.preference = "english"
        }

        function test_theNoticeIsDismissed() {
            photoModel.category = "similar"
            const groups = photoModel.groups()
            // The best photo of a group whose others are marked: it stays, with the notice.
            photoModel.toggle(groups[0].items[0].id)
            const banner = findChild(page, "noticeBanner")
            tryCompare(banner, "visible", true, 30000)
            compare(findChild(banner, "noticeText").text, "Each group of similar photos keeps at least one.")
            mouseClick(findChild(banner, "noticeDismiss"))
            tryCompare(banner, "visible", false, 30000)
        }
    }
}
