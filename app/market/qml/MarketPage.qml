import QtQuick
import Sorvi.Kit
import Sorvi.Market

// Delegates read their owner by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// The feature market: every registered feature, installed or not, found by text or category,
// in one section per category with an adaptive grid of cards. The open detail sheet is the
// model's marketDetail; the removal sheet is the page's own. Removing always asks first.
//
// From the application model it reads marketPlugins (every registered plugin in market order),
// installedPlugins (identifiers), marketDetail (a plugin identifier, "" for none) and, when the
// model offers it, pluginSettingsSection(id); it calls installPlugin(id) (persisted),
// open("plugin:" + id) and uninstallPlugin(id, deleteData).
NativePage {
    id: page
    required property var appModel
    // The model picks names and summaries in the language in effect when the list is read, so
    // the list is read again when the language changes.
    readonly property var plugins: {
        Localization.english
        return appModel.navigation.marketPlugins
    }
    readonly property var installedIds: appModel.navigation.installedPlugins
    property string query: ""
    // A raw category, "" for All.
    property string category: ""
    // The plugin whose removal sheet is shown, or null.
    property var removal: null
    readonly property bool english: Localization.english
    readonly property var t: MarketRules.texts(english)
    readonly property var sections: MarketRules.sections(plugins, query, category, english)
    readonly property var detailPlugin: {
        const id = page.appModel.navigation.marketDetail
        if (!id)
            return null
        return page.plugins.find(p => p.id === id) || null
    }
    readonly property int columns: MarketRules.columnCount(columnWidth, 280)

    title: t.pageTitle
    subtitle: t.pageSubtitle
    pageScrolls: true

    function isInstalled(id) { return page.installedIds.indexOf(id) >= 0 }
    function install(id) { page.appModel.navigation.installPlugin(id) }
    function settingsSectionOf(id) {
        return typeof page.appModel.navigation.pluginSettingsSection === "function" ? page.appModel.navigation.pluginSettingsSection(id) : null
    }

    Column {
        id: body
        width: parent.width
        spacing: 20

        Item {
            width: parent.width
            height: Math.max(search.height, filter.height)
            Row {
                spacing: 12
                KitTextField {
                    id: search
                    objectName: "marketSearch"
                    anchors.verticalCenter: parent.verticalCenter
                    // At most 260 wide, narrower when the filter and the count need the room.
                    width: Math.max(120, Math.min(260, body.width - filter.width - countText.implicitWidth - 36))
                    placeholderText: page.t.searchPlaceholder
                    text: page.query
                    onTextEdited: page.query = text
                }
                GlassSegmentedControl {
                    id: filter
                    objectName: "marketFilter"
                    anchors.verticalCenter: parent.verticalCenter
                    width: implicitWidth
                    options: MarketRules.filterOptions(page.plugins, page.english)
                    selection: page.category
                    onSelectionRequested: function(value) { page.category = value }
                }
            }
            KitText {
                id: countText
                objectName: "installedCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: MarketRules.installedCountText(page.installedIds.length, page.plugins.length, page.english)
                font: Typography.caption
                color: Theme.muted
            }
        }

        EmptyState {
            objectName: "marketEmpty"
            width: parent.width
            height: 220
            visible: page.sections.length === 0
            title: page.t.noMatchTitle
            subtitle: ""
            systemImage: "magnifyingglass"
        }

        Repeater {
            model: page.sections
            delegate: Column {
                id: section
                required property var modelData
                objectName: "marketSection-" + section.modelData.category
                width: body.width
                spacing: 10
                KitText { text: section.modelData.label; font: Typography.sectionTitle; color: Theme.ink }
                FocusGrid {
                    id: cardKeys
                    count: cardRepeater.count
                    columns: page.columns
                    itemAt: (index) => cardRepeater.itemAt(index)
                }
                Grid {
                    id: grid
                    width: parent.width
                    columns: page.columns
                    columnSpacing: 12
                    rowSpacing: 12
                    Repeater {
                        id: cardRepeater
                        model: section.modelData.plugins
                        delegate: PluginCard {
                            id: card
                            required property var modelData
                            required property int index
                            objectName: "card-" + card.modelData.id
                            focusGrid: cardKeys
                            focusIndex: card.index
                            width: MarketRules.columnWidth(grid.width, page.columns)
                            plugin: card.modelData
                            isInstalled: page.isInstalled(card.modelData.id)
                            onOpenRequested: page.appModel.navigation.marketDetail = card.modelData.id
                            onInstallRequested: page.install(card.modelData.id)
                            onRemoveRequested: page.removal = card.modelData
                        }
                    }
                }
            }
        }
    }

    // The sheets cover the whole window (sidebar included) and hold the keyboard, so a click
    // anywhere outside the sheet cancels it and nothing beneath takes a click or a key.
    Loader {
        objectName: "detailSheetLoader"
        active: page.detailPlugin !== null
        sourceComponent: PluginDetailSheet {
            plugin: page.detailPlugin
            isInstalled: page.isInstalled(page.detailPlugin.id)
            settings: page.detailPlugin.hasPage === false ? page.settingsSectionOf(page.detailPlugin.id) : null
            onInstallRequested: page.install(page.detailPlugin.id)
            onOpenRequested: {
                const id = page.detailPlugin.id
                page.appModel.navigation.marketDetail = ""
                page.appModel.navigation.open("plugin:" + id)
            }
            onRemoveRequested: {
                const plugin = page.detailPlugin
                page.appModel.navigation.marketDetail = ""
                page.removal = plugin
            }
            onCloseRequested: page.appModel.navigation.marketDetail = ""
        }
    }
    Loader {
        objectName: "removalSheetLoader"
        active: page.removal !== null
        sourceComponent: PluginRemovalSheet {
            plugin: page.removal
            onConfirmRequested: function(deleteData) {
                const id = page.removal.id
                page.removal = null
                page.appModel.navigation.uninstallPlugin(id, deleteData)
            }
            onCancelRequested: page.removal = null
        }
    }
}
