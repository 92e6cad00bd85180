import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// One category of the strip: its badge and title, and its status line ("Not scanned",
// "Waiting" or the size and count of its summary). Pressing it asks the page to select it.
AbstractButton {
    id: tab
    property string title
    property string symbol
    property color tint: Theme.accent
    property string statusText
    property bool isSelected: false
    // What the tab needs inside its 8-point side padding: the badge, its gap and the title, or
    // the status line when that is wider. The strip lays tabs out so that every tab gets it;
    // no tab drops its badge or shrinks its type on its own.
    readonly property real naturalContentWidth: Math.ceil(Math.max(24 + 6 + titleMetrics.advanceWidth,
                                                                   statusMetrics.advanceWidth))

    TextMetrics {
        id: titleMetrics
        font: Typography.system(12, "semibold", "default")
        text: tab.title
    }
    TextMetrics {
        id: statusMetrics
        font: Typography.captionFont(10)
        text: tab.statusText
    }

    focusPolicy: Qt.StrongFocus
    implicitHeight: 52
    padding: 0
    scale: pressed ? 0.985 : 1.0
    Accessible.role: Accessible.PageTab
    Accessible.name: title
    Accessible.description: statusText
    Accessible.selected: isSelected

    background: Rectangle {
        radius: 8
        color: tab.isSelected ? Theme.selectedRow : "transparent"
    }
    FocusRing { target: tab; cornerRadius: 8 }
    contentItem: Item {
        implicitHeight: 52
        Column {
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 3
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                width: Math.min(implicitWidth, parent.width)
                Rectangle {
                    objectName: "badge"
                    width: 24
                    height: 24
                    radius: 7
                    color: Qt.alpha(tab.tint, tab.isSelected ? 0.18 : 0.11)
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: tab.symbol
                        size: 11
                        font.weight: Font.DemiBold
                        color: tab.tint
                    }
                }
                KitText {
                    objectName: "title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, tab.width - 16 - 30)
                    text: tab.title
                    font: Typography.system(12, "semibold", "default")
                    color: Theme.ink
                    elide: Text.ElideRight
                }
            }
            KitText {
                objectName: "status"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tab.statusText
                font: Typography.captionFont(10)
                color: Theme.muted
                elide: Text.ElideRight
            }
        }
    }
}
