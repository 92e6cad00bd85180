#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin-kit/ProtectionList.h"

namespace sorvi::pluginkit {

// Protection lists in memory, by home folder: a home without a saved list has the defaults. A
// test can set how patterns read in the editor, and make reading or writing fail (the failure's
// text; reading names the file `<home>/.config/quarn/whitelist`, the earlier tool's, as the host
// does for a legacy list).
class FakeProtectionList final : public PluginProtectionList {
public:
    explicit FakeProtectionList(std::vector<std::string> defaults = {"$HOME/.m2/repository/*", "~/Keep"})
        : m_defaults(std::move(defaults)) {}

    ProtectionListRead load(const std::string& home) const override {
        const std::lock_guard lock(m_mutex);
        if (m_readFailure) return {{}, m_readFailure, home + "/.config/quarn/whitelist"};
        const auto found = m_lists.find(home);
        return {found == m_lists.end() ? m_defaults : found->second, std::nullopt, std::nullopt};
    }
    std::optional<std::string> save(const std::string& home, const std::vector<std::string>& patterns) const override {
        const std::lock_guard lock(m_mutex);
        if (m_writeFailure) return m_writeFailure;
        m_lists[home] = patterns;
        return std::nullopt;
    }
    std::vector<std::string> defaultPatterns() const override { return m_defaults; }
    std::vector<std::vector<std::string>> shownPlaces(const std::string& home,
                                                      const std::vector<std::string>& patterns) const override {
        if (!m_shown) return PluginProtectionList::shownPlaces(home, patterns);
        std::vector<std::vector<std::string>> shown;
        for (const auto& pattern : patterns) shown.push_back(m_shown(pattern));
        return shown;
    }

    // How patterns read in the editor from now on (by default: as written).
    void readPatternsAs(std::function<std::vector<std::string>(const std::string&)> shown) { m_shown = std::move(shown); }

    // The list saved for `home`, if one was.
    [[nodiscard]] std::optional<std::vector<std::string>> saved(const std::string& home) const {
        const std::lock_guard lock(m_mutex);
        const auto found = m_lists.find(home);
        if (found == m_lists.end()) return std::nullopt;
        return found->second;
    }
    void failReading(std::optional<std::string> failure) {
        const std::lock_guard lock(m_mutex);
        m_readFailure = std::move(failure);
    }
    void failWriting(std::optional<std::string> failure) {
        const std::lock_guard lock(m_mutex);
        m_writeFailure = std::move(failure);
    }

private:
    std::vector<std::string> m_defaults;
    std::function<std::vector<std::string>(const std::string&)> m_shown;
    mutable std::mutex m_mutex;
    mutable std::map<std::string, std::vector<std::string>> m_lists;
    std::optional<std::string> m_readFailure;
    std::optional<std::string> m_writeFailure;
};

}  // namespace sorvi::pluginkit
