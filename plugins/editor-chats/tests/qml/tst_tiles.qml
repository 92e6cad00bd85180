import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.EditorChats

Item {
    id: root
    width: 900
    height: 200

    Row {
        id: row
        spacing: 8
        Repeater {
            id: tiles
            model: 3
            delegate: CursorChatFilterTile {
                required property int index
                width: 200
                title: "Tile " + index
                symbol: "calendar"
                count: index
                bytesText: index === 2 ? "12 MB" : ""
                isCurrent: index === 1
            }
        }
    }
    SignalSpy { id: activations; signalName: "activated" }

    TestCase {
        name: "CursorChatFilterTile"
        when: windowShown

        function ringOf(item) {
            for (let i = 0; i < item.children.length; ++i)
                if (item.children[i].objectName === "focusRing")
                    return item.children[i]
            return null
        }

        function test_tabReachesEveryTileWithARingAndSpaceActivates() {
            const first = tiles.itemAt(0)
            first.forceActiveFocus(Qt.TabFocusReason)
            for (let i = 0; i < 3; ++i) {
                const tile = tiles.itemAt(i)
                verify(tile.activeFocus, "tile " + i + " has the focus")
                verify(ringOf(tile).visible, "tile " + i + " shows its ring")
                activations.target = tile
                activations.clear()
                keyClick(Qt.Key_Space)
                compare(activations.count, 1)
                keyClick(Qt.Key_Tab)
            }
        }

        function test_stripesFillTheirRectangle() {
            const stripes = ChatShapes.stripes(9, 4)
            // From x = -4 while x < 9, every 4.5 points: -4, 0.5, 5.
            compare(stripes.length, 3)
            compare(stripes[1][0].x, 0.5)
            compare(stripes[1][0].y, 4)
            compare(stripes[1][1].x, 4.5)
            compare(stripes[1][1].y, 0)
            compare(ChatShapes.stripes(0, 4).length, 0)
        }
    }
}
