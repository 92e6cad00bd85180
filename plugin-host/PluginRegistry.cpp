/*
 * Checks the catalogue once, then keeps the installed order, from which the lookups, the lazy
 * creation of instances and pages, and the saved list all follow. A plugin goes from registration
 * to context to instance, and from instance to page; the last two are cached until it is
 * uninstalled. Changes to the order pass through one setter that signals listeners, and the save
 * callback follows unless the plugin is installed for this session only. Starting is tracked apart
 * from creation, since asking for an instance or page doesn't start the plugin.
 */
#include "plugin-host/PluginRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace sorvi::pluginhost {

using pluginkit::PluginID;
using pluginkit::PluginMetadata;

namespace {

// The position in kAllPluginCategories serves as the sort rank. A category absent from that list
// gets the list's size, and so sorts after the listed ones.
std::size_t registryCategoryIndex(pluginkit::PluginCategory category) {
    const auto& all = pluginkit::kAllPluginCategories;
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), category) - all.begin());
}

}  // namespace

PluginRegistry::PluginRegistry(std::vector<PluginRegistration> registrations, const std::vector<PluginID>& installed,
                               MakeContext makeContext, SaveInstalled saveInstalled, DeleteData deleteData,
                               QObject* parent)
    : QObject(parent) {
    const std::vector<std::string> found = problems(registrations);
    if (!found.empty()) {
        // The catalogue is built into the program: only a faulty build gets here.
        for (const auto& problem : found) std::fprintf(stderr, "plugin catalogue: %s\n", problem.c_str());
        std::abort();
    }
    // Has to come before the loop below, because registration() searches m_registrations.
    m_registrations = std::move(registrations);
    std::set<PluginID> taken;
    for (const auto& id : installed) {
        // Drops identifiers the catalogue doesn't know and repeats after the first, so a, x, b, a
        // with x unknown becomes a, b. Nothing is saved or signalled here; the shortened list
        // reaches the store with the next save.
        if (registration(id) == nullptr || !taken.insert(id).second) continue;
        m_installedOrder.push_back(id);
    }
    m_makeContext = std::move(makeContext);
    m_saveInstalled = std::move(saveInstalled);
    m_deleteData = std::move(deleteData);
}

PluginRegistry::~PluginRegistry() = default;

std::vector<std::string> PluginRegistry::problems(const std::vector<PluginRegistration>& registrations) {
    std::vector<std::string> out;
    std::set<PluginID> seen;
    std::map<std::string, PluginID> shortcuts;
    for (const auto& registration : registrations) {
        const PluginMetadata& metadata = registration.metadata;
        const std::string& id = metadata.id.rawValue;
        if (!seen.insert(metadata.id).second) out.push_back("duplicate id " + id);
        if (!metadata.shortcut) continue;
        if (!metadata.hasPage) out.push_back(id + " has a shortcut but no page");
        const std::string& key = metadata.shortcut->key;
        if (auto holder = shortcuts.find(key); holder != shortcuts.end())
            out.push_back(id + " and " + holder->second.rawValue + " share the shortcut " + key);
        // The latest holder replaces the earlier one, so with a, b and c on one key the messages
        // pair b with a, then c with b.
        shortcuts[key] = metadata.id;
    }
    return out;
}

std::vector<PluginMetadata> PluginRegistry::marketOrder(const std::vector<PluginRegistration>& registrations) {
    // Sorts pointers so that whole registrations aren't moved about; they point into the argument,
    // which outlives them here.
    std::vector<const PluginRegistration*> ordered;
    ordered.reserve(registrations.size());
    for (const auto& registration : registrations) ordered.push_back(&registration);
    // Stable: within a category the catalogue order stays.
    std::stable_sort(ordered.begin(), ordered.end(), [](const PluginRegistration* a, const PluginRegistration* b) {
        return registryCategoryIndex(a->metadata.category) < registryCategoryIndex(b->metadata.category);
    });
    std::vector<PluginMetadata> out;
    out.reserve(ordered.size());
    for (const auto* registration : ordered) out.push_back(registration->metadata);
    return out;
}

QStringList PluginRegistry::installedOrderText() const {
    QStringList out;
    for (const auto& id : m_installedOrder) out.push_back(QString::fromStdString(id.rawValue));
    return out;
}

std::set<PluginID> PluginRegistry::installed() const { return {m_installedOrder.begin(), m_installedOrder.end()}; }

std::vector<PluginMetadata> PluginRegistry::installedMetadata() const {
    std::vector<PluginMetadata> out;
    for (const auto& id : m_installedOrder)
        if (const auto* found = registration(id)) out.push_back(found->metadata);
    return out;
}

std::vector<PluginMetadata> PluginRegistry::orderedMetadata() const { return marketOrder(m_registrations); }

std::optional<PluginMetadata> PluginRegistry::metadata(const PluginID& id) const {
    if (const auto* found = registration(id)) return found->metadata;
    return std::nullopt;
}

bool PluginRegistry::isInstalled(const PluginID& id) const {
    return std::find(m_installedOrder.begin(), m_installedOrder.end(), id) != m_installedOrder.end();
}

