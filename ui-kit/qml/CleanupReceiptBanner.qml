import QtQuick
import Sorvi.Kit

// What the last cleanup run did: counts, the estimate before it, what it kept and why (the
// explanations in a tooltip), what was already gone and where it was, the first failure, and
// Open Trash when items went to the Trash.
// Shows the receipt it is given and never changes it.
Panel {
    id: banner
    // A page's receipt: the map kit::receiptVariant made of its shown receipt (see
    // ReceiptBannerModel); a map made by hand shows no receipt.
    property alias receipt: bannerModel.receipt
    // A plain receipt map of the gallery or a test fixture.
    property alias fixtureReceipt: bannerModel.fixtureReceipt
    // The home folder, written "~" where the banner names a place (the user's home by default).
    property alias homePath: bannerModel.homePath
    property ReceiptBannerModel bannerModel: ReceiptBannerModel {
        id: bannerModel
        english: Localization.english
    }
    compact: true
    readonly property font strongCaption: Qt.font({ family: Typography.caption.family, pixelSize: Typography.caption.pixelSize, weight: Font.DemiBold })

    Item {
        width: parent.width
        height: Math.max(textColumn.implicitHeight, trashButton.visible ? trashButton.implicitHeight : 0)

        SymbolIcon {
            id: statusSymbol
            objectName: "statusSymbol"
            symbol: bannerModel.symbol
            size: 14
            color: bannerModel.warning ? Theme.amber : Theme.accent
        }
        Column {
            id: textColumn
            x: statusSymbol.width + 10
            width: parent.width - x - (trashButton.visible ? trashButton.width + 10 : 0)
            spacing: 4
            KitText { text: bannerModel.title; font: Typography.bodyStrong }
            Flow {
                width: parent.width
                spacing: 0
                KitText { objectName: "counts"; text: bannerModel.countsText; font: Typography.caption; color: Theme.muted }
                Row {
                    visible: bannerModel.skippedText.length > 0
                    spacing: 4
                    KitText { text: " · "; font: Typography.caption; color: Theme.muted }
                    Row {
                        objectName: "skippedBadge"
                        spacing: 4
                        Accessible.role: Accessible.StaticText
                        Accessible.name: bannerModel.skippedText
                        Accessible.description: bannerModel.skippedAccessibleHint
                        KitText { text: bannerModel.skippedText; font: banner.strongCaption; color: Theme.amber }
                        Item {
                            width: 14
                            height: 14
                            anchors.verticalCenter: parent.verticalCenter
                            SymbolIcon { anchors.centerIn: parent; symbol: "info.circle.fill"; size: 11; color: Theme.amber }
                            SorviTooltip {
                                objectName: "skipTip"
                                maxWidth: 300
                                tip: skipTipComponent
                            }
                        }
                    }
                }
                KitText {
                    visible: bannerModel.failedText.length > 0
                    text: " · "
                    font: Typography.caption
                    color: Theme.muted
                }
                KitText {
                    objectName: "failed"
                    visible: bannerModel.failedText.length > 0
                    text: bannerModel.failedText
                    font: banner.strongCaption
                    color: Theme.danger
                }
                KitText {
                    visible: bannerModel.estimateText.length > 0
                    text: " · " + bannerModel.estimateText
                    font: Typography.caption
                    color: Theme.muted
                }
            }
            KitText {
                objectName: "trashNote"
                visible: bannerModel.trashNote.length > 0
                width: parent.width
                text: bannerModel.trashNote
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "kept"
                visible: bannerModel.keptText.length > 0
                width: parent.width
                text: bannerModel.keptText
                font: Typography.caption
                color: Theme.amber
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            KitText {
                objectName: "gone"
                visible: bannerModel.goneText.length > 0
                width: parent.width
                text: bannerModel.goneText
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            KitText {
                objectName: "wentWith"
                visible: bannerModel.wentWithText.length > 0
                width: parent.width
                text: bannerModel.wentWithText
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            KitText {
                objectName: "failureExample"
                visible: bannerModel.failureExample.length > 0
                width: parent.width
                text: bannerModel.failureExample
                font: Typography.caption
                color: Theme.danger
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
        ActionButton {
            id: trashButton
            objectName: "openTrash"
            anchors.right: parent.right
            visible: bannerModel.openTrashTitle.length > 0
            text: bannerModel.openTrashTitle
            onClicked: ReviewActions.openTrash()
        }
    }

    // The tip is built by the tooltip host from this file's context, where these ids live.
    // qmllint disable unqualified
    Component {
        id: skipTipComponent
        Column {
            spacing: 6
            width: 300
            Repeater {
                model: bannerModel.skipGroups
                Column {
                    required property var modelData
                    width: 300
                    spacing: 3
                    KitText {
                        width: parent.width
                        text: modelData.heading
                        font: banner.strongCaption
                        color: modelData.fallback ? Theme.ink : Theme.amber
                        wrapMode: Text.Wrap
                    }
                    KitText { width: parent.width; text: modelData.detail; font: Typography.caption; color: Theme.muted; wrapMode: Text.Wrap }
                    KitText {
                        width: parent.width
                        visible: modelData.examples.length > 0
                        text: modelData.examples
                        font: Typography.caption
                        color: Theme.quiet
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
