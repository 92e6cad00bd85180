/*
 * Builds the rows, summaries and report of reclaimable space, counting a file-system object once
 * even when several rows reach it. A row either keeps accounting objects in a separately allocated
 * Held or keeps the figures of one walked file and makes the object on demand.
 * CategoryCleanupReport::deduplicating gives each shared object to one summary by priority and
 * then keeps two lists, the complete one for arithmetic and a shortened copy for display. The
 * offered capacities are stored, not derived on request, so countOffered must run again after rows
 * or refusals change.
 */
#include "core/previews/CategoryCleanupReport.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/scan-model/AggregateReclaimable.h"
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

// What walked files' accounting objects add to an aggregate (ScanItemAccounting), found from
// their figures alone. Each such object has an identity of its own and a standard path no other
// item of the aggregate has, so it is counted on its own: its bytes are added and its
// reclaimable case counted, and the totals are those of aggregating every object together
// (all values are non-negative, so a sum overflows whatever the order of the additions).
class WalkedTotals {
public:
    void add(const CategoryWalkedFile& file, std::string_view path) {
        if (file.size < 0) {
            m_logicalMissing = true;
        } else if (!addTo(m_logical, file.size)) {
            m_logicalMissing = true;
        }
        const bool known = file.allocatedBytesKnown();
        const std::int64_t allocated = file.allocatedBytes();
        if (!known || !addTo(m_allocated, allocated)) m_allocatedMissing = true;

        scan::ScanItemAccounting::ReclaimableSummary& r = m_reclaimable;
        // The first match wins, so a file raises at most one count. A regular file with 4096
        // allocated bytes and two links adds 1 to the shared count and 4096 to the shared bytes,
        // and does not reach the upper bound branch; with one link it lands there instead.
        if (file.type == platform::FileType::SymbolicLink || !platform::isValidUtf8(path)) {
            ++r.blockedItemCount;  // a link, or a name that cannot be removed by its path
        } else if (file.type == platform::FileType::Directory || !known) {
            ++r.unavailableItemCount;
        } else if (file.linkCount >= 2) {
            ++r.sharedItemCount;  // its other names are not in the list
            m_overflowed = !addTo(r.sharedBytes, allocated) || m_overflowed;
        } else if (file.type == platform::FileType::Regular) {
            ++r.upperBoundItemCount;
            m_overflowed = !addTo(r.upperBoundBytes, allocated) || m_overflowed;
        } else {
            m_overflowed = !addTo(r.exactBytes, allocated) || m_overflowed;
        }
    }

    // The capacity of `base`, the aggregate of the other items, with these objects added.
    [[nodiscard]] CapacitySummary over(const scan::ScanItemAccounting& base) const {
        // Adds to one measurement while keeping its kind: an estimated 1000 plus 500 becomes an
        // estimated 1500, and an exact one stays exact. An unknown base, a missing figure or an
        // overflow makes the sum unavailable rather than a partial total.
        const auto total = [](const ByteMeasurement& measurement, std::int64_t added, bool missing) {
            std::int64_t sum = 0;
            const auto bytes = measurement.bytes();
            if (missing || !bytes || __builtin_add_overflow(*bytes, added, &sum)) return ByteMeasurement::unavailable();
            return measurement.kind() == ByteMeasurement::Kind::Estimated ? ByteMeasurement::estimated(sum)
                                                                          : ByteMeasurement::exact(sum);
        };
        scan::ScanItemAccounting::ReclaimableSummary r = base.reclaimable;
        r.blockedItemCount += m_reclaimable.blockedItemCount;
        r.unavailableItemCount += m_reclaimable.unavailableItemCount;
        r.upperBoundItemCount += m_reclaimable.upperBoundItemCount;
        r.sharedItemCount += m_reclaimable.sharedItemCount;
        bool overflowed = m_overflowed;
        overflowed = !addTo(r.exactBytes, m_reclaimable.exactBytes) || overflowed;
        overflowed = !addTo(r.upperBoundBytes, m_reclaimable.upperBoundBytes) || overflowed;
        overflowed = !addTo(r.sharedBytes, m_reclaimable.sharedBytes) || overflowed;
        // After an overflow the builtin leaves a wrapped value in the sum, so the byte sums cannot
        // be used and are zeroed. One more unavailable item records the loss, while the other item
        // counts are kept.
        if (overflowed) {
            r.exactBytes = 0;
            r.upperBoundBytes = 0;
            r.sharedBytes = 0;
            ++r.unavailableItemCount;
        }
        return CapacitySummary{total(base.logicalBytes, m_logical, m_logicalMissing),
                               total(base.allocatedBytes, m_allocated, m_allocatedMissing),
                               scan::AggregateReclaimable::fromSummary(r)};
    }

private:
    // On false, sum has already been overwritten with the wrapped result, so the caller must
    // record the failure and not use it.
    static bool addTo(std::int64_t& sum, std::int64_t value) { return !__builtin_add_overflow(sum, value, &sum); }