// The pointer stays valid until uninstall() erases the entry. When make gives nothing, nothing is
// cached, so the next request builds a new context and tries again.
pluginkit::PluginInstance* PluginRegistry::instance(const PluginID& id) {
    if (!isInstalled(id)) return nullptr;
    if (auto existing = m_instances.find(id); existing != m_instances.end()) return existing->second.get();
    const auto* found = registration(id);
    if (found == nullptr) return nullptr;
    auto made = found->make(m_makeContext(found->metadata));
    // A registration known only by its metadata makes nothing; the registry keeps no empty
    // instance, so stopping or removing that plugin later finds nothing to call.
    if (!made) return nullptr;
    pluginkit::PluginInstance* raw = made.get();
    m_instances[id] = std::move(made);
    return raw;
}

// Only a made page is cached. Asking before the plugin is installed leaves no trace, and a later
// call can still succeed.
std::optional<pluginkit::PluginPage> PluginRegistry::view(const PluginID& id) {
    if (auto existing = m_views.find(id); existing != m_views.end()) return existing->second;
    pluginkit::PluginInstance* plugin = instance(id);
    if (plugin == nullptr) return std::nullopt;
    pluginkit::PluginPage page = plugin->makeView();
    m_views[id] = page;
    return page;
}

void PluginRegistry::install(const PluginID& id, bool persist) {
    if (registration(id) == nullptr || isInstalled(id)) return;
    auto order = m_installedOrder;
    order.push_back(id);
    setInstalledOrder(std::move(order));
    if (persist) {
        m_saveInstalled(persistedOrder());
    } else {
        // Marks the plugin so that persistedOrder() leaves it out of later saves too, for instance
        // when another plugin is installed or the order changes.
        m_sessionOnly.insert(id);
    }
    // Before startInstalled() has run, the plugin is only listed, and that call starts it with the
    // rest.
    if (m_hasStarted) startPlugin(id);
}

// The order of steps matters: stop, delete the plugin's own data, drop page and instance, update
// the order, then delete the host's data. By the time listeners hear of the new order, the old
// page and instance are gone.
std::optional<std::string> PluginRegistry::uninstall(const PluginID& id, DataRemoval data) {
    if (!isInstalled(id)) return std::nullopt;
    const auto found = metadata(id);
    if (!found) return std::nullopt;
    std::optional<std::string> notDeleted;
    if (m_started.contains(id)) {
        if (auto existing = m_instances.find(id); existing != m_instances.end()) existing->second->stop();
    }
    m_started.erase(id);
    if (data == DataRemoval::Delete) {
        // Makes an instance if none exists yet, since only the plugin can delete its own stored
        // data. This must happen while the identifier is still in the installed order, or
        // instance() would return nullptr.
        if (pluginkit::PluginInstance* plugin = instance(id)) notDeleted = plugin->deleteStoredData();
    }
    // The page's view goes first: it may still refer to the instance's model.
    m_views.erase(id);
    m_instances.erase(id);
    auto order = m_installedOrder;
    std::erase(order, id);
    setInstalledOrder(std::move(order));
    // erase() returns 0 for a plugin that wasn't session-only, and only then does the saved list
    // change. Removing the mark also lets a later persistent install be saved.
    if (m_sessionOnly.erase(id) == 0) m_saveInstalled(persistedOrder());
    if (data == DataRemoval::Delete) {
        if (std::optional<std::string> hostKept = m_deleteData(*found)) {
            notDeleted = notDeleted ? *notDeleted + "\n" + *hostKept : std::move(*hostKept);
        }
    }
    return notDeleted;
}

void PluginRegistry::reorder(const std::vector<PluginID>& order) {
    if (order == m_installedOrder) return;
    if (order.size() != m_installedOrder.size()) return;
    const std::set<PluginID> proposed(order.begin(), order.end());
    // With equal sizes, no repeats and the same set, the order must be a permutation. For
    // installed a, b, c, the proposal a, a, b has the right length but only two distinct
    // identifiers, so it is ignored.
    if (proposed.size() != order.size() || proposed != installed()) return;
    setInstalledOrder(order);
    m_saveInstalled(persistedOrder());
}

void PluginRegistry::startInstalled() {
    // Set before the loop, so a plugin installed from within another's start() is started by
    // install() itself. The loop walks a copy of the metadata, which such an install can't
    // disturb, and the m_started check prevents a second start.
    m_hasStarted = true;
    for (const auto& metadata : installedMetadata()) {
        if (m_started.contains(metadata.id)) continue;
        startPlugin(metadata.id);
    }
}

const PluginRegistration* PluginRegistry::registration(const PluginID& id) const {
    for (const auto& registration : m_registrations)
        if (registration.metadata.id == id) return &registration;
    return nullptr;
}

// With a, b, c installed and b session-only, this gives a, c; the relative order is kept.
std::vector<PluginID> PluginRegistry::persistedOrder() const {
    std::vector<PluginID> out;
    for (const auto& id : m_installedOrder)
        if (!m_sessionOnly.contains(id)) out.push_back(id);
    return out;
}

void PluginRegistry::setInstalledOrder(std::vector<PluginID> order) {
    // Assigned before the signal, so a slot that reads the order sees the new one.
    m_installedOrder = std::move(order);
    Q_EMIT installedOrderChanged();
}

void PluginRegistry::startPlugin(const PluginID& id) {
    // Marked before start() runs, so a nested startInstalled() skips this plugin. uninstall()
    // calls stop() only on plugins marked here.
    m_started.insert(id);
    if (pluginkit::PluginInstance* plugin = instance(id)) plugin->start();
}

}  // namespace sorvi::pluginhost
