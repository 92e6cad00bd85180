/*
 * Adds up the rows of a scan so that neither a path listed twice nor an object reached by several
 * paths is counted twice. aggregate merges the rows of each standardised path into one item,
 * groups those items by file identity, and feeds each group to ObjectTotals, which keeps running
 * sums until finishInto writes them out. Where sources disagree, the merges give up a value or
 * weaken it to an estimate or a bound. An item without a file identity forms an object of its own
 * and weakens the totals it enters.
 */
#include "core/scan-model/ScanItemAccounting.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace sorvi::scan {
namespace {

// Falls back to the raw path when standardising yields an empty string, so that such rows are not
// all grouped under one empty key.
std::string standardizedKey(const std::string& path) {
    std::string standardized = platform::standardizePath(path);
    return standardized.empty() ? path : standardized;
}

// Adds with overflow detection; false (and `sum` unchanged) when the result does not fit.
bool checkedAdd(std::int64_t& sum, std::int64_t value) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(sum, value, &result)) {
        return false;
    }
    sum = result;
    return true;
}

// The largest of several values and whether they all agree.
struct ValueSpread {
    // Also tells whether any value was added; without it, largest and allSame say nothing.
    std::optional<std::int64_t> first;
    std::int64_t largest = 0;
    bool allSame = true;

    void add(std::int64_t value) {
        if (!first) {
            first = value;
            largest = value;
            return;
        }
        allSame = allSame && value == *first;
        largest = std::max(largest, value);
    }
};

// Owns the path but only points at the caller's rows. The rows keep the order they were seen in,
// so the first one leads the merge.
struct PathGroup {
    std::string path;
    std::vector<const ScanItem*> items;
};

struct Object {
    std::vector<std::size_t> members;  // indices into the merged items
    // True when the item had no file identity; the object then has exactly one member.
    bool keyedByPath = false;
};

}  // namespace

// Combines several measurements of the same thing, so it never adds them. Two exact values of 100
// stay exact(100); exact 100 and exact 120 contradict each other and give unavailable; if either
// is an estimate, the result is estimated(120). One missing value, or an empty span, makes the
// whole result unavailable.
ByteMeasurement mergeMeasurements(std::span<const ByteMeasurement> values) {
    bool anyEstimated = false;
    ValueSpread spread;
    for (const auto& m : values) {
        const auto bytes = m.bytes();
        if (!bytes) {
            return ByteMeasurement::unavailable();
        }
        anyEstimated = anyEstimated || m.kind() == ByteMeasurement::Kind::Estimated;
        spread.add(*bytes);
    }
    if (!spread.first) {
        return ByteMeasurement::unavailable();
    }
    if (anyEstimated) {
        return ByteMeasurement::estimated(spread.largest);
    }
    return spread.allSame ? ByteMeasurement::exact(*spread.first) : ByteMeasurement::unavailable();
}

// The weakest claim wins: unavailable, then shared, then upper bound, then exact. exact(100) with
// upperBound(80) gives upperBound(100), while exact(100) with exact(120) gives unavailable.
ReclaimableBytes mergeReclaimable(std::span<const ReclaimableBytes> values) {
    bool anyShared = false;
    bool anyUpperBound = false;
    bool sameReason = true;
    std::optional<SharedAllocationReason> reason;
    ValueSpread spread;
    for (const auto& r : values) {
        // Read through upperBound() and not value(), so a negative number counts as unavailable
        // too.
        const auto bytes = r.upperBound();
        if (!bytes) {
            return ReclaimableBytes::unavailable();
        }
        if (const auto shared = r.sharedReason()) {
            // The reason is dereferenced only after a first shared value has set it. A mismatch is
            // final: later equal reasons do not restore it, and the result carries the reason
            // other.
            if (anyShared && *reason != *shared) {
                sameReason = false;
            }
            anyShared = true;
            reason = shared;
        }
        anyUpperBound = anyUpperBound || r.kind() == ReclaimableBytes::Kind::UpperBound;
        spread.add(*bytes);
    }
    if (!spread.first) {
        return ReclaimableBytes::unavailable();
    }
    if (anyShared) {
        return ReclaimableBytes::shared(spread.largest, sameReason ? *reason : SharedAllocationReason::other());
    }
    if (anyUpperBound) {
        return ReclaimableBytes::upperBound(spread.largest);
    }
    return spread.allSame ? ReclaimableBytes::exact(*spread.first) : ReclaimableBytes::unavailable();
}

