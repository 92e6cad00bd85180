import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.StorageAnalysis

// Delegates read the enclosing component by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// The head of the page: up, the breadcrumb of the folder on screen, choose and analyse; the
// status of the index with the numbers help and the easy-to-miss space chip; and, while another
// feature's task holds the slot, the busy notice.
Panel {
    id: bar
    required property StorageAnalysisModel pageModel
    property var status: null
    property bool isScanning: false
    readonly property var texts: bar.pageModel.texts
    readonly property alias showsNumbersHelp: helpPopup.opened
    readonly property alias showsInsights: noticesPopup.opened
    signal analyzeRequested()
    compact: true

    Column {
        width: parent.width
        spacing: 10

        Item {
            width: parent.width
            height: 36
            ToolbarIconButton {
                id: upButton
                objectName: "upButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                systemImage: "chevron.left"
                help: bar.texts.upHelp
                respectsOperationRunning: false
                enabled: bar.pageModel.parentPath !== ""
                onClicked: bar.pageModel.goToParent()
            }
            Surface {
                id: crumbs
                role: "field"
                anchors.left: upButton.right
                anchors.leftMargin: 10
                anchors.right: chooseButton.left
                anchors.rightMargin: 10
                height: 36
                Accessible.role: Accessible.Grouping
                Accessible.name: bar.texts.currentPath
                Accessible.description: bar.pageModel.path
                Flickable {
                    id: crumbFlick
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    clip: true
                    contentWidth: crumbRow.implicitWidth
                    contentHeight: height
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    onContentWidthChanged: crumbFlick.contentX = Math.max(0, crumbFlick.contentWidth - crumbFlick.width)
                    onWidthChanged: crumbFlick.contentX = Math.max(0, crumbFlick.contentWidth - crumbFlick.width)
                    Row {
                        id: crumbRow
                        objectName: "breadcrumb"
                        height: parent.height
                        spacing: 1
                        Repeater {
                            id: segments
                            model: bar.pageModel.segments
                            delegate: Row {
                                required property var modelData
                                required property int index
                                spacing: 1
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                SymbolIcon {
                                    visible: index > 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: "chevron.right"
                                    size: 9
                                    font.weight: Font.DemiBold
                                    color: Theme.quiet
                                }
                                BreadcrumbButton {
                                    objectName: "crumb" + index
                                    anchors.verticalCenter: parent.verticalCenter
                                    title: modelData.title
                                    symbolName: modelData.icon
                                    help: modelData.path
                                    isCurrent: index === segments.count - 1
                                    onClicked: if (!isCurrent) bar.pageModel.openFolder(modelData.path)
                                }
                            }
                        }
                    }
                }
            }
            ToolbarActionButton {
                id: chooseButton
                objectName: "chooseButton"
                anchors.right: analyzeButton.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                title: bar.texts.choose
                systemImage: "folder"
                respectsOperationRunning: false
                onClicked: bar.pageModel.chooseLocation()
            }
            ToolbarActionButton {
                id: analyzeButton
                objectName: "analyzeButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                title: bar.pageModel.analyzeTitle
                systemImage: bar.pageModel.analyzeSymbol
                isPrimary: true
                operationRunning: bar.isScanning
                onClicked: bar.analyzeRequested()
            }
        }

        Item {
            width: parent.width
            height: Math.max(statusText.implicitHeight, helpButton.implicitHeight, chip.implicitHeight, loading.implicitHeight)
            KitText {
                id: statusText
                objectName: "statusLine"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - helpButton.width - 6 - 12 - hiddenArea.width)
                text: bar.pageModel.statusText
                font: Typography.caption
                color: Theme.muted
                elide: Text.ElideRight
            }
            KitButton {
                id: helpButton
                objectName: "numbersHelpButton"
                anchors.left: statusText.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 20
                implicitHeight: 20
                focusRingRadius: 10
                Accessible.name: bar.texts.explainerTitle
                contentItem: Item {
                    SymbolIcon { anchors.centerIn: parent; symbol: "questionmark.circle"; size: 12; color: Theme.quiet }
                }
                background: Item {}
                onClicked: helpPopup.opened ? helpPopup.close() : helpPopup.open()
                SorviTooltip { text: bar.texts.explainerTitle; maxWidth: 320 }
                // The kit's popup below the button: it holds the keyboard while open and Escape
                // or a click outside closes it.
                ModalSheet {
                    id: helpPopup
                    objectName: "numbersHelpPopup"
                    visible: false
                    anchorItem: helpButton
                    sheetWidth: explainer.width
                    contentPadding: 0
                    hasCancelButton: true
                    onEscapePressed: helpPopup.close()
                    onOutsideClicked: helpPopup.close()
                    AnalysisNumbersExplainer {
                        id: explainer
                        title: bar.texts.explainerTitle
                        reasons: bar.pageModel.explainerReasons
                    }
                }
            }
            Item {
                id: hiddenArea
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: loading.visible ? loading.implicitWidth : (chip.visible ? chip.implicitWidth : 0)
                height: Math.max(loading.implicitHeight, chip.implicitHeight)
                Row {
                    id: loading
                    objectName: "noticesLoading"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: bar.pageModel.isLoadingInsights && !bar.pageModel.hasInsightsReport
                    spacing: 6
                    BusyIndicator { width: 14; height: 14; running: loading.visible; anchors.verticalCenter: parent.verticalCenter }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.texts.noticesLoading
                        font: Typography.caption
                        color: Theme.quiet
                    }
                }
                KitButton {
                    id: chip
                    objectName: "noticesChip"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !loading.visible && bar.pageModel.notices.length > 0
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 5
                    bottomPadding: 5
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    focusRingRadius: height / 2
                    Accessible.name: bar.pageModel.noticesChip
                    onClicked: noticesPopup.opened ? noticesPopup.close() : noticesPopup.open()
                    background: Rectangle { radius: height / 2; color: Theme.amberSoft }
                    contentItem: Row {
                        spacing: 5
                        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "lightbulb"; size: 12; color: Theme.ink }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: bar.pageModel.noticesChip
                            font: Typography.caption
                            color: Theme.ink
                        }
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "chevron.down"
                            size: 8
                            font.weight: Font.DemiBold
                            color: Theme.ink
                        }
                    }
                    // The kit's popup below the chip, as the help's.
                    ModalSheet {
                        id: noticesPopup
                        objectName: "noticesPopup"
                        visible: false
                        anchorItem: chip
                        anchorEdge: Qt.AlignRight
                        sheetWidth: noticesList.width
                        contentPadding: 0
                        hasCancelButton: true
                        onEscapePressed: noticesPopup.close()
                        onOutsideClicked: noticesPopup.close()
                        HiddenSpaceInsightsList {
                            id: noticesList
                            title: bar.texts.noticesTitle
                            subtitle: bar.texts.noticesSubtitle
                            notices: bar.pageModel.notices
                            onNoticeSelected: (index) => {
                                noticesPopup.close()
                                bar.pageModel.selectNotice(index)
                            }
                        }
                    }
                }
            }
        }

        BusyElsewhereNotice {
            objectName: "busyNotice"
            width: parent.width
            visible: bar.status !== null && bar.status.isBlocked
            runningTaskTitle: bar.status ? bar.status.blockingTaskTitle : null
            blockedAction: bar.texts.blockedAction
            hasShow: bar.status !== null && bar.status.blockingPlugin.length > 0
            onShowRequested: bar.pageModel.openPlugin(bar.status.blockingPlugin)
        }
    }
}
