/*
 * Finds the launch agents that belong to an application by looking up whole strings in a map. The
 * constructor turns each record into a set of keys and files the record's position under every one
 * of them. A lookup turns the owner into keys of the same form, collects the positions found and
 * returns the states sorted by label. Both sides must form their keys alike for the given format,
 * so a change to one needs the matching change to the other.
 */
#include "core/app-previews/LaunchAgentIndex.h"

#include <algorithm>
#include <utility>

#include "core/app-previews/UninstallHomeLayout.h"
#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/UnicodeCase.h"

namespace sorvi::apppreviews {

namespace {

// Shared by the record keys and the owner keys of property lists; both must pass through it for
// case and outer spaces not to matter.
std::string agentSearchForm(std::string_view text) { return platform::unicodeLowercased(scan::trimUnicode(text)); }

std::set<std::string> propertyListKeys(const LaunchAgentIndexRecord& record) {
    std::set<std::string> keys;
    for (const auto& value : record.searchValues) {
        const std::string key = agentSearchForm(value);
        if (key.empty()) continue;
        keys.insert(key);
        if (value.find('/') != std::string::npos) {
            // "/Applications/Foo.app/Contents/MacOS/helper.bin" adds "helper" here and
            // "/applications/foo.app" below, beside the whole lower-cased path.
            std::string last = platform::lastComponent(platform::standardizePath(value));
            if (last.empty()) {
                const auto slash = value.find_last_of('/');
                last = value.substr(slash + 1);
            }
            const auto dot = last.rfind('.');
            // A dot in front is part of the name, so ".helper" stays whole instead of becoming
            // empty.
            if (dot != std::string::npos && dot != 0) last.erase(dot);
            if (!last.empty()) keys.insert(platform::unicodeLowercased(last));
            const std::string standardized = standardizedAppPath(value);
            std::string prefix;
            for (const auto part : platform::splitNonEmpty(standardized, "/")) {
                prefix += "/" + std::string(part);
                if (platform::unicodeLowercased(part).ends_with(".app")) {
                    keys.insert(platform::unicodeLowercased(prefix));
                    // Stopping at the outermost bundle ties a helper app nested inside another to
                    // the application that contains it.
                    break;
                }
            }
        }
        const auto parts = platform::splitNonEmpty(key, ".");
        // "com.acme.sync.helper" gives "com.acme.sync" and the full label. The prefix "com.acme"
        // is left out, as it would tie one application to the agents of its siblings.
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

// An absolute path, standardized; nothing for a bare name or a relative path, which name no
// file by themselves.
std::optional<std::string> programKey(std::string_view path) {
    if (!path.starts_with('/')) return std::nullopt;
    std::string standard = platform::standardizePath(path);
    if (standard.empty()) return std::nullopt;
    return standard;
}

// An identifier key: a file name, never a path (so it can never equal a program key).
bool isIdentifierKey(std::string_view text) { return !text.empty() && text.find('/') == std::string_view::npos; }

std::set<std::string> autostartKeys(const LaunchAgentIndexRecord& record) {
    std::set<std::string> keys;
    for (std::size_t i = 0; i < record.searchValues.size(); ++i) {
        const std::string& value = record.searchValues[i];
        // Position decides the meaning: the first value is the label, the later ones are programs.
        // A record built in another order would lose its keys.
        if (i == 0) {
            if (isIdentifierKey(value)) keys.insert(value);
        } else if (auto key = programKey(value)) {
            keys.insert(std::move(*key));
        }
    }
    return keys;
}

}  // namespace

LaunchAgentIndex::LaunchAgentIndex(std::vector<LaunchAgentIndexRecord> records, LaunchAgentFormat format)
    : m_records(std::move(records)), m_format(format) {
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        for (const auto& key : searchKeys(m_records[i], m_format)) m_recordIndexesByExactKey[key].insert(i);
    }
}

std::set<std::string> LaunchAgentIndex::searchKeys(const LaunchAgentIndexRecord& record, LaunchAgentFormat format) {
    return format == LaunchAgentFormat::AutostartEntry ? autostartKeys(record) : propertyListKeys(record);
}

std::set<std::string> LaunchAgentIndex::ownerKeys(const LaunchAgentOwner& owner) const {
    std::set<std::string> keys;
    if (m_format == LaunchAgentFormat::AutostartEntry) {
        if (owner.identifier && isIdentifierKey(*owner.identifier)) keys.insert(*owner.identifier);
        if (auto key = programKey(owner.path)) keys.insert(std::move(*key));
        return keys;
    }
    for (const auto* value : {&owner.name, owner.identifier ? &*owner.identifier : nullptr, &owner.path}) {
        if (value == nullptr) continue;
        if (std::string key = agentSearchForm(*value); !key.empty()) keys.insert(std::move(key));
    }
    return keys;
}

std::vector<AppLoginItemState> LaunchAgentIndex::states(const LaunchAgentOwner& owner) const {
    // Positions in a set count a record once even when several keys reach it, and leave records
    // with equal labels in their original order after the stable sort.
    std::set<std::size_t> tied;
    for (const auto& key : ownerKeys(owner)) {
        const auto found = m_recordIndexesByExactKey.find(key);
        if (found != m_recordIndexesByExactKey.end()) tied.insert(found->second.begin(), found->second.end());
    }
    std::vector<AppLoginItemState> result;
    result.reserve(tied.size());
    for (const std::size_t i : tied) result.push_back(m_records[i].state);
    std::stable_sort(result.begin(), result.end(), [](const AppLoginItemState& a, const AppLoginItemState& b) {
        return previews::compareNamesCaseInsensitive(a.label, b.label) < 0;
    });
    return result;
}

}  // namespace sorvi::apppreviews
