#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/previews/CategoryCleanupKind.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ScanItem.h"
#include "platform/FileInspector.h"

namespace sorvi::previews {

// One file-system object whose bytes a category entry stands for.
struct CategoryAccountingObject {
    std::optional<scan::FileIdentity> fileIdentity;
    std::string fallbackPath;  // the object's identity when fileIdentity is absent
    std::int64_t byteCount = 0;  // allocated bytes, never negative
    scan::ScanItem scanItem;

    // From an inspected item: its identity, path and allocated bytes (0 when unknown).
    [[nodiscard]] static CategoryAccountingObject fromScanItem(scan::ScanItem item);
    // From bare values; the scan item is made up as a "legacy" object (allocated exact,
    // reclaimable upper bound of the bytes, allowed to the Trash for the user's choice).
    [[nodiscard]] static CategoryAccountingObject legacy(std::optional<scan::FileIdentity> fileIdentity,
                                                         std::string path, std::int64_t byteCount);

    friend bool operator==(const CategoryAccountingObject&, const CategoryAccountingObject&) = default;
};

// What a walk saw of one file (its status as FileStatus holds it) and the kind it was filed
// under: all its accounting object is made from. A large index keeps these few figures per file
// instead of the object itself (a scan item holding three more copies of the path).
// (The two small fields come last, side by side: an index holds one of these per file.)
struct CategoryWalkedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 0;
    std::int64_t size = 0;
    std::uint64_t blocks512 = 0;
    // The time of the last change of the contents, in nanoseconds since the epoch, when the walk
    // read it: part of what tells the file from another that later took its inode number.
    std::optional<std::int64_t> modifiedAtNanoseconds{};
    // What the file's identity records as its birth (scan::bornAtNanosecondsOf: the birth time,
    // or where the file system keeps none the change time), when the walk read it: what tells
    // the file from another given its inode number, its size and its modification time.
    std::optional<std::int64_t> bornAtNanoseconds{};
    platform::FileType type = platform::FileType::Other;
    CategoryCleanupKind kind = CategoryCleanupKind::Other;

    // The one accounting object of the file at `path`: its scan item made from the status,
    // sourced to the kind, allowed to the Trash for the user's choice, risk review.
    [[nodiscard]] CategoryAccountingObject accountingObject(const std::string& path) const;
    // The object's allocated bytes (blocks × 512); unknown (false) when they would not fit.
    [[nodiscard]] bool allocatedBytesKnown() const noexcept { return blocks512 < (std::uint64_t{1} << 54); }
    [[nodiscard]] std::int64_t allocatedBytes() const noexcept {
        return allocatedBytesKnown() ? static_cast<std::int64_t>(blocks512 * 512) : 0;
    }
    // The capacity of that one object, found from the figures without making it: the same
    // value as aggregating accountingObject(path).
    [[nodiscard]] scan::CapacitySummary capacity(std::string_view path) const;

    friend bool operator==(const CategoryWalkedFile&, const CategoryWalkedFile&) = default;
};

// One row of a category: a file or a folder.
//
// An index holds one row per file, so a walked file's row is kept compact: its path, bytes,
// modification time and the figures of its one accounting object (`walkedFile`), with its
// source shared between rows and its name read from its path; the rest (identity, capacity,
// accounting object) is made from those figures when read. Any other row keeps its values in a
// block of its own. Both kinds read the same through the accessors.
class CategoryCleanupEntry {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    std::string path;  // also the entry's identifier
    std::int64_t byteCount = 0;

    CategoryCleanupEntry() = default;
    CategoryCleanupEntry(const CategoryCleanupEntry& other);
    CategoryCleanupEntry& operator=(const CategoryCleanupEntry& other);
    CategoryCleanupEntry(CategoryCleanupEntry&&) noexcept = default;
    CategoryCleanupEntry& operator=(CategoryCleanupEntry&&) noexcept = default;
    ~CategoryCleanupEntry() = default;

