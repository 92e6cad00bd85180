import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
// Delegates and inline components read this document by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// The overview page: the placeholder until the first report, then the health card, the
// low-space banner and the status cards; below them the process table. While the page is on
// screen it asks its host to keep the live status loop running.
NativePage {
    id: page
    required property var pageModel
    objectName: "overviewPage"
    title: pageModel.texts.pageTitle
    subtitle: pageModel.texts.pageSubtitle
    pageScrolls: true
    readonly property alias forceQuitDialog: forceQuitDialog
    readonly property alias processTable: processTable
    readonly property int gridColumns: pageModel.gridColumns(content.width)
    // The cards read once per report: each card takes its entry from this copy, rather than
    // converting the whole list again for every card.
    readonly property var cards: pageModel.cards

    Binding {
        target: page.pageModel
        property: "english"
        value: Localization.english
    }
    // The model can be gone first while the window tears a page down (the first-run picker
    // replaces the page area), so every call checks it.
    function tellVisible(shown) {
        if (page.pageModel)
            page.pageModel.setPageVisible(shown);
    }
    Component.onCompleted: page.tellVisible(page.visible)
    Component.onDestruction: page.tellVisible(false)
    onVisibleChanged: page.tellVisible(page.visible)

    Column {
        id: content
        width: parent.width
        spacing: 20

        Panel {
            objectName: "skeletonPanel"
            visible: !page.pageModel.hasReport
            width: parent.width
            compact: true
            // Built only while it is shown: once the first report is in, its blocks are gone.
            Loader {
                objectName: "skeletonLoader"
                width: parent.width
                active: !page.pageModel.hasReport
                sourceComponent: Component {
                    StatusSkeleton {
                        pageModel: page.pageModel
                        isRefreshing: page.pageModel.isRefreshingStatus
                    }
                }
            }
        }

        Column {
            objectName: "statusArea"
            visible: page.pageModel.hasReport
            width: parent.width
            // Built with the first report (the placeholder stands in before it, so the first frame
            // builds no card it does not show) and kept from then on.
            Loader {
                objectName: "statusLoader"
                width: parent.width
                active: page.pageModel.hasReport || item !== null
                sourceComponent: Component {
                    Column {
                        spacing: 12

                        Panel {
                            objectName: "heroPanel"
                            width: parent.width
                            compact: true
                            HeroCard {
                                width: parent.width
                                hero: page.pageModel.hero
                            }
                        }
                        Panel {
                            objectName: "lowSpaceBanner"
                            visible: page.pageModel.lowSpaceBannerDetail !== ""
                            width: parent.width
                            compact: true
                            LowSpaceBanner {
                                width: parent.width
                                detail: page.pageModel.lowSpaceBannerDetail
                                texts: page.pageModel.texts
                                onOpenFeature: pluginId => page.pageModel.openFeature(pluginId)
                            }
                        }
                        GridLayout {
                            objectName: "statusGrid"
                            width: parent.width
                            columns: page.gridColumns
                            columnSpacing: 12
                            rowSpacing: 12
                            Repeater {
                                model: page.cards.length
                                StatusCard {
                                    required property int index
                                    readonly property var modelData: page.cards[index]
                                    objectName: "card_" + modelData.kind
                                    card: modelData
                                    pageModel: page.pageModel
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    Layout.preferredWidth: (content.width - (page.gridColumns - 1) * 12) / page.gridColumns
                                    Layout.alignment: Qt.AlignTop
                                }
                            }
                        }
                    }
                }
            }
        }

        NativeSection {
            width: parent.width
            title: page.pageModel.texts.processSectionTitle
            subtitle: page.pageModel.texts.processSectionSubtitle
            ProcessTable {
                id: processTable
                objectName: "processTable"
                width: parent.width
                height: 364
                pageModel: page.pageModel
            }
        }
    }

    ForceQuitDialog {
        id: forceQuitDialog
        pageModel: page.pageModel
    }
}