    std::int64_t m_logical = 0;
    std::int64_t m_allocated = 0;
    bool m_logicalMissing = false;
    bool m_allocatedMissing = false;
    bool m_overflowed = false;
    scan::ScanItemAccounting::ReclaimableSummary m_reclaimable;
};

// Seconds and nanoseconds of a time in nanoseconds since the epoch, by floor division: a time
// before the epoch keeps its nanoseconds in [0, 1e9).
std::pair<std::int64_t, std::int64_t> secondsAndNanoseconds(std::int64_t time) {
    constexpr std::int64_t kBillion = 1'000'000'000;
    std::int64_t seconds = time / kBillion;
    std::int64_t nanoseconds = time % kBillion;
    // C++ division rounds toward zero, so a time of -1 gives 0 seconds and -1 nanoseconds; the
    // correction turns that into -1 seconds and 999,999,999 nanoseconds, the same instant.
    if (nanoseconds < 0) {
        nanoseconds += kBillion;
        --seconds;
    }
    return {seconds, nanoseconds};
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

// Identity takes precedence over the path, which lets two hard links to one file share a key. An
// object with an identity and one known by path alone get different keys even at the same path,
// because the variant alternatives differ. If standardising yields nothing, the raw path is the
// key, so unrelated objects do not meet under an empty one.
ObjectKey keyOf(const CategoryAccountingObject& object) {
    if (object.fileIdentity) return *object.fileIdentity;
    std::string standardized = platform::standardizePath(object.fallbackPath);
    return standardized.empty() ? object.fallbackPath : standardized;
}

// Lower numbers are counted first, and an object found in several summaries is charged to the
// first of them. A file listed under Videos (2) and Documents (5) adds its bytes to Videos. The
// order is separate from displayIndex: CreatorCaches comes second on display but last of the kinds
// here.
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
    // Identity, path and bytes are read before item is moved into the result. An allocation that
    // is not known is recorded as 0 bytes, while the item keeps its own measurement.
    const auto identity = item.fileIdentity();
    std::string path = item.path();
    const std::int64_t bytes = knownNonNegative(item.allocatedBytes()).value_or(0);
    return CategoryAccountingObject{identity, std::move(path), bytes, std::move(item)};
}

// Makes an accounting object for a row that has just a byte count. The count, raised to 0 if
// negative, becomes the exact allocated size but merely an upper bound on what can be reclaimed,
// and the logical size is left unavailable.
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
    if (modifiedAtNanoseconds) {
        const auto [seconds, nanoseconds] = secondsAndNanoseconds(*modifiedAtNanoseconds);
        status.modifiedSeconds = seconds;
        status.modifiedNanoseconds = nanoseconds;
    }
    if (bornAtNanoseconds) {
        // Recorded as it stands (the birth, or its stand-in for a file), so the identity made
        // from the status records it unchanged.
        const auto [seconds, nanoseconds] = secondsAndNanoseconds(*bornAtNanoseconds);
        status.bornSeconds = seconds;
        status.bornNanoseconds = nanoseconds;
    }
    return CategoryAccountingObject::fromScanItem(scan::ScanItemInspector::fromStatus(
        path, status, std::nullopt, scan::ScanItemSource::category(rawValue(kind)), std::nullopt,
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected),
        scan::DeletionRisk::Review));
}

namespace {

// The sources of compact rows, each text kept once for the life of the process: rows point at
// them. They are the labels of the folders walked, a handful of fixed texts.
const std::string* sharedSource(std::string_view text) {
    // Rows are made in long runs from one source: the last text found is kept per thread.
    thread_local const std::string* last = nullptr;
    if (last && *last == text) return last;
    static std::mutex lock;
    // Elements of an unordered_set keep their address when it grows, and this set is not destroyed
    // at exit, so the pointers held by rows stay valid.
    static std::unordered_set<std::string>* const texts = new std::unordered_set<std::string>();
    std::lock_guard guard(lock);
    last = &*texts->emplace(text).first;
    return last;
}

const std::string& emptyText() {
    static const std::string* const empty = new std::string();
    return *empty;
}

}  // namespace

