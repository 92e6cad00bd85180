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
    // A narrow tab gives its badge's room to the title before the title has to shrink past
    // what stays readable.
    readonly property bool roomForBadge: titleMetrics.width * 0.78 <= width - 16 - 30

    TextMetrics {
        id: titleMetrics
        font: Typography.system(12, "semibold", "default")
        text: tab.title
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
                    visible: tab.roomForBadge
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
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, tab.width - 16 - (tab.roomForBadge ? 30 : 0))
                    text: tab.title
                    font: Typography.system(12, "semibold", "default")
                    color: Theme.ink
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPointSize: 12 * 0.78
                    minimumPixelSize: 12 * 0.78
                }
            }
            KitText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tab.statusText
                font: Typography.captionFont(10)
                color: Theme.muted
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: 10 * 0.68
                minimumPixelSize: 10 * 0.68
            }
        }
    }
}
