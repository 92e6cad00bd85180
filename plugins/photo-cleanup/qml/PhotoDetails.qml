import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// Two lines about one photo: its title (name, else date, else "Photo") and its facts.
Column {
    id: details
    required property PhotoCleanupModel model
    property string photoId
    readonly property var info: { details.model.reportRevision; return details.model.details(details.photoId) }
    spacing: 3

    KitText {
        objectName: "detailsTitle"
        width: parent.width
        text: details.info.title ?? ""
        font: Typography.system(13, "semibold", "default")
        color: Theme.ink
        elide: Text.ElideMiddle
        maximumLineCount: 1
    }
    KitText {
        objectName: "detailsFacts"
        width: parent.width
        text: details.info.facts ?? ""
        font: Typography.caption
        color: Theme.muted
        elide: Text.ElideRight
    }
}
