/*
 * Turns the files and folders found below a category's root into cleanup entries, then orders and
 * totals them. The path rules work on the text of a path, except for the link test, which also
 * reads the disk. A file's figures come either from a fresh inspection or from the status the walk
 * already read. Full accounting passes through namedEntry to become an entry, while the compact
 * route goes from walkedRow to compactEntry and skips the accounting objects. Sorting and summing
 * come last, and the summary takes over the list of entries.
 */
#include "core/previews/CategoryFileRules.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/FileInspector.h"
#include "platform/Paths.h"

namespace sorvi::previews {
namespace {

// The extension of one path component ("" when none or when the dot leads the name).
std::string_view componentExtension(std::string_view component) {
    const auto dot = component.rfind('.');
    // A dot that leads or ends the name marks no extension: "a.tar.gz" gives "gz", while ".app"
    // and "name." give an empty view. The result points into the argument, so it lives only as
    // long as that text does.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == component.size()) return {};
    return component.substr(dot + 1);
}

// Hands the predicate each non-empty stretch between slashes, from the left, and stops at the
// first match. For "/a//b/" it sees "a" and "b" only.
template <typename Predicate>
bool anyComponent(std::string_view path, Predicate predicate) {
    std::size_t start = 0;
    // Start may equal the size after a trailing slash; the search then finds nothing, the empty
    // stretch is skipped and the loop breaks.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start && predicate(path.substr(start, end - start))) return true;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return false;
}

std::optional<CategoryCleanupEntry::TimePoint> modificationTime(const std::optional<platform::TreeEntryStat>& values) {
    if (!values) return std::nullopt;
    // Seconds and nanoseconds are added before the cast, so the fraction survives as far as the
    // time point's own resolution allows.
    const auto since = std::chrono::seconds(values->modified.tv_sec) + std::chrono::nanoseconds(values->modified.tv_nsec);
    return CategoryCleanupEntry::TimePoint(std::chrono::duration_cast<CategoryCleanupEntry::TimePoint::duration>(since));
}

}  // namespace

CategorySource CategorySource::below(const std::string& home, std::string_view relativePath, std::string label,
                                     CategoryScanMode mode, CategoryEligibility eligibility) {
    // The home folder is standardised by itself as well, because the source keeps it next to the
    // joined path. The root must be in standard form since leavesSource compares it as plain text
    // with the folders it climbs through.
    const std::string standardizedHome = platform::standardizePath(home);
    std::string path = platform::standardizePath(standardizedHome + "/" + std::string(relativePath));
    return CategorySource{std::move(path), std::move(label), mode, eligibility, standardizedHome};
}

std::vector<CategorySource> CategorySource::inLayout(const platform::HomeLayout& layout, std::string_view designed,
                                                     const std::string& label, CategoryScanMode mode,
                                                     CategoryEligibility eligibility) {
    std::vector<CategorySource> sources;
    // Places are taken as the layout gives them, without standardising here. Each source gets its
    // own copy of the label, and no places means an empty list.
    for (std::string& place : layout.locate(designed)) {
        sources.push_back(CategorySource{std::move(place), label, mode, eligibility, layout.home()});
    }
    return sources;
}

bool CategoryFileRules::isApplicationPath(std::string_view path) {
    // An AppImage is this platform's application file, kept like an application bundle.
    return anyComponent(path, [](std::string_view component) {
        const std::string extension = asciiLowercased(componentExtension(component));
        // The folder name must match in exact case, whereas extensions are lower-cased first:
        // "Tool.AppImage" matches but a folder called "applications" does not. Every component
        // counts, those above the source's root included.
        return component == "Applications" || extension == "app" || extension == "appimage";
    });
}

bool CategoryFileRules::isInsidePackage(std::string_view path) {
    static const std::unordered_set<std::string> packageExtensions{
        "app", "appex", "bundle", "framework", "library", "musiclibrary", "photolibrary", "photoslibrary"};
    // The last component is tested too, so a package folder counts as inside itself:
    // "Pictures/Old.photoslibrary" matches just as a file below it does.
    return anyComponent(path, [](std::string_view component) {
        const std::string_view extension = componentExtension(component);
        return !extension.empty() && packageExtensions.count(asciiLowercased(extension)) != 0;
    });
}

bool CategoryFileRules::isStrictlyInside(std::string_view path, const CategorySource& source) {
    return platform::isStrictlyWithin(path, source.path);
}

// Climbs from the path to the root, one lstat per step. With root "/h/Docs" and path
// "/h/Docs/a/b.txt" it looks at b.txt, a and Docs, then answers false if none is a link.
bool CategoryFileRules::leavesSource(std::string_view path, const CategorySource& source) {
    const std::string& root = source.path;
    std::string current = platform::standardizePath(path);
    if (current.empty() || root.empty()) return true;
    for (;;) {
        const auto stat = platform::lstatPath(current);
        // Tested before the comparison with the root, so that a root which is itself a link also
        // counts as leaving. A failed lstat is not taken for a link, and the climb goes on.
        if (stat.ok() && stat.value().isSymbolicLink()) return true;
        if (current == root) return false;
        std::string parent = platform::parentPath(current);
        // A folder that is its own parent is the top of the tree; without this stop the loop could
        // not end there.
        if (parent == current) return true;
        // Ends the climb as soon as it would pass outside the root, which is also how a path that
        // was never below it gets its answer.
        if (!platform::isWithin(parent, root)) return true;
        current = std::move(parent);
    }
}

std::optional<scan::ScanItem> CategoryFileRules::inspectedItem(const std::string& path, CategoryCleanupKind kind) {
    auto item = scan::ScanItemInspector::inspect(
        path, std::nullopt, scan::ScanItemSource::category(rawValue(kind)), std::nullopt,
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::UserSelected),
        scan::DeletionRisk::Review);
    // The cause of the failure is dropped here; fileAccounting takes the empty result as its cue
    // to fall back on the walk's figures.
    if (!item.ok()) return std::nullopt;
    return item.value();
}

