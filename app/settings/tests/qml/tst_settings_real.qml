import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Settings

// realModel and realModelSupport are context properties of the test runner.
// qmllint disable unqualified

// The settings page over the real application model: the notification answer refreshed on
// activation, and the stored values the controls write.
Item {
    id: root
    width: 900
    height: 3800

    Component { id: activationDouble; QtObject { property int state: Qt.ApplicationActive } }
    Component { id: pageComponent; SettingsPage { width: root.width; height: root.height } }

    TestCase {
        name: "SettingsWithTheApplicationModel"
        when: windowShown

        function findChild(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const lists = [item.children || []]
            if (item.contentItem && item.contentItem !== item)
                lists.push([item.contentItem])
            for (const list of lists) {
                for (let i = 0; i < list.length; ++i) {
                    const found = findChild(list[i], name)
                    if (found)
                        return found
                }
            }
            return null
        }

        // The model writes these lines in the language of the moment it is read; switching the
        // language reads them again (they stayed English in the Chinese interface).
        function test_updateAndToolLinesFollowALanguageSwitch() {
            Localization.preference = "english"
            const activation = createTemporaryObject(activationDouble, root)
            const page = createTemporaryObject(pageComponent, root, { appModel: realModel, activationSource: activation })
            waitForRendering(page)
            const status = findChild(page, "updateStatus")
            const tools = findChild(page, "agentToolsInstallation")
            compare(status.text, "Updates are not set up for this installation.")
            compare(tools.detail, "Not installed.")
            Localization.preference = "chinese"
            tryCompare(status, "text", "这个安装没有设置更新。", 30000)
            compare(tools.detail, "尚未安装。")
            Localization.preference = "english"
            tryCompare(status, "text", "Updates are not set up for this installation.", 30000)
        }

        function test_activationRefreshAndStoredValues() {
            Localization.preference = "english"
            realModelSupport.setNotificationAnswer("allowed")
            const activation = createTemporaryObject(activationDouble, root)
            const page = createTemporaryObject(pageComponent, root, { appModel: realModel, activationSource: activation })
            waitForRendering(page)
            verify(realModel.status.lowSpaceAlertsEnabled)
            compare(realModel.status.lowSpaceNotificationPermission, "allowed")
            const warning = findChild(page, "permissionWarning")
            verify(!warning.visible)

            // Notifications turned off in the desktop's settings, then back to Sorvi.
            realModelSupport.setNotificationAnswer("denied")
            activation.state = Qt.ApplicationInactive
            activation.state = Qt.ApplicationActive
            tryCompare(realModel.status, "lowSpaceNotificationPermission", "denied", 30000)
            verify(warning.visible)

            // The threshold row writes binary gigabytes into the stored setting.
            const control = findChild(findChild(page, "thresholdRow"), "choiceControl")
            mouseClick(findChild(control, "segment2"))
            compare(realModelSupport.storedNumber("lowSpaceThresholdBytes"), 53687091200)
            compare(control.selection, 53687091200)

            // The cleanup method stores exactly "trash".
            const method = findChild(findChild(page, "cleanupMethodRow"), "choiceControl")
            mouseClick(findChild(method, "segment1"))
            compare(realModelSupport.storedText("cleanupDestination"), "trash")
            verify(findChild(page, "cleanupMethodNote").text.indexOf("Coding Agents will move items to Trash") > 0)
        }
    }
}
