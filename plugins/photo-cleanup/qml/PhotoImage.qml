import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.PhotoCleanup

// One photo at a pixel size, read through the model's preview cache off the main thread. A
// small view shows a placeholder until the picture is there (and keeps it when there is none).
// A large view shows the cached 320-pixel copy while the large one loads, then the large one
// with a notice when it is a reduced copy; with neither it shows a spinner and, once the read
// failed, the failure state. A new photo or size starts over at once.
Item {
    id: view
    required property PhotoCleanupModel pageModel
    readonly property var texts: view.pageModel.texts
    property string photoId
    property int pixels: 320
    // Fill (cover the frame, the owner clips) or fit (the whole photo visible).
    property bool fill: true
    property bool isLarge: false

    readonly property bool shown: picture.status === Image.Ready
    readonly property bool failed: picture.status === Image.Error || (picture.status === Image.Null && view.photoId !== "")
    readonly property bool hasStandIn: standIn.status === Image.Ready
    // What the view shows: "picture", "standIn", "placeholder", "loading" or "failed".
    readonly property string state_: view.shown ? "picture"
                                   : view.hasStandIn ? "standIn"
                                   : !view.isLarge ? "placeholder"
                                   : !view.failed ? "loading" : "failed"
    // {text, symbol}, or empty.
    readonly property var notice: {
        view.pageModel.reportRevision
        return view.isLarge && view.shown ? view.pageModel.previewNotice(view.photoId, view.pixels) : ({})
    }

    Image {
        id: standIn
        anchors.fill: parent
        visible: !view.shown
        asynchronous: true
        cache: false
        fillMode: view.fill ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        // Only a copy already in the cache: a large view never reads the small one from disk.
        source: view.isLarge && view.photoId !== "" ? view.pageModel.cachedImageUrl(view.photoId, 320) : ""
    }
    Image {
        id: picture
        objectName: "photoPicture"
        anchors.fill: parent
        asynchronous: true
        cache: false
        fillMode: view.fill ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        source: view.pageModel.imageUrl(view.photoId, view.pixels)
        opacity: view.shown ? 1 : 0
        Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    }

    Rectangle {
        anchors.fill: parent
        visible: view.state_ === "placeholder"
        color: Theme.row
        SymbolIcon { anchors.centerIn: parent; symbol: "photo"; size: 20; color: Theme.quiet }
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: view.state_ === "loading"
        running: visible
        width: 24
        height: 24
        palette.dark: "white"
    }
    Column {
        objectName: "previewFailure"
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 48)
        visible: view.state_ === "failed"
        spacing: 8
        opacity: 0.85
        SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; symbol: "icloud.slash"; size: 30; color: "white" }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.texts.previewFailedTitle
            font: Typography.system(13, "semibold", "default")
            color: "white"
        }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.texts.previewFailedDetail
            font: Typography.system(11, "regular", "default")
            color: "white"
            opacity: 0.7
        }
    }
    Rectangle {
        objectName: "previewNotice"
        visible: view.notice.text !== undefined
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 12
        width: Math.min(noticeRow.implicitWidth + 18, parent.width - 24)
        height: noticeRow.implicitHeight + 10
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        Row {
            id: noticeRow
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon { symbol: view.notice.symbol ?? "photo"; size: 11; color: "white" }
            KitText { text: view.notice.text ?? ""; font: Typography.system(11, "medium", "default"); color: "white"; elide: Text.ElideRight }
        }
    }
}
