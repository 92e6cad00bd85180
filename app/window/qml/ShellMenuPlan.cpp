/*
 * Computes what the shell's menus show from the properties set on this object. The plugin list
 * goes through the shortcut table to become menu items with their keys, while the update, action
 * and task properties become one MenuInputs value that the menu rules judge. Results are worked
 * out again on each call rather than cached here.
 */
#include "app/window/qml/ShellMenuPlan.h"

#include <QJSValue>

#include "app/window/rules/MenuRules.h"
#include "app/window/rules/ShellNavigation.h"
#include "app/window/rules/ShortcutTable.h"

namespace sorvi::window {

namespace {

// A value set from QML script can arrive wrapped in a QJSValue and has to be unwrapped before it
// reads as a map. Something that is not a map ends up empty.
QVariantMap pluginEntryMap(const QVariant& value) {
    if (value.canConvert<QJSValue>()) {
        return value.value<QJSValue>().toVariant().toMap();
    }
    return value.toMap();
}

std::vector<PagePluginEntry> pagePluginEntries(const QVariantList& plugins) {
    std::vector<PagePluginEntry> entries;
    for (const auto& value : plugins) {
        const QVariantMap plugin = pluginEntryMap(value);
        PagePluginEntry entry{plugin.value(QStringLiteral("id")).toString().toStdString(), std::nullopt};
        const QString key = plugin.value(QStringLiteral("shortcut")).toString();
        // A missing or empty shortcut stays nullopt, so the table sees no key rather than an empty
        // one.
        if (!key.isEmpty()) {
            entry.shortcut = key.toStdString();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

MenuInputs menuInputsFrom(bool checking, bool download, const QVariant& action, const QString& running,
                          bool canCancel) {
    const QVariantMap actionMap = pluginEntryMap(action);
    MenuInputs inputs;
    inputs.isCheckingForUpdates = checking;
    inputs.hasUpdateDownloadURL = download;
    inputs.hasPageAction = !actionMap.isEmpty();
    // An action that does not mention isEnabled counts as enabled. The same default applies when
    // there is no action, so this flag means something only together with hasPageAction.
    inputs.pageActionEnabled = actionMap.value(QStringLiteral("isEnabled"), true).toBool();
    inputs.taskRunning = !running.isEmpty();
    inputs.canCancelRunningTask = canCancel;
    return inputs;
}

}  // namespace

ShellMenuPlan::ShellMenuPlan(QObject* parent) : QObject(parent) {}

QVariantList ShellMenuPlan::viewItems() const {
    // The table is built from the whole list before the loop, so every item looks its key up in
    // the same assignment.
    const auto table = shortcutTable(pagePluginEntries(m_pagePlugins));
    QVariantList items;
    for (const auto& value : m_pagePlugins) {
        QVariantMap plugin = pluginEntryMap(value);
        const auto key = boundKey(table, plugin.value(QStringLiteral("id")).toString().toStdString());
        // Both entries are inserted even without a bound key, as empty strings, so the receiver
        // finds text rather than undefined.
        plugin.insert(QStringLiteral("key"), key ? QString::fromStdString(*key) : QString());
        plugin.insert(QStringLiteral("sequence"), key ? QString::fromStdString(shortcutHint(*key)) : QString());
        items << plugin;
    }
    return items;
}

QVariantList ShellMenuPlan::pluginIds() const {
    QVariantList ids;
    for (const auto& value : m_pagePlugins) {
        // An entry without an id still adds an empty string, which keeps positions aligned with
        // viewItems().
        ids << pluginEntryMap(value).value(QStringLiteral("id")).toString();
    }
    return ids;
}

// Each getter gathers all the inputs afresh and returns the field of the menuVisibility() result
// that bears its own name, so getter and field must be renamed together.
#define SORVI_MENU_VISIBILITY(name)                                                                           \
    bool ShellMenuPlan::name() const {                                                                        \
        return menuVisibility(menuInputsFrom(m_isCheckingForUpdates, m_hasUpdateDownloadURL, m_currentPageAction, \
                                             m_runningPluginId, m_canCancelRunningTask))                      \
            .name;                                                                                            \
    }
SORVI_MENU_VISIBILITY(checkForUpdatesEnabled)
SORVI_MENU_VISIBILITY(downloadUpdateVisible)
SORVI_MENU_VISIBILITY(pageActionVisible)
SORVI_MENU_VISIBILITY(pageActionEnabled)
SORVI_MENU_VISIBILITY(cancelTaskVisible)
#undef SORVI_MENU_VISIBILITY

QString ShellMenuPlan::runningPage() const {
    // The qualified name is needed because the member function hides the free one. An empty plugin
    // id is passed as nullopt, meaning no running plugin, and no page comes back as an empty
    // string.
    const auto page = sorvi::window::runningPage(
        m_runningPluginId.isEmpty() ? std::nullopt : std::optional<std::string>(m_runningPluginId.toStdString()));
    return page ? QString::fromStdString(*page) : QString();
}

}  // namespace sorvi::window