    // Without accounting objects the entry gets one legacy object of its own identity, path
    // and bytes. The capacity counts an object that several objects share once.
    [[nodiscard]] static CategoryCleanupEntry make(std::string name, std::string path, std::string source,
                                                   std::int64_t byteCount, std::optional<TimePoint> modifiedAt,
                                                   bool isDirectory, std::optional<std::int64_t> localByteCount,
                                                   std::optional<bool> isDownloaded,
                                                   std::optional<scan::FileIdentity> fileIdentity,
                                                   std::optional<std::vector<CategoryAccountingObject>> accountingObjects);

    // Replaces the entry's accounting objects by `file`, whose accountingObject(path) must be
    // the one object the entry was made with: same figures, a few bytes instead of the object.
    void keepCompact(const CategoryWalkedFile& file);
    // The row of a walked file kept compact from the start: what make() with
    // file.accountingObject(path) followed by keepCompact(file) gives, without making the object.
    // A name other than the path's last component is kept beside the row.
    [[nodiscard]] static CategoryCleanupEntry compact(std::string_view name, std::string path, std::string_view source,
                                                      std::int64_t byteCount, std::optional<TimePoint> modifiedAt,
                                                      const CategoryWalkedFile& file);
    // compact() of a row named by its path's last component (a walked path is standard).
    [[nodiscard]] static CategoryCleanupEntry compact(std::string path, std::string_view source,
                                                      std::int64_t byteCount, std::optional<TimePoint> modifiedAt,
                                                      const CategoryWalkedFile& file);

    [[nodiscard]] std::optional<TimePoint> modifiedAt() const noexcept;
    void setModifiedAt(std::optional<TimePoint> time) noexcept;
    // The name shown: for a compact row the text after the last "/" of its path.
    [[nodiscard]] std::string_view nameView() const noexcept;
    [[nodiscard]] std::string name() const { return std::string(nameView()); }
    [[nodiscard]] const std::string& source() const noexcept;
    [[nodiscard]] std::optional<std::int64_t> localByteCount() const noexcept;
    [[nodiscard]] std::optional<bool> isDownloaded() const noexcept;
    // What of a cloud file is on this machine (a compact row then keeps its values beside it).
    void setLocalState(std::optional<std::int64_t> localByteCount, std::optional<bool> isDownloaded);
    [[nodiscard]] std::optional<scan::FileIdentity> fileIdentity() const noexcept;
    // The whole identity of a folder row's own folder as the scan read it (its accounting objects
    // are what it holds): what the review item of the row carries, and a removal compares.
    [[nodiscard]] std::optional<scan::ObjectIdentity> folderIdentity() const noexcept;
    void setFolderIdentity(std::optional<scan::ObjectIdentity> identity);
    // Of the accounting objects: kept as made, or for a compact row found from its figures.
    [[nodiscard]] scan::CapacitySummary capacity() const;
    // The figures the row's one object is made from, when the row is kept compact.
    [[nodiscard]] std::optional<CategoryWalkedFile> walkedFile() const noexcept;
    // The accounting objects held as made (none for a compact row): read them through
    // forEachAccountingObject or allAccountingObjects, which cover both.
    [[nodiscard]] const std::vector<CategoryAccountingObject>& heldAccountingObjects() const noexcept;

    // Calls `visit` with each accounting object in order; a compact entry's one object is made
    // for the call.
    void forEachAccountingObject(const std::function<void(const CategoryAccountingObject&)>& visit) const;
    [[nodiscard]] std::vector<CategoryAccountingObject> allAccountingObjects() const;