// Expects at least one item, all of the same standardised path. The identifier and the source come
// from the first item; the other fields are combined from all of them.
ScanItem ScanItemAccounting::mergePath(std::span<const ScanItem* const> items, const std::string& standardizedPath) {
    const ScanItem& head = *items.front();
    if (items.size() == 1) {
        // Every merge of one normalised item gives that item back; only the path changes.
        ScanItemFields f = head.fields();
        f.path = standardizedPath;
        return ScanItem(std::move(f));
    }
    ScanItemFields f;
    f.id = head.id();
    f.source = head.source();
    f.path = standardizedPath;

    // Sets count the distinct values. An item without an identity or a link count adds nothing and
    // so contradicts nobody.
    std::unordered_set<FileIdentity> identities;
    std::unordered_set<std::uint64_t> linkCounts;
    bool anySymbolicLink = false;
    bool sameKind = true;
    for (const ScanItem* item : items) {
        if (item->fileIdentity()) {
            identities.insert(*item->fileIdentity());
        }
        if (item->hardLinkCount()) {
            linkCounts.insert(*item->hardLinkCount());
        }
        anySymbolicLink = anySymbolicLink || item->kind() == ScanItemKind::SymbolicLink;
        sameKind = sameKind && item->kind() == head.kind();
    }
    // One symbolic link among the rows is enough: the constructor then blocks the merged item,
    // whatever the other rows allow.
    f.kind = anySymbolicLink ? ScanItemKind::SymbolicLink : (sameKind ? head.kind() : ScanItemKind::Other);

    // Two identities or two link counts at one path mean the rows did not see the same state. The
    // early return leaves the identity, the link count and the reclaimable size unset, so
    // aggregate counts the item as an unidentified object of its own.
    if (identities.size() > 1 || linkCounts.size() > 1) {
        f.deletionDisposition = DeletionDisposition::blocked(NonDeletableRationale::UnstableIdentity);
        f.risk = DeletionRisk::Dangerous;
        return ScanItem(std::move(f));
    }
    if (!identities.empty()) {
        f.fileIdentity = *identities.begin();
    }
    if (!linkCounts.empty()) {
        f.hardLinkCount = *linkCounts.begin();
    }

    bool sameDisposition = true;
    std::optional<DeletionDisposition> firstBlocked;
    DeletionRisk risk = DeletionRisk::Safe;
    std::vector<ByteMeasurement> logical;
    std::vector<ByteMeasurement> allocated;
    std::vector<ReclaimableBytes> reclaimable;
    for (const ScanItem* item : items) {
        sameDisposition = sameDisposition && item->deletionDisposition() == head.deletionDisposition();
        if (!firstBlocked && item->deletionDisposition().kind() == DeletionDisposition::Kind::Blocked) {
            firstBlocked = item->deletionDisposition();
        }
        // Depends on the declaration order of DeletionRisk: the larger enumerator wins.
        risk = std::max(risk, item->risk());
        logical.push_back(item->logicalBytes());
        allocated.push_back(item->allocatedBytes());
        reclaimable.push_back(item->reclaimableBytes());
    }
    if (sameDisposition) {
        f.deletionDisposition = head.deletionDisposition();
    } else {
        // Any blocked row blocks the item, with the first such rationale. Without one, a mix of
        // allowed and not evaluated becomes not evaluated, so disagreement never yields allowed.
        f.deletionDisposition = firstBlocked.value_or(DeletionDisposition::notEvaluated());
    }
    f.risk = risk;
    f.logicalBytes = mergeMeasurements(logical);
    f.allocatedBytes = mergeMeasurements(allocated);
    // If the merged link count is 2 or more, the constructor replaces a reason of other with
    // hardLinks of that count, so the detail lost in the merge comes back.
    f.reclaimableBytes = mergeReclaimable(reclaimable);
    return ScanItem(std::move(f));
}

