import QtQuick
import Sorvi.Kit

// The 36-point square at the start of a review row: the file-type symbol at once, replaced by
// a thumbnail once one was decoded (pictures only). Folders keep their symbol; cloud-only items
// never ask for a thumbnail and show the symbol dimmed.
Rectangle {
    id: square
    property string path
    property bool isDirectory: false
    property bool isCloudOnly: false
    readonly property bool visualMedia: ReviewActions.isVisualMedia(path)

    implicitWidth: 36
    implicitHeight: 36
    radius: 6
    color: Theme.field
    border.width: 0.5
    border.color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.7)
    clip: true
    Accessible.ignored: true

    SymbolIcon {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        symbol: ReviewActions.fileTypeSymbol(square.path, square.isDirectory)
        size: 16
        color: Theme.muted
        opacity: square.isCloudOnly ? 0.7 : 1
    }
    Image {
        id: picture
        objectName: "thumbnail"
        anchors.fill: parent
        anchors.margins: square.visualMedia ? 0 : 4
        asynchronous: true
        cache: false
        sourceSize.width: 72
        sourceSize.height: 72
        fillMode: square.visualMedia ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        source: square.isCloudOnly ? "" : ReviewActions.thumbnailSource(square.path, square.isDirectory)
        visible: status === Image.Ready
    }
}
