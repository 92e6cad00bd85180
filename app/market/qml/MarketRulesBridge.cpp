/*
 * Translates between the variant maps and lists that QML handles and the plain C++ types of the
 * market rules, and leaves the decisions themselves to those rules. Plugin maps are rebuilt as
 * MarketPlugin values on the way in, and results go back as maps with fixed string keys that QML
 * reads by name. The object keeps no state of its own, so the calls need no order and each one
 * converts its arguments afresh. Every text is picked for the language flag passed with the call,
 * so a language change takes effect only when QML calls again.
 */
#include "app/market/qml/MarketRulesBridge.h"

#include <algorithm>
#include <set>

#include "app/market/rules/MarketRules.h"

namespace sorvi::market {

namespace {

Language marketLanguage(bool english) { return english ? Language::English : Language::Chinese; }

// The length is passed along because a string_view need not end in a null character.
QString marketQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A bilingual text given as {zh, en}, or one text already in the interface language.
LocalizedText marketLocalized(const QVariant& value) {
    // Only a variant that holds exactly a QString counts as plain text; everything else is read as
    // a map.
    if (value.typeId() == QMetaType::QString) {
        const std::string text = value.toString().toStdString();
        // The same text fills both slots, so the later choice of language cannot change it.
        return {text, text};
    }
    const QVariantMap map = value.toMap();
    // A missing key gives an empty text for that language; the other language is not used in its
    // place.
    return {map.value(QStringLiteral("zh")).toString().toStdString(), map.value(QStringLiteral("en")).toString().toStdString()};
}

// The empty optional matters to disclosureSections, which then shows its fixed text for that
// heading, such as "None", instead of a bullet with nothing after it.
std::optional<LocalizedText> marketOptionalLocalized(const QVariant& value) {
    if (!value.isValid() || value.isNull() || value.toMap().isEmpty()) return std::nullopt;
    return marketLocalized(value);
}

MarketPlugin marketPluginFrom(const QVariantMap& map) {
    MarketPlugin plugin;
    plugin.id = map.value(QStringLiteral("id")).toString().toStdString();
    plugin.name = marketLocalized(map.value(QStringLiteral("name")));
    plugin.summary = marketLocalized(map.value(QStringLiteral("summary")));
    plugin.icon = map.value(QStringLiteral("icon")).toString().toStdString();
    // An unknown or missing category becomes clean, so the plugin still lands in a section and
    // counts towards that filter option.
    plugin.category =
        marketCategoryFromRaw(map.value(QStringLiteral("category")).toString().toStdString()).value_or(MarketCategory::clean);
    plugin.recommended = map.value(QStringLiteral("recommended")).toBool();
    // Without the key a plugin is taken to have a page, the same default as in MarketPlugin, while
    // a missing "recommended" reads as false.
    plugin.hasPage = map.value(QStringLiteral("hasPage"), true).toBool();
    // A missing disclosure reads as an empty map, so both loops below run zero times and the three
    // optional texts stay unset.
    const QVariantMap disclosure = map.value(QStringLiteral("disclosure")).toMap();
    for (const auto& read : disclosure.value(QStringLiteral("reads")).toList()) {
        plugin.disclosure.reads.push_back(marketLocalized(read));
    }
    // Changes are raw names rather than bilingual texts; disclosureSections looks up their wording
    // in its own table.
    for (const auto& change : disclosure.value(QStringLiteral("changes")).toList()) {
        plugin.disclosure.changes.push_back(change.toString().toStdString());
    }
    plugin.disclosure.background = marketOptionalLocalized(disclosure.value(QStringLiteral("background")));
    plugin.disclosure.storedData = marketOptionalLocalized(disclosure.value(QStringLiteral("storedData")));
    plugin.disclosure.network = marketOptionalLocalized(disclosure.value(QStringLiteral("network")));
    return plugin;
}

// Makes exactly one plugin per list item, even when an item is not a map, so position i means the
// same plugin in both lists. The sections method relies on this to turn indices back into QML's
// own maps.
std::vector<MarketPlugin> marketPluginsFrom(const QVariantList& list) {
    std::vector<MarketPlugin> plugins;
    plugins.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& item : list) plugins.push_back(marketPluginFrom(item.toMap()));
    return plugins;
}

QStringList marketStringList(const std::vector<std::string>& values) {
    QStringList list;
    for (const auto& value : values) list.append(QString::fromStdString(value));
    return list;
}

}  // namespace

MarketRulesBridge::MarketRulesBridge(QObject* parent) : QObject(parent) {}

