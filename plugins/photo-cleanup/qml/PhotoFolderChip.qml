import QtQuick
import Sorvi.Kit

// One chosen folder: its symbol, its name as the file manager shows it and a button that
// removes it; the full path is the chip's tooltip.
Surface {
    id: chip
    property string path
    property string name
    property string removeTip
    property bool removeEnabled: true
    signal removeRequested()

    role: "tag"
    cornerRadius: 8
    implicitWidth: content.implicitWidth + 20
    implicitHeight: content.implicitHeight + 12
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.path

    SorviTooltip { text: chip.path }
    Row {
        id: content
        x: 10
        y: 6
        spacing: 6
        SymbolIcon { symbol: "folder.fill"; size: 12; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        KitText {
            objectName: "folderName"
            text: chip.name
            font: Typography.caption
            color: Theme.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        KitButton {
            objectName: "removeFolderButton"
            width: 16
            height: 16
            focusRingRadius: 8
            enabled: chip.removeEnabled
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: chip.removeTip
            onClicked: chip.removeRequested()
            contentItem: SymbolIcon { symbol: "xmark"; size: 9; font.bold: true; color: Theme.muted }
            background: Item {}
            SorviTooltip { text: chip.removeTip }
        }
    }
}