// Written out because Held sits behind a unique pointer and has to be copied deeply, whereas
// m_source can share its target, which lives as long as the process. A field added to the class
// must be added here as well, or copies lose its value without any error.
CategoryCleanupEntry::CategoryCleanupEntry(const CategoryCleanupEntry& other)
    : path(other.path),
      byteCount(other.byteCount),
      m_modified(other.m_modified),
      m_born(other.m_born),
      m_source(other.m_source),
      m_held(other.m_held ? std::make_unique<Held>(*other.m_held) : nullptr),
      m_device(other.m_device),
      m_inode(other.m_inode),
      m_size(other.m_size),
      m_blocks512(other.m_blocks512),
      m_linkCount(other.m_linkCount),
      m_type(other.m_type),
      m_kind(other.m_kind),
      isDirectory(other.isDirectory),
      m_compact(other.m_compact),
      m_hasModified(other.m_hasModified),
      m_hasBorn(other.m_hasBorn) {}

// Stores the file in the row's own small fields. The row's time must be set beforehand: it is
// compared with the file's below, and figures() may later read the file's time back from the row.
void CategoryCleanupEntry::keepFigures(const CategoryWalkedFile& file) {
    m_compact = true;
    m_device = file.device;
    m_inode = file.inode;
    m_size = file.size;
    m_blocks512 = file.blocks512;
    m_type = static_cast<std::uint8_t>(file.type);
    m_kind = static_cast<std::uint8_t>(file.kind);
    m_hasBorn = file.bornAtNanoseconds.has_value();
    m_born = file.bornAtNanoseconds.value_or(0);
    // The row's own time is the file's unless told otherwise (the figures are then kept whole).
    if (file.linkCount <= std::numeric_limits<std::uint32_t>::max() && file.modifiedAtNanoseconds == modifiedNanoseconds()) {
        m_linkCount = static_cast<std::uint32_t>(file.linkCount);
        if (m_held) m_held->walked.reset();
    } else {
        m_linkCount = std::numeric_limits<std::uint32_t>::max();  // counts as shared until the figures are kept
        held().walked = file;
    }
}

// Creates the heavy part on first use from what the row answers at that moment. The arguments are
// evaluated before m_held is set, which is needed because nameView(), source(), capacity() and
// fileIdentity() switch to Held once it exists. From then on the stored name and capacity no
// longer follow a change of path.
CategoryCleanupEntry::Held& CategoryCleanupEntry::held() {
    if (!m_held) {
        m_held = std::make_unique<Held>(Held{std::string(nameView()), source(), {}, capacity(), std::nullopt,
                                             std::nullopt, fileIdentity(), std::nullopt});
    }
    return *m_held;
}

void CategoryCleanupEntry::setLocalState(std::optional<std::int64_t> localByteCount, std::optional<bool> isDownloaded) {
    Held& kept = held();
    kept.localByteCount = localByteCount;
    kept.isDownloaded = isDownloaded;
}

CategoryWalkedFile CategoryCleanupEntry::figures() const noexcept {
    if (m_held && m_held->walked) return *m_held->walked;
    CategoryWalkedFile file;
    file.device = m_device;
    file.inode = m_inode;
    file.linkCount = m_linkCount;
    file.size = m_size;
    file.blocks512 = m_blocks512;
    file.type = static_cast<platform::FileType>(m_type);
    file.kind = static_cast<CategoryCleanupKind>(m_kind);
    file.modifiedAtNanoseconds = modifiedNanoseconds();
    if (m_hasBorn) file.bornAtNanoseconds = m_born;
    return file;
}

std::optional<std::int64_t> CategoryCleanupEntry::modifiedNanoseconds() const noexcept {
    if (!m_hasModified) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TimePoint::duration(m_modified)).count();
}

std::optional<CategoryCleanupEntry::TimePoint> CategoryCleanupEntry::modifiedAt() const noexcept {
    if (!m_hasModified) return std::nullopt;
    return TimePoint(TimePoint::duration(m_modified));
}

// m_hasModified tells an absent time from the epoch itself, as both store 0 ticks. On a compact
// row without a whole copy, this also changes the time that figures() reports for the file.
void CategoryCleanupEntry::setModifiedAt(std::optional<TimePoint> time) noexcept {
    m_hasModified = time.has_value();
    m_modified = time ? time->time_since_epoch().count() : 0;
}

