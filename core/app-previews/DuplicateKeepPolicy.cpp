/*
 * Ranks the copies of one duplicate group, and derives a removal list and the bytes it frees from
 * the copy that stays. keepDecision gives each member a sortable key, takes the smallest, and
 * names the first key field that separates it from the nearest copy with other storage. group
 * starts from a keep path already chosen, and feeds the list from defaultTrashPaths into
 * reclaimableBytes with the same members. Storage identity keys link these steps: paths with equal
 * keys count as one stored copy.
 */
#include "core/app-previews/DuplicateKeepPolicy.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string_view>
#include <memory>
#include <vector>
#include <tuple>

#include "platform/Paths.h"
#include "platform/Saturating.h"

namespace sorvi::apppreviews {

namespace {

// User-perceived characters (extended grapheme clusters). Plain ASCII without a carriage return
// has one per byte, which spares the break iterator for nearly every path.
std::int64_t keepPolicyCharacterCount(const std::string& text) {
    // The cast matters where char is signed: a byte of 0x80 or more would be negative and pass as
    // ASCII. A carriage return is left to the iterator because CR LF is one cluster: "a\r\nb" has
    // 4 bytes but 3 characters.
    const bool simple = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    if (simple) return static_cast<std::int64_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator the byte count stands in, so the keep order stays defined.
    if (U_FAILURE(status) || !iterator) return static_cast<std::int64_t>(text.size());
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The iterator refers to this string instead of owning it, so the string must live until the
    // loop ends.
    iterator->setText(unicode);
    std::int64_t count = 0;
    // Each call to next() yields the end of one cluster, so counting the ends counts the
    // characters: "e" with a combining accent has one end and counts 1.
    for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) ++count;
    return count;
}

// Rounds down, also before the epoch: -0.5 s becomes -1, not 0. Times of 10.2 s and 10.9 s both
// become 10, so the path decides between such copies.
std::int64_t keepPolicyWholeSeconds(const std::optional<DuplicateFileMember::TimePoint>& date) {
    if (!date) return 0;
    return std::chrono::floor<std::chrono::seconds>(date->time_since_epoch()).count();
}

// Fields are compared in the order they are declared, and the smallest key wins. The key only
// points at the member's path, so the members must outlive it.
struct KeepOrderKey {
    int rootPreference;
    // Negated so that a later time sorts first: 200 becomes -200, which is below -100.
    std::int64_t negatedSeconds;
    std::int64_t pathLength;
    const std::string* path;

