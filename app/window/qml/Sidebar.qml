import QtQuick
import QtQuick.Controls
import Sorvi.Kit
import Sorvi.Window

// The navigation column: brand, Overview, the installed feature pages in the user's order,
// Feature Market and Settings (with the update button while an update can be installed).
// Plugin rows reorder by press, hold 0.3 s and drag; the new order leaves through `reorder`
// and the list shows whatever order the model publishes afterwards.
Item {
    id: sidebar

    property string selection
    // The View menu's items: page plugins with "id", "name", "icon" and "key".
    property var plugins: []
    property string runningPage
    property bool hasAvailableUpdate: false
    readonly property real rowHeight: Math.round(42 * Typography.textScale)
    readonly property real rowSpacing: 4
    // Room around the scrolling rows for the focus ring that a row draws 3 points outside itself:
    // the list clips at its edges.
    readonly property real ringRoom: 4
    readonly property alias controller: controller
    // The plugin rows' identifiers as shown, top to bottom.
    readonly property var pluginOrder: controller.displayedIds
    // The plugin row moved from the keyboard, which takes the focus back once rebuilt.
    property string keyboardMovedId: ""

    signal selectionRequested(string target)
    signal installUpdate()
    signal reorder(var order)

    implicitWidth: Math.round(200 * Typography.textScale)

    SidebarController {
        id: controller
        pluginIds: sidebar.plugins.map(p => p.id)
        onReorderRequested: (order) => sidebar.reorder(order)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.sidebar
        Rectangle {
            anchors.right: parent.right
            width: 0.75
            height: parent.height
            color: Theme.line
        }
    }

    Column {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top

        SidebarBrand {
            x: 18
            width: parent.width - 36
            topPadding: 32
            bottomPadding: 24
        }
    }

    Item {
        id: rows
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12

        // The selection marker: one fill that moves from the previously selected row to the
        // newly selected one (at once with reduce motion on, and while rows scroll or reorder).
        // Bumped whenever plugin rows are made: a row's item is looked up, which bindings do not track.
        property int rowRevision: 0
        readonly property rect markerTarget: {
            const revision = rows.rowRevision
            const selection = sidebar.selection
            const scrollTop = upperScroll.y - upperScroll.contentY + upper.y
            if (selection === "overview")
                return Qt.rect(0, scrollTop + overviewRow.y, overviewRow.width, overviewRow.height)
            if (selection === "market")
                return Qt.rect(0, lower.y + marketRow.y, marketRow.width, marketRow.height)
            if (selection === "settings")
                return Qt.rect(0, lower.y + settingsRow.parent.y + settingsRow.y, settingsRow.width, settingsRow.height)
            if (selection.startsWith("plugin:")) {
                const index = controller.pluginIds.indexOf(selection.slice(7))
                const row = index < 0 ? null : pluginRepeater.itemAt(index)
                if (row !== null)
                    return Qt.rect(0, scrollTop + pluginList.y + row.slotY, row.width, row.height)
            }
            return Qt.rect(0, 0, 0, 0)
        }
        // Hidden while its row is scrolled out of the rows' visible part.
        readonly property bool markerShown: {
            const t = rows.markerTarget
            if (t.width <= 0)
                return false
            if (t.y >= lower.y)
                return true
            return t.y >= upperScroll.y - 1 && t.y + t.height <= upperScroll.y + upperScroll.height + 1
        }
        property bool markerSliding: false
        Connections {
            target: sidebar
            function onSelectionChanged() {
                rows.markerSliding = !Motion.reduceMotion
                markerSettle.restart()
            }
        }
        Timer { id: markerSettle; interval: 320; onTriggered: rows.markerSliding = false }

        Rectangle {
            id: marker
            objectName: "selectionMarker"
            x: rows.markerTarget.x
            y: rows.markerTarget.y
            width: rows.markerTarget.width
            height: rows.markerTarget.height
            visible: rows.markerShown
            radius: 8
            color: Theme.selectedRow
            Behavior on y { enabled: rows.markerSliding; NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
            Behavior on width { enabled: rows.markerSliding; NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
        }

        // The scroll area spans the whole column, so the lifted copy's shadow and enlargement
        // are not cut at the rows' edges.
        Flickable {
            id: upperScroll
            objectName: "sidebarScroll"
            // It stops short of the column's trailing hairline, and reaches `ringRoom` above and
            // below the rows, so the first and last rows' rings show whole.
            x: -10
            y: -sidebar.ringRoom
            width: parent.width + 20
            height: Math.min(upper.height, parent.height - lower.height - 24) + 2 * sidebar.ringRoom
            contentHeight: upper.height + 2 * sidebar.ringRoom
            interactive: contentHeight > height && !controller.dragging
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollIndicator.vertical: ScrollIndicator {}
            // Keeps a row that takes the keyboard focus inside the visible part.
            function revealRow(row, top) {
                contentY = KitRules.offsetRevealing(contentY, height, contentHeight, upper.y + top, row.height, sidebar.ringRoom)
            }

        Column {
            id: upper
            x: 10
            y: sidebar.ringRoom
            width: upperScroll.width - 20
            spacing: sidebar.rowSpacing

            SidebarItem {
                id: overviewRow
                drawsSelection: false
                objectName: "sidebarRow-overview"
                width: parent.width
                title: Localization.english ? "Overview" : "概览"
                systemImage: "gauge.with.dots.needle.bottom.50percent"
                target: "overview"
                shortcutKey: "1"
                runningPage: sidebar.runningPage
                selection: sidebar.selection
                onActivated: (t) => sidebar.selectionRequested(t)
            }

            KitText {
                visible: sidebar.plugins.length === 0
                width: parent.width
                leftPadding: 14
                rightPadding: 14
                topPadding: 8
                bottomPadding: 8
                text: Localization.english ? "No features installed yet. Pick some in the Feature Market."
                                           : "还没有安装功能。在功能市场里挑几个吧。"
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
            }

            Item {
                id: pluginList
                objectName: "sidebarPluginList"
                width: parent.width
                height: Math.max(0, sidebar.plugins.length * (sidebar.rowHeight + sidebar.rowSpacing) - sidebar.rowSpacing)
                property real pressStartY: 0
                property bool pressActive: false

                // Rows follow the controller's copy of the identifiers, so a row rebuilt by a
                // change of the list finds the drag already settled by that change.
                Repeater {
                    id: pluginRepeater
                    model: controller.pluginIds
                    delegate: SidebarItem {
                        id: pluginRow
                        drawsSelection: false
                        required property string modelData
                        readonly property var plugin: sidebar.plugins.find(p => p.id === modelData) || ({ "id": modelData, "name": "" })
                        readonly property int slot: controller.displayedIds.indexOf(modelData)
                        readonly property real slotY: Math.max(0, slot) * (sidebar.rowHeight + sidebar.rowSpacing)
                        objectName: "sidebarRow-plugin:" + modelData
                        width: pluginList.width
                        height: sidebar.rowHeight
                        y: slotY
                        title: plugin.name
                        systemImage: plugin.icon || ""
                        target: "plugin:" + modelData
                        shortcutKey: plugin.key || ""
                        iconPops: controller.justInstalled.indexOf(modelData) >= 0
                        runningPage: sidebar.runningPage
                        selection: sidebar.selection
                        reportsPresses: true
                        property real entranceOpacity: 1
                        property real entranceOffset: 0
                        x: entranceOffset
                        opacity: (controller.dragId === modelData ? 0 : 1) * entranceOpacity
                        // Rows make room for a dragged row: a light spring, or a short ease with
                        // reduce motion on.
                        Behavior on y {
                            NumberAnimation {
                                duration: Motion.reduceMotion ? 150 : 300
                                easing.type: Motion.reduceMotion ? Easing.InOutQuad : Easing.OutBack
                                easing.overshoot: 0.6
                            }
                        }
                        function reportFrame() {
                            controller.reportRowFrame(modelData, 0, slotY, width, height)
                        }
                        onSlotYChanged: reportFrame()
                        onWidthChanged: reportFrame()
                        onHeightChanged: reportFrame()
                        Component.onCompleted: {
                            reportFrame()
                            if (sidebar.keyboardMovedId === modelData) {
                                sidebar.keyboardMovedId = ""
                                pluginRow.forceActiveFocus(Qt.TabFocusReason)
                            }
                            rows.rowRevision += 1
                            // A just-installed plugin's row slides in from the leading side.
                            if (iconPops)
                                (Motion.reduceMotion ? fadeIn : slideIn).start()
                        }
                        ParallelAnimation {
                            id: slideIn
                            NumberAnimation { target: pluginRow; property: "entranceOffset"; from: -28; to: 0; duration: 460; easing.type: Easing.OutBack; easing.overshoot: 1.2 }
                            NumberAnimation { target: pluginRow; property: "entranceOpacity"; from: 0; to: 1; duration: 260 }
                        }
                        NumberAnimation { id: fadeIn; target: pluginRow; property: "entranceOpacity"; from: 0; to: 1; duration: 200 }
                        Component.onDestruction: {
                            controller.forgetRowFrame(modelData)
                            // A row rebuilt while pressed (the plugin list changed) never sees
                            // its release: its press ends here.
                            if (pressed && pluginList.pressActive) {
                                pluginList.pressActive = false
                                controller.pressEnded()
                            }
                        }
                        onActivated: (t) => { if (!controller.suppressSelection) sidebar.selectionRequested(t) }
                        onPressMoved: (p) => {
                            const at = mapToItem(pluginList, p.x, p.y)
                            if (!pluginList.pressActive) {
                                pluginList.pressActive = true
                                pluginList.pressStartY = at.y
                                pluginList.pressStartX = at.x
                            }
                            controller.pressChanged(modelData, at.y, pluginList.pressStartY,
                                                    at.x - pluginList.pressStartX, at.y - pluginList.pressStartY)
                        }
                        onPressReleased: {
                            pluginList.pressActive = false
                            controller.pressEnded()
                        }
                        // Ctrl+Shift+Up/Down: the same move, and the focus stays on the row
                        // rebuilt in its new place.
                        onMoveRequested: (step) => {
                            sidebar.keyboardMovedId = modelData
                            controller.movePlugin(modelData, step)
                        }
                        onActiveFocusChanged: if (activeFocus) upperScroll.revealRow(pluginRow, pluginList.y + slotY)
                        Accessible.onScrollUpAction: controller.movePlugin(modelData, -1)
                        Accessible.onScrollDownAction: controller.movePlugin(modelData, 1)
                    }
                }
                property real pressStartX: 0

                Item {
                    id: liftedRow
                    objectName: "sidebarLiftedRow"
                    readonly property var plugin: {
                        const id = controller.dragId
                        return id === "" ? null : (sidebar.plugins.find(p => p.id === id) || null)
                    }
                    visible: plugin !== null && controller.liftedHeight > 0
                    x: controller.liftedX
                    y: controller.liftedTop
                    width: controller.liftedWidth
                    height: controller.liftedHeight
                    scale: Motion.reduceMotion ? 1 : 1.03
                    z: 10
                    enabled: false
                    Accessible.ignored: true
                    Behavior on y {
                        enabled: !controller.pressing
                        SpringAnimation { spring: 5; damping: 0.45; epsilon: 0.25 }
                    }

                    // A soft shadow 4 points below the copy, built from widening layers.
                    Repeater {
                        model: 5
                        Rectangle {
                            required property int index
                            // Kept within the row's width: the list clips at its edges.
                            x: 1 + index
                            y: 2 + index * 1.2
                            width: liftedRow.width - 2 - index * 2
                            height: liftedRow.height
                            radius: 8
                            color: "black"
                            opacity: 0.035
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: Theme.sidebar
                        border.color: Theme.line
                        border.width: 0.75
                    }
                    SidebarItem {
                        anchors.fill: parent
                        visible: liftedRow.plugin !== null
                        title: liftedRow.plugin ? liftedRow.plugin.name : ""
                        systemImage: liftedRow.plugin ? liftedRow.plugin.icon : ""
                        target: liftedRow.plugin ? "plugin:" + liftedRow.plugin.id : ""
                        shortcutKey: liftedRow.plugin ? liftedRow.plugin.key : ""
                        runningPage: sidebar.runningPage
                        selection: sidebar.selection
                    }
                }
            }
        }

        }

        // A soft edge tells that more rows wait below.
        Rectangle {
            anchors.left: upperScroll.left
            anchors.right: upperScroll.right
            anchors.bottom: upperScroll.bottom
            height: 28
            visible: upperScroll.contentY + upperScroll.height < upperScroll.contentHeight - 1
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Theme.sidebar }
            }
        }

        Column {
            id: lower
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: sidebar.rowSpacing

            SidebarItem {
                id: marketRow
                drawsSelection: false
                objectName: "sidebarRow-market"
                width: parent.width
                title: Localization.english ? "Feature Market" : "功能市场"
                systemImage: "square.grid.3x3.square"
                target: "market"
                runningPage: sidebar.runningPage
                selection: sidebar.selection
                onActivated: (t) => sidebar.selectionRequested(t)
            }
            Row {
                width: parent.width
                spacing: 6
                SidebarItem {
                    id: settingsRow
                    drawsSelection: false
                    objectName: "sidebarRow-settings"
                    width: parent.width - (update.visible ? update.width + parent.spacing : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    title: Localization.english ? "Settings" : "设置"
                    systemImage: "gearshape"
                    target: "settings"
                    shortcutKey: ","
                    runningPage: sidebar.runningPage
                    selection: sidebar.selection
                    onActivated: (t) => sidebar.selectionRequested(t)
                }
                SidebarUpdateButton {
                    id: update
                    objectName: "sidebarUpdateButton"
                    visible: sidebar.hasAvailableUpdate
                    anchors.verticalCenter: parent.verticalCenter
                    onAction: sidebar.installUpdate()
                }
            }
        }
    }
}