CategoryFileAccounting CategoryFileRules::fileAccounting(const std::string& path,
                                                         const std::optional<platform::TreeEntryStat>& values,
                                                         CategoryCleanupKind kind) {
    std::optional<scan::ScanItem> item = inspectedItem(path, kind);
    CategoryFileAccounting result;
    const auto fromItem = [&](const scan::ByteMeasurement& measurement) -> std::optional<std::int64_t> {
        if (!item) return std::nullopt;
        return measurement.bytes();
    };
    // Allocated and logical bytes fall back separately, so an item that knows only one of them
    // still supplies it while the other comes from the walk's status, or is 0 without one.
    result.allocated = item ? fromItem(item->allocatedBytes()).value_or(values ? values->allocatedBytes : 0)
                            : (values ? values->allocatedBytes : 0);
    result.logical = item ? fromItem(item->logicalBytes()).value_or(values ? values->logicalBytes : 0)
                          : (values ? values->logicalBytes : 0);
    // The item is moved away here, so both sizes have to be read from it beforehand. The path-only
    // object carries the allocated figure just settled.
    if (item) {
        result.objects.push_back(CategoryAccountingObject::fromScanItem(std::move(*item)));
    } else {
        result.objects.push_back(CategoryAccountingObject::legacy(std::nullopt, path, result.allocated));
    }
    return result;
}