// The copy is finished before this row is touched, so an exception while copying leaves the row as
// it was. The temporary selects move assignment; without that operator this line would call itself
// endlessly.
CategoryCleanupEntry& CategoryCleanupEntry::operator=(const CategoryCleanupEntry& other) {
    if (this != &other) *this = CategoryCleanupEntry(other);
    return *this;
}

// Compares what the accessors answer, not how the row is stored: a compact row still equals its
// earlier copy after setLocalState was called with two empty values, although it now has a Held.
// m_compact is compared as well, so a compact row differs from one that is not.
bool operator==(const CategoryCleanupEntry& a, const CategoryCleanupEntry& b) {
    return a.path == b.path && a.byteCount == b.byteCount && a.modifiedAt() == b.modifiedAt() &&
           a.isDirectory == b.isDirectory && a.m_compact == b.m_compact && a.walkedFile() == b.walkedFile() &&
           a.nameView() == b.nameView() && a.source() == b.source() && a.localByteCount() == b.localByteCount() &&
           a.isDownloaded() == b.isDownloaded() && a.fileIdentity() == b.fileIdentity() &&
           a.heldAccountingObjects() == b.heldAccountingObjects() && a.capacity() == b.capacity() &&
           a.removalRefusals() == b.removalRefusals();
}

// Builds a row whose Held owns its accounting objects. Without a list, one legacy object stands
// for the row; an empty list is taken as given and leaves the row with no objects.
CategoryCleanupEntry CategoryCleanupEntry::make(std::string name, std::string path, std::string source,
                                                std::int64_t byteCount, std::optional<TimePoint> modifiedAt,
                                                bool isDirectory, std::optional<std::int64_t> localByteCount,
                                                std::optional<bool> isDownloaded,
                                                std::optional<scan::FileIdentity> fileIdentity,
                                                std::optional<std::vector<CategoryAccountingObject>> accountingObjects) {
    CategoryCleanupEntry entry;
    entry.path = std::move(path);
    entry.byteCount = byteCount;
    entry.setModifiedAt(modifiedAt);
    entry.isDirectory = isDirectory;
    entry.m_held = std::make_unique<Held>();
    Held& held = *entry.m_held;
    held.name = std::move(name);
    held.source = std::move(source);
    held.localByteCount = localByteCount;
    held.isDownloaded = isDownloaded;
    held.fileIdentity = fileIdentity;
    if (accountingObjects) {
        held.accountingObjects = std::move(*accountingObjects);
    } else {
        held.accountingObjects.push_back(CategoryAccountingObject::legacy(fileIdentity, entry.path, byteCount));
    }
    // Computed once from the finished object list; capacity() returns this stored value and does
    // not look at the objects again.
    held.capacity = aggregateObjects(held.accountingObjects);
    return entry;
}

CapacitySummary CategoryWalkedFile::capacity(std::string_view path) const {
    WalkedTotals totals;
    totals.add(*this, path);
    return totals.over(scan::ScanItemAccounting{});
}

CategoryCleanupEntry CategoryCleanupEntry::compact(std::string_view name, std::string path, std::string_view source,
                                                   std::int64_t byteCount, std::optional<TimePoint> modifiedAt,
                                                   const CategoryWalkedFile& file) {
    CategoryCleanupEntry entry;
    entry.path = std::move(path);
    entry.byteCount = byteCount;
    entry.setModifiedAt(modifiedAt);
    // A name equal to the last path component need not be stored, as nameView() derives it, and
    // the row manages with a shared source pointer. A different name, say "Report" for "/a/r.pdf",
    // requires a Held, whose capacity is worked out from the file directly.
    if (name == platform::lastPathComponent(entry.path)) {
        entry.m_source = sharedSource(source);
    } else {
        entry.m_held = std::make_unique<Held>(Held{std::string(name), std::string(source), {},
                                                   file.capacity(entry.path), std::nullopt, std::nullopt,
                                                   scan::FileIdentity{file.device, file.inode}, std::nullopt});
    }
    entry.keepFigures(file);
    return entry;
}

CategoryCleanupEntry CategoryCleanupEntry::compact(std::string path, std::string_view source, std::int64_t byteCount,
                                                   std::optional<TimePoint> modifiedAt, const CategoryWalkedFile& file) {
    CategoryCleanupEntry entry;
    entry.path = std::move(path);
    entry.byteCount = byteCount;
    entry.setModifiedAt(modifiedAt);
    entry.m_source = sharedSource(source);
    entry.keepFigures(file);
    return entry;
}

