import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Sorvi.Kit

// The in-application preview of one review item (picture, plain text or folder listing), shown
// while its coordinator asks for it; closing it tells the coordinator.
Window {
    id: window
    required property ReviewQuickLook quickLook
    width: 720
    height: 540
    visible: quickLook.shown
    title: quickLook.currentPath
    color: Theme.canvas
    onClosing: quickLook.shown = false

    Column {
        id: header
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 2
        KitText {
            width: parent.width
            text: window.quickLook.currentPath.split("/").pop()
            font: Typography.bodyStrong
            elide: Text.ElideMiddle
        }
        KitText {
            width: parent.width
            text: window.quickLook.currentPath
            font: Typography.caption
            color: Theme.muted
            elide: Text.ElideMiddle
        }
    }
    Item {
        anchors.fill: parent
        anchors.topMargin: header.y + header.height + 10
        anchors.margins: 16

        Image {
            anchors.fill: parent
            visible: window.quickLook.kind === "image"
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 1600
            sourceSize.height: 1600
            source: visible ? ReviewActions.thumbnailSource(window.quickLook.currentPath, false) : ""
        }
        ScrollView {
            anchors.fill: parent
            visible: window.quickLook.kind === "text"
            TextArea {
                readOnly: true
                textFormat: TextEdit.PlainText
                text: window.quickLook.text
                font.family: "monospace"
                font.pixelSize: 12
                color: Theme.ink
                wrapMode: TextEdit.Wrap
                background: Rectangle { color: Theme.field; radius: 6 }
            }
        }
        ListView {
            anchors.fill: parent
            visible: window.quickLook.kind === "folder"
            clip: true
            model: window.quickLook.entries
            delegate: KitText {
                required property string modelData
                width: ListView.view.width
                text: modelData
                elide: Text.ElideMiddle
                topPadding: 3
                bottomPadding: 3
            }
        }
        KitText {
            anchors.centerIn: parent
            visible: window.quickLook.kind === "other"
            text: window.quickLook.text
            color: Theme.muted
        }
    }
}
