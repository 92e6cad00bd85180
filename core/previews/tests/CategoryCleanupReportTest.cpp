/*
 * Checks that a report built from category summaries counts a file's space once, however many rows
 * or categories list it. The helpers build rows and the objects behind them by hand, so identities
 * and sizes are known, and deduplicating turns the summaries into the report whose totals and
 * selection figures are compared. A large part holds compact rows, which keep a walked file's
 * figures, to the same answers as rows holding full objects. The rest covers the visible-row
 * limit, recognising a file that changed after the walk, the item made for a row, sorting, and the
 * kinds' names and destinations.
 */
#include "core/previews/CategoryCleanupReport.h"

#include "core/previews/CategoryFileRules.h"
#include "core/scan-model/ObjectIdentity.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

namespace sorvi::previews {
namespace {

using Kind = CategoryCleanupKind;
using scan::ByteMeasurement;

// The device is fixed at 1, so two objects are the same file exactly when their inode arguments
// match, whatever their paths.
CategoryAccountingObject identified(std::string path, std::uint64_t inode, std::int64_t bytes) {
    return CategoryAccountingObject::legacy(scan::FileIdentity{1, inode}, std::move(path), bytes);
}

// The name is what follows the last slash; with no slash, rfind gives npos, which wraps to 0 on
// adding one and keeps the whole path. The row itself gets no identity, so matching rests on its
// objects.
CategoryCleanupEntry fileEntry(std::string path, std::int64_t bytes, std::vector<CategoryAccountingObject> objects) {
    return CategoryCleanupEntry::make(path.substr(path.rfind('/') + 1), path, "Documents", bytes, std::nullopt, false,
                                      std::nullopt, std::nullopt, std::nullopt, std::move(objects));
}

CategoryCleanupSummary summaryOf(Kind kind, std::vector<CategoryCleanupEntry> entries) {
    const auto count = static_cast<std::int64_t>(entries.size());
    return CategoryCleanupSummary::make(kind, std::move(entries), 0, count, 0);
}

// Two files are each listed under two categories: inode 10 in Other and Photos, inode 20 in
// CreatorCaches and Developer under different paths. Running the input both ways round shows that
// a fixed priority decides who counts them, not the order of arrival.
TEST(CategoryCleanupReportTest, CountsAnObjectInTheFirstCategoryByPriorityWhileBothListIt) {
    const auto shared = identified("/h/Pictures/a.png", 10, 4096);
    for (const bool reversed : {false, true}) {
        std::vector<CategoryCleanupSummary> input{
            summaryOf(Kind::Other, {fileEntry("/h/Pictures/a.png", 4096, {shared})}),
            summaryOf(Kind::Photos, {fileEntry("/h/Pictures/a.png", 4096, {shared})}),
            summaryOf(Kind::CreatorCaches, {fileEntry("/h/Movies/c", 100, {identified("/h/Movies/c", 20, 100)})}),
            summaryOf(Kind::Developer, {fileEntry("/h/dev/c", 100, {identified("/h/dev/c", 20, 100)})}),
        };
        if (reversed) std::reverse(input.begin(), input.end());
        const auto report = CategoryCleanupReport::deduplicating(input);
        ASSERT_EQ(report.summaries().size(), 4u);
        EXPECT_EQ(report.summaries()[0].kind, Kind::Developer);  // display order
        EXPECT_EQ(report.summary(Kind::Photos)->totalByteCount, 4096);
        EXPECT_EQ(report.summary(Kind::Other)->totalByteCount, 0);
        // The category that loses the bytes keeps its row, so the file stays visible there with
        // nothing added to the total.
        EXPECT_EQ(report.summary(Kind::Other)->entries.size(), 1u);
        EXPECT_EQ(report.summary(Kind::Developer)->totalByteCount, 100);
        EXPECT_EQ(report.summary(Kind::CreatorCaches)->totalByteCount, 0);
        EXPECT_EQ(report.summary(Kind::Mail), nullptr);
        // A selection across both listings still counts the object once.
        EXPECT_EQ(report.accountedByteCount({"/h/Pictures/a.png"}), 4096);
    }
}

// The rows have different paths, so the single count of 50 instead of 100 has to come from their
// objects, whose paths become equal once the dot component is dropped.
TEST(CategoryCleanupReportTest, PathsWithoutIdentityAreComparedStandardised) {
    const auto a = CategoryAccountingObject::legacy(std::nullopt, "/h/Documents/./x.txt", 50);
    const auto b = CategoryAccountingObject::legacy(std::nullopt, "/h/Documents/x.txt", 50);
    const auto report = CategoryCleanupReport::deduplicating(
        {summaryOf(Kind::Documents, {fileEntry("/h/Documents/x.txt", 50, {a}), fileEntry("/h/Documents/y", 50, {b})})});
    EXPECT_EQ(report.summary(Kind::Documents)->totalByteCount, 50);
}

TEST(CategoryCleanupReportTest, CutsVisibleEntriesAtFiveHundredAndKeepsTheRestForCapacityAndRemoval) {
    std::vector<CategoryCleanupEntry> entries;
    // Sizes fall from 1000 to 500 by one a row, so f500 is the smallest and the row left out when
    // 501 are cut to 500; the inodes are distinct, so nothing merges.
    for (int i = 0; i < 501; ++i) {
        const std::string path = "/h/Documents/f" + std::to_string(i);
        entries.push_back(fileEntry(path, 1000 - i, {identified(path, 100 + i, 1000 - i)}));
    }
    const auto report = CategoryCleanupReport::deduplicating({summaryOf(Kind::Documents, entries)});
    const auto* visible = report.summary(Kind::Documents);
    EXPECT_EQ(visible->entries.size(), 500u);
    EXPECT_EQ(visible->discoveredCount, 501);
    EXPECT_TRUE(visible->isTruncated());
    EXPECT_EQ(report.accountedByteCount({"/h/Documents/f500"}), 500);

    // Taking two of 501 leaves 499, under the limit, so the row that had been cut moves into view
    // at the end. This works only if the report keeps the cut rows.
    const auto reduced = report.removing({"/h/Documents/f0", "/h/Documents/f1"});
    const auto* after = reduced.summary(Kind::Documents);
    EXPECT_EQ(after->entries.size(), 499u);
    EXPECT_FALSE(after->isTruncated());
    EXPECT_EQ(after->entries.back().path, "/h/Documents/f500");

    const auto none = report.capacity({});
    EXPECT_EQ(none.logical, ByteMeasurement::exact(0));
    EXPECT_EQ(none.reclaimable, scan::AggregateReclaimable::exact(0));
    EXPECT_EQ(report.capacity({"/nowhere"}), scan::CapacitySummary::aggregate({}));
}

// Rows kept compact are counted from their figures without making their objects: every case
// of the figures (plain, hard-linked, link, folder, other, unknown blocks, negative size, a
// name that is not UTF-8), alone and beside full rows — including full rows and compact rows
// that share a path or a file, and paths not in the standard form — gives the capacities,
// totals and selection counts of the same rows holding their objects.
TEST(CategoryCleanupReportTest, CompactRowsCountAsTheRowsHoldingTheirObjects) {
    using Type = platform::FileType;
    struct Row {
        std::string path;
        std::uint64_t inode;
        Type type;
        std::uint64_t links;
        std::int64_t size;
        std::uint64_t blocks;
    };
    // The block counts probe the arithmetic: 2^60 blocks of 512 bytes is 2^69, too large for a
    // signed 64-bit count, while 2^54 - 1 blocks is 2^63 - 512, which fits alone but overflows
    // when big1 and big2 are added.
    const std::vector<Row> rows{
        {"/h/Documents/plain.pdf", 1, Type::Regular, 1, 3000, 8},
        {"/h/Documents/linked.pdf", 2, Type::Regular, 3, 5000, 16},
        {"/h/Documents/link", 3, Type::SymbolicLink, 1, 20, 0},
        {"/h/Documents/folder", 4, Type::Directory, 2, 4096, 8},
        {"/h/Documents/fifo", 5, Type::Other, 1, 0, 0},
        {"/h/Documents/huge.bin", 6, Type::Regular, 1, 100, std::uint64_t{1} << 60},
        {"/h/Documents/negative", 7, Type::Regular, 1, -5, 8},
        {std::string("/h/Documents/bad\xff.txt"), 8, Type::Regular, 1, 10, 8},
        {"/h/Documents/./odd//path.txt", 9, Type::Regular, 1, 700, 8},
        {"/h/Documents/plain.pdf", 10, Type::Regular, 1, 50, 8},  // same path, another file
        {"/h/Documents/again.pdf", 1, Type::Regular, 1, 3000, 8},  // the first file again
        {"/h/Documents/big1", 11, Type::Regular, 1, 1, (std::uint64_t{1} << 54) - 1},
        {"/h/Documents/big2", 12, Type::Regular, 1, 1, (std::uint64_t{1} << 54) - 1},
    };
    const auto walked = [](const Row& row) {
        CategoryWalkedFile file;
        file.device = 1;
        file.inode = row.inode;
        file.type = row.type;
        file.linkCount = row.links;
        file.size = row.size;
        file.blocks512 = row.blocks;
        file.kind = Kind::Documents;
        return file;
    };
    const auto compactRow = [&](const Row& row) {
        return CategoryCleanupEntry::compact("n", row.path, "Documents", 1, std::nullopt, walked(row));
    };
    const auto fullRow = [&](const Row& row) {
        return CategoryCleanupEntry::make("n", row.path, "Documents", 1, std::nullopt, false, std::nullopt, std::nullopt,
                                          scan::FileIdentity{1, row.inode}, std::vector{walked(row).accountingObject(row.path)});
    };
    for (const Row& row : rows) {
        const CategoryWalkedFile file = walked(row);
        const auto object = file.accountingObject(row.path);
        EXPECT_EQ(file.capacity(row.path), scan::CapacitySummary::aggregate(std::span(&object.scanItem, 1))) << row.path;
        EXPECT_EQ(compactRow(row).capacity(), fullRow(row).capacity()) << row.path;
    }

    // Sets of rows: each row alone, the first eight, all of them, and compact rows beside full
    // rows of the same paths.
    std::vector<std::vector<std::size_t>> sets;
    for (std::size_t i = 0; i < rows.size(); ++i) sets.push_back({i});
    sets.push_back({0, 1, 2, 3, 4, 5, 6, 7});
    // The small sets aim at particular clashes: {0, 1, 4, 8} has a path not in standard form, {0,
    // 9} one path with two files, {0, 10, 1} one file under two paths, and {0, 1, 11, 12} a sum
    // past the signed 64-bit range.
    sets.push_back({0, 1, 4, 8});
    sets.push_back({0, 9});
    sets.push_back({0, 10, 1});
    sets.push_back({0, 1, 11, 12});
    std::vector<std::size_t> all(rows.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    sets.push_back(all);
    for (const bool mixed : {false, true}) {
        for (const auto& set : sets) {
            std::vector<CategoryCleanupEntry> compactEntries;
            std::vector<CategoryCleanupEntry> fullEntries;
            std::set<std::string> paths;
            for (std::size_t n = 0; n < set.size(); ++n) {
                // n is the place in the set, not the row number, so a set of one stays compact
                // even when mixed, and {0, 9} pairs a compact row with a full row of the same
                // path.
                const Row& row = rows[set[n]];
                // Mixed: every other row holds its object in both lists.
                compactEntries.push_back(mixed && n % 2 == 1 ? fullRow(row) : compactRow(row));
                fullEntries.push_back(fullRow(row));
                paths.insert(row.path);
            }
            // Both reports also list linked.pdf under Developer as a full row, so a set containing
            // row 1 has to be matched against another category as well.
            const auto compactReport = CategoryCleanupReport::deduplicating(
                {summaryOf(Kind::Developer, {fullRow(rows[1])}), summaryOf(Kind::Documents, compactEntries)});
            const auto fullReport = CategoryCleanupReport::deduplicating(
                {summaryOf(Kind::Developer, {fullRow(rows[1])}), summaryOf(Kind::Documents, fullEntries)});
            const std::string label = std::to_string(set.front()) + "+" + std::to_string(set.size()) + (mixed ? " mixed" : "");
            const auto* compact = compactReport.summary(Kind::Documents);
            const auto* full = fullReport.summary(Kind::Documents);
            ASSERT_TRUE(compact != nullptr && full != nullptr) << label;
            EXPECT_EQ(compact->capacity, full->capacity) << label;
            EXPECT_EQ(compact->totalByteCount, full->totalByteCount) << label;
            EXPECT_EQ(compactReport.capacity(paths), fullReport.capacity(paths)) << label;
        }
    }
}

// A walked file's object carries what tells it from another file that later took its inode
// number: a file rewritten in place after the walk is no longer the object the walk saw. The
// time and the birth survive a compact row, whether or not the row's own time is the file's.
TEST(CategoryCleanupReportTest, AWalkedFileIsTheObjectItWasOnlyUntilItChanges) {
    const sorvi::testing::TempDir dir("sorvi-category-identity");
    dir.writeFile("letter.txt", "dear reader\n");
    const std::string path = dir / "letter.txt";
    // Reads the file afresh on each call, so it describes whatever the path holds at that moment.
    // It uses EXPECT because a failing ASSERT returns void and cannot stand in a lambda that
    // returns a value.
    const auto found = [&path]() {
        const auto status = platform::systemFileInspector().statNoFollow(path);
        EXPECT_TRUE(status.ok());
        return scan::objectIdentityOf(status.value(), path, std::nullopt).value();
    };
    const auto walkedStat = platform::lstatPath(path);
    ASSERT_TRUE(walkedStat.ok());
    const CategoryWalkedFile file = CategoryFileRules::walkedFile(walkedStat.value(), Kind::Documents);
    ASSERT_TRUE(file.modifiedAtNanoseconds.has_value());
    ASSERT_TRUE(file.bornAtNanoseconds.has_value());
    const scan::ScanItem item = file.accountingObject(path).scanItem;
    ASSERT_TRUE(item.objectIdentity().has_value());
    EXPECT_EQ(item.objectIdentity()->bornAtNanoseconds, file.bornAtNanoseconds);
    EXPECT_TRUE(scan::isStillScannedObject(item, found()));

    const auto time = CategoryCleanupEntry::TimePoint(std::chrono::nanoseconds(*file.modifiedAtNanoseconds));
    for (const auto& rowTime : {std::optional(time), std::optional<CategoryCleanupEntry::TimePoint>()}) {
        const auto row = CategoryCleanupEntry::compact(path, "Documents", 12, rowTime, file);
        EXPECT_EQ(row.walkedFile(), file);
    }

    dir.writeFile("letter.txt", "a newer letter\n");  // the same inode, other contents
    // Confirms that writeFile kept the inode; a new inode would let the next check pass without
    // telling the old contents from the new.
    EXPECT_EQ(found().fileIdentity, item.objectIdentity()->fileIdentity);
    EXPECT_FALSE(scan::isStillScannedObject(item, found()));

    // Times before the epoch keep their nanoseconds.
    CategoryWalkedFile early = file;
    // That is 1.5 seconds before the epoch, where splitting into seconds and nanoseconds must
    // round the same way in both directions to give the value back.
    early.modifiedAtNanoseconds = -1'500'000'000;
    EXPECT_EQ(early.accountingObject(path).scanItem.objectIdentity()->modifiedAtNanoseconds, -1'500'000'000);
}

TEST(CategoryCleanupReportTest, ReviewItemReusesTheMatchingObjectOrDescribesTheRow) {
    // Passing no object list makes the row build one object for itself, which the item then
    // reuses; naming a kind changes the source but not the id.
    const auto legacyEntry = CategoryCleanupEntry::make("a.pdf", "/h/Documents/a.pdf", "Documents", 300, std::nullopt,
                                                        false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(legacyEntry.heldAccountingObjects().size(), 1u);
    EXPECT_EQ(legacyEntry.reviewScanItem(), legacyEntry.heldAccountingObjects()[0].scanItem);
    const auto resourced = legacyEntry.reviewScanItem(Kind::Documents);
    EXPECT_EQ(resourced.source().stableID, "category.documents");
    EXPECT_EQ(resourced.id(), legacyEntry.heldAccountingObjects()[0].scanItem.id());

    // This folder is accounted for by the two files inside it, neither of which has the row's
    // path, so the item is made from the row: a directory of 200 bytes whose id comes from the
    // category source and the path.
    const auto folder = CategoryCleanupEntry::make(
        "Proj", "/h/DerivedData/Proj", "DerivedData", 200, std::nullopt, true, std::nullopt, std::nullopt,
        std::nullopt,
        std::vector{identified("/h/DerivedData/Proj/a", 1, 100), identified("/h/DerivedData/Proj/b", 2, 100)});
    const auto item = folder.reviewScanItem(Kind::Developer);
    EXPECT_EQ(item.kind(), scan::ScanItemKind::Directory);
    EXPECT_EQ(item.deletionDisposition().allowedReason(), scan::DeletionRationale::RegenerableData);
    EXPECT_EQ(item.allocatedBytes(), ByteMeasurement::exact(200));
    EXPECT_EQ(item.id(), scan::ScanItemID::deterministic("category.developer", "/h/DerivedData/Proj"));
}

TEST(CategoryCleanupReportTest, EntriesSortLargestFirstThenByNameIgnoringCase) {
    // Alpha and beta tie at 10 bytes, and beta goes in first, so the expected order has to come
    // from comparing names.
    std::vector<CategoryCleanupEntry> entries{fileEntry("/h/d/beta", 10, {}), fileEntry("/h/d/small", 1, {}),
                                              fileEntry("/h/d/Alpha", 10, {}), fileEntry("/h/d/big", 99, {})};
    CategoryFileRules::sortEntries(entries);
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name());
    EXPECT_EQ(names, (std::vector<std::string>{"big", "Alpha", "beta", "small"}));
}

TEST(CategoryCleanupReportTest, KindsRoundTripExactly) {
    EXPECT_EQ(categoryCleanupKindFromRawValue("documents"), Kind::Documents);
    EXPECT_EQ(categoryCleanupKindFromRawValue("Documents"), std::nullopt);
    EXPECT_EQ(rawValue(Kind::CreatorCaches), "creatorCaches");
    // Permanent deletion survives for Developer alone; the other kinds turn it into Trash, and a
    // request for Trash is left as it is.
    for (Kind kind : allCategoryCleanupKinds) {
        const bool developer = kind == Kind::Developer;
        EXPECT_EQ(destination(kind, scan::CleanupDestination::Permanent),
                  developer ? scan::CleanupDestination::Permanent : scan::CleanupDestination::Trash);
        EXPECT_EQ(destination(kind, scan::CleanupDestination::Trash), scan::CleanupDestination::Trash);
    }
    // An empty category has a known allocated size of zero, yet its logical size is unavailable,
    // not zero.
    const auto empty = CategoryCleanupSummary::empty(Kind::Mail);
    EXPECT_EQ(empty.capacity.allocated, ByteMeasurement::exact(0));
    EXPECT_EQ(empty.capacity.logical, ByteMeasurement::unavailable());
}

}  // namespace
}  // namespace sorvi::previews
