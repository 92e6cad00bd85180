import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The one-by-one review of a category, shown while the model holds a review. The photo under
// review sits on a card: dragged left past the decision distance, the Remove button or the
// left arrow marks it; right, Keep or the right arrow keeps it. A decided card flies out for
// 0.2 s before the model takes the decision (at once with reduced motion), and input meanwhile
// is ignored. Ctrl+Z undoes the last decision; after the last photo the end screen sums up
// what is marked. Done or Escape ends the review; Return presses the focused button, and ends
// the review on the end screen only.
ModalSheet {
    id: sheet
    required property PhotoCleanupModel model
    readonly property alias deck: deck
    readonly property var texts: deck.texts
    // The card's horizontal displacement; positive is to the right.
    property real offset: 0
    property bool isFlying: false
    readonly property bool reduceMotion: Motion.reduceMotion
    readonly property bool showingPhoto: deck.currentId !== ""
    // The decision of the card flying out, applied when the fly-out ends.
    property var pending: null

    function decide(remove) {
        if (sheet.isFlying || !sheet.showingPhoto) return
        // A photo the removal road will refuse is only ever kept.
        if (remove && deck.currentLocked) return
        const decision = { review: deck.reviewNumber, index: deck.index, remove: remove }
        if (sheet.reduceMotion) {
            sheet.commit(decision)
            return
        }
        sheet.isFlying = true
        sheet.pending = decision
        springBack.stop()
        flyOut.to = remove ? -deck.flyOutDistance : deck.flyOutDistance
        flyOut.restart()
        flyOutTimer.restart()
    }

    function commit(decision) {
        deck.commit(decision.review, decision.index, decision.remove)
        springBack.stop()
        flyOut.stop()
        sheet.offset = 0
        sheet.isFlying = false
        sheet.pending = null
    }

    function undo() {
        if (sheet.isFlying) return
        deck.undo()
    }

    function close() { deck.close() }

    function release(dx) {
        if (sheet.isFlying) return
        const decision = deck.release(dx)
        if (decision === "remove") sheet.decide(true)
        else if (decision === "keep") sheet.decide(false)
        else springBack.restart()
    }

    PhotoReviewDeck { id: deck; model: sheet.model }

    NumberAnimation { id: flyOut; target: sheet; property: "offset"; duration: deck.flyOutMilliseconds; easing.type: Easing.InQuad }
    // A spring of 0.3 s response and 0.7 damping, also with reduced motion.
    NumberAnimation { id: springBack; target: sheet; property: "offset"; to: 0; duration: 300; easing.type: Easing.OutBack; easing.overshoot: 0.9 }
    Timer {
        id: flyOutTimer
        interval: deck.flyOutMilliseconds
        onTriggered: if (sheet.pending !== null) sheet.commit(sheet.pending)
    }

    visible: deck.active
    sheetWidth: Math.min(820, width - 24)
    sheetHeight: Math.min(690, height - 24)
    contentPadding: 22
    hasDefaultButton: !sheet.showingPhoto
    onReturnPressed: sheet.close()
    // Each presentation starts with the card centred. A commit still pending from a review
    // closed during its fly-out stays scheduled; the deck drops it, as its review is gone.
    onOpened: {
        flyOut.stop()
        springBack.stop()
        sheet.offset = 0
        sheet.isFlying = false
        keys.forceActiveFocus()
    }

    FocusScope {
        id: keys
        objectName: "reviewKeys"
        width: sheet.bodyWidth
        height: sheet.bodyHeight
        focus: true
        Keys.onLeftPressed: event => { if (event.modifiers === Qt.NoModifier) sheet.decide(true) }
        Keys.onRightPressed: event => { if (event.modifiers === Qt.NoModifier) sheet.decide(false) }
        Keys.onEscapePressed: sheet.close()
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Z && (event.modifiers & Qt.ControlModifier)) {
                sheet.undo()
                event.accepted = true
            }
        }

        Column {
            id: layout
            anchors.fill: parent
            spacing: 16

            // The category, the position and Done over the progress bar.
            Column {
                id: headerBlock
                width: parent.width
                spacing: 10
                Item {
                    width: parent.width
                    height: Math.max(categoryLabel.implicitHeight, doneButton.implicitHeight)
                    Row {
                        id: categoryLabel
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        SymbolIcon { symbol: deck.categorySymbol; size: 15; color: Theme.ink; anchors.verticalCenter: parent.verticalCenter }
                        KitText {
                            objectName: "reviewCategory"
                            text: deck.categoryTitle
                            font: Typography.bodyStrong
                            color: Theme.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    KitText {
                        objectName: "reviewPosition"
                        anchors.right: doneButton.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: deck.position
                        font: Typography.system(13, "medium", "rounded")
                        color: Theme.muted
                    }
                    ActionButton {
                        id: doneButton
                        objectName: "reviewDone"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "quiet"
                        text: sheet.texts.done
                        onClicked: sheet.close()
                    }
                }
                Rectangle {
                    objectName: "reviewProgress"
                    width: parent.width
                    height: 4
                    radius: 2
                    color: Theme.line
                    readonly property real fraction: deck.count > 0 ? Math.min(deck.index, deck.count) / deck.count : 0
                    Rectangle {
                        height: parent.height
                        radius: 2
                        color: Theme.accent
                        width: parent.width * parent.fraction
                        Behavior on width { enabled: !sheet.reduceMotion; NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }
                    }
                }
            }

            // The cards: the next photo behind the one under review.
            Item {
                id: stack
                objectName: "reviewCardStack"
                visible: sheet.showingPhoto
                width: parent.width
                height: Math.max(0, layout.height - headerBlock.height - controls.height - 2 * layout.spacing)

                PhotoReviewCard {
                    objectName: "nextCard"
                    visible: deck.nextId !== ""
                    anchors.fill: parent
                    pageModel: sheet.model
                    photoId: deck.nextId
                    marked: deck.nextMarked
                    scale: 0.94
                    transform: Translate { y: 24 }
                    opacity: 0.5
                    enabled: false
                }

                PhotoReviewCard {
                    id: card
                    objectName: "currentCard"
                    width: stack.width
                    height: stack.height
                    pageModel: sheet.model
                    photoId: deck.currentId
                    marked: deck.currentMarked
                    x: sheet.offset
                    y: deck.drop(sheet.offset)
                    rotation: deck.rotation(sheet.offset, sheet.reduceMotion)
                    keepStampText: sheet.texts.keepStamp
                    removeStampText: sheet.texts.removeStamp
                    keepStampOpacity: deck.keepStampOpacity(sheet.offset)
                    removeStampOpacity: deck.removeStampOpacity(sheet.offset)
                    onPhotoIdChanged: {
                        if (photoId === "") return
                        enter.stop()
                        if (sheet.reduceMotion) { opacity = 1; scale = 1 }
                        else enter.restart()
                    }
                    ParallelAnimation {
                        id: enter
                        NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 320; easing.type: Easing.OutCubic }
                        NumberAnimation { target: card; property: "scale"; from: 0.93; to: 1; duration: 320; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
                    }
                }

                // The drag: horizontal only, from 4 points on; the stack stays put while the card moves.
                MouseArea {
                    id: drag
                    objectName: "reviewDragArea"
                    anchors.fill: parent
                    property real startX: 0
                    property bool dragging: false
                    preventStealing: true
                    onPressed: mouse => { startX = mouse.x; dragging = false }
                    onPositionChanged: mouse => {
                        if (sheet.isFlying) return
                        const dx = mouse.x - startX
                        if (!dragging && Math.abs(dx) < deck.minimumDrag) return
                        dragging = true
                        springBack.stop()
                        sheet.offset = dx
                    }
                    onReleased: mouse => {
                        if (!dragging) return
                        dragging = false
                        sheet.release(mouse.x - startX)
                    }
                    onCanceled: { if (dragging && !sheet.isFlying) springBack.restart(); dragging = false }
                }
            }

            // Details, chips, the three decision buttons and the hint.
            Column {
                id: controls
                visible: sheet.showingPhoto
                width: parent.width
                spacing: 12

                Item {
                    width: parent.width
                    height: Math.max(details.implicitHeight, chips.implicitHeight)
                    PhotoDetails {
                        id: details
                        objectName: "reviewDetails"
                        width: parent.width - chips.width - 10
                        anchors.verticalCenter: parent.verticalCenter
                        model: sheet.model
                        photoId: deck.currentId
                    }
                    Row {
                        id: chips
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        StatusChip {
                            objectName: "bestChip"
                            visible: deck.currentBest
                            title: sheet.texts.bestChip
                            systemImage: "star.fill"
                            tint: Theme.success
                        }
                        StatusChip {
                            objectName: "markedChip"
                            visible: deck.currentMarked
                            title: sheet.texts.markedChip
                            systemImage: "trash"
                            tint: Theme.danger
                        }
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 18
                    PhotoDecisionButton {
                        objectName: "reviewRemove"
                        symbol: "trash"
                        title: sheet.texts.remove
                        label: sheet.texts.removeLabel
                        tint: Theme.danger
                        enabled: !deck.currentLocked
                        onClicked: sheet.decide(true)
                    }
                    PhotoDecisionButton {
                        objectName: "reviewUndo"
                        symbol: "arrow.uturn.backward"
                        title: sheet.texts.undo
                        label: sheet.texts.undoLabel
                        tint: Theme.muted
                        small: true
                        enabled: deck.canUndo && !sheet.isFlying
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: sheet.undo()
                    }
                    PhotoDecisionButton {
                        objectName: "reviewKeep"
                        symbol: "checkmark"
                        title: sheet.texts.keep
                        label: sheet.texts.keepLabel
                        tint: Theme.success
                        onClicked: sheet.decide(false)
                    }
                }

                KitText {
                    objectName: "reviewHint"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: deck.hint
                    font: Typography.caption
                    color: deck.hintIsNotice ? Theme.amber : Theme.quiet
                    Behavior on color { enabled: !sheet.reduceMotion; ColorAnimation { duration: 200; easing.type: Easing.OutQuad } }
                }
            }

            // Everything reviewed.
            Item {
                objectName: "reviewEnd"
                visible: !sheet.showingPhoto
                width: parent.width
                height: layout.height - headerBlock.height - layout.spacing
                Column {
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 14
                    SymbolIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        symbol: "checkmark.seal.fill"
                        size: 54
                        color: Theme.success
                    }
                    KitText {
                        objectName: "reviewEndTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: sheet.texts.allReviewed
                        font: Typography.bodyStrong
                        color: Theme.ink
                    }
                    KitText {
                        objectName: "reviewSummary"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: deck.summary
                        font: Typography.body
                        color: Theme.muted
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        ActionButton {
                            objectName: "reviewUndoLast"
                            kind: "quiet"
                            text: sheet.texts.undoLast
                            onClicked: sheet.undo()
                        }
                        ActionButton {
                            objectName: "reviewBackToList"
                            kind: "prominent"
                            text: sheet.texts.backToList
                            onClicked: sheet.close()
                        }
                    }
                }
            }
        }
    }
}