QVariantMap MarketRulesBridge::texts(bool english) const {
    QVariantMap map;
    // The keys come from the rules' table, so a text added there reaches QML without a change
    // here.
    for (const auto key : marketTextKeys()) map.insert(marketQt(key), marketQt(marketText(key, marketLanguage(english))));
    return map;
}

// Converts just the name, not the whole plugin, since nothing else is needed.
QString MarketRulesBridge::pluginName(const QVariantMap& plugin, bool english) const {
    return QString::fromStdString(marketLocalized(plugin.value(QStringLiteral("name"))).in(marketLanguage(english)));
}

QString MarketRulesBridge::pluginSummary(const QVariantMap& plugin, bool english) const {
    return QString::fromStdString(marketLocalized(plugin.value(QStringLiteral("summary"))).in(marketLanguage(english)));
}

QVariantList MarketRulesBridge::filterOptions(const QVariantList& plugins, bool english) const {
    QVariantList list;
    // The namespace must be spelled out here and in the methods below: the member of the same name
    // hides the free function, so a bare call would look only at the member.
    for (const auto& option : sorvi::market::filterOptions(marketPluginsFrom(plugins), marketLanguage(english))) {
        // The "All" option has no category and is sent as an empty string, which the sections
        // method reads back as no filter.
        list.append(QVariantMap{{QStringLiteral("value"), option.category ? marketQt(rawValue(*option.category)) : QString()},
                                {QStringLiteral("title"), QString::fromStdString(option.label)}});
    }
    return list;
}

QVariantList MarketRulesBridge::sections(const QVariantList& plugins, const QString& query, const QString& category,
                                         bool english) const {
    // The registry's list is already in market order; the rules keep it.
    const auto ordered = marketPluginsFrom(plugins);
    // A raw name that matches no category also gives no filter, so it shows all plugins rather
    // than none.
    const auto chosen = category.isEmpty() ? std::nullopt : marketCategoryFromRaw(category.toStdString());
    QVariantList list;
    for (const auto& section : marketSections(ordered, query.toStdString(), chosen, marketLanguage(english))) {
        QVariantList members;
        // The indices refer to the converted list, whose positions equal those of the argument.
        // Handing back the original map keeps any keys that MarketPlugin does not carry.
        for (const auto index : section.plugins) members.append(plugins.at(static_cast<qsizetype>(index)));
        list.append(QVariantMap{{QStringLiteral("category"), marketQt(rawValue(section.category))},
                                {QStringLiteral("label"), QString::fromStdString(section.label)},
                                {QStringLiteral("plugins"), members}});
    }
    return list;
}

QString MarketRulesBridge::installedCountText(int installed, int registered, bool english) const {
    // Negative counts are raised to 0 first, because casting -1 to size_t would wrap to a huge
    // number.
    return QString::fromStdString(sorvi::market::installedCountText(static_cast<std::size_t>(std::max(0, installed)),
                                                                    static_cast<std::size_t>(std::max(0, registered)),
                                                                    marketLanguage(english)));
}

int MarketRulesBridge::columnCount(double width, double minimumWidth) const {
    // Uses the same spacing as columnWidth, so the two results fit together: a width of 872 with a
    // minimum of 280 gives 884 / 292, so 3 columns, and columnWidth(872, 3) then gives about
    // 282.7.
    return adaptiveColumnCount(width, minimumWidth, kGridSpacing);
}

double MarketRulesBridge::columnWidth(double width, int columns) const {
    return adaptiveColumnWidth(width, columns, kGridSpacing);
}

QVariantMap MarketRulesBridge::cardState(bool installed, bool recommended, bool english) const {
    const auto state = sorvi::market::cardState(installed, recommended, marketLanguage(english));
    // QML receives the badge as a word, not as the enum's number, so reordering CardBadge would
    // not affect it.
    const char* badge = state.badge == CardBadge::installed     ? "installed"
                        : state.badge == CardBadge::recommended ? "recommended"
                                                                : "none";
    return {{QStringLiteral("buttonTitle"), QString::fromStdString(state.buttonTitle)},
            {QStringLiteral("buttonAction"), QString::fromStdString(state.buttonAction)},
            {QStringLiteral("buttonProminent"), state.buttonProminent},
            {QStringLiteral("badge"), QString::fromLatin1(badge)},
            {QStringLiteral("accessibilityValue"), QString::fromStdString(state.accessibilityValue)}};
}

QVariantMap MarketRulesBridge::iconTile(double size) const {
    const auto tile = iconTileGeometry(size);
    return {{QStringLiteral("glyphSize"), tile.glyphSize}, {QStringLiteral("cornerRadius"), tile.cornerRadius}};
}

