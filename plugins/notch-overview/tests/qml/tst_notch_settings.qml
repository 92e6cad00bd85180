import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.NotchOverview

// qmllint disable unqualified

// The Notch Overview's settings section worked from the keyboard: Tab visits every choice with
// its focus ring, Space picks the focused figure and stores it, and the tray note shows only
// while no tray is available.
Item {
    id: root
    width: 760
    height: 400

    Component {
        id: sectionComponent
        NotchOverviewSettingsSection { width: root.width }
    }

    TestCase {
        name: "NotchOverviewSettingsSection"
        when: windowShown

        function makeSection() {
            const settings = notchSupport.newSettings()
            const section = createTemporaryObject(sectionComponent, root, { pageModel: settings })
            verify(section)
            tryVerify(() => section.Window.active, 30000)
            return section
        }
        function tabStops(item) {
            const controls = []
            const collect = (node) => {
                if (!node.visible || !node.enabled)
                    return
                if (node.activeFocusOnTab)
                    controls.push(node)
                for (let i = 0; i < node.children.length; ++i)
                    collect(node.children[i])
            }
            collect(item)
            return controls
        }

        function test_everyChoiceIsReachedByTabWithItsRing() {
            const section = makeSection()
            const controls = tabStops(section)
            compare(controls.length, 10, "five choices on each side")
            controls[0].forceActiveFocus(Qt.TabFocusReason)
            for (let i = 1; i < controls.length; ++i) {
                keyClick(Qt.Key_Tab)
                compare(section.Window.activeFocusItem, controls[i], "stop " + i)
                const ring = findChild(controls[i], "focusRing")
                verify(ring !== null && ring.visible, "ring of stop " + i)
            }
        }

        function test_spacePicksTheFocusedFigureAndStoresIt() {
            const section = makeSection()
            const left = findChild(section, "leftMetricRow")
            const right = findChild(section, "rightMetricRow")
            const network = findChild(left, "segment4")
            network.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(section.pageModel.leftMetric, "network")
            compare(notchSupport.stored("leftMetric"), "network")
            compare(section.pageModel.rightMetric, "available", "the other side is untouched")
            const health = findChild(right, "segment0")
            health.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(notchSupport.stored("rightMetric"), "health")
        }

        function test_trayNoteFollowsTheTray() {
            const section = makeSection()
            const note = findChild(section, "trayMissingNote")
            verify(!note.visible)
            notchSupport.setTrayAvailable(section.pageModel, false)
            verify(note.visible)
            verify(note.text.indexOf("no system tray") >= 0)
        }
    }
}