// The members are names of one object, so their sizes are merged and not summed: two hard links of
// 4096 bytes add 4096 once. A failure is final, because a total that lacks one object would be too
// small.
void ScanItemAccounting::ObjectTotals::addMeasurement(Sum& sum, std::span<const ScanItem* const> members, bool logical) {
    if (sum.failed) {
        return;
    }
    // The buffer is reused from object to object and must be emptied first, or the previous
    // object's values would join this merge.
    m_values.clear();
    for (const ScanItem* member : members) {
        m_values.push_back(logical ? member->logicalBytes() : member->allocatedBytes());
    }
    const ByteMeasurement m = mergeMeasurements(m_values);
    const auto bytes = m.bytes();
    // The values are never negative: an overflow is one whatever the order of the objects.
    if (!bytes || !checkedAdd(sum.bytes, *bytes)) {
        sum.failed = true;
        return;
    }
    sum.estimated = sum.estimated || m.kind() == ByteMeasurement::Kind::Estimated;
}

void ScanItemAccounting::ObjectTotals::add(std::span<const ScanItem* const> members, bool keyedByPath) {
    m_anyKeyedByPath = m_anyKeyedByPath || keyedByPath;
    // Both size totals cover every member, blocked ones included, so they come before the early
    // returns below.
    addMeasurement(m_logical, members, true);
    addMeasurement(m_allocated, members, false);

    ReclaimableSummary& s = m_reclaimable;
    const auto add = [&](std::int64_t& sum, std::int64_t value) {
        // The sum that overflowed keeps its old value and adding goes on; finishInto discards the
        // sums once the flag is set.
        if (!checkedAdd(sum, value)) {
            m_overflowed = true;
        }
    };
    // Blocked members are counted one by one, while the rest of the object counts at most once.
    // Two blocked members and one not evaluated add 2 to the blocked count and 1 to the
    // unavailable count.
    bool anyNotEvaluated = false;
    std::vector<const ScanItem*>& allowed = m_allowed;
    allowed.clear();
    for (const ScanItem* member : members) {
        const auto kind = member->deletionDisposition().kind();
        if (kind == DeletionDisposition::Kind::Blocked) {
            ++s.blockedItemCount;
        } else if (kind == DeletionDisposition::Kind::NotEvaluated) {
            anyNotEvaluated = true;
        } else {
            allowed.push_back(member);
        }
    }
    if (anyNotEvaluated) {
        ++s.unavailableItemCount;
        return;
    }
    // With every member blocked, the object adds no reclaimable bytes.
    if (allowed.empty()) {
        return;
    }

    // The object's reclaimable value over its allowed items.
    enum class Case { Exact, UpperBound, Shared, Unavailable };
    Case r = Case::Exact;
    std::int64_t largest = 0;
    bool anyHardLinks = false;
    bool allHardLinks = true;
    bool anyOtherShared = false;
    bool anyUpperBound = false;
    std::uint64_t expectedLinks = 0;
    for (const ScanItem* item : allowed) {
        const ReclaimableBytes& value = item->reclaimableBytes();
        const auto bytes = value.upperBound();
        if (!bytes) {
            r = Case::Unavailable;
            break;
        }
        // The members share the same blocks, so the largest bound stands for the object; a sum
        // would count them again.
        largest = std::max(largest, *bytes);
        const auto reason = value.sharedReason();
        const auto links = reason ? reason->expectedLinkCount() : std::nullopt;
        if (links) {
            anyHardLinks = true;
            expectedLinks = std::max(expectedLinks, *links);
        } else {
            allHardLinks = false;
            anyOtherShared = anyOtherShared || reason.has_value();
            anyUpperBound = anyUpperBound || value.kind() == ReclaimableBytes::Kind::UpperBound;
        }
    }
    if (r != Case::Unavailable) {
        if (anyHardLinks) {
            // Distinct paths among the allowed items: merged items have one path each.
            const bool allLinksAllowed = allHardLinks && allowed.size() >= expectedLinks;
            // The blocks are freed once the last name is gone. With 3 expected links and 3 allowed
            // items the size is exact; if one of them is blocked, 2 is less than 3 and the object
            // stays shared. An allowed item without a link count also keeps it shared.
            r = allLinksAllowed ? Case::Exact : Case::Shared;
        } else if (anyOtherShared) {
            r = Case::Shared;
        } else if (anyUpperBound) {
            r = Case::UpperBound;
        }
    }

    // Without an identity, two such paths could name the same object, so even an exact size is
    // only a bound: exact(500) adds 500 to upperBoundBytes and nothing to exactBytes.
    if (keyedByPath) {
        if (r == Case::Unavailable) {
            ++s.unavailableItemCount;
        } else {
            ++s.upperBoundItemCount;
            add(s.upperBoundBytes, largest);
        }
        return;
    }
    switch (r) {
    case Case::Exact: add(s.exactBytes, largest); break;
    case Case::UpperBound:
        ++s.upperBoundItemCount;
        add(s.upperBoundBytes, largest);
        break;
    case Case::Shared:
        ++s.sharedItemCount;
        add(s.sharedBytes, largest);
        break;
    case Case::Unavailable: ++s.unavailableItemCount; break;
    }
}

