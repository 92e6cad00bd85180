import QtQuick
import QtTest
import Sorvi.Kit
import "SheetKeyboard.js" as SheetKeyboard

// kitTestSupport is a context property of the test runner.
// qmllint disable unqualified

// The kit's sheet container and what is built on it: it holds the keyboard (Tab inside, no key
// behind, focus back to the opener), Return presses the focused button or the default one,
// Escape and clicks outside; the confirmation's default; the protection-list sheet; Escape in
// Quick Look; and a control that takes the focus scrolled into view inside a list.
Item {
    id: root
    width: 900
    height: 700

    // The page behind the sheets: every key that reaches it is counted.
    property int behindKeys: 0
    property int behindClicks: 0
    FocusScope {
        id: page
        anchors.fill: parent
        Keys.onPressed: (event) => { ++root.behindKeys; event.accepted = true }
        ActionButton { id: opener; objectName: "opener"; text: "Open"; onClicked: ++root.behindClicks }
    }

    Component {
        id: sheetComponent
        ModalSheet {
            id: sheet
            property var pressed: []
            property int outside: 0
            property int escapes: 0
            property int returns: 0
            sheetWidth: 420
            onOutsideClicked: ++outside
            onEscapePressed: ++escapes
            onReturnPressed: ++returns
            Column {
                width: sheet.bodyWidth
                spacing: 10
                KitTextField { objectName: "field"; width: parent.width }
                KitButton {
                    objectName: "tick"
                    property bool ticked: false
                    Accessible.role: Accessible.CheckBox
                    contentItem: KitText { text: "Tick" }
                    onClicked: ticked = !ticked
                }
                Row {
                    spacing: 8
                    ActionButton { objectName: "other"; text: "Other"; onClicked: sheet.pressed = sheet.pressed.concat(["other"]) }
                    ActionButton { id: cancelAction; objectName: "cancel"; text: "Cancel"; onClicked: sheet.pressed = sheet.pressed.concat(["cancel"]) }
                    ActionButton { id: defaultAction; objectName: "default"; text: "OK"; kind: "prominent"; onClicked: sheet.pressed = sheet.pressed.concat(["default"]) }
                }
            }
            function useButtons() {
                sheet.defaultButton = defaultAction
                sheet.cancelButton = cancelAction
            }
        }
    }
    Component {
        id: dialogComponent
        ConfirmationDialog {
            property var answers: []
            title: "Move to Trash?"
            message: "Two items."
            cancelTitle: "Cancel"
            confirmTitle: "Move"
            visible: true
            onConfirmed: answers = answers.concat(["confirmed"])
            onCancelled: answers = answers.concat(["cancelled"])
        }
    }
    Component { id: protectionComponent; ProtectionListSheet { service: kitTestSupport.protectionList } }
    Component {
        id: quickLookComponent
        QuickLookView {
            width: 400
            height: 300
            quickLook: ReviewQuickLook {}
        }
    }
    // A page that scrolls with a list inside that scrolls too, each row with two buttons.
    Component {
        id: nestedListComponent
        Flickable {
            property alias list: list
            width: 400
            height: 300
            contentHeight: 900
            clip: true
            Rectangle { width: parent.width; height: 500; color: "transparent" }
            ListView {
                id: list
                y: 500
                width: parent.width
                height: 120
                clip: true
                model: 30
                delegate: Row {
                    required property int index
                    height: 30
                    spacing: 4
                    ActionButton { objectName: "box" + parent.index; text: "Box " + parent.index }
                    ActionButton { objectName: "keep" + parent.index; text: "Keep " + parent.index }
                }
            }
        }
    }

    TestCase {
        id: testCase
        name: "ModalSheet"
        when: windowShown

        function init() {
            root.behindKeys = 0
            root.behindClicks = 0
            opener.forceActiveFocus(Qt.TabFocusReason)
        }
        function openSheet() {
            const sheet = createTemporaryObject(sheetComponent, root)
            tryVerify(() => sheet.opened, 30000)
            return sheet
        }

        function test_theSheetHoldsTheKeyboardAndGivesItBack() {
            const sheet = openSheet()
            sheet.useButtons()
            verify(sheet.opener === opener)
            // Escape presses Cancel, whose owner closes the sheet.
            sheet.cancelButton.clicked.connect(() => sheet.close())
            // It opened without a default or Cancel button: on its first control, the field.
            SheetKeyboard.holdsKeyboard(testCase, sheet, opener, () => root.behindKeys + " keys, " + root.behindClicks + " clicks",
                                        { opensOn: findChild(sheet.contentItem, "field") })
            compare(sheet.pressed, ["cancel"])
            verify(opener.visualFocus, "the opener shows its ring again")
            compare(root.behindKeys, 0)
            // A sheet that goes away while open (its loader let it go) gives the focus back too.
            const again = openSheet()
            verify(again.holds(again.focusWindow.activeFocusItem))
            again.destroy()
            tryVerify(() => opener.activeFocus, 30000)
        }

        function test_returnPressesTheFocusedButtonElseTheDefault_data() {
            return [
                { tag: "nothing focused", focus: "", pressed: ["default"] },
                { tag: "a button", focus: "other", pressed: ["other"] },
                { tag: "Cancel", focus: "cancel", pressed: ["cancel"] },
                { tag: "a tick box is no button", focus: "tick", pressed: ["default"] },
                { tag: "a text field", focus: "field", pressed: ["default"] },
            ]
        }
        function test_returnPressesTheFocusedButtonElseTheDefault(data) {
            const sheet = openSheet()
            sheet.useButtons()
            if (data.focus !== "")
                findChild(sheet.contentItem, data.focus).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(sheet.pressed, data.pressed)
            verify(!findChild(sheet.contentItem, "tick").ticked)
            keyClick(Qt.Key_Enter)
            compare(sheet.pressed.length, 2, "Enter as Return")
            compare(sheet.returns, 0)
            compare(root.behindKeys, 0)
        }

        function test_withoutButtonsReturnAndEscapeAreReportedOnlyWhenTheSheetHasThem() {
            const sheet = openSheet()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Escape)
            compare([sheet.returns, sheet.escapes], [0, 0])
            verify(sheet.opened, "Escape alone closes nothing: the owner does")
            sheet.hasDefaultButton = true
            sheet.hasCancelButton = true
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Escape)
            compare([sheet.returns, sheet.escapes], [1, 1])
            compare(sheet.pressed, [])
            compare(root.behindKeys, 0)
        }

        function test_aClickOutsideIsReportedAndReachesNothingBeneath() {
            const sheet = openSheet()
            for (const button of [Qt.LeftButton, Qt.RightButton])
                mouseClick(sheet.contentItem, opener.width / 2, opener.height / 2, button)
            compare(sheet.outside, 2)
            compare(root.behindClicks, 0)
            mouseClick(sheet.panel, 5, 5)
            compare(sheet.outside, 2, "a click on the panel stays inside")
        }

        function test_theConfirmationsDefaultNeverConfirmsARemoval_data() {
            return [
                { tag: "removal, nothing focused", kind: "destructive", focus: "", answers: ["cancelled"] },
                { tag: "removal, Move focused", kind: "destructive", focus: "confirmButton", answers: ["confirmed"] },
                { tag: "plain choice, nothing focused", kind: "prominent", focus: "", answers: ["confirmed"] },
                { tag: "plain choice, Cancel focused", kind: "prominent", focus: "cancelButton", answers: ["cancelled"] },
            ]
        }
        function test_theConfirmationsDefaultNeverConfirmsARemoval(data) {
            const dialog = createTemporaryObject(dialogComponent, root, { confirmKind: data.kind })
            tryVerify(() => dialog.opened, 30000)
            if (data.focus !== "")
                findChild(dialog.contentItem, data.focus).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryVerify(() => !dialog.visible, 30000)
            compare(dialog.answers, data.answers)
            tryVerify(() => opener.activeFocus, 30000, "the focus went back to the opener")
        }

        function test_theConfirmationHoldsTheKeyboard() {
            const dialog = createTemporaryObject(dialogComponent, root)
            SheetKeyboard.holdsKeyboard(testCase, dialog, opener, () => String(root.behindKeys))
            compare(dialog.answers, ["cancelled"])
        }

        function test_theProtectionListSheetHoldsTheKeyboard() {
            const sheet = createTemporaryObject(protectionComponent, root)
            let dismissed = 0
            sheet.dismissRequested.connect(() => { ++dismissed; sheet.close() })
            SheetKeyboard.holdsKeyboard(testCase, sheet, opener, () => String(root.behindKeys))
            compare(dismissed, 1, "Escape is Cancel")
        }

        function test_escapeClosesQuickLook() {
            const view = createTemporaryObject(quickLookComponent, root)
            view.quickLook.shown = true
            view.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            verify(!view.quickLook.shown)
        }

        function test_aControlTakingTheFocusIsScrolledIntoView() {
            const flick = createTemporaryObject(nestedListComponent, root)
            KeyboardFocus.follow(root.Window.window)
            const list = flick.list
            waitForRendering(flick)
            const first = findChild(list, "box0")
            verify(first)
            compare(flick.contentY, 0)
            first.forceActiveFocus(Qt.TabFocusReason)
            verify(flick.contentY > 0, "the page scrolled to the list")
            for (let i = 0; i < 16; ++i) {
                keyClick(Qt.Key_Tab)
                const item = root.Window.activeFocusItem
                // Both the list and the page show it.
                const inList = item.mapToItem(list, 0, 0)
                verify(inList.y >= 0 && inList.y + item.height <= list.height, item.objectName + " at " + inList.y + " in the list")
                const inPage = item.mapToItem(flick, 0, 0)
                verify(inPage.y >= 0 && inPage.y + item.height <= flick.height, item.objectName + " at " + inPage.y + " on the page")
            }
            verify(list.contentY > 0, "the list scrolled")
        }
    }
}
