import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.ICloudCleanup

// qmllint disable unqualified

// The page's states and its own view state (selection, filter, alerts), worked from the
// keyboard: Tab visits every control with its ring, Space presses it.
Item {
    id: root
    width: 1100
    height: 760

    Component {
        id: pageComponent
        ICloudCleanupView { anchors.fill: parent; pageModel: iCloudModel }
    }

    TestCase {
        name: "ICloudCleanupPage"
        when: windowShown

        property var page: null

        function init() {
            Localization.preference = "english"
            iCloudTestSupport.haveDrive(false)
            iCloudTestSupport.forget()
            iCloudTestSupport.answerChooser("")
            page = createTemporaryObject(pageComponent, root)
            verify(page !== null)
            waitForRendering(page)
        }

        // The controls a Tab can reach, in item-tree order.
        function tabStops(item, out) {
            if (!item.visible || !item.enabled) return out
            if (item.activeFocusOnTab) out.push(item)
            for (let i = 0; i < item.children.length; ++i) tabStops(item.children[i], out)
            return out
        }
        function walkWithRings(controls) {
            controls[0].forceActiveFocus(Qt.TabFocusReason)
            for (let i = 1; i < controls.length; ++i) {
                keyClick(Qt.Key_Tab)
                const item = page.Window.activeFocusItem
                verify(item === controls[i], "stop " + i + ": " + item + " for " + controls[i].objectName)
                const ring = findChild(item, "focusRing")
                verify(ring !== null && ring.visible, "ring of " + item.objectName)
            }
        }
        function press(objectName) {
            const item = findChild(page, objectName)
            verify(item, objectName)
            item.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
        }

        // This computer has no iCloud Drive: the page says so plainly and offers nothing to allow,
        // no promise of cloud files and no grant.
        function test_withoutICloudDriveThePageSaysSoAndOffersNothing() {
            compare(page.pageState, "invite")
            verify(findChild(page, "invitation").visible)
            compare(page.subtitle, "Manage the files in iCloud Drive.")
            compare(findChild(page, "inviteTitle").text, "This Computer Has No iCloud Drive")
            compare(findChild(page, "inviteText").text, "iCloud Cleanup works only inside ~/Library/Mobile "
                    + "Documents/com~apple~CloudDocs. This computer has no such folder, so there is nothing to check here.")
            verify(!findChild(page, "badges").visible)
            verify(!findChild(page, "chooseFolderButton").visible)
            compare(tabStops(page, []).length, 0)
        }

        function test_theInvitationsButtonOpensTheChooser() {
            iCloudTestSupport.haveDrive(true)
            compare(page.pageState, "invite")
            verify(findChild(page, "invitation").visible)
            const stops = tabStops(page, [])
            compare(stops.map(c => c.objectName), ["chooseFolderButton"])
            compare(findChild(page, "inviteTitle").text, "Choose a Folder to Manage")
            compare(findChild(page, "inviteText").text, "Sorvi lists the files in the folder you choose; it simply "
                    + "remembers that folder until you forget it. Scanning reads metadata only and never changes or "
                    + "deletes content automatically.")
            compare([findChild(page, "badge0").visible, findChild(page, "badge1").visible], [true, true])
            compare(findChild(page, "badge2"), null)

            // A folder outside iCloud Drive: the alert says why, and the page stays on the invitation.
            iCloudTestSupport.answerChooser("/home/you/Desktop")
            press("chooseFolderButton")
            const alert = findChild(page, "authorizationAlert")
            tryCompare(alert, "opened", true, 30000)
            compare(findChild(alert.contentItem, "alertTitle").text, "Sorvi")
            compare(findChild(alert.contentItem, "alertMessage").text,
                    "Choose iCloud Drive (~/Library/Mobile Documents/com~apple~CloudDocs) or a folder inside it. "
                    + "Other locations are not accepted.")
            const ok = findChild(alert.contentItem, "alertOK")
            ok.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(alert, "opened", false, 30000)
            compare(iCloudModel.authorizationError, "")
            compare(page.pageState, "invite")

            // The chooser's answer is allowed and listed.
            iCloudTestSupport.answerChooser(iCloudTestSupport.docsFolder())
            press("chooseFolderButton")
            tryVerify(() => page.pageState !== "invite", 30000)
            compare(iCloudModel.hasFolder, true)
            verify(findChild(page, "folderPath").text.endsWith("/Library/Mobile Documents/com~apple~CloudDocs/Docs"))
        }

        function test_theListingsControlsAndSelectionRules() {
            iCloudTestSupport.listFolder()
            tryCompare(page, "pageState", "list", 30000)
            compare(findChild(page, "metric0").value, "3")
            compare(findChild(page, "metric2").value, "1 cloud only")

            const stops = tabStops(page, []).map(c => c.objectName)
            for (const name of ["removeAccessButton", "changeFolderButton", "scanButton", "segment0", "segment1",
                                "segment2", "selectButton"])
                verify(stops.indexOf(name) >= 0, name + " in " + stops)
            walkWithRings(tabStops(page, []))

            // Nothing selected: the delete button is disabled, in the bar and in the alert.
            compare(page.selectedPaths.length, 0)
            compare(findChild(page, "commitButton").enabled, false)
            page.showingTrashConfirmation = true
            const dialog = findChild(page, "removalConfirmation")
            tryCompare(dialog, "opened", true, 30000)
            compare(findChild(dialog.contentItem, "confirmRemoval").enabled, false)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "opened", false, 30000)

            // Select All selects the visible files; a filter change empties the selection.
            press("selectButton")
            compare(page.selectedPaths.length, 3)
            verify(tabStops(page, []).indexOf(findChild(page, "commitButton")) >= 0)
            press("segment1")
            compare(page.filter, 1)
            compare(page.selectedPaths.length, 0)
            compare(JSON.parse(page.visiblePathsJson).length, 1)
            press("selectButton")
            compare(page.selectedPaths.length, 1)

            // The alert says what happens here (the folder's files go to this computer's Trash,
            // nothing is deleted from iCloud); Move to Trash removes and empties the selection.
            press("commitButton")
            tryCompare(dialog, "opened", true, 30000)
            compare(findChild(dialog.contentItem, "confirmationTitle").text, "Move These Files to the Trash?")
            const message = findChild(dialog.contentItem, "confirmationMessage").text
            verify(message.indexOf("will move from this folder to the Trash on this computer") > 0, message)
            verify(message.indexOf("Sorvi deletes nothing from any iCloud account") > 0, message)
            verify(message.indexOf("Apple") < 0, message)
            const confirm = findChild(dialog.contentItem, "confirmRemoval")
            compare(confirm.enabled, true)
            confirm.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(dialog, "opened", false, 30000)
            compare(page.selectedPaths.length, 0)
            tryCompare(iCloudModel, "hasReceipt", true, 30000)
            tryCompare(page, "pageState", "filterEmpty", 30000)
            verify(findChild(page, "filterEmptyState").visible)
            verify(findChild(page, "fileFilter").visible)
            press("segment0")
            tryCompare(page, "pageState", "list", 30000)
            // No file is kept only in the cloud any more: nothing left to filter.
            verify(!findChild(page, "fileFilter").visible)
        }

        // Every file on this computer, as on this platform always: no "Cloud Only 0" filter.
        function test_aListingOfLocalFilesOffersNoStorageFilter() {
            iCloudTestSupport.listFolder(true)
            tryCompare(page, "pageState", "list", 30000)
            compare(JSON.parse(page.visiblePathsJson).length, 3)
            verify(!findChild(page, "fileFilter").visible)
        }

        function test_removeAccessReturnsToTheInvitation() {
            iCloudTestSupport.listFolder()
            tryCompare(page, "pageState", "list", 30000)
            compare(findChild(page, "scanButton").title, "Rescan")
            press("removeAccessButton")
            tryCompare(page, "pageState", "invite", 30000)
            verify(findChild(page, "invitation").visible)
            compare(iCloudModel.hasFolder, false)
        }

        function test_theChineseTextsFollowTheLanguage() {
            iCloudTestSupport.listFolder()
            Localization.preference = "chinese"
            tryCompare(findChild(page, "scanButton"), "title", "重新扫描", 30000)
            compare(findChild(page, "metric0").title, "文件")
            compare(findChild(page, "segment0").option.title, "全部 3")
            compare(findChild(page, "metric2").detail, "2 项已下载")
        }
    }
}
