import QtQuick
import Sorvi.Kit
import Sorvi.Installers

// Before any report: where the installer scan looks, which file types it counts and its three
// promises. Rebuilt from the model at every redraw, so a folder created meanwhile shows.
NativeSection {
    id: contract
    required property InstallersModel pageModel

    title: contract.pageModel.texts.contractTitle
    subtitle: contract.pageModel.contractSubtitle

    Column {
        width: parent.width
        spacing: 10
        FlowLayout {
            objectName: "locationTags"
            width: parent.width
            spacing: 6
            Repeater {
                model: contract.pageModel.locationLabels
                AppTag {
                    required property string modelData
                    title: modelData
                    systemImage: "folder"
                    cornerRadius: 4
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 6
            KitText { text: contract.pageModel.texts.fileTypes; font: Typography.captionFont(11); color: Theme.quiet }
            Repeater {
                model: contract.pageModel.fileTypes
                KitText {
                    required property string modelData
                    text: modelData
                    font: Typography.system(10, "semibold", "monospaced")
                    color: Theme.muted
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.4 }
        Flow {
            width: parent.width
            spacing: 16
            Repeater {
                model: [
                    { symbol: "checkmark.shield", text: contract.pageModel.texts.noAutoDelete },
                    { symbol: "hand.raised", text: contract.pageModel.texts.confirmFirst },
                    { symbol: "trash", text: contract.pageModel.texts.toTrashOnly }
                ]
                Row {
                    id: promise
                    required property var modelData
                    spacing: 4
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: promise.modelData.symbol; size: 11; color: Theme.quiet }
                    KitText { anchors.verticalCenter: parent.verticalCenter; text: promise.modelData.text; font: Typography.captionFont(11); color: Theme.quiet }
                }
            }
        }
    }
}
