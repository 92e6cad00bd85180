#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/AppLifecycleComponent.h"

namespace sorvi::apppreviews {

// One enabled or disabled agent as the index holds it.
struct LaunchAgentIndexRecord {
    AppLoginItemState state;
    std::vector<std::string> searchValues;  // the label, then the program path when known

    friend bool operator==(const LaunchAgentIndexRecord&, const LaunchAgentIndexRecord&) = default;
};

// Ties the user's launch agents to applications by lower-case search keys derived from each
// agent's label and program path. Built once per scan; a plain value that never changes.
class LaunchAgentIndex {
public:
    explicit LaunchAgentIndex(std::vector<LaunchAgentIndexRecord> records);

    // The keys of one record: every trimmed, lower-cased search value; for a value with "/",
    // its last component without extension and the path up to its first ".app" component;
    // for a value without "/", its reverse-domain prefixes of three and more parts.
    [[nodiscard]] static std::set<std::string> searchKeys(const LaunchAgentIndexRecord& record);

    // The agents whose keys hold one of `keys` (trimmed and lower-cased; empty ones dropped);
    // only when none matches exactly, the agents with a search value that equals, contains or
    // is contained in one of them, a path (an agent's program, an application's file) compared
    // by its file name alone: the folders above it are shared by every program kept there.
    // Sorted by label, localized and case-insensitive.
    [[nodiscard]] std::vector<AppLoginItemState> states(const std::set<std::string>& keys) const;

    [[nodiscard]] const std::vector<LaunchAgentIndexRecord>& records() const noexcept { return m_records; }

private:
    std::vector<LaunchAgentIndexRecord> m_records;
    std::map<std::string, std::set<std::size_t>> m_recordIndexesByExactKey;
};

}  // namespace sorvi::apppreviews
