import QtQuick
import Sorvi.Kit

// A titled section: heading, then its content in a full-width panel.
Column {
    id: section
    property string title
    property string subtitle
    default property alias content: panel.content
    spacing: 10

    SectionHeading {
        width: parent.width
        title: section.title
        subtitle: section.subtitle
    }
    Panel {
        id: panel
        width: parent.width
    }
}