void CategoryCleanupEntry::keepCompact(const CategoryWalkedFile& file) {
    // The objects must go because a compact row also supplies one made from its figures, and
    // forEachAccountingObject would visit both. The name, source, capacity and local state already
    // in Held remain.
    if (m_held) std::vector<CategoryAccountingObject>().swap(m_held->accountingObjects);  // releases the storage too
    keepFigures(file);
}

std::string_view CategoryCleanupEntry::nameView() const noexcept {
    if (m_held) return m_held->name;
    if (m_compact) return platform::lastPathComponent(path);
    return {};
}

const std::string& CategoryCleanupEntry::source() const noexcept {
    if (m_held) return m_held->source;
    return m_source ? *m_source : emptyText();
}

std::optional<std::int64_t> CategoryCleanupEntry::localByteCount() const noexcept {
    return m_held ? m_held->localByteCount : std::nullopt;
}

std::optional<bool> CategoryCleanupEntry::isDownloaded() const noexcept {
    return m_held ? m_held->isDownloaded : std::nullopt;
}

std::optional<scan::FileIdentity> CategoryCleanupEntry::fileIdentity() const noexcept {
    if (m_held) return m_held->fileIdentity;
    if (m_compact) return scan::FileIdentity{m_device, m_inode};
    return std::nullopt;
}

std::optional<scan::ObjectIdentity> CategoryCleanupEntry::folderIdentity() const noexcept {
    return m_held ? m_held->folderIdentity : std::nullopt;
}

void CategoryCleanupEntry::setFolderIdentity(std::optional<scan::ObjectIdentity> identity) {
    held().folderIdentity = std::move(identity);
}

CapacitySummary CategoryCleanupEntry::capacity() const {
    if (m_held) return m_held->capacity;
    if (m_compact) return figures().capacity(path);
    return CapacitySummary{};
}

std::optional<CategoryWalkedFile> CategoryCleanupEntry::walkedFile() const noexcept {
    if (m_compact) return figures();
    return std::nullopt;
}

const std::vector<CategoryAccountingObject>& CategoryCleanupEntry::heldAccountingObjects() const noexcept {
    static const std::vector<CategoryAccountingObject>* const none = new std::vector<CategoryAccountingObject>();
    return m_held ? m_held->accountingObjects : *none;
}

// For a compact row the last object is a temporary that dies when visit returns, so the callback
// must copy whatever it wants to keep.
void CategoryCleanupEntry::forEachAccountingObject(const std::function<void(const CategoryAccountingObject&)>& visit) const {
    for (const CategoryAccountingObject& object : heldAccountingObjects()) visit(object);
    if (m_compact) visit(figures().accountingObject(path));
}

std::vector<CategoryAccountingObject> CategoryCleanupEntry::allAccountingObjects() const {
    std::vector<CategoryAccountingObject> objects = heldAccountingObjects();
    if (m_compact) objects.push_back(figures().accountingObject(path));
    return objects;
}

std::string CategoryCleanupEntry::sizeText() const { return scan::SizeText::bytes(byteCount); }

std::optional<std::string> CategoryCleanupEntry::localSizeText() const {
    const auto local = localByteCount();
    if (!local) return std::nullopt;
    return scan::SizeText::bytes(*local);
}

std::optional<scan::NonDeletableRationale> CategoryCleanupEntry::removalRefusal(
    scan::CleanupDestination road) const noexcept {
    return m_held ? m_held->removalRefusals.on(road) : std::nullopt;
}

CategoryCleanupEntry::RoadRationales CategoryCleanupEntry::removalRefusals() const noexcept {
    return m_held ? m_held->removalRefusals : RoadRationales{};
}

void CategoryCleanupEntry::setRemovalRefusals(const RoadRationales& refusals) {
    // Rows without refusals are spared the allocation. If Held exists, the empty value is still
    // written, because it has to clear refusals set earlier.
    if (refusals == RoadRationales{} && !m_held) return;
    held().removalRefusals = refusals;
}

