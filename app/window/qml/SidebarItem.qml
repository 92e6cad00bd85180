import QtQuick
import QtQuick.Controls
import Sorvi.Kit

// One sidebar entry: symbol and title on a full-width row that opens `target`. Selected rows
// carry the selection fill, hovered ones the hover fill; a running page shows a spinner at the
// trailing edge. The row shows its shortcut in the tooltip and the accessibility hint only:
// the key itself is bound once, by the window's menu. From the keyboard each row is a stop of
// the Tab chain with the kit's focus ring: Return or Space opens it, Up and Down move to the
// neighbouring rows, and Ctrl+Shift+Up or Down asks to move the row (moveRequested).
Item {
    id: row

    property string title
    property string systemImage
    property string target
    property string shortcutKey
    property bool iconPops: false
    property string runningPage
    property string selection
    // A plugin row also reports presses for drag reordering.
    property bool reportsPresses: false
    property bool pressed: mouse.pressed
    // False where the sidebar draws the selection marker for the row.
    property bool drawsSelection: true
    readonly property bool selected: selection === target
    readonly property bool running: runningPage !== "" && runningPage === target
    // Hover comes from a pointer handler: a MouseArea's own hover state stays set after a
    // click under X11 (beside the tooltip's hover handler), so rows clicked earlier kept
    // looking selected.
    readonly property bool hovered: hover.hovered
    readonly property bool emphasised: selected || hovered
    readonly property string hintText: shortcutKey === "" ? ""
        : (Localization.english ? "Keyboard shortcut " : "快捷键 ") + "Ctrl+" + shortcutKey

    // The accessible state of a running row.
    readonly property string runningText: Localization.english ? "Working" : "正在处理"

    signal activated(string target)
    signal moveRequested(int step)
    signal pressMoved(point position)
    signal pressReleased()

    implicitHeight: Math.max(42 * Typography.textScale, content.implicitHeight + 8)
    implicitWidth: content.implicitWidth + 28

    Rectangle {
        objectName: "rowFill"
        anchors.fill: parent
        radius: 8
        color: row.selected ? Theme.selectedRow : Theme.row
        visible: row.selected ? row.drawsSelection : row.hovered
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Item {
            width: 22 * Typography.textScale
            height: titleText.height
            SidebarSymbol {
                anchors.centerIn: parent
                symbol: row.systemImage
                size: 16 * Typography.textScale
                color: row.emphasised ? Theme.ink : Theme.muted
                font.weight: row.selected ? Font.DemiBold : Font.Normal
                scale: row.iconPops && !Motion.reduceMotion ? 1.18 : 1
                Behavior on scale {
                    enabled: !Motion.reduceMotion
                    SpringAnimation { spring: 5; damping: 0.22; epsilon: 0.005 }
                }
            }
        }

        KitText {
            id: titleText
            width: content.width - 22 * Typography.textScale - 12 - (spinner.active ? spinner.width + 12 : 0)
            text: row.title
            font.family: Typography.body.family
            font.pixelSize: Typography.body.pixelSize > 0 ? Typography.body.pixelSize : 13
            font.weight: row.selected ? Font.DemiBold : Font.Normal
            color: row.emphasised ? Theme.ink : Theme.muted
            elide: Text.ElideRight
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.floor(font.pixelSize * 0.78)
        }

        // Built while the row's page runs a task only: most rows never show one.
        Loader {
            id: spinner
            active: row.running
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
            sourceComponent: Component {
                SidebarSpinner { objectName: "runningSpinner" }
            }
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        preventStealing: row.reportsPresses
        onPressed: (event) => { if (row.reportsPresses) row.pressMoved(Qt.point(event.x, event.y)) }
        onPositionChanged: (event) => { if (row.reportsPresses && pressed) row.pressMoved(Qt.point(event.x, event.y)) }
        onReleased: { if (row.reportsPresses) row.pressReleased() }
        onCanceled: { if (row.reportsPresses) row.pressReleased() }
        onClicked: row.activated(row.target)
    }

    scale: mouse.pressed && !Motion.reduceMotion ? 0.985 : 1
    Behavior on scale { enabled: !Motion.reduceMotion; NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    // The row's tooltip: its title, with the shortcut when it has one.
    SorviTooltip {
        text: row.shortcutKey === "" ? row.title : row.title + "  Ctrl+" + row.shortcutKey
    }

    activeFocusOnTab: enabled
    Keys.onPressed: (event) => row.handleKey(event)
    function handleKey(event) {
        const plain = event.modifiers === Qt.NoModifier || event.modifiers === Qt.KeypadModifier
        const moving = (event.modifiers & ~Qt.KeypadModifier) === (Qt.ControlModifier | Qt.ShiftModifier)
        if (plain && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)) {
            row.activated(row.target)
        } else if (plain && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            // The neighbouring row in the Tab chain, when it is a sidebar row too.
            const next = row.nextItemInFocusChain(event.key === Qt.Key_Down)
            if (next && next.runningText !== undefined && next !== row)
                next.forceActiveFocus(Qt.TabFocusReason)
        } else if (moving && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            row.moveRequested(event.key === Qt.Key_Up ? -1 : 1)
        } else {
            return
        }
        event.accepted = true
    }
    FocusRing { cornerRadius: 8 }

    Accessible.role: Accessible.Button
    Accessible.name: row.title
    Accessible.description: row.running ? (row.hintText === "" ? row.runningText : row.runningText + ", " + row.hintText)
                                        : row.hintText
    Accessible.selected: row.selected
    Accessible.selectable: true
    Accessible.onPressAction: row.activated(row.target)
}