    // Dereferences the path so that its text is compared, not its address. The tuple holds
    // references into this key and must not outlive it.
    [[nodiscard]] auto tie() const { return std::tie(rootPreference, negatedSeconds, pathLength, *path); }
};

KeepOrderKey keepOrderKey(const DuplicateFileMember& member, const std::vector<std::string>& roots) {
    // With no roots every member gets 1, and the preference has no effect on the order.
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
        // Roots are brought to standard form before members are tested against them; one that has
        // no such form is dropped.
        std::string standard = platform::isStandardPath(root) ? root : platform::standardizePath(root);
        if (!standard.empty()) roots.push_back(std::move(standard));
    }
    std::vector<std::pair<KeepOrderKey, const DuplicateFileMember*>> ordered;
    ordered.reserve(members.size());
    // Keys are built once per member, not per comparison, since counting characters can be costly.
    for (const DuplicateFileMember& member : members) ordered.emplace_back(keepOrderKey(member, roots), &member);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first.tie() < b.first.tie(); });

    const auto& [keptKey, kept] = ordered.front();
    const std::string keptStorage = kept->storageIdentityKey();
    // Copies sharing the winner's storage are passed over. If /a wins and /b is a hard link to it,
    // the reason comes from comparing /a with the next separate copy.
    const auto runnerUp = std::find_if(ordered.begin() + 1, ordered.end(), [&](const auto& entry) {
        return entry.second->storageIdentityKey() != keptStorage;
    });
    if (runnerUp == ordered.end()) return Decision{kept->path, DuplicateKeepReason::ShortestPath};
    const KeepOrderKey& other = runnerUp->first;
    DuplicateKeepReason reason = DuplicateKeepReason::ShortestPath;
    // Tests the fields in key order, so the first difference is the one that decided. Keys (0,
    // -200, 10) and (0, -100, 5) give Newest, although the loser's path is shorter.
    if (keptKey.rootPreference != other.rootPreference) {
        reason = DuplicateKeepReason::PreferredRoot;
    } else if (keptKey.negatedSeconds != other.negatedSeconds) {
        reason = DuplicateKeepReason::Newest;
    } else if (keptKey.pathLength == other.pathLength) {
        // Only the bytes of the path separated the two, as with /d/a and /d/b of the same second,
        // which says nothing about which copy is better.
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
    // Stays empty when keepPath names no member; the storage test below then excludes nobody.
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
        if (member.removalRefusal) continue;  // it stays whatever is chosen
        paths.push_back(member.path);
    }
    // The list can only be full when keepPath matched no member. The drop must come before the
    // sort, so that the last in member order stays: members c, a, b leave c and a, returned as a,
    // c.
    if (paths.size() == members.size()) paths.pop_back();
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::int64_t DuplicateKeepPolicy::reclaimableBytes(const std::vector<DuplicateFileMember>& members,
                                                   const std::vector<std::string>& trashPaths) {
    // Per storage key: its members, and the bytes of the last member holding it. A path named
    // twice among the members counts under its last member's key; a trash path named twice, once.
    // The keys' bytes are summed in the keys' order, as the saturating sum may depend on it.
    const std::size_t count = members.size();
    // Worked example: keys b, a, b give byKey 1, 0, 2. Key a gets slot 0 and b slot 1, so keyOf is
    // 1, 0, 1 and membersOfKey is 1, 2.
    std::vector<std::string> keys;
    keys.reserve(count);
    for (const DuplicateFileMember& member : members) keys.push_back(member.storageIdentityKey());
    std::vector<std::size_t> byKey(count);
    for (std::size_t i = 0; i < count; ++i) byKey[i] = i;
    std::stable_sort(byKey.begin(), byKey.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::size_t> keyOf(count);  // the index of each member's key in key order
    std::vector<std::int64_t> bytesOfKey;
    std::vector<std::int64_t> membersOfKey;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = byKey[k];
        // A key that differs from its predecessor in sorted order opens a new slot.
        if (k == 0 || keys[i] != keys[byKey[k - 1]]) {
            bytesOfKey.push_back(0);
            membersOfKey.push_back(0);
        }
        keyOf[i] = bytesOfKey.size() - 1;
        // Assigned, not added: two hard links to 100 bytes occupy 100, not 200.
        bytesOfKey.back() = members[i].byteCount;  // the last member of the key: stable order
        ++membersOfKey.back();
    }
    // The members by path, the last one of a path first.
    std::vector<std::size_t> byPath(count);
    for (std::size_t i = 0; i < count; ++i) byPath[i] = i;
    // Among equal paths the larger index comes first, so the lower_bound below lands on the last
    // member with that path.
    std::sort(byPath.begin(), byPath.end(), [&](std::size_t a, std::size_t b) {
        const int order = members[a].path.compare(members[b].path);
        return order != 0 ? order < 0 : a > b;
    });
    // These views point into trashPaths. Duplicates must go, or one path would lower its key's
    // counter twice.
    std::vector<std::string_view> distinct(trashPaths.begin(), trashPaths.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (const std::string_view path : distinct) {
        const auto found = std::lower_bound(byPath.begin(), byPath.end(), path, [&](std::size_t i, std::string_view wanted) {
            return std::string_view(members[i].path) < wanted;
        });
        // The counter holds the members that would remain. For two links to 100 bytes, removing
        // one leaves 1 and frees nothing; removing both leaves 0 and frees 100.
        if (found != byPath.end() && members[*found].path == path) --membersOfKey[keyOf[*found]];
    }
    std::int64_t total = 0;
    for (std::size_t key = 0; key < bytesOfKey.size(); ++key) {
        if (membersOfKey[key] > 0) continue;
        // Saturates instead of wrapping: a sum past the 64-bit range is no real volume anyway.
        total = platform::saturatingAdd(total, bytesOfKey[key]);
    }
    return std::max<std::int64_t>(total, 0);
}

DuplicateGroup DuplicateKeepPolicy::group(std::string contentHash, std::vector<DuplicateFileMember> members,
                                          std::string keepPath, DuplicateKeepReason reason) {
    // The list and the bytes are computed before the return statement moves members and keepPath
    // away.
    std::vector<std::string> trash = defaultTrashPaths(members, keepPath);
    const std::int64_t bytes = reclaimableBytes(members, trash);
    return DuplicateGroup::make(std::move(contentHash), std::move(members), std::move(keepPath), std::move(trash),
                                bytes, reason);
}

}  // namespace sorvi::apppreviews
