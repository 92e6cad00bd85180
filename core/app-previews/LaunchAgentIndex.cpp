#include "core/app-previews/LaunchAgentIndex.h"

#include <algorithm>
#include <utility>

#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/UnicodeCase.h"

namespace sorvi::apppreviews {

namespace {

std::string agentSearchForm(std::string_view text) { return platform::unicodeLowercased(scan::trimUnicode(text)); }

// The form a search value or key takes in the loose test: a path by its file name alone (the
// program an agent runs, the application's own file), anything else as it is. The folders above
// a file are shared by every program kept there ("~/Applications", "/usr/bin"), so they tie
// nothing to anything.
std::string looseSearchForm(const std::string& folded) {
    std::string_view path = folded;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path.substr(path.find_last_of('/') + 1));
}

}  // namespace

LaunchAgentIndex::LaunchAgentIndex(std::vector<LaunchAgentIndexRecord> records) : m_records(std::move(records)) {
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        for (const auto& key : searchKeys(m_records[i])) m_recordIndexesByExactKey[key].insert(i);
    }
}

std::set<std::string> LaunchAgentIndex::searchKeys(const LaunchAgentIndexRecord& record) {
    std::set<std::string> keys;
    for (const auto& value : record.searchValues) {
        const std::string key = agentSearchForm(value);
        if (key.empty()) continue;
        keys.insert(key);
        if (value.find('/') != std::string::npos) {
            std::string last = platform::lastComponent(platform::standardizePath(value));
            if (last.empty()) {
                const auto slash = value.find_last_of('/');
                last = value.substr(slash + 1);
            }
            const auto dot = last.rfind('.');
            if (dot != std::string::npos && dot != 0) last.erase(dot);
            if (!last.empty()) keys.insert(platform::unicodeLowercased(last));
            const std::string standardized = standardizedAppPath(value);
            std::string prefix;
            for (const auto part : platform::splitNonEmpty(standardized, "/")) {
                prefix += "/" + std::string(part);
                if (platform::unicodeLowercased(part).ends_with(".app")) {
                    keys.insert(platform::unicodeLowercased(prefix));
                    break;
                }
            }
        }
        const auto parts = platform::splitNonEmpty(key, ".");
        if (parts.size() >= 3 && key.find('/') == std::string::npos) {
            std::string prefix = std::string(parts[0]) + "." + std::string(parts[1]);
            for (std::size_t n = 3; n <= parts.size(); ++n) {
                prefix += "." + std::string(parts[n - 1]);
                keys.insert(prefix);
            }
        }
    }
    return keys;
}

std::vector<AppLoginItemState> LaunchAgentIndex::states(const std::set<std::string>& keys) const {
    std::set<std::string> wanted;
    std::set<std::string> looseWanted;
    for (const auto& key : keys) {
        std::string folded = agentSearchForm(key);
        if (folded.empty()) continue;
        if (std::string loose = looseSearchForm(folded); !loose.empty()) looseWanted.insert(std::move(loose));
        wanted.insert(std::move(folded));
    }
    if (wanted.empty()) return {};

    std::set<std::size_t> exact;
    for (const auto& key : wanted) {
        const auto found = m_recordIndexesByExactKey.find(key);
        if (found != m_recordIndexesByExactKey.end()) exact.insert(found->second.begin(), found->second.end());
    }
    std::vector<AppLoginItemState> result;
    if (!exact.empty()) {
        for (const std::size_t i : exact) result.push_back(m_records[i].state);
    } else {
        for (const auto& record : m_records) {
            const bool matches = std::any_of(record.searchValues.begin(), record.searchValues.end(), [&](const auto& value) {
                const std::string folded = looseSearchForm(agentSearchForm(value));
                if (folded.empty()) return false;
                return std::any_of(looseWanted.begin(), looseWanted.end(), [&](const std::string& key) {
                    return folded == key || folded.find(key) != std::string::npos ||
                           key.find(folded) != std::string::npos;
                });
            });
            if (matches) result.push_back(record.state);
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const AppLoginItemState& a, const AppLoginItemState& b) {
        return previews::compareNamesCaseInsensitive(a.label, b.label) < 0;
    });
    return result;
}

}  // namespace sorvi::apppreviews
