import QtQuick
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The low-space warning with the two shortcuts that show where the space went.
Row {
    id: banner
    property string detail
    property var texts: ({})
    signal openFeature(string pluginId)
    spacing: 10

    SymbolIcon {
        symbol: "exclamationmark.triangle.fill"
        size: 14
        color: Theme.amber
    }
    Column {
        width: banner.width - 10 - 17
        spacing: 4
        KitText {
            text: banner.texts.lowSpaceTitle || ""
            font: Typography.bodyStrong
            color: Theme.ink
        }
        KitText {
            objectName: "bannerDetail"
            width: parent.width
            text: banner.detail
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        Row {
            spacing: 8
            Repeater {
                model: banner.texts.shortcuts || []
                KitButton {
                    id: shortcut
                    required property var modelData
                    objectName: "shortcut_" + modelData.pluginId
                    kitStyle: "quiet"
                    pressedScale: 0.98
                    text: modelData.title
                    leftPadding: 9
                    rightPadding: 9
                    topPadding: 4
                    bottomPadding: 4
                    implicitWidth: Math.ceil(implicitContentWidth) + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    Accessible.name: text
                    onClicked: banner.openFeature(modelData.pluginId)
                    contentItem: Row {
                        spacing: 5
                        opacity: shortcut.look.labelOpacity
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: shortcut.modelData.systemImage
                            size: 11
                            color: Theme.ink
                        }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: shortcut.text
                            font: Typography.system(11, "semibold", "default")
                            color: Theme.ink
                        }
                    }
                    background: Surface { role: "control"; cornerRadius: 7 }
                }
            }
        }
    }
}