CategoryWalkedFile CategoryFileRules::walkedFile(const platform::TreeEntryStat& values, CategoryCleanupKind kind) {
    CategoryWalkedFile file;
    file.device = values.device;
    file.inode = values.inode;
    file.type = values.isRegularFile() ? platform::FileType::Regular
                : values.isDirectory() ? platform::FileType::Directory
                : values.isSymbolicLink() ? platform::FileType::SymbolicLink
                                          : platform::FileType::Other;
    file.linkCount = values.linkCount;
    file.size = values.logicalBytes;
    // Whole blocks only: 4096 bytes give 8, a remainder is dropped, and a negative size becomes 0
    // instead of wrapping to a huge unsigned count.
    file.blocks512 = static_cast<std::uint64_t>(values.allocatedBytes < 0 ? 0 : values.allocatedBytes / 512);
    file.kind = kind;
    if (const auto time = modificationTime(values)) {
        file.modifiedAtNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(time->time_since_epoch()).count();
    }
    file.bornAtNanoseconds = scan::bornAtNanosecondsOf(values);
    return file;
}

CategoryFileAccounting CategoryFileRules::walkedFileAccounting(const std::string& path,
                                                               const platform::TreeEntryStat& values,
                                                               CategoryCleanupKind kind) {
    CategoryAccountingObject object = walkedFile(values, kind).accountingObject(path);
    CategoryFileAccounting result;
    // The object's own figures win, and the raw status fills in where a measurement has no bytes.
    // Both are read before the object is moved into the result.
    result.allocated = object.scanItem.allocatedBytes().bytes().value_or(values.allocatedBytes);
    result.logical = object.scanItem.logicalBytes().bytes().value_or(values.logicalBytes);
    result.objects.push_back(std::move(object));
    return result;
}

std::optional<CategoryWalkedRow> CategoryFileRules::walkedRow(const platform::TreeEntryStat& values,
                                                              CategoryCleanupKind kind) {
    // The figures walkedFileAccounting takes from the object, found without making it.
    CategoryWalkedRow row{walkedFile(values, kind), 0, modificationTime(values)};
    row.byteCount = row.file.allocatedBytesKnown() ? row.file.allocatedBytes() : values.allocatedBytes;
    // Both sizes must be empty for the file to be dropped. A sparse file with 0 allocated and 5000
    // logical bytes keeps its row, with a byte count of 0.
    if (row.byteCount <= 0 && values.logicalBytes <= 0) return std::nullopt;
    return row;
}

CategoryCleanupEntry CategoryFileRules::compactEntry(std::string path, const CategorySource& source,
                                                     const CategoryWalkedRow& row) {
    // A walked file's path is absolute and standard, so its name as written is its last component.
    return CategoryCleanupEntry::compact(std::move(path), source.label, row.byteCount, row.modifiedAt, row.file);
}

std::optional<CategoryCleanupEntry> CategoryFileRules::compactWalkedFileEntry(const std::string& path,
                                                                              const platform::TreeEntryStat& values,
                                                                              const CategorySource& source,
                                                                              CategoryCleanupKind kind) {
    const std::optional<CategoryWalkedRow> row = walkedRow(values, kind);
    // The path is copied only past this point, so a file without bytes costs no string.
    if (!row) return std::nullopt;
    return compactEntry(path, source, *row);
}

namespace {

std::optional<CategoryCleanupEntry> namedEntry(std::string name, const std::string& path,
                                               const std::optional<platform::TreeEntryStat>& values,
                                               const CategorySource& source, CategoryFileAccounting accounting,
                                               bool isDirectory) {
    if (accounting.allocated <= 0 && accounting.logical <= 0) return std::nullopt;
    std::optional<scan::FileIdentity> identity;
    // The accounting may hold several objects; only one recorded at exactly this path may lend its
    // identity to the entry. This has to happen before the objects are moved into the entry below.
    for (const CategoryAccountingObject& object : accounting.objects) {
        if (object.scanItem.path() == path && object.fileIdentity) identity = object.fileIdentity;
    }
    // A folder never carries a file identity. It gets a folder identity instead, made from the
    // walk's status, and has none when that status is absent.
    if (isDirectory) identity.reset();
    CategoryCleanupEntry entry =
        CategoryCleanupEntry::make(std::move(name), path, source.label, accounting.allocated, modificationTime(values),
                                   isDirectory, std::nullopt, std::nullopt, identity, std::move(accounting.objects));
    if (isDirectory && values) entry.setFolderIdentity(scan::objectIdentityOf(*values, path, std::nullopt));
    return entry;
}

}  // namespace

