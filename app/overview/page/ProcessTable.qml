import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The process table: a search field, the sortable header, then one row per process, busiest
// first. Hovering a row shows its quit button when the process may be ended; its context menu
// offers quit, force quit (confirmed by the page) and showing the program in the file manager.
// Both act on the process the person pressed, and while the pointer, the keyboard focus or the
// menu is on the list the rows keep their places (the figures still refresh). From the
// keyboard the list is one stop of the Tab chain (the row last focused): Up, Down, Home and
// End move between rows, Return or the Menu key opens the row's menu, and Delete quits the
// process; in the search field Escape clears the search and Down goes to the rows.
Column {
    id: table
    property var pageModel
    readonly property alias list: list
    readonly property alias menu: menu
    readonly property alias searchField: searchField
    readonly property var processes: pageModel ? pageModel.processes : null
    // The rows stay in place while someone is working on them.
    readonly property bool holdsOrder: listHover.hovered || list.activeFocus || menu.opened
    // Re-read the header whenever the sort key or the language changes.
    readonly property int headerRevision: (processes ? processes.sort : 0) + (pageModel && pageModel.english ? 2 : 0)
    spacing: 0
    // The row that stands for the list in the Tab chain.
    property int keyRow: 0

    Binding {
        target: table.processes
        property: "orderHeld"
        value: table.holdsOrder
        when: table.processes !== null
    }
    Component.onDestruction: if (table.processes) table.processes.orderHeld = false

    KitTextField {
        id: searchField
        objectName: "processSearch"
        width: table.width
        placeholderText: table.pageModel ? table.pageModel.texts.searchPlaceholder : ""
        Accessible.name: placeholderText
        onTextChanged: if (table.processes) table.processes.searchText = text
        Keys.onEscapePressed: (event) => {
            event.accepted = text !== ""
            clear()
        }
        Keys.onDownPressed: {
            const row = list.itemAtIndex(Math.min(table.keyRow, list.count - 1))
            if (row) row.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    Item { width: 1; height: 12 }

    function columnTitle(column) {
        void table.headerRevision
        return table.processes ? table.processes.columnTitle(column) : ""
    }
    function columnSelected(column) {
        void table.headerRevision
        return table.processes ? table.processes.isSortColumn(column) : false
    }

    RowLayout {
        id: header
        x: 12
        width: table.width - 24
        spacing: 12
        KitText {
            Layout.fillWidth: true
                        text: table.columnTitle(0)
            font: Typography.system(12, "semibold", "default")
            color: Theme.muted
        }
        KitText {
            Layout.preferredWidth: 70
                        horizontalAlignment: Text.AlignRight
            text: table.columnTitle(1)
            font: Typography.system(12, "semibold", "default")
            color: Theme.muted
        }
        Repeater {
            model: [2, 3]
            KitButton {
                id: sortButton
                required property int modelData
                readonly property bool selected: table.columnSelected(modelData)
                objectName: modelData === 2 ? "sortCpu" : "sortMemory"
                Layout.preferredWidth: 86
                                kitStyle: "pressable"
                pressedScale: 0.98
                implicitWidth: 86
                implicitHeight: implicitContentHeight
                text: table.columnTitle(modelData)
                Accessible.name: text
                Accessible.selected: selected
                onClicked: table.processes.pressColumn(modelData)
                contentItem: Row {
                    layoutDirection: Qt.RightToLeft
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "arrow.down"
                        size: 9
                        font.weight: Font.Bold
                        opacity: sortButton.selected ? 1 : 0
                        color: sortButton.selected ? Theme.accent : Theme.muted
                    }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sortButton.text
                        font: Typography.system(12, "semibold", "default")
                        color: sortButton.selected ? Theme.accent : Theme.muted
                    }
                }
                background: Item {}
            }
        }
        Item { Layout.preferredWidth: 28 }
    }
    Item { width: 1; height: 8 }
    Rectangle { width: table.width; height: 1; color: Theme.line }

    Item {
        width: table.width
        height: table.height - searchField.height - 12 - header.height - 9
        HoverHandler { id: listHover }
        Loader {
            id: emptyState
            objectName: "processEmptyState"
            anchors.fill: parent
            active: !table.processes || list.count === 0
            // A search that matches nothing says so instead of "no data yet".
            readonly property bool noMatch: table.processes !== null && table.processes.deliveredCount > 0
            sourceComponent: EmptyState {
                title: table.pageModel ? (emptyState.noMatch ? table.pageModel.texts.noMatchTitle : table.pageModel.texts.emptyTitle) : ""
                subtitle: table.pageModel ? (emptyState.noMatch ? table.pageModel.texts.noMatchSubtitle : table.pageModel.texts.emptySubtitle) : ""
                systemImage: emptyState.noMatch ? "magnifyingglass" : "list.bullet.rectangle"
            }
        }
        ListView {
            id: list
            objectName: "processList"
            anchors.fill: parent
            visible: count > 0
            clip: true
            spacing: 6
            topMargin: 8
            bottomMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            model: table.processes
            // Every refresh moves rows in and out of view: rows leaving it are kept for the
            // ones coming in instead of being made anew.
            reuseItems: true
            // No current row: the rows take the keys themselves. A current row would be followed
            // whenever a refresh moves it, with a glide that redraws the window for a second.
            currentIndex: -1
            FocusGrid {
                id: rowKeys
                count: list.count
                itemAt: (index) => {
                    list.positionViewAtIndex(index, ListView.Contain)
                    return list.itemAtIndex(index)
                }
            }
            delegate: NativeListRow {
                id: rowView
                required property int index
                required property string name
                required property string detail
                required property string pidText
                required property string cpuText
                required property string memoryText
                required property int cpuTint
                required property int memoryTint
                required property bool canTerminate
                required property bool canReveal
                readonly property bool hovered: hover.hovered
                ListView.onReused: quitButton.pressedKey = ""
                objectName: "processRow_" + pidText
                width: ListView.view.width
                Accessible.role: Accessible.ListItem
                Accessible.name: rowView.name + ", " + rowView.detail
                verticalPadding: 8
                activeFocusOnTab: rowView.activeFocus || rowView.index === Math.min(table.keyRow, list.count - 1)
                onActiveFocusChanged: if (activeFocus) table.keyRow = rowView.index
                Keys.onPressed: (event) => {
                    if (rowKeys.handle(event, rowView.index))
                        return
                    const plain = event.modifiers === Qt.NoModifier
                    if ((plain && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Menu))
                            || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)) {
                        table.openMenu(rowView, Qt.point(24, rowView.height / 2))
                    } else if (plain && event.key === Qt.Key_Delete && rowView.canTerminate) {
                        table.pageModel.quit(rowView.index)
                    } else {
                        return
                    }
                    event.accepted = true
                }
                // On the row itself, not among its padded content (which sizes the row).
                FocusRing { parent: rowView; target: rowView; cornerRadius: 10 }

                HoverHandler { id: hover }
                TapHandler {
                    id: secondaryTap
                    acceptedButtons: Qt.RightButton
                    onTapped: table.openMenu(rowView, secondaryTap.point.position)
                }

                RowLayout {
                    width: parent.width
                    spacing: 12
                    Column {
                        Layout.fillWidth: true
                        spacing: 3
                        KitText {
                            width: parent.width
                            text: rowView.name
                            font: Typography.system(13, "semibold", "default")
                            color: Theme.ink
                            elide: Text.ElideRight
                        }
                        KitText {
                            width: parent.width
                            text: rowView.detail
                            font: Typography.system(11, "regular", "default")
                            color: Theme.muted
                            elide: Text.ElideMiddle
                        }
                    }
                    KitText {
                        Layout.preferredWidth: 70
                        horizontalAlignment: Text.AlignRight
                        text: rowView.pidText
                        font: Typography.system(12, "medium", "monospaced")
                        color: Theme.muted
                    }
                    KitText {
                        Layout.preferredWidth: 86
                        horizontalAlignment: Text.AlignRight
                        text: rowView.cpuText
                        font: Typography.system(12, "semibold", "monospaced")
                        color: Theme[table.pageModel.tintRole(rowView.cpuTint)]
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                    }
                    KitText {
                        Layout.preferredWidth: 86
                        horizontalAlignment: Text.AlignRight
                        text: rowView.memoryText
                        font: Typography.system(12, "semibold", "monospaced")
                        color: Theme[table.pageModel.tintRole(rowView.memoryTint)]
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                    }
                    Item {
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 24
                        KitButton {
                            id: quitButton
                            objectName: "quitButton"
                            readonly property bool shown: (rowView.hovered || rowView.activeFocus) && rowView.canTerminate
                            anchors.centerIn: parent
                            kitStyle: "pressable"
                            pressedScale: 0.92
                            implicitWidth: 24
                            implicitHeight: 24
                            focusPolicy: Qt.NoFocus
                            enabled: rowView.canTerminate
                            visible: shownOpacity > 0
                            property real shownOpacity: shown ? 1 : 0
                            opacity: shownOpacity * look.opacity
                            scale: (shown ? 1 : 0.85) * look.scale
                            Behavior on shownOpacity {
                                enabled: !Motion.reduceMotion
                                NumberAnimation { duration: 150; easing.type: Easing.InOutQuad }
                            }
                            Accessible.name: table.pageModel ? table.pageModel.texts.quit : ""
                            Accessible.ignored: !shown
                            ToolTip {
                                visible: quitButton.hovered && quitButton.shown
                                delay: 500
                                text: quitButton.Accessible.name
                                padding: 6
                                contentItem: KitText {
                                    text: table.pageModel ? table.pageModel.texts.quit : ""
                                    font: Typography.system(11, "medium", "default")
                                    color: Theme.ink
                                }
                                background: Surface { role: "panel"; cornerRadius: 6; color: Theme.raisedSurface }
                            }
                            // The process under the pointer at the press, wherever the rows are
                            // at the release.
                            property string pressedKey: ""
                            onPressed: pressedKey = table.pageModel.processKey(rowView.index)
                            onCanceled: pressedKey = ""
                            onClicked: {
                                const key = pressedKey
                                pressedKey = ""
                                table.pageModel.quitProcess(key)
                            }
                            contentItem: SymbolIcon {
                                symbol: "xmark.circle.fill"
                                size: 15
                                color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.62)
                            }
                            background: Item {}
                        }
                    }
                }
            }
        }
    }

    // The row the context menu was opened on (null once that row has left the table) and its
    // process, which the menu's entries act on.
    property var menuRow: null
    property string menuKey: ""

    function openMenu(row, position) {
        table.menuRow = row
        table.menuKey = table.pageModel.processKey(row.index)
        menu.popup(row, position.x, position.y)
    }

    Menu {
        id: menu
        objectName: "processMenu"
        padding: 5
        background: Surface {
            implicitWidth: 200
            role: "panel"
            cornerRadius: 8
            color: Theme.raisedSurface
        }
        ProcessMenuItem {
            objectName: "menuQuit"
            systemImage: "xmark"
            text: table.pageModel ? table.pageModel.texts.quit : ""
            enabled: table.menuRow !== null && table.menuRow.canTerminate
            onTriggered: table.pageModel.quitProcess(table.menuKey)
        }
        ProcessMenuItem {
            objectName: "menuForceQuit"
            systemImage: "exclamationmark.octagon"
            destructive: true
            text: table.pageModel ? table.pageModel.texts.forceQuitMenu : ""
            enabled: table.menuRow !== null && table.menuRow.canTerminate
            onTriggered: table.pageModel.requestForceQuitOf(table.menuKey)
        }
        MenuSeparator {
            contentItem: Rectangle { implicitHeight: 1; color: Theme.line }
        }
        ProcessMenuItem {
            objectName: "menuReveal"
            systemImage: "folder"
            text: table.pageModel ? table.pageModel.texts.reveal : ""
            enabled: table.menuRow !== null && table.menuRow.canReveal
            onTriggered: table.pageModel.revealProcess(table.menuKey)
        }
    }
}
