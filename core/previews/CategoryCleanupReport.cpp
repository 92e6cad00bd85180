#include "core/previews/CategoryCleanupReport.h"

#include <algorithm>
#include <span>
#include <unordered_set>
#include <variant>

#include "core/scan-model/ScanItemAccounting.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/SizeText.h"
#include "platform/Paths.h"

namespace sorvi::previews {
namespace {

using scan::ByteMeasurement;
using scan::CapacitySummary;
using scan::ScanItem;

std::optional<std::int64_t> knownNonNegative(const ByteMeasurement& measurement) { return measurement.bytes(); }

CapacitySummary aggregateObjects(const std::vector<CategoryAccountingObject>& objects) {
    // A walked file has one object: its item is summed where it is, without a copy.
    if (objects.size() == 1) return CapacitySummary::aggregate(std::span<const ScanItem>(&objects.front().scanItem, 1));
    std::vector<ScanItem> items;
    items.reserve(objects.size());
    for (const auto& object : objects) items.push_back(object.scanItem);
    return CapacitySummary::aggregate(items);
}

// Which objects are one: the same device and inode, or, without identity, the same
// standardised path.
using ObjectKey = std::variant<scan::FileIdentity, std::string>;

struct ObjectKeyHash {
    std::size_t operator()(const ObjectKey& key) const noexcept {
        if (const auto* identity = std::get_if<scan::FileIdentity>(&key)) {
            return std::hash<scan::FileIdentity>{}(*identity);
        }
        return std::hash<std::string>{}(std::get<std::string>(key)) ^ 0x5bd1e995u;
    }
};

ObjectKey keyOf(const CategoryAccountingObject& object) {
    if (object.fileIdentity) return *object.fileIdentity;
    std::string standardized = platform::standardizePath(object.fallbackPath);
    return standardized.empty() ? object.fallbackPath : standardized;
}

int deduplicationPriority(CategoryCleanupKind kind) {
    switch (kind) {
        case CategoryCleanupKind::Developer: return 0;
        case CategoryCleanupKind::Mail: return 1;
        case CategoryCleanupKind::Videos: return 2;
        case CategoryCleanupKind::Photos: return 3;
        case CategoryCleanupKind::Music: return 4;
        case CategoryCleanupKind::Documents: return 5;
        case CategoryCleanupKind::Other: return 6;
        case CategoryCleanupKind::CreatorCaches: return 7;
    }
    return 8;
}

void sortByDisplayOrder(std::vector<CategoryCleanupSummary>& summaries) {
    std::stable_sort(summaries.begin(), summaries.end(), [](const auto& a, const auto& b) {
        return displayIndex(a.kind) < displayIndex(b.kind);
    });
}

}  // namespace

CategoryAccountingObject CategoryAccountingObject::fromScanItem(ScanItem item) {
    const auto identity = item.fileIdentity();
    std::string path = item.path();
    const std::int64_t bytes = knownNonNegative(item.allocatedBytes()).value_or(0);
    return CategoryAccountingObject{identity, std::move(path), bytes, std::move(item)};
}

CategoryAccountingObject CategoryAccountingObject::legacy(std::optional<scan::FileIdentity> fileIdentity,
                                                          std::string path, std::int64_t byteCount) {
    const std::int64_t bytes = std::max<std::int64_t>(byteCount, 0);
    ScanItem item(scan::ScanItemFields{
        .id = scan::ScanItemID::deterministic("legacy-category", path),
        .path = path,
        .fileIdentity = fileIdentity,
        .logicalBytes = ByteMeasurement::unavailable(),
        .allocatedBytes = ByteMeasurement::exact(bytes),
        .reclaimableBytes = scan::ReclaimableBytes::upperBound(bytes),
        .deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                  scan::DeletionRationale::UserSelected),
        .risk = scan::DeletionRisk::Review,
        .source = scan::ScanItemSource::categoryCleanup(),
        .kind = scan::ScanItemKind::File,
    });
    return CategoryAccountingObject{fileIdentity, std::move(path), bytes, std::move(item)};
}

CategoryAccountingObject CategoryWalkedFile::accountingObject(const std::string& path) const {
    platform::FileStatus status;
    status.device = device;
    status.inode = inode;
    status.type = type;
    status.linkCount = linkCount;
    status.size = size;
    status.blocks512 = blocks512;
    return CategoryAccountingObject::fromScanItem(scan::ScanItemInspector::fromStatus(
        path, status, std::nullopt, scan::ScanItemSource::category(rawValue(kind)), std::nullopt,
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected),
        scan::DeletionRisk::Review));
}