    [[nodiscard]] const std::string& id() const noexcept { return path; }
    [[nodiscard]] std::string sizeText() const;
    [[nodiscard]] std::optional<std::string> localSizeText() const;
    // The scan item that stands for the row in review lists and removal plans; with a kind,
    // re-sourced to that category; blocked for the refusal of `road` when it has one.
    [[nodiscard]] scan::ScanItem reviewScanItem(std::optional<CategoryCleanupKind> kind = std::nullopt,
                                                scan::CleanupDestination road = scan::CleanupDestination::Trash) const;
    // Why each removal road will refuse the row, as known when it was listed (PermissionDenied,
    // OutsideAllowedScope, NoTrashOnDisk for the Trash road only). A page reads the one of the
    // road it removes by now: the row is shown locked, never offered, and counted in no figure
    // of what may be freed. None for a row that road may take.
    using RoadRationales = scan::PerRoad<std::optional<scan::NonDeletableRationale>>;
    [[nodiscard]] std::optional<scan::NonDeletableRationale> removalRefusal(scan::CleanupDestination road) const noexcept;
    [[nodiscard]] RoadRationales removalRefusals() const noexcept;
    void setRemovalRefusals(const RoadRationales& refusals);

    // Equal values: the same fields, the accounting kept the same way (a compact row and a row
    // holding the same object differ here; compare allAccountingObjects to compare the rows).
    friend bool operator==(const CategoryCleanupEntry& a, const CategoryCleanupEntry& b);

private:
    // What a row that is not plain compact holds beside it.
    struct Held {
        std::string name;
        std::string source;
        std::vector<CategoryAccountingObject> accountingObjects;
        scan::CapacitySummary capacity;
        std::optional<std::int64_t> localByteCount;
        std::optional<bool> isDownloaded;
        std::optional<scan::FileIdentity> fileIdentity;
        std::optional<CategoryWalkedFile> walked;  // a compact row's figures when they do not fit beside it
        std::optional<scan::ObjectIdentity> folderIdentity{};
        RoadRationales removalRefusals{};

        friend bool operator==(const Held&, const Held&) = default;
    };

    Held& held();  // made from the row's values when absent
    void keepFigures(const CategoryWalkedFile& file);
    [[nodiscard]] CategoryWalkedFile figures() const noexcept;
    // The row's time in nanoseconds since the epoch, when it has one.
    [[nodiscard]] std::optional<std::int64_t> modifiedNanoseconds() const noexcept;
    [[nodiscard]] scan::ScanItem scannedReviewItem(std::optional<CategoryCleanupKind> kind) const;

    // The figures of a compact row side by side, in as few bytes as they take: an index holds one
    // row per file. A link count too large for its field (no file system makes one), or a file
    // time that is not the row's, is kept in the block beside the row.
    std::int64_t m_modified = 0;            // since the epoch, in the clock's units; see m_hasModified
    std::int64_t m_born = 0;                // the file's recorded birth in nanoseconds; see m_hasBorn
    const std::string* m_source = nullptr;  // a compact row's source, shared; see source()
    std::unique_ptr<Held> m_held;           // absent for a plain compact row
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::int64_t m_size = 0;
    std::uint64_t m_blocks512 = 0;
    std::uint32_t m_linkCount = 0;
    std::uint8_t m_type = 0;  // platform::FileType
    std::uint8_t m_kind = 0;  // CategoryCleanupKind

public:
    bool isDirectory = false;

private:
    bool m_compact : 1 = false;
    bool m_hasModified : 1 = false;
    bool m_hasBorn : 1 = false;
};

// One category of a report.
struct CategoryCleanupSummary {
    CategoryCleanupKind kind = CategoryCleanupKind::Other;
    std::vector<CategoryCleanupEntry> entries;  // largest first
    std::int64_t totalByteCount = 0;
    std::int64_t discoveredCount = 0;  // more than entries.size() when the list was cut
    std::int64_t inaccessibleRootCount = 0;
    scan::CapacitySummary capacity;
    // What of `capacity` each road may free: none when the road locks no entry of the summary,
    // else the capacity of the entries it offers (each object counted once over the report, as
    // `capacity` counts). Kept by the report as its refusals change (CategoryCleanupReport).
    scan::PerRoad<std::optional<scan::CapacitySummary>> offeredCapacity{};

