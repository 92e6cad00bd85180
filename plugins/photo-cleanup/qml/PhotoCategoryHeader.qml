import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The open category: its title and what it holds and selects, then Review One by One,
// Select All (not for all photos) and Select None (only with a marked photo). An empty
// category has no buttons.
Item {
    id: header
    required property PhotoCleanupModel model
    required property string category
    readonly property var texts: header.model.texts
    readonly property var info: { header.model.reportRevision; header.model.selectionRevision; return header.model.header(header.category) }

    implicitHeight: Math.max(textColumn.implicitHeight, buttons.implicitHeight) + 4

    Column {
        id: textColumn
        y: 4
        width: header.width - (buttons.visible ? buttons.width + 12 : 0)
        spacing: 4
        KitText {
            objectName: "headerTitle"
            width: parent.width
            text: header.info.title
            font: Typography.sectionTitle
            color: Theme.ink
            elide: Text.ElideRight
        }
        KitText {
            objectName: "headerDetail"
            width: parent.width
            text: header.info.detail
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        y: 4 + Math.max(0, (textColumn.implicitHeight - implicitHeight) / 2)
        spacing: 12
        visible: header.info.hasItems === true
        ActionButton {
            objectName: "reviewButton"
            kind: "quiet"
            systemImage: "rectangle.stack"
            text: header.texts.reviewOneByOne
            onClicked: header.model.startReview(header.category)
            SorviTooltip { text: header.texts.reviewTip }
        }
        ActionButton {
            objectName: "selectAllButton"
            kind: "quiet"
            visible: header.info.showSelectAll === true
            text: header.texts.selectAll
            onClicked: header.model.selectAll(header.category)
        }
        ActionButton {
            objectName: "selectNoneButton"
            kind: "quiet"
            enabled: header.info.canSelectNone === true
            text: header.texts.selectNone
            onClicked: header.model.deselectAll(header.category)
        }
    }
}
