/*
 * Bridges plugins to the cleanup library's whitelist store: loading, saving and the defaults go to
 * the store's static functions, and its errors come back as plain text rather than error objects.
 */
#include "plugin-host/HostProtectionList.h"

#include "core/cleanup/CleanupProtectionListStore.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"

namespace sorvi::pluginhost {

HostProtectionList::HostProtectionList(std::shared_ptr<const platform::HomeLayout> layout) : m_layout(std::move(layout)) {}

pluginkit::ProtectionListRead HostProtectionList::load(const std::string& home) const {
    pluginkit::ProtectionListRead read;
    auto loaded = cleanup::CleanWhitelistStore::load(home);
    if (loaded) {
        read.patterns = std::move(loaded).value().patterns;
        return read;
    }
    // The patterns are not filled on this path, so the error is what tells a failed read from a
    // list that is empty.
    read.error = loaded.error().describe();
    read.unreadableFile = cleanup::CleanWhitelistStore::activeConfigURL(home);
    return read;
}

std::optional<std::string> HostProtectionList::save(const std::string& home,
                                                    const std::vector<std::string>& patterns) const {
    // Built from the given patterns alone: the current list is not loaded or merged here.
    cleanup::CleanWhitelistState state;
    state.patterns = patterns;
    const auto saved = cleanup::CleanWhitelistStore::save(state, home);
    if (!saved) return saved.error().describe();
    return std::nullopt;
}

std::vector<std::string> HostProtectionList::defaultPatterns() const {
    return cleanup::CleanWhitelistStore::defaultPatterns();
}

std::vector<std::vector<std::string>> HostProtectionList::shownPlaces(const std::string& home,
                                                                      const std::vector<std::string>& patterns) const {
    // The asked home is standardised first, so that another spelling of the run's own home can
    // still match; without a layout the comparison is skipped.
    const bool runHome = m_layout && m_layout->home() == platform::standardizePath(home);
    const platform::HomeLayout layout = runHome ? *m_layout : platform::HomeLayout::forHome(home);
    std::vector<std::vector<std::string>> shown;
    shown.reserve(patterns.size());
    // One entry per pattern, in the same order and duplicates included, so shown[i] belongs to
    // patterns[i].
    for (const auto& pattern : patterns) shown.push_back(cleanup::CleanWhitelistStore::shownPlaces(pattern, layout));
    return shown;
}

}  // namespace sorvi::pluginhost