    // The summary's figures as a page removing by `road` shows them: the file size and disk
    // usage of what is listed, and reclaimable only what that road offers (a locked entry is
    // never counted as something that may be freed).
    [[nodiscard]] scan::CapacitySummary offered(scan::CleanupDestination road) const;

    // Without a capacity: logical unavailable, allocated exact and reclaimable upper bound of
    // the total (0 when negative).
    [[nodiscard]] static CategoryCleanupSummary make(CategoryCleanupKind kind, std::vector<CategoryCleanupEntry> entries,
                                                     std::int64_t totalByteCount, std::int64_t discoveredCount,
                                                     std::int64_t inaccessibleRootCount,
                                                     std::optional<scan::CapacitySummary> capacity = std::nullopt);
    // The summary of a kind with no entries.
    [[nodiscard]] static CategoryCleanupSummary empty(CategoryCleanupKind kind, std::int64_t inaccessibleRootCount = 0);

    [[nodiscard]] CategoryCleanupKind id() const noexcept { return kind; }
    [[nodiscard]] std::string sizeText() const;
    [[nodiscard]] bool isTruncated() const noexcept {
        return static_cast<std::int64_t>(entries.size()) < discoveredCount;
    }

    friend bool operator==(const CategoryCleanupSummary&, const CategoryCleanupSummary&) = default;
};

// The result of a category scan: what is shown (at most 500 entries per summary after
// deduplication) and, kept aside, every entry for capacities and removal. A plain value.
class CategoryCleanupReport {
public:
    static constexpr std::size_t maximumVisibleEntries = 500;

    CategoryCleanupReport() = default;
    // Sorts the summaries by kind in display order (stable); nothing is merged or cut.
    explicit CategoryCleanupReport(std::vector<CategoryCleanupSummary> summaries);

    // Counts every file-system object once across all summaries, in the priority developer,
    // mail, videos, photos, music, documents, other, creator caches; recomputes totals and
    // capacities; cuts the visible lists to 500 entries. Entries themselves are never removed.
    [[nodiscard]] static CategoryCleanupReport deduplicating(std::vector<CategoryCleanupSummary> summaries);

    [[nodiscard]] const std::vector<CategoryCleanupSummary>& summaries() const noexcept { return m_summaries; }
    // The first visible summary of the kind, or nothing.
    [[nodiscard]] const CategoryCleanupSummary* summary(CategoryCleanupKind kind) const;
    // The capacity of the entries whose paths are chosen (all entries, not only visible ones).
    [[nodiscard]] scan::CapacitySummary capacity(const std::set<std::string>& paths) const;
    // The same of the chosen entries a page removing with `method` offers: an entry its
    // category's road (destination(kind, method)) refuses is left out.
    [[nodiscard]] scan::CapacitySummary capacity(const std::set<std::string>& paths, scan::CleanupDestination method) const;
    [[nodiscard]] std::int64_t accountedByteCount(const std::set<std::string>& paths) const;
    // A report without the cleaned paths, deduplicated again.
    [[nodiscard]] CategoryCleanupReport removing(const std::set<std::string>& paths) const;
    // The report with each entry (shown or kept aside) given the refusals `refusalOf` answers for
    // it; the order and the listed figures stay, what each road offers follows the refusals.
    [[nodiscard]] CategoryCleanupReport withRemovalRefusals(
        const std::function<CategoryCleanupEntry::RoadRationales(const CategoryCleanupEntry&)>& refusalOf) const;

    friend bool operator==(const CategoryCleanupReport&, const CategoryCleanupReport&) = default;

private:
    // Sets each summary's offeredCapacity from its entries' refusals.
    void countOffered();

    std::vector<CategoryCleanupSummary> m_summaries;
    std::vector<CategoryCleanupSummary> m_completeSummaries;
};

}  // namespace sorvi::previews
