import QtQuick
import QtQuick.Layouts
import Sorvi.Kit

// A caption and a size of the disk card's figures line.
RowLayout {
    property string label
    property string value
    property bool emphasized: false
    spacing: 4

    KitText {
        text: parent.label
        font: Typography.system(9.5, "medium", "default")
        color: Theme.quiet
    }
    KitText {
        text: parent.value
        font: Typography.system(10.5, parent.emphasized ? "semibold" : "medium", "monospaced")
        color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, parent.emphasized ? 0.9 : 0.7)
    }
}