// A refusal changes the disposition and nothing else: the fields of the scanned item are copied,
// marked blocked with the rationale, and made into a new item. A refusal on the other road has no
// effect here.
ScanItem CategoryCleanupEntry::reviewScanItem(std::optional<CategoryCleanupKind> kind, scan::CleanupDestination road) const {
    ScanItem item = scannedReviewItem(kind);
    const auto refusal = removalRefusal(road);
    if (!refusal) return item;
    scan::ScanItemFields fields = item.fields();
    fields.deletionDisposition = scan::DeletionDisposition::blocked(*refusal);
    return ScanItem(std::move(fields));
}

// Looks for an item that already describes the row's path, first among the stored objects, then in
// the object of a compact row, and composes one if neither fits. A folder row "/a/Cache" whose
// objects are "/a/Cache/x" and "/a/Cache/y" finds no match, so it gets a folder item with the
// capacity of the whole row. A given kind replaces the source in each of the three cases.
ScanItem CategoryCleanupEntry::scannedReviewItem(std::optional<CategoryCleanupKind> kind) const {
    const std::vector<CategoryAccountingObject>& accountingObjects = heldAccountingObjects();
    for (const CategoryAccountingObject& object : accountingObjects) {
        if (object.scanItem.path() == path) {
            if (kind) return object.scanItem.withSource(scan::ScanItemSource::category(rawValue(*kind)));
            return object.scanItem;
        }
    }
    std::optional<CategoryAccountingObject> compact;
    if (m_compact) {
        compact = figures().accountingObject(path);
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
    const CapacitySummary capacity = this->capacity();
    // Stays at its default when the total is unknown or negative. An inexact total is passed on as
    // an upper bound.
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
        .fileIdentity = fileIdentity(),
        .logicalBytes = knownOrUnavailable(capacity.logical),
        .allocatedBytes = knownOrUnavailable(capacity.allocated),
        .reclaimableBytes = reclaimable,
        .deletionDisposition = scan::DeletionDisposition::allowed(
            scan::DeletionMethod::MoveToTrash,
            isDirectory ? scan::DeletionRationale::RegenerableData : scan::DeletionRationale::UserSelected),
        .risk = scan::DeletionRisk::Review,
        .source = itemSource,
        .kind = isDirectory ? scan::ScanItemKind::Directory : scan::ScanItemKind::File,
        .objectIdentity = isDirectory ? folderIdentity() : std::nullopt,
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
        // Without a capacity, the total serves as exact allocated bytes and as an upper bound on
        // reclaimable ones. A negative total counts as 0 here, while totalByteCount keeps the
        // value passed in.
        const std::int64_t total = std::max<std::int64_t>(totalByteCount, 0);
        summary.capacity = CapacitySummary{ByteMeasurement::unavailable(), ByteMeasurement::exact(total),
                                           scan::AggregateReclaimable::upperBound(total)};
    }
    return summary;
}

// Logical and allocated sizes stay those of all rows; refusals affect the reclaimable part. An
// absent count means the full capacity applies, which is what countOffered leaves when no row of
// the summary is refused.
CapacitySummary CategoryCleanupSummary::offered(scan::CleanupDestination road) const {
    const auto& counted = offeredCapacity.on(road);
    if (!counted) return capacity;
    return CapacitySummary{capacity.logical, capacity.allocated, counted->reclaimable};
}

CategoryCleanupSummary CategoryCleanupSummary::empty(CategoryCleanupKind kind, std::int64_t inaccessibleRootCount) {
    return make(kind, {}, 0, 0, inaccessibleRootCount);
}

std::string CategoryCleanupSummary::sizeText() const { return scan::SizeText::bytes(totalByteCount); }

// Apart from sorting, the summaries are taken as they are: nothing is deduplicated, shortened or
// counted for refusals. The complete list is copied first, since the move after it empties
// summaries.
CategoryCleanupReport::CategoryCleanupReport(std::vector<CategoryCleanupSummary> summaries) {
    sortByDisplayOrder(summaries);
    m_completeSummaries = summaries;
    m_summaries = std::move(summaries);
}

