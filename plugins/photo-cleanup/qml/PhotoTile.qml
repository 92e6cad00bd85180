import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// One square photo of the category lists: the picture (320 pixels, filling the square), the
// removal mark, the best or favourite chip, the view-large button while hovered and the
// caption with name and size. A click toggles the mark, a double click opens the preview; from
// the keyboard Space toggles and Return opens the preview. The owner keeps the selection: the
// tile shows `isSelected` as passed and only asks through its two signals. A photo the removal
// road will refuse (`item.locked`) shows a lock in place of the mark and the reason over its
// picture; it is never marked.
Item {
    id: tile
    // The page's PhotoCleanupModel (for the picture's address and the texts).
    required property PhotoCleanupModel pageModel
    readonly property var texts: tile.pageModel.texts
    // {id, caption, accessibleName, sizeText, isFavorite, locked, lockedReason}, as the model
    // lists photos.
    required property var item
    property bool isSelected: false
    readonly property bool locked: tile.item.locked === true
    // "best" for the best photo of a similar group, "" otherwise.
    property string badge: ""
    readonly property bool hovered: pointer.hovered
    readonly property bool reduceMotion: Motion.reduceMotion

    signal toggleRequested()
    signal previewRequested()

    implicitWidth: 150
    implicitHeight: width + 6 + caption.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: tile.item.accessibleName
    Accessible.description: tile.locked ? tile.item.lockedReason
                          : tile.isSelected ? tile.texts.willBeRemoved : tile.texts.kept
    Accessible.onPressAction: tile.toggleRequested()
    Keys.onSpacePressed: tile.toggleRequested()
    Keys.onReturnPressed: tile.previewRequested()
    Keys.onEnterPressed: tile.previewRequested()

    HoverHandler { id: pointer }
    // A click toggles once it is clear that no second click follows: a double click opens the
    // preview and leaves the mark alone.
    Timer {
        id: singleClick
        readonly property var hints: Qt.styleHints
        interval: singleClick.hints.mouseDoubleClickInterval
        onTriggered: tile.toggleRequested()
    }
    MouseArea {
        anchors.fill: parent
        onClicked: singleClick.restart()
        onDoubleClicked: {
            singleClick.stop()
            tile.previewRequested()
        }
    }

    Item {
        id: imageArea
        objectName: "tileImage"
        width: tile.width
        height: tile.width
        scale: tile.hovered && !tile.reduceMotion ? 1.02 : 1
        Behavior on scale {
            enabled: !tile.reduceMotion
            NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
        }

        Rectangle {
            // The hover shadow.
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: 10
            color: Qt.rgba(0, 0, 0, tile.hovered ? 0.12 : 0)
        }
        Rectangle {
            id: clipFrame
            anchors.fill: parent
            radius: 10
            clip: true
            color: Theme.row
            layer.enabled: true
            PhotoImage {
                anchors.fill: parent
                pageModel: tile.pageModel
                photoId: tile.item.id
                pixels: 320
                fill: true
                isLarge: false
                opacity: tile.isSelected || tile.locked ? 0.62 : 1
            }
            // Why the photo stays, over the foot of the picture.
            Rectangle {
                objectName: "lockedReason"
                visible: tile.locked
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: reasonText.implicitHeight + 10
                color: Qt.rgba(0, 0, 0, 0.62)
                KitText {
                    id: reasonText
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 7
                    anchors.rightMargin: 7
                    text: tile.item.lockedReason || ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: Typography.captionFont(10)
                    color: "white"
                }
            }
        }
        Rectangle {
            objectName: "tileBorder"
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: tile.isSelected || tile.badge === "best" ? 2 : 0.75
            border.color: tile.isSelected ? Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.85)
                        : tile.badge === "best" ? Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.7)
                        : Theme.line
        }

        // The removal mark.
        Rectangle {
            objectName: "selectionMark"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 7
            width: 22
            height: 22
            radius: 11
            color: tile.isSelected ? Theme.danger : Qt.rgba(0, 0, 0, tile.locked ? 0.55 : 0.28)
            border.width: 1.5
            border.color: Qt.rgba(1, 1, 1, 0.9)
            Behavior on color {
                enabled: !tile.reduceMotion
                ColorAnimation { duration: 250; easing.type: Easing.OutBack }
            }
            SymbolIcon {
                objectName: "lockMark"
                anchors.centerIn: parent
                visible: tile.locked
                symbol: "lock"
                size: 11
                color: "white"
            }
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "trash.fill"
                size: 10
                font.bold: true
                color: "white"
                opacity: tile.isSelected ? 1 : 0
                scale: tile.isSelected ? 1 : 0.4
                Behavior on opacity { enabled: !tile.reduceMotion; NumberAnimation { duration: 250 } }
                Behavior on scale { enabled: !tile.reduceMotion; NumberAnimation { duration: 250; easing.type: Easing.OutBack } }
            }
        }

        // The best or favourite chip.
        Rectangle {
            id: chip
            objectName: "tileChip"
            readonly property bool best: tile.badge === "best"
            readonly property bool favorite: !best && tile.item.isFavorite === true
            visible: best || favorite
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 7
            width: chipRow.implicitWidth + 14
            height: chipRow.implicitHeight + 6
            radius: height / 2
            color: best ? Theme.success : Qt.rgba(0, 0, 0, 0.45)
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon {
                    symbol: chip.best ? "star.fill" : "heart.fill"
                    size: 10
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                KitText {
                    visible: chip.best
                    text: tile.texts.best
                    font: Typography.system(10, "semibold", "default")
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        // View large, while hovered.
        KitButton {
            id: viewLarge
            objectName: "viewLargeButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 7
            width: 26
            height: 26
            focusPolicy: Qt.NoFocus
            focusRingRadius: 13
            opacity: tile.hovered ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            Accessible.name: tile.texts.viewLarge
            onClicked: tile.previewRequested()
            background: Rectangle { radius: 13; color: Qt.rgba(0, 0, 0, 0.45) }
            contentItem: SymbolIcon { symbol: "arrow.up.left.and.arrow.down.right"; size: 11; font.weight: Font.DemiBold; color: "white" }
            SorviTooltip { text: tile.texts.viewLargeTip }
        }
    }

    Item {
        id: caption
        y: tile.width + 6
        width: tile.width
        implicitHeight: captionText.implicitHeight
        height: implicitHeight
        KitText {
            id: captionText
            objectName: "tileCaption"
            width: Math.max(0, caption.width - (sizeLabel.visible ? sizeLabel.implicitWidth + 8 : 0))
            text: tile.item.caption
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font: Typography.captionFont(11)
            color: tile.isSelected ? Theme.danger : Theme.muted
        }
        KitText {
            id: sizeLabel
            anchors.right: parent.right
            visible: text !== ""
            text: tile.item.sizeText
            font: Typography.captionFont(11)
            color: tile.isSelected ? Theme.danger : Theme.muted
        }
    }

    FocusRing { target: tile; cornerRadius: 10; anchors.fill: undefined; x: -3; y: -3; width: tile.width + 6; height: tile.width + 6 }
}
