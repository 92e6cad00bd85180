import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// What the preview of one review item shows: its name and path, then the picture, the start of
// the text, the folder's entries, or the file's type. Drawn in the preview window, whose keys it
// takes: Escape closes the preview.
FocusScope {
    id: view
    required property ReviewQuickLook quickLook
    focus: true
    Keys.onEscapePressed: view.quickLook.shown = false
    implicitWidth: 720
    implicitHeight: 540

    Column {
        id: header
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 2
        KitText {
            width: parent.width
            text: view.quickLook.currentPath.split("/").pop()
            font: Typography.bodyStrong
            elide: Text.ElideMiddle
        }
        KitText {
            width: parent.width
            text: view.quickLook.currentPath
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
            visible: view.quickLook.kind === "image"
            asynchronous: true
            // Small pictures keep their own size; larger ones shrink to fit.
            fillMode: implicitWidth <= width && implicitHeight <= height ? Image.Pad : Image.PreserveAspectFit
            sourceSize.width: 1600
            sourceSize.height: 1600
            source: visible ? ReviewActions.thumbnailSource(view.quickLook.currentPath, false) : ""
        }
        ScrollView {
            anchors.fill: parent
            visible: view.quickLook.kind === "text"
            TextArea {
                readOnly: true
                textFormat: TextEdit.PlainText
                text: view.quickLook.text
                font.family: "monospace"
                font.pixelSize: 12
                color: Theme.ink
                wrapMode: TextEdit.Wrap
                background: Rectangle { color: Theme.field; radius: 6 }
            }
        }
        ListView {
            anchors.fill: parent
            visible: view.quickLook.kind === "folder"
            clip: true
            model: view.quickLook.entries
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
            visible: view.quickLook.kind === "other"
            text: view.quickLook.text
            color: Theme.muted
        }
    }
}
