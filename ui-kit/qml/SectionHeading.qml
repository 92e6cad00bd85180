import QtQuick
import Sorvi.Kit

// The heading of a section: title, and the subtitle only when there is one.
Column {
    property string title
    property string subtitle
    spacing: 2

    KitText {
        width: parent.width
        text: parent.title
        font: Typography.sectionTitle
        color: Theme.ink
        elide: Text.ElideRight
    }
    KitText {
        objectName: "sectionSubtitle"
        width: parent.width
        visible: parent.subtitle.length > 0
        text: parent.subtitle
        font: Typography.sectionSubtitle
        color: Theme.muted
        wrapMode: Text.Wrap
    }
}