CategoryCleanupEntry CategoryCleanupEntry::make(std::string name, std::string path, std::string source,
                                                std::int64_t byteCount, std::optional<TimePoint> modifiedAt,
                                                bool isDirectory, std::optional<std::int64_t> localByteCount,
                                                std::optional<bool> isDownloaded,
                                                std::optional<scan::FileIdentity> fileIdentity,
                                                std::optional<std::vector<CategoryAccountingObject>> accountingObjects) {
    CategoryCleanupEntry entry;
    entry.name = std::move(name);
    entry.path = std::move(path);
    entry.source = std::move(source);
    entry.byteCount = byteCount;
    entry.modifiedAt = modifiedAt;
    entry.isDirectory = isDirectory;
    entry.localByteCount = localByteCount;
    entry.isDownloaded = isDownloaded;
    entry.fileIdentity = fileIdentity;
    if (accountingObjects) {
        entry.accountingObjects = std::move(*accountingObjects);
    } else {
        entry.accountingObjects.push_back(CategoryAccountingObject::legacy(fileIdentity, entry.path, byteCount));
    }
    entry.capacity = aggregateObjects(entry.accountingObjects);
    return entry;
}

void CategoryCleanupEntry::keepCompact(const CategoryWalkedFile& file) {
    std::vector<CategoryAccountingObject>().swap(accountingObjects);  // releases the storage too
    walkedFile = file;
}

void CategoryCleanupEntry::forEachAccountingObject(const std::function<void(const CategoryAccountingObject&)>& visit) const {
    for (const CategoryAccountingObject& object : accountingObjects) visit(object);
    if (walkedFile) visit(walkedFile->accountingObject(path));
}

std::vector<CategoryAccountingObject> CategoryCleanupEntry::allAccountingObjects() const {
    std::vector<CategoryAccountingObject> objects = accountingObjects;
    if (walkedFile) objects.push_back(walkedFile->accountingObject(path));
    return objects;
}

std::string CategoryCleanupEntry::sizeText() const { return scan::SizeText::bytes(byteCount); }

std::optional<std::string> CategoryCleanupEntry::localSizeText() const {
    if (!localByteCount) return std::nullopt;
    return scan::SizeText::bytes(*localByteCount);
}

ScanItem CategoryCleanupEntry::reviewScanItem(std::optional<CategoryCleanupKind> kind) const {
    for (const CategoryAccountingObject& object : accountingObjects) {
        if (object.scanItem.path() == path) {
            if (kind) return object.scanItem.withSource(scan::ScanItemSource::category(rawValue(*kind)));
            return object.scanItem;
        }
    }
    std::optional<CategoryAccountingObject> compact;
    if (walkedFile) {
        compact = walkedFile->accountingObject(path);
        if (compact->scanItem.path() == path) {
            if (kind) return compact->scanItem.withSource(scan::ScanItemSource::category(rawValue(*kind)));
            return compact->scanItem;
        }
    }
    scan::ScanItemSource itemSource = scan::ScanItemSource::categoryCleanup();
    if (kind) {
        itemSource = scan::ScanItemSource::category(rawValue(*kind));
    } else if (!accountingObjects.empty()) {
        itemSource = accountingObjects.front().scanItem.source();
    } else if (compact) {
        itemSource = compact->scanItem.source();
    }
    scan::ReclaimableBytes reclaimable;
    if (const auto bytes = capacity.reclaimable.bytes(); bytes && *bytes >= 0) {
        reclaimable = capacity.reclaimable.isExact() ? scan::ReclaimableBytes::exact(*bytes)
                                                     : scan::ReclaimableBytes::upperBound(*bytes);
    }
    const auto knownOrUnavailable = [](const ByteMeasurement& m) {
        return m.bytes() ? m : ByteMeasurement::unavailable();
    };
    return ScanItem(scan::ScanItemFields{
        .id = scan::ScanItemID::deterministic(itemSource.stableID, path),
        .path = path,
        .fileIdentity = fileIdentity,
        .logicalBytes = knownOrUnavailable(capacity.logical),
        .allocatedBytes = knownOrUnavailable(capacity.allocated),
        .reclaimableBytes = reclaimable,
        .deletionDisposition = scan::DeletionDisposition::allowed(
            scan::DeletionMethod::MoveToTrash,
            isDirectory ? scan::DeletionRationale::RegenerableData : scan::DeletionRationale::UserSelected),
        .risk = scan::DeletionRisk::Review,
        .source = itemSource,
        .kind = isDirectory ? scan::ScanItemKind::Directory : scan::ScanItemKind::File,
    });
}

CategoryCleanupSummary CategoryCleanupSummary::make(CategoryCleanupKind kind, std::vector<CategoryCleanupEntry> entries,
                                                    std::int64_t totalByteCount, std::int64_t discoveredCount,
                                                    std::int64_t inaccessibleRootCount,
                                                    std::optional<CapacitySummary> capacity) {
    CategoryCleanupSummary summary;
    summary.kind = kind;
    summary.entries = std::move(entries);
    summary.totalByteCount = totalByteCount;
    summary.discoveredCount = discoveredCount;
    summary.inaccessibleRootCount = inaccessibleRootCount;
    if (capacity) {
        summary.capacity = *capacity;
    } else {
        const std::int64_t total = std::max<std::int64_t>(totalByteCount, 0);
        summary.capacity = CapacitySummary{ByteMeasurement::unavailable(), ByteMeasurement::exact(total),
                                           scan::AggregateReclaimable::upperBound(total)};
    }
    return summary;
}

