#include "plugin-host/HostProtectionList.h"

#include "core/cleanup/CleanupProtectionListStore.h"

namespace sorvi::pluginhost {

pluginkit::ProtectionListRead HostProtectionList::load(const std::string& home) const {
    pluginkit::ProtectionListRead read;
    auto loaded = cleanup::CleanWhitelistStore::load(home);
    if (loaded) {
        read.patterns = std::move(loaded).value().patterns;
        return read;
    }
    read.error = loaded.error().describe();
    read.unreadableFile = cleanup::CleanWhitelistStore::activeConfigURL(home);
    return read;
}

std::optional<std::string> HostProtectionList::save(const std::string& home,
                                                    const std::vector<std::string>& patterns) const {
    cleanup::CleanWhitelistState state;
    state.patterns = patterns;
    const auto saved = cleanup::CleanWhitelistStore::save(state, home);
    if (!saved) return saved.error().describe();
    return std::nullopt;
}

std::vector<std::string> HostProtectionList::defaultPatterns() const {
    return cleanup::CleanWhitelistStore::defaultPatterns();
}

}  // namespace sorvi::pluginhost
