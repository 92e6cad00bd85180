import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// One row of a review panel (its delegate). Reads its roles from the review list model.
Item {
    id: row
    required property ReviewListModel reviewModel
    required property int index
    required property string path
    required property string name
    required property string pathText
    required property string reasonText
    required property string sizeText
    required property bool selected
    required property bool selectable
    required property bool canPreview
    required property bool isProtected
    required property bool isFolder
    required property bool highlighted
    required property string accessibleLabel
    required property string accessibleValue

    readonly property string quickLookText: Localization.quickLookText
    readonly property string showText: Localization.showInFileManagerText

    implicitHeight: Math.max(52, column.implicitHeight + 14)
    objectName: "reviewRow-" + index

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleLabel
    Accessible.description: Localization.reviewRowHintText
    Accessible.checkable: selectable
    Accessible.checked: selected
    Accessible.onToggleAction: reviewModel.activate(index)
    Accessible.onPressAction: reviewModel.activate(index)

    // The keyboard highlight: always present, only its opacity follows, so rows never shift.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: 8
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, row.highlighted ? 0.12 : 0)
        border.width: 1
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, row.highlighted ? 0.55 : 0)
    }

    MouseArea {
        id: clickArea
        objectName: "rowArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                menu.popup()
            else
                row.reviewModel.activate(row.index)
        }
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        SelectionMark {
            objectName: "mark"
            anchors.verticalCenter: parent.verticalCenter
            isOn: row.selected
            isEnabled: row.selectable
            size: 14
        }
        ReviewLeadingThumbnail {
            anchors.verticalCenter: parent.verticalCenter
            path: row.path
            isDirectory: row.isFolder
        }
        Column {
            id: column
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - x - sizeLabel.width - buttons.width - 2 * content.spacing
            spacing: 2
            KitText {
                objectName: "name"
                width: parent.width
                text: row.name
                font: Typography.bodyStrong
                elide: Text.ElideMiddle
            }
            KitText {
                objectName: "reason"
                width: parent.width
                visible: row.reasonText.length > 0
                text: row.reasonText
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            KitText {
                width: parent.width
                text: row.pathText
                font: Typography.caption
                color: Theme.quiet
                elide: Text.ElideMiddle
            }
        }
        KitText {
            id: sizeLabel
            objectName: "size"
            anchors.verticalCenter: parent.verticalCenter
            text: row.sizeText
            font.family: "Inter"
            font.pixelSize: 12
            font.weight: Font.Medium
        }
        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            ReviewIconButton {
                objectName: "quickLookButton"
                systemImage: "eye"
                help: row.quickLookText
                enabled: row.canPreview
                onClicked: row.reviewModel.preview(row.index)
            }
            ReviewIconButton {
                objectName: "revealButton"
                systemImage: "arrow.right.circle"
                help: row.showText
                onClicked: row.reviewModel.reveal(row.index)
            }
        }
    }

    Menu {
        id: menu
        objectName: "contextMenu"
        MenuItem {
            objectName: "menuQuickLook"
            text: row.quickLookText
            enabled: row.canPreview
            onTriggered: row.reviewModel.preview(row.index)
        }
        MenuItem {
            objectName: "menuReveal"
            text: row.showText
            onTriggered: row.reviewModel.reveal(row.index)
        }
    }
}