CategoryCleanupSummary CategoryCleanupSummary::empty(CategoryCleanupKind kind, std::int64_t inaccessibleRootCount) {
    return make(kind, {}, 0, 0, inaccessibleRootCount);
}

std::string CategoryCleanupSummary::sizeText() const { return scan::SizeText::bytes(totalByteCount); }

CategoryCleanupReport::CategoryCleanupReport(std::vector<CategoryCleanupSummary> summaries) {
    sortByDisplayOrder(summaries);
    m_completeSummaries = summaries;
    m_summaries = std::move(summaries);
}

CategoryCleanupReport CategoryCleanupReport::deduplicating(std::vector<CategoryCleanupSummary> summaries) {
    std::stable_sort(summaries.begin(), summaries.end(), [](const auto& a, const auto& b) {
        return deduplicationPriority(a.kind) < deduplicationPriority(b.kind);
    });
    std::unordered_set<ObjectKey, ObjectKeyHash> seen;
    std::vector<CategoryCleanupSummary> complete;
    complete.reserve(summaries.size());
    for (CategoryCleanupSummary& input : summaries) {
        std::vector<ScanItem> collected;
        for (const CategoryCleanupEntry& entry : input.entries) {
            entry.forEachAccountingObject([&](const CategoryAccountingObject& object) {
                if (seen.insert(keyOf(object)).second) collected.push_back(object.scanItem);
            });
        }
        const scan::ScanItemAccounting accounting = scan::ScanItemAccounting::aggregate(collected);
        const std::int64_t total = accounting.allocatedBytes.bytes().value_or(0);
        const auto count = static_cast<std::int64_t>(input.entries.size());
        CapacitySummary capacity{accounting.logicalBytes, accounting.allocatedBytes,
                                 scan::AggregateReclaimable::fromSummary(accounting.reclaimable)};
        complete.push_back(CategoryCleanupSummary::make(input.kind, std::move(input.entries), total, count,
                                                        input.inaccessibleRootCount, capacity));
    }
    CategoryCleanupReport report;
    report.m_summaries.reserve(complete.size());
    for (const CategoryCleanupSummary& summary : complete) {
        // Only the visible part of the entries is copied.
        CategoryCleanupSummary visible;
        visible.kind = summary.kind;
        const std::size_t shown = std::min(summary.entries.size(), maximumVisibleEntries);
        visible.entries.assign(summary.entries.begin(), summary.entries.begin() + static_cast<std::ptrdiff_t>(shown));
        visible.totalByteCount = summary.totalByteCount;
        visible.discoveredCount = summary.discoveredCount;
        visible.inaccessibleRootCount = summary.inaccessibleRootCount;
        visible.capacity = summary.capacity;
        report.m_summaries.push_back(std::move(visible));
    }
    sortByDisplayOrder(report.m_summaries);
    sortByDisplayOrder(complete);
    report.m_completeSummaries = std::move(complete);
    return report;
}

const CategoryCleanupSummary* CategoryCleanupReport::summary(CategoryCleanupKind kind) const {
    for (const CategoryCleanupSummary& summary : m_summaries) {
        if (summary.kind == kind) return &summary;
    }
    return nullptr;
}

CapacitySummary CategoryCleanupReport::capacity(const std::set<std::string>& paths) const {
    if (paths.empty()) {
        return CapacitySummary{ByteMeasurement::exact(0), ByteMeasurement::exact(0),
                               scan::AggregateReclaimable::exact(0)};
    }
    std::vector<ScanItem> items;
    for (const CategoryCleanupSummary& summary : m_completeSummaries) {
        for (const CategoryCleanupEntry& entry : summary.entries) {
            if (paths.count(entry.path) == 0) continue;
            entry.forEachAccountingObject(
                [&](const CategoryAccountingObject& object) { items.push_back(object.scanItem); });
        }
    }
    return CapacitySummary::aggregate(items);
}

std::int64_t CategoryCleanupReport::accountedByteCount(const std::set<std::string>& paths) const {
    return capacity(paths).allocated.bytes().value_or(0);
}

CategoryCleanupReport CategoryCleanupReport::removing(const std::set<std::string>& paths) const {
    std::vector<CategoryCleanupSummary> reduced;
    reduced.reserve(m_completeSummaries.size());
    for (const CategoryCleanupSummary& summary : m_completeSummaries) {
        std::vector<CategoryCleanupEntry> kept;
        for (const CategoryCleanupEntry& entry : summary.entries) {
            if (paths.count(entry.path) == 0) kept.push_back(entry);
        }
        const auto count = static_cast<std::int64_t>(kept.size());
        reduced.push_back(CategoryCleanupSummary::make(summary.kind, std::move(kept), 0, count,
                                                       summary.inaccessibleRootCount));
    }
    return deduplicating(std::move(reduced));
}

}  // namespace sorvi::previews
