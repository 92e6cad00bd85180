import QtQuick
import Sorvi.Kit

// The page heading: title, then a subtitle that wraps instead of being cut.
Column {
    property string title
    property string subtitle
    spacing: 6

    KitText {
        width: parent.width
        text: parent.title
        font: Typography.pageTitle
        color: Theme.ink
        elide: Text.ElideRight
    }
    KitText {
        width: parent.width
        text: parent.subtitle
        font: Typography.pageSubtitle
        color: Theme.muted
        wrapMode: Text.Wrap
    }
}