namespace {

// The capacity of each summary, in the order given (the priority of deduplication): every
// file-system object of the entries `counted` takes is counted once, by the first summary that
// holds it.
std::vector<CapacitySummary> deduplicatedCapacities(const std::vector<CategoryCleanupSummary>& summaries,
                                                    const std::function<bool(const CategoryCleanupEntry&)>& counted) {
    // Shared by the whole loop, which is what makes the order of summaries matter: whichever
    // reaches an object first counts it.
    std::unordered_set<ObjectKey, ObjectKeyHash> seen;
    std::vector<CapacitySummary> capacities;
    capacities.reserve(summaries.size());
    for (const CategoryCleanupSummary& input : summaries) {
        // Rows kept compact are counted from their figures (WalkedTotals) when their paths are
        // standard and no other item of the summary has the same path; otherwise the summary is
        // counted from every object, made for the count.
        std::vector<ScanItem> collected;
        std::vector<const CategoryCleanupEntry*> walked;
        std::unordered_set<std::string_view> walkedPaths;
        bool walkedAlone = true;
        for (const CategoryCleanupEntry& entry : input.entries) {
            // A skipped row does not enter seen, so an object it shares with a counted row is
            // still counted through that one. An empty function takes every row.
            if (counted && !counted(entry)) continue;
            for (const CategoryAccountingObject& object : entry.heldAccountingObjects()) {
                if (seen.insert(keyOf(object)).second) collected.push_back(object.scanItem);
            }
            const std::optional<CategoryWalkedFile> file = entry.walkedFile();
            if (!file) continue;
            // Walked files and stored objects use the same set, so a file stored by one row and
            // walked by another is counted once. With identity (1, 7) walked at two paths, the
            // second row stops here.
            if (!seen.insert(scan::FileIdentity{file->device, file->inode}).second) continue;
            walked.push_back(&entry);
            walkedAlone = walkedAlone && platform::isStandardPath(entry.path) && walkedPaths.insert(entry.path).second;
        }
        for (const ScanItem& item : collected) {
            if (!walkedAlone || walked.empty()) break;
            const std::string standardized = platform::standardizePath(item.path());
            // A stored item at the path of a walked row has to be aggregated together with it, so
            // one match sends all walked rows of this summary through full objects.
            walkedAlone = walkedPaths.count(standardized.empty() ? item.path() : standardized) == 0;
        }
        WalkedTotals walkedTotals;
        for (const CategoryCleanupEntry* entry : walked) {
            if (walkedAlone) {
                walkedTotals.add(*entry->walkedFile(), entry->path);
            } else {
                collected.push_back(entry->walkedFile()->accountingObject(entry->path).scanItem);
            }
        }
        const scan::ScanItemAccounting accounting = scan::ScanItemAccounting::aggregate(collected);
        capacities.push_back(walkedTotals.over(accounting));
    }
    return capacities;
}

}  // namespace

