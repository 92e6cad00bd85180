#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app-previews/AppLifecycleComponent.h"

namespace sorvi::apppreviews {

enum class LaunchAgentFormat;

// One enabled or disabled agent as the index holds it.
struct LaunchAgentIndexRecord {
    AppLoginItemState state;
    // The label, then the programs the agent names: its program when known (and an autostart
    // entry's TryExec and X-AppImage-Path).
    std::vector<std::string> searchValues;

    friend bool operator==(const LaunchAgentIndexRecord&, const LaunchAgentIndexRecord&) = default;
};

// What an application is known by when its agents are looked up.
struct LaunchAgentOwner {
    std::string name;
    std::optional<std::string> identifier;
    std::string path;  // the application as listed (a bundle, an AppImage file, a Flatpak's folder)
};

// Ties the user's launch agents to applications by whole keys, never by a part of a name: an
// application called "App" or "Sync" owns no agent merely because its name lies inside another
// one's. Built once per scan; a plain value that never changes.
//
//  - Property lists: lower-case search keys from each agent's label and program (searchKeys)
//    against the application's name, identifier and path, trimmed and lower-cased.
//  - Autostart entries: an entry belongs to an application only when one of the programs it
//    names (the program its Exec runs, its TryExec, its X-AppImage-Path: absolute paths,
//    standardized) is the application's own file, or when its file name without ".desktop" is the
//    application's identifier; byte for byte. The application's name ties nothing: a desktop's
//    entries name their programs, and another program of the same name is another program.
class LaunchAgentIndex {
public:
    LaunchAgentIndex(std::vector<LaunchAgentIndexRecord> records, LaunchAgentFormat format);

    // The keys of one record. Property lists: every trimmed, lower-cased search value; for a
    // value with "/", its last component without extension and the path up to its first ".app"
    // component; for a value without "/", its reverse-domain prefixes of three and more parts.
    // Autostart entries: the label as written and every absolute program path, standardized.
    [[nodiscard]] static std::set<std::string> searchKeys(const LaunchAgentIndexRecord& record, LaunchAgentFormat format);

    // The agents tied to `owner` (see the class), sorted by label, localized and case-insensitive.
    [[nodiscard]] std::vector<AppLoginItemState> states(const LaunchAgentOwner& owner) const;

    [[nodiscard]] const std::vector<LaunchAgentIndexRecord>& records() const noexcept { return m_records; }

private:
    [[nodiscard]] std::set<std::string> ownerKeys(const LaunchAgentOwner& owner) const;

    std::vector<LaunchAgentIndexRecord> m_records;
    LaunchAgentFormat m_format;
    std::map<std::string, std::set<std::size_t>> m_recordIndexesByExactKey;
};

}  // namespace sorvi::apppreviews