QVariantList MarketRulesBridge::disclosureSections(const QVariantMap& plugin, bool english) const {
    QVariantList list;
    // A feature this build does not carry declares nothing; the sheet then lists no sections
    // rather than claiming that the feature reads and changes nothing.
    if (!plugin.contains(QStringLiteral("disclosure"))) return list;
    // The returned sections own their strings, so the loop does not depend on the temporary plugin
    // converted for this call.
    for (const auto& section : sorvi::market::disclosureSections(marketPluginFrom(plugin).disclosure, marketLanguage(english))) {
        list.append(QVariantMap{{QStringLiteral("heading"), QString::fromStdString(section.heading)},
                                {QStringLiteral("lines"), marketStringList(section.lines)}});
    }
    return list;
}

// Only the category matters here, so a plugin with an unknown one shows the label of clean.
QString MarketRulesBridge::detailStatusLine(const QVariantMap& plugin, bool installed, bool english) const {
    return QString::fromStdString(
        sorvi::market::detailStatusLine(marketPluginFrom(plugin).category, installed, marketLanguage(english)));
}

QVariantList MarketRulesBridge::detailButtons(bool installed, bool hasPage, bool english) const {
    QVariantList list;
    // The list order is the left-to-right order of the buttons and has to be kept.
    for (const auto& button : sorvi::market::detailButtons(installed, hasPage, marketLanguage(english))) {
        list.append(QVariantMap{{QStringLiteral("action"), QString::fromStdString(button.action)},
                                {QStringLiteral("title"), QString::fromStdString(button.title)},
                                {QStringLiteral("prominent"), button.prominent},
                                {QStringLiteral("destructive"), button.destructive},
                                {QStringLiteral("isDefault"), button.isDefault},
                                {QStringLiteral("isCancel"), button.isCancel}});
    }
    return list;
}

bool MarketRulesBridge::detailShowsSettings(bool installed, bool hasSettings) const {
    return sorvi::market::detailShowsSettings(installed, hasSettings);
}

double MarketRulesBridge::detailSheetWidth(bool showsSettings) const { return sorvi::market::detailSheetWidth(showsSettings); }

// The full bilingual name is passed on because the rule picks the language together with the
// wording around the name.
QString MarketRulesBridge::removalTitle(const QVariantMap& plugin, bool english) const {
    return QString::fromStdString(sorvi::market::removalTitle(marketPluginFrom(plugin).name, marketLanguage(english)));
}

QString MarketRulesBridge::installPromptTitle(const QVariantMap& plugin, bool english) const {
    return QString::fromStdString(sorvi::market::installPromptTitle(marketPluginFrom(plugin).name, marketLanguage(english)));
}

QStringList MarketRulesBridge::preselection(const QVariantList& plugins) const {
    return marketStringList(sorvi::market::preselection(marketPluginsFrom(plugins)));
}

QStringList MarketRulesBridge::allIdentifiers(const QVariantList& plugins) const {
    return marketStringList(sorvi::market::allIdentifiers(marketPluginsFrom(plugins)));
}

// Works on a copy and returns it, so QML must store the result. removeAll drops duplicates of the
// id too, and an added id goes to the end: toggling "a" in [a, b] gives [b], and toggling it again
// gives [b, a].
QStringList MarketRulesBridge::toggled(const QStringList& chosen, const QString& id) const {
    QStringList result = chosen;
    if (result.removeAll(id) == 0) result.append(id);
    return result;
}

QString MarketRulesBridge::pickerCountText(int chosen, bool english) const {
    return QString::fromStdString(
        sorvi::market::pickerCountText(static_cast<std::size_t>(std::max(0, chosen)), marketLanguage(english)));
}

QStringList MarketRulesBridge::keptNames(const QVariantList& plugins, const QStringList& kept, bool english) const {
    // As a set, the order and duplicates of the kept list have no effect; the names come out in
    // the order of the plugins.
    std::set<std::string> keptIds;
    for (const auto& id : kept) keptIds.insert(id.toStdString());
    return marketStringList(sorvi::market::keptNames(marketPluginsFrom(plugins), keptIds, marketLanguage(english)));
}

// The count is the caller's and is not tied to keptNames, which skips ids that no plugin has:
// three kept ids with one unknown give two names.
QString MarketRulesBridge::keptCountLine(int count, bool english) const {
    return QString::fromStdString(
        sorvi::market::keptCountLine(static_cast<std::size_t>(std::max(0, count)), marketLanguage(english)));
}

}  // namespace sorvi::market
