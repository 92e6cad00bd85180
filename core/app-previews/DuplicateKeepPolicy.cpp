#include "core/app-previews/DuplicateKeepPolicy.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "platform/Paths.h"
#include "platform/Saturating.h"

namespace sorvi::apppreviews {

namespace {

// User-perceived characters (extended grapheme clusters). Plain ASCII without a carriage return
// has one per byte, which spares the break iterator for nearly every path.
std::int64_t keepPolicyCharacterCount(const std::string& text) {
    const bool simple = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    if (simple) return static_cast<std::int64_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) return static_cast<std::int64_t>(text.size());
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    iterator->setText(unicode);
    std::int64_t count = 0;
    for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) ++count;
    return count;
}

std::int64_t keepPolicyWholeSeconds(const std::optional<DuplicateFileMember::TimePoint>& date) {
    if (!date) return 0;
    return std::chrono::floor<std::chrono::seconds>(date->time_since_epoch()).count();
}

struct KeepOrderKey {
    int rootPreference;
    std::int64_t negatedSeconds;
    std::int64_t pathLength;
    const std::string* path;

    [[nodiscard]] auto tie() const { return std::tie(rootPreference, negatedSeconds, pathLength, *path); }
};

KeepOrderKey keepOrderKey(const DuplicateFileMember& member, const std::vector<std::string>& roots) {
    const bool preferred = std::any_of(roots.begin(), roots.end(),
                                       [&](const std::string& root) { return platform::isWithin(member.path, root); });
    return {preferred ? 0 : 1, -keepPolicyWholeSeconds(member.modificationDate),
            keepPolicyCharacterCount(member.path), &member.path};
}

}  // namespace

std::optional<DuplicateKeepPolicy::Decision> DuplicateKeepPolicy::keepDecision(
    const std::vector<DuplicateFileMember>& members, const std::vector<std::string>& preferredRoots) {
    if (members.empty()) return std::nullopt;
    std::vector<std::string> roots;
    for (const std::string& root : preferredRoots) {
        std::string standard = platform::standardizePath(root);
        if (!standard.empty()) roots.push_back(std::move(standard));
    }
    std::vector<std::pair<KeepOrderKey, const DuplicateFileMember*>> ordered;
    ordered.reserve(members.size());
    for (const DuplicateFileMember& member : members) ordered.emplace_back(keepOrderKey(member, roots), &member);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first.tie() < b.first.tie(); });

    const auto& [keptKey, kept] = ordered.front();
    const std::string keptStorage = kept->storageIdentityKey();
    const auto runnerUp = std::find_if(ordered.begin() + 1, ordered.end(), [&](const auto& entry) {
        return entry.second->storageIdentityKey() != keptStorage;
    });
    if (runnerUp == ordered.end()) return Decision{kept->path, DuplicateKeepReason::ShortestPath};
    const KeepOrderKey& other = runnerUp->first;
    DuplicateKeepReason reason = DuplicateKeepReason::ShortestPath;
    if (keptKey.rootPreference != other.rootPreference) {
        reason = DuplicateKeepReason::PreferredRoot;
    } else if (keptKey.negatedSeconds != other.negatedSeconds) {
        reason = DuplicateKeepReason::Newest;
    } else if (keptKey.pathLength == other.pathLength) {
        reason = DuplicateKeepReason::Ambiguous;
    }
    return Decision{kept->path, reason};
}

std::optional<std::string> DuplicateKeepPolicy::preferredKeepPath(const std::vector<DuplicateFileMember>& members,
                                                                  const std::vector<std::string>& preferredRoots) {
    auto decision = keepDecision(members, preferredRoots);
    if (!decision) return std::nullopt;
    return std::move(decision->keepPath);
}

std::vector<std::string> DuplicateKeepPolicy::defaultTrashPaths(const std::vector<DuplicateFileMember>& members,
                                                                const std::string& keepPath) {
    if (members.size() < 2) return {};
    std::optional<std::string> keptStorage;
    for (const DuplicateFileMember& member : members) {
        if (member.path == keepPath) {
            keptStorage = member.storageIdentityKey();
            break;
        }
    }
    std::vector<std::string> paths;
    for (const DuplicateFileMember& member : members) {
        if (member.path == keepPath) continue;
        if (keptStorage && member.storageIdentityKey() == *keptStorage) continue;
        paths.push_back(member.path);
    }
    if (paths.size() == members.size()) paths.pop_back();
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::int64_t DuplicateKeepPolicy::reclaimableBytes(const std::vector<DuplicateFileMember>& members,
                                                   const std::vector<std::string>& trashPaths) {
    std::map<std::string, std::string> keyOfPath;
    std::map<std::string, std::int64_t> bytesOfKey;
    std::map<std::string, std::int64_t> membersOfKey;
    for (const DuplicateFileMember& member : members) {
        std::string key = member.storageIdentityKey();
        keyOfPath[member.path] = key;
        bytesOfKey[key] = member.byteCount;
        ++membersOfKey[key];
    }
    const std::set<std::string> distinct(trashPaths.begin(), trashPaths.end());
    for (const std::string& path : distinct) {
        const auto found = keyOfPath.find(path);
        if (found != keyOfPath.end()) --membersOfKey[found->second];
    }
    std::int64_t total = 0;
    for (const auto& [key, remaining] : membersOfKey) {
        if (remaining > 0) continue;
        // Saturates instead of wrapping: a sum past the 64-bit range is no real volume anyway.
        total = platform::saturatingAdd(total, bytesOfKey[key]);
    }
    return std::max<std::int64_t>(total, 0);
}

DuplicateGroup DuplicateKeepPolicy::group(std::string contentHash, std::vector<DuplicateFileMember> members,
                                          std::string keepPath, DuplicateKeepReason reason) {
    std::vector<std::string> trash = defaultTrashPaths(members, keepPath);
    const std::int64_t bytes = reclaimableBytes(members, trash);
    return DuplicateGroup::make(std::move(contentHash), std::move(members), std::move(keepPath), std::move(trash),
                                bytes, reason);
}

}  // namespace sorvi::apppreviews