CategoryCleanupReport CategoryCleanupReport::deduplicating(std::vector<CategoryCleanupSummary> summaries) {
    std::stable_sort(summaries.begin(), summaries.end(), [](const auto& a, const auto& b) {
        return deduplicationPriority(a.kind) < deduplicationPriority(b.kind);
    });
    // Must run while the summaries still own their rows, as the loop below moves them away.
    // capacities[index] belongs to summaries[index], so neither may be reordered in between.
    const std::vector<CapacitySummary> capacities = deduplicatedCapacities(summaries, {});
    std::vector<CategoryCleanupSummary> complete;
    complete.reserve(summaries.size());
    for (std::size_t index = 0; index < summaries.size(); ++index) {
        CategoryCleanupSummary& input = summaries[index];
        const CapacitySummary& capacity = capacities[index];
        // Totals and counts passed in are replaced: the total is the deduplicated allocation, or 0
        // when unknown, and the count is the number of rows, read before they are moved.
        const std::int64_t total = capacity.allocated.bytes().value_or(0);
        const auto count = static_cast<std::int64_t>(input.entries.size());
        complete.push_back(CategoryCleanupSummary::make(input.kind, std::move(input.entries), total, count,
                                                        input.inaccessibleRootCount, capacity));
    }
    CategoryCleanupReport report;
    report.m_summaries.reserve(complete.size());
    for (const CategoryCleanupSummary& summary : complete) {
        // Only the visible part of the entries is copied.
        CategoryCleanupSummary visible;
        visible.kind = summary.kind;
        // The total, count and capacity below still describe the complete list, so discoveredCount
        // can exceed the number of rows shown.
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
    // Runs last, as it reads the complete list and writes into both.
    report.countOffered();
    return report;
}

// Recomputes, for each road, the capacity left once refused rows are excluded. Priority order is
// rebuilt through pointers because m_completeSummaries is stored in display order; the pointers
// hold as long as that vector is not resized or reordered.
void CategoryCleanupReport::countOffered() {
    std::vector<CategoryCleanupSummary*> byPriority;
    for (CategoryCleanupSummary& summary : m_completeSummaries) byPriority.push_back(&summary);
    std::stable_sort(byPriority.begin(), byPriority.end(), [](const auto* a, const auto* b) {
        return deduplicationPriority(a->kind) < deduplicationPriority(b->kind);
    });
    for (const scan::CleanupDestination road : {scan::CleanupDestination::Trash, scan::CleanupDestination::Permanent}) {
        const auto offeredOn = [road](const CategoryCleanupEntry& entry) { return !entry.removalRefusal(road); };
        bool anyLocked = false;
        for (const CategoryCleanupSummary& summary : m_completeSummaries) {
            anyLocked = anyLocked || !std::all_of(summary.entries.begin(), summary.entries.end(), offeredOn);
        }
        std::vector<CapacitySummary> capacities;
        if (anyLocked) {
            std::vector<CategoryCleanupSummary> ordered;
            ordered.reserve(byPriority.size());
            // Only the entries are read: the copies keep none (an index holds many rows).
            ordered.resize(byPriority.size());
            // The rows are lent to ordered by swapping and come back with the second swap. The
            // loop that follows reads them again, so it depends on that return.
            for (std::size_t index = 0; index < byPriority.size(); ++index) ordered[index].entries.swap(byPriority[index]->entries);
            capacities = deduplicatedCapacities(ordered, offeredOn);
            for (std::size_t index = 0; index < byPriority.size(); ++index) ordered[index].entries.swap(byPriority[index]->entries);
        }
        for (std::size_t index = 0; index < byPriority.size(); ++index) {
            CategoryCleanupSummary& summary = *byPriority[index];
            const bool locksHere = anyLocked && !std::all_of(summary.entries.begin(), summary.entries.end(), offeredOn);
            // A summary without a refusal of its own gets an empty value, which also erases a
            // count from an earlier run. The decision rests on the complete rows, since a refused
            // row may lie beyond the visible ones.
            summary.offeredCapacity.on(road) = locksHere ? std::optional(capacities[index]) : std::nullopt;
            for (CategoryCleanupSummary& visible : m_summaries) {
                if (visible.kind == summary.kind) visible.offeredCapacity = summary.offeredCapacity;
            }
        }
    }
}

// Searches the display list, so the rows may be shortened. The pointer refers into this report and
// must not outlive it; null means the kind has no summary.
const CategoryCleanupSummary* CategoryCleanupReport::summary(CategoryCleanupKind kind) const {
    for (const CategoryCleanupSummary& summary : m_summaries) {
        if (summary.kind == kind) return &summary;
    }
    return nullptr;
}

// Collects the objects of the selected rows from the complete list and aggregates them in one go
// instead of adding up row capacities, so rows that share an object are judged together. Paths are
// compared as plain text and are not standardised.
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

// Filters the complete list, so rows beyond the visible limit can move up, then deduplicates anew.
// That is needed because ownership can shift: if a file was charged to Videos at /a/x and
// Documents holds a hard link to it at /a/y, removing /a/x makes Documents count it.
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

// Works on a copy and leaves this report unchanged. The two lists own separate rows, so refusalOf
// is called for a visible row once in each list and must answer alike both times. The offered
// capacities are then counted again, since they depend on the refusals.
CategoryCleanupReport CategoryCleanupReport::withRemovalRefusals(
    const std::function<CategoryCleanupEntry::RoadRationales(const CategoryCleanupEntry&)>& refusalOf) const {
    CategoryCleanupReport out = *this;
    for (auto* summaries : {&out.m_summaries, &out.m_completeSummaries}) {
        for (CategoryCleanupSummary& summary : *summaries) {
            for (CategoryCleanupEntry& entry : summary.entries) entry.setRemovalRefusals(refusalOf(entry));
        }
    }
    out.countOffered();
    return out;
}

// Drops rows refused on the road their kind takes and measures the rest. With method Permanent, a
// Documents row refused just for permanent removal still counts, because its road is the Trash,
// while a Developer row with that refusal is left out. If nothing remains, the result is exact
// zeros.
CapacitySummary CategoryCleanupReport::capacity(const std::set<std::string>& paths, scan::CleanupDestination method) const {
    std::set<std::string> offered;
    for (const CategoryCleanupSummary& summary : m_completeSummaries) {
        const scan::CleanupDestination road = destination(summary.kind, method);
        for (const CategoryCleanupEntry& entry : summary.entries) {
            if (paths.contains(entry.path) && !entry.removalRefusal(road)) offered.insert(entry.path);
        }
    }
    return capacity(offered);
}

}  // namespace sorvi::previews