std::optional<CategoryCleanupEntry> CategoryFileRules::fileEntry(const std::string& path,
                                                                 const std::optional<platform::TreeEntryStat>& values,
                                                                 const CategorySource& source,
                                                                 CategoryFileAccounting accounting, bool isDirectory) {
    // namedEntry makes the same test; making it here first avoids working out a name for an entry
    // that will be dropped.
    if (accounting.allocated <= 0 && accounting.logical <= 0) return std::nullopt;
    return namedEntry(platform::lastComponent(path), path, values, source, std::move(accounting), isDirectory);
}

std::optional<CategoryCleanupEntry> CategoryFileRules::walkedFileEntry(const std::string& path,
                                                                       const platform::TreeEntryStat& values,
                                                                       const CategorySource& source,
                                                                       CategoryFileAccounting accounting) {
    if (accounting.allocated <= 0 && accounting.logical <= 0) return std::nullopt;
    // A walked file's path is absolute and standard, so its name as written is its last component.
    return namedEntry(std::string(platform::lastPathComponent(path)), path, values, source, std::move(accounting),
                      false);
}

void CategoryFileRules::sortEntries(std::vector<CategoryCleanupEntry>& entries) {
    // Sorts light keys (size, collation key, position) and moves each entry once.
    struct Key {
        std::int64_t bytes;
        std::string name;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The collation key is made once per entry rather than at each comparison. The index
        // remembers where the entry stands in the unsorted list.
        keys.push_back(Key{entries[i].byteCount, sortKeyCaseInsensitive(entries[i].nameView()), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        // Comparing the key bytes gives the collation order, and the raw name at the key's end
        // settles names that collate equal. Sizes 5, 9, 9 named "b", "c", "a" end up in the order
        // 2, 1, 0 by index.
        return a.name < b.name;
    });
    std::vector<CategoryCleanupEntry> sorted;
    sorted.reserve(entries.size());
    // Each index occurs once, so no entry is moved from twice. The original list must stay
    // untouched until this loop ends, as the indexes refer to its positions.
    for (const Key& key : keys) sorted.push_back(std::move(entries[key.index]));
    entries = std::move(sorted);
}

CategoryCleanupSummary CategoryFileRules::summary(CategoryCleanupKind kind, std::vector<CategoryCleanupEntry> entries,
                                                  std::int64_t inaccessibleCount, bool overflowGivesZero) {
    std::int64_t total = 0;
    bool overflow = false;
    for (const CategoryCleanupEntry& entry : entries) {
        // On overflow the builtin still stores the wrapped sum in total, so the loop stops and
        // both branches below replace that value.
        if (__builtin_add_overflow(total, entry.byteCount, &total)) {
            overflow = true;
            break;
        }
    }
    // Counted before the entries are moved into the summary, where their size could no longer be
    // relied on.
    const auto count = static_cast<std::int64_t>(entries.size());
    if (overflow) {
        // The plain sum does not fit: without the overflow rule it saturates rather than wraps.
        if (overflowGivesZero) {
            // Only the total and the capacity give way; the entries and their count are passed on
            // in full.
            return CategoryCleanupSummary::make(kind, std::move(entries), 0, count, inaccessibleCount,
                                                scan::CapacitySummary{scan::ByteMeasurement::unavailable(),
                                                                      scan::ByteMeasurement::unavailable(),
                                                                      scan::AggregateReclaimable::unavailable()});
        }
        total = std::numeric_limits<std::int64_t>::max();
    }
    return CategoryCleanupSummary::make(kind, std::move(entries), total, count, inaccessibleCount);
}

}  // namespace sorvi::previews
