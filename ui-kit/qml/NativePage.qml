import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvi.Kit

// The container of every page: heading, the page problem banner when one is set, then the
// content, in a column 34 from the sides (at most 980 wide) at the top-leading corner. With
// pageScrolls the whole column scrolls; without it the column fills the height and the content
// scrolls by itself. The page and every list in it bring the control that takes the keyboard
// focus into view (KeyboardFocus), so Tab and the arrow keys never move the focus out of sight.
Item {
    id: page
    property string title
    property string subtitle
    property bool pageScrolls: true
    // {message, dismiss} or null: set by the page's host.
    property var problem: null
    default property alias content: contentHolder.data
    readonly property real columnWidth: KitRules.pageColumnWidth(width)

    // The window scrolls the page, and any list in it, to the item that takes the focus.
    readonly property var focusWindow: page.Window.window
    onFocusWindowChanged: KeyboardFocus.follow(page.focusWindow)
    Component.onCompleted: KeyboardFocus.follow(page.focusWindow)

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        interactive: page.pageScrolls
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: page.pageScrolls ? column.implicitHeight + 48 : height
        ScrollBar.vertical: ScrollBar { policy: page.pageScrolls ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        ColumnLayout {
            id: column
            x: 34
            y: 18
            width: page.columnWidth
            height: page.pageScrolls ? implicitHeight : Math.max(0, page.height - 48)
            spacing: 20

            SectionTitle {
                Layout.fillWidth: true
                title: page.title
                subtitle: page.subtitle
            }
            PageProblemNotice {
                objectName: "pageProblemNotice"
                Layout.fillWidth: true
                visible: page.problem !== null && page.problem !== undefined
                problem: page.problem
            }
            Item {
                id: contentHolder
                Layout.fillWidth: true
                Layout.fillHeight: !page.pageScrolls
                implicitHeight: childrenRect.height
            }
        }
    }
}
