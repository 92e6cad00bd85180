import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The status area before the first report: pulsing blocks where the hero card, its chips and
// the cards will be, and a footer that says whether a check is running.
Column {
    id: skeleton
    property var pageModel
    property bool isRefreshing: false
    readonly property int columns: pageModel ? pageModel.gridColumns(width) : 1
    spacing: 14

    // The fade of every block: one animation while the placeholder is shown (see SkeletonBlock),
    // none with reduce motion on when the placeholder was built.
    property bool pulsing: false
    Component.onCompleted: pulsing = !Motion.reduceMotion
    QtObject {
        id: skeletonPulse
        property real value: 0.30
    }
    SequentialAnimation {
        running: skeleton.pulsing && skeleton.visible
        loops: Animation.Infinite
        NumberAnimation { target: skeletonPulse; property: "value"; from: 0.30; to: 0.14; duration: 950; easing.type: Easing.InOutQuad }
        NumberAnimation { target: skeletonPulse; property: "value"; from: 0.14; to: 0.30; duration: 950; easing.type: Easing.InOutQuad }
    }

    RowLayout {
        width: parent.width
        spacing: 14
        Item {
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
            Rectangle {
                anchors.fill: parent
                anchors.margins: 3
                radius: width / 2
                color: "transparent"
                border.width: 6
                border.color: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.22)
            }
            SkeletonBlock { pulse: skeletonPulse; anchors.centerIn: parent; width: 28; height: 14; cornerRadius: 4 }
        }
        Column {
            Layout.fillWidth: true
            spacing: 8
            Row {
                spacing: 8
                SkeletonBlock { pulse: skeletonPulse; anchors.verticalCenter: parent.verticalCenter; width: 80; height: 18; cornerRadius: 4 }
                SkeletonBlock { pulse: skeletonPulse; anchors.verticalCenter: parent.verticalCenter; width: 56; height: 20; cornerRadius: 10 }
            }
            SkeletonBlock { pulse: skeletonPulse; width: 180; height: 12; cornerRadius: 4 }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.28) }
    RowLayout {
        width: parent.width
        spacing: 8
        SkeletonBlock { pulse: skeletonPulse; Layout.preferredWidth: 88; Layout.preferredHeight: 22; cornerRadius: 11 }
        SkeletonBlock { pulse: skeletonPulse; Layout.preferredWidth: 100; Layout.preferredHeight: 22; cornerRadius: 11 }
        Item { Layout.fillWidth: true }
        SkeletonBlock { pulse: skeletonPulse; Layout.preferredWidth: 200; Layout.preferredHeight: 10; cornerRadius: 4 }
    }
    Rectangle { width: parent.width; height: 1; color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.28) }
    GridLayout {
        objectName: "skeletonGrid"
        width: parent.width
        columns: skeleton.columns
        columnSpacing: 12
        rowSpacing: 12
        // By count, with each card reading its entry: a language change gives a new list, and
        // a repeater over the list itself would destroy every card inside the grid placing them.
        Repeater {
            model: skeleton.pageModel ? skeleton.pageModel.skeletonCards.length : 0
            Surface {
                required property int index
                readonly property var modelData: skeleton.pageModel.skeletonCards[index]
                objectName: "skeletonCard_" + modelData.id
                role: "row"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: (skeleton.width - (skeleton.columns - 1) * 12) / skeleton.columns
                Layout.alignment: Qt.AlignTop
                implicitHeight: placeholder.implicitHeight + 20
                Column {
                    id: placeholder
                    x: 14
                    y: 10
                    width: parent.width - 28
                    spacing: 12
                    Row {
                        spacing: 6
                        opacity: 0.82
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: modelData.systemImage
                            size: 12
                            color: Theme.ink
                        }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.title
                            font: Typography.system(14, "semibold", "default")
                            color: Theme.ink
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 9
                        Repeater {
                            model: modelData.lines
                            Column {
                                required property var modelData
                                width: placeholder.width
                                spacing: 5
                                Row {
                                    spacing: 8
                                    Item {
                                        width: 56
                                        height: 11
                                        SkeletonBlock { pulse: skeletonPulse; width: modelData.labelWidth; height: 11; cornerRadius: 4 }
                                    }
                                    SkeletonBlock { pulse: skeletonPulse; width: modelData.valueWidth; height: 11; cornerRadius: 4 }
                                }
                                SkeletonBlock {
                                    pulse: skeletonPulse
                                    visible: modelData.showBar
                                    width: parent.width
                                    height: 4
                                    cornerRadius: 2
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    Rectangle { width: parent.width; height: 1; color: Theme.line }
    RowLayout {
        width: parent.width
        spacing: 8
        SymbolIcon { symbol: "clock"; size: 13; color: Theme.muted }
        KitText {
            objectName: "skeletonFooter"
            text: skeleton.pageModel
                ? (skeleton.isRefreshing ? skeleton.pageModel.texts.skeletonCheckingText
                                         : skeleton.pageModel.texts.skeletonWaitingText) : ""
            font: Typography.system(13, "regular", "default")
            color: Theme.muted
        }
        SkeletonBlock { pulse: skeletonPulse; Layout.preferredWidth: 120; Layout.preferredHeight: 13; cornerRadius: 4 }
        Item { Layout.fillWidth: true }
    }
}