// Call it after the last add. One object without an identity turns both size totals into
// estimates, since it may have been counted under another path as well.
void ScanItemAccounting::ObjectTotals::finishInto(ScanItemAccounting& out) const {
    const auto total = [&](const Sum& sum) {
        if (sum.failed) {
            return ByteMeasurement::unavailable();
        }
        return sum.estimated || m_anyKeyedByPath ? ByteMeasurement::estimated(sum.bytes) : ByteMeasurement::exact(sum.bytes);
    };
    out.logicalBytes = total(m_logical);
    out.allocatedBytes = total(m_allocated);
    out.reclaimable = m_reclaimable;
    // One overflow clears all three sums, also those that fitted, and shows as one more
    // unavailable item. The other counts stay.
    if (m_overflowed) {
        out.reclaimable.exactBytes = 0;
        out.reclaimable.upperBoundBytes = 0;
        out.reclaimable.sharedBytes = 0;
        ++out.reclaimable.unavailableItemCount;
    }
}

// Two rows of one standardised path and a third row that is a hard link to the same file give 3
// rows, 2 unique paths and 1 unique object.
ScanItemAccounting ScanItemAccounting::aggregate(std::span<const ScanItem> items) {
    // A: group by standardised path, keeping first-seen order.
    // `groups` never reallocates (reserved for the worst case), so the keys may view its paths.
    std::vector<PathGroup> groups;
    groups.reserve(items.size());
    std::unordered_map<std::string_view, std::size_t> groupIndex;
    groupIndex.reserve(items.size());
    for (const ScanItem& item : items) {
        std::string path = standardizedKey(item.path());
        const auto found = groupIndex.find(path);
        if (found != groupIndex.end()) {
            groups[found->second].items.push_back(&item);
            continue;
        }
        groups.push_back(PathGroup{std::move(path), {&item}});
        // The key views the stored path, because the local string has been moved from and ends
        // with this iteration.
        groupIndex.emplace(groups.back().path, groups.size() - 1);
    }

    // B: one merged item per path.
    std::vector<ScanItem> merged;
    merged.reserve(groups.size());
    for (const PathGroup& group : groups) {
        merged.push_back(mergePath(group.items, group.path));
    }

    // C: group the merged items by object.
    std::vector<Object> objects;
    std::unordered_map<FileIdentity, std::size_t> byIdentity;
    byIdentity.reserve(merged.size());
    objects.reserve(merged.size());
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (const auto& identity = merged[i].fileIdentity()) {
            // The index offered is that of the object about to be appended, so the push must
            // follow before anything else grows the list. For a known identity the offer is
            // ignored and the existing index is used.
            auto [it, inserted] = byIdentity.try_emplace(*identity, objects.size());
            if (inserted) {
                objects.push_back(Object{});
            }
            objects[it->second].members.push_back(i);
        } else {
            objects.push_back(Object{{i}, true});  // paths are already unique among merged items
        }
    }

    ScanItemAccounting out;
    out.rowCount = static_cast<std::int64_t>(items.size());
    out.uniquePathCount = static_cast<std::int64_t>(merged.size());
    out.uniqueObjectCount = static_cast<std::int64_t>(objects.size());
    out.unidentifiedPathCount =
        std::count_if(merged.begin(), merged.end(), [](const ScanItem& m) { return !m.fileIdentity(); });

    // E, F, G: the byte totals and the reclaimable summary, each object counted once.
    ObjectTotals totals;
    std::vector<const ScanItem*> members;
    for (const Object& object : objects) {
        members.clear();
        for (std::size_t i : object.members) {
            // These pointers stay valid because the merged items no longer change from here on.
            members.push_back(&merged[i]);
        }
        totals.add(members, object.keyedByPath);
    }
    totals.finishInto(out);
    return out;
}

}  // namespace sorvi::scan
