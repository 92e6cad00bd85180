/*
 * Checks how a project cleanup report is built, both directly from entries and from the payload a
 * worker sends. An entry carries a byte count together with accounting items, and it is the items,
 * not the count, that decide whether its figures are complete. The conversion tests follow a
 * payload from JSON through decoding to the finished report and show when per-object evidence is
 * used and when one folder item stands in for it. The last test compares a large conversion with
 * converting each entry alone.
 */
#include "core/previews/ProjectCleanupReport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/previews/ProjectCleanupService.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItemJson.h"

namespace sorvi::previews {
namespace {

using scan::ByteMeasurement;
using scan::ReclaimableBytes;

// Passes an empty item list, which is not the same as none: the entry counts as complete. File and
// folder counts are left out, so it has no detail text either.
PurgePreviewEntry sized(std::string path, std::int64_t bytes) {
    return PurgePreviewEntry::make(makePurgeEntryID(), "node_modules", std::move(path), "node_modules", bytes,
                                   std::nullopt, std::nullopt, std::vector<scan::ScanItem>{}, std::nullopt);
}

// Only the path, the link count and the allocated size vary, as these are what the tests look at;
// the other fields hold fixed values.
NativePurgeReport::Entry::ObjectEvidence object(std::string path, std::uint64_t links, std::int64_t allocated) {
    return NativePurgeReport::Entry::ObjectEvidence{std::move(path), 7, 42, links, 100, allocated};
}

TEST(ProjectCleanupReportTest, EntryWithoutItemsGetsALegacyItemAndIsIncomplete) {
    // No item list at all, unlike an empty one, means nothing is known about the contents. One
    // folder item with unavailable figures is put in, which makes the entry incomplete. The
    // negative count of -5 is raised to 0.
    const auto entry = PurgePreviewEntry::make("id", "dist", "/p/dist", "dist", -5, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt);
    EXPECT_EQ(entry.byteCount, 0);
    ASSERT_EQ(entry.accountingItems.size(), 1u);
    EXPECT_EQ(entry.accountingItems[0].allocatedBytes(), ByteMeasurement::unavailable());
    EXPECT_EQ(entry.accountingItems[0].reclaimableBytes(), ReclaimableBytes::unavailable());
    EXPECT_EQ(entry.accountingItems[0].kind(), scan::ScanItemKind::Directory);
    EXPECT_FALSE(entry.isComplete);
    EXPECT_EQ(entry.sizeText(), "0 KB");

    // Here the empty list is a real finding: the total is exactly 0. The observed figure is still
    // unavailable, because there was no item to observe.
    const auto empty = sized("/p/x", 0);
    EXPECT_TRUE(empty.isComplete);
    EXPECT_EQ(empty.capacity().allocated, ByteMeasurement::exact(0));
    EXPECT_EQ(empty.observedCapacity().allocated, ByteMeasurement::unavailable());
}

TEST(ProjectCleanupReportTest, IncompleteMarkerHidesFolderTotalsButNotObservedBytes) {
    // The marker is an item with a reserved file name below the folder. It travels in the normal
    // item list and turns the entry incomplete by its mere presence.
    const auto marker = makePurgePartialScanMarker("/p/node_modules");
    EXPECT_EQ(marker.path(), "/p/node_modules/.sorvi-incomplete-scan");
    const auto withMarkerOnly = PurgePreviewEntry::make("id", "n", "/p/node_modules", "n", 0, {}, {},
                                                        std::vector<scan::ScanItem>{marker}, std::nullopt);
    EXPECT_FALSE(withMarkerOnly.isComplete);
    EXPECT_EQ(withMarkerOnly.observedCapacity().allocated, ByteMeasurement::unavailable());
    EXPECT_EQ(withMarkerOnly.capacity().allocated, ByteMeasurement::unavailable());

    // With one real file of 4096 bytes next to the marker, the observed figure reports what was
    // seen, while the folder total stays unavailable because more may be there.
    const auto file = makePurgeObjectItem(object("/p/node_modules/a.js", 1, 4096), scan::DeletionRisk::Safe);
    const auto both = PurgePreviewEntry::make("id", "n", "/p/node_modules", "n", 4096, {}, {},
                                              std::vector<scan::ScanItem>{file, marker}, std::nullopt);
    EXPECT_EQ(both.observedCapacity().allocated, ByteMeasurement::exact(4096));
    EXPECT_EQ(both.capacity().allocated, ByteMeasurement::unavailable());
}

TEST(ProjectCleanupReportTest, OrdersBySizeThenFinderNameOrderAndRemovesExactPaths) {
    // Largest first, so "b" with 10 comes last. The two entries of 30 are ordered by name with
    // digits read as numbers: 9 comes before 10, whereas a plain text comparison would put "a10"
    // first.
    auto report = PurgePreviewReport::make("/p", {sized("/p/b", 10), sized("/p/a10", 30), sized("/p/a9", 30)},
                                           std::chrono::system_clock::now(), true);
    ASSERT_EQ(report.entries.size(), 3u);
    EXPECT_EQ(report.entries[0].path, "/p/a9");
    EXPECT_EQ(report.entries[1].path, "/p/a10");
    EXPECT_EQ(report.entries[2].path, "/p/b");
    // Paths are compared exactly, so the trailing slash matches nothing and all three entries
    // stay.
    EXPECT_EQ(report.removing({"/p/b/"}).entries.size(), 3u);
    EXPECT_EQ(report.removing({}).entries, report.entries);
    const auto trimmed = report.removing({"/p/a9"});
    ASSERT_EQ(trimmed.entries.size(), 2u);
    EXPECT_EQ(trimmed.entries[0].path, "/p/a10");
}

TEST(ProjectCleanupReportTest, CompletenessNeedsDiscoveryAndEveryEntry) {
    const auto now = std::chrono::system_clock::now();
    // Each case breaks one condition. A complete entry does not help when discovery was cut short,
    // a finished discovery without entries is complete, and a single entry without items spoils
    // the whole report.
    EXPECT_FALSE(PurgePreviewReport::make("/p", {sized("/p/a", 1)}, now, false).isComplete());
    EXPECT_TRUE(PurgePreviewReport::make("/p", {}, now, true).isComplete());
    const auto legacy = PurgePreviewEntry::make("id", "n", "/p/n", "n", 5, {}, {}, std::nullopt, std::nullopt);
    EXPECT_FALSE(PurgePreviewReport::make("/p", {legacy}, now, true).isComplete());
}

TEST(ProjectCleanupReportTest, DetailTextCountsMissingFiguresAsZero) {
    scan::AppLocalization::setStandardSources(
        {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
    // One known count is enough for a text, and the missing one is shown as 0. Only when both are
    // missing is there no text at all.
    const auto entry = PurgePreviewEntry::make("id", "n", "/p/n", "n", 1, 12, std::nullopt,
                                               std::vector<scan::ScanItem>{}, std::nullopt);
    EXPECT_EQ(entry.detailText(), "12 files / 0 folders");
    EXPECT_EQ(PurgePreviewEntry::make("id", "n", "/p/n", "n", 1, 1, 1, std::vector<scan::ScanItem>{}, std::nullopt).detailText(),
              "1 file / 1 folder");
    EXPECT_EQ(sized("/p/y", 1).detailText(), std::nullopt);
}

TEST(ProjectCleanupConversionTest, EvidenceIsUsedOnlyForVersionTwoWhenAsked) {
    // The second object has 0 links and -1 allocated bytes, values that cannot be real. The
    // conversion must turn them into "unknown" instead of passing them on as figures.
    NativePurgeReport::Entry entry{"node_modules", "/p/node_modules", "node_modules", 8192, 2, 1, 2,
                                   std::vector{object("/p/node_modules/a", 3, 4096), object("/p/node_modules/b", 0, -1)},
                                   false, std::nullopt, {}};
    const auto evidence = convertNativePurgeEntry(entry, true, scan::WalkStart::now());
    ASSERT_EQ(evidence.accountingItems.size(), 2u);
    // Completeness follows the worker's own truncation flags, not the sizes of single objects.
    EXPECT_TRUE(evidence.isComplete);
    // A file with 3 hard links frees its 4096 bytes only when the other links go too, so they are
    // reported as shared and not as plainly reclaimable.
    EXPECT_EQ(evidence.accountingItems[0].reclaimableBytes(),
              ReclaimableBytes::shared(4096, scan::SharedAllocationReason::hardLinks(3)));
    EXPECT_EQ(evidence.accountingItems[0].risk(), scan::DeletionRisk::Safe);
    EXPECT_EQ(evidence.accountingItems[1].hardLinkCount(), std::nullopt);
    EXPECT_EQ(evidence.accountingItems[1].allocatedBytes(), ByteMeasurement::unavailable());

    // Evidence needs both the flag and version 2. Each of the three pairs misses one of them, and
    // the objects are then ignored in favour of a single folder item, which leaves the entry
    // incomplete.
    for (const auto& [flag, version] : {std::pair{false, std::optional<std::int64_t>(2)}, {true, 1}, {true, std::nullopt}}) {
        auto variant = entry;
        variant.evidenceVersion = version;
        const auto converted = convertNativePurgeEntry(variant, flag, scan::WalkStart::now());
        ASSERT_EQ(converted.accountingItems.size(), 1u);
        EXPECT_EQ(converted.accountingItems[0].kind(), scan::ScanItemKind::Directory);
        EXPECT_FALSE(converted.isComplete);
    }

    auto truncated = entry;
    // An empty object list with no truncation is complete. Once truncated is set, the only item
    // left is the one added for the cut, and its deletion is marked as not evaluated.
    truncated.objects = std::vector<NativePurgeReport::Entry::ObjectEvidence>{};
    EXPECT_TRUE(convertNativePurgeEntry(truncated, true, scan::WalkStart::now()).isComplete);
    truncated.truncated = true;
    const auto partial = convertNativePurgeEntry(truncated, true, scan::WalkStart::now());
    ASSERT_EQ(partial.accountingItems.size(), 1u);
    EXPECT_EQ(partial.accountingItems[0].deletionDisposition(), scan::DeletionDisposition::notEvaluated());
    EXPECT_FALSE(partial.isComplete);
}

TEST(ProjectCleanupConversionTest, DecodesTheWorkerPayloadAndJudgesDiscovery) {
    // The negative byte count passes decoding and is raised to 0 by the conversion. The
    // inaccessible item sits at the top level, so it makes discovery incomplete and not the entry.
    const std::string payload =
        R"({"entries":[{"byte_count":-3,"directory_count":0,"evidence_version":2,"file_count":0,)"
        R"("inaccessible_item_count":0,"name":"x","objects":[],"path":"/p/app/x","target":"target","truncated":false}],)"
        R"("inaccessible_item_count":1,"root_path":"/p"})";
    auto decoded = workerclient::decodePurgeReport(payload);
    ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
    const auto report = convertNativePurgeReport(decoded.value(), true, scan::WalkStart::now());
    EXPECT_FALSE(report.discoveryIsComplete);
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].byteCount, 0);
    }

// A large payload converts on several threads: every entry and item must come out as the
// one-entry conversion gives it, in the report's order, with nothing lost or doubled.
TEST(ProjectCleanupConversionTest, LargePayloadConvertsLikeEachEntryAlone) {
    NativePurgeReport payload;
    payload.rootPath = "/p";
    // Different divisors mix the cases. Entry 14, for example, is a truncated "node_modules" of 14
    // * 4096 = 57344 bytes with evidence version 2 and four objects whose link counts are 1, 2, 1,
    // 2.
    for (int i = 0; i < 700; ++i) {
        NativePurgeReport::Entry entry;
        entry.name = i % 3 == 0 ? "target" : "node_modules";
        entry.path = "/p/app" + std::to_string(i) + "/" + entry.name;
        entry.target = entry.name;
        entry.byteCount = (i % 50) * 4096;
        entry.fileCount = i % 5;
        entry.directoryCount = 1;
        entry.evidenceVersion = i % 11 == 0 ? 1 : 2;
        entry.truncated = i % 7 == 0;
        // Creates the list even when no object follows, as for every fifth entry, so that "empty"
        // is tested and not "absent".
        entry.objects.emplace();
        for (int j = 0; j < i % 5; ++j) {
            entry.objects->push_back(object(entry.path + "/f" + std::to_string(j), 1 + j % 2, 4096));
        }
        payload.entries.push_back(std::move(entry));
    }
    // Flattens an entry to text, items included, so that whole entries can be sorted and compared.
    // The id is left out, so differing ids do not count as a difference.
    const auto spelled = [](const PurgePreviewEntry& entry) {
        std::string text = entry.name + "|" + entry.path + "|" + entry.target + "|" + std::to_string(entry.byteCount) +
                           "|" + std::to_string(entry.fileCount.value_or(-1)) + "|" +
                           std::to_string(entry.isComplete);
        for (const auto& item : entry.accountingItems) {
            const auto json = scan::toJson(item);
            text += "|" + (json ? json->dump() : std::string("?"));
        }
        return text;
    };
    std::vector<std::string> expected;
    // Has to run before the payload is moved into the conversion below, which may leave it empty.
    for (const auto& entry : payload.entries) expected.push_back(spelled(convertNativePurgeEntry(entry, true, scan::WalkStart::now())));
    std::sort(expected.begin(), expected.end());

    const PurgePreviewReport report = convertNativePurgeReport(std::move(payload), true, scan::WalkStart::now());
    std::vector<std::string> converted;
    for (const auto& entry : report.entries) converted.push_back(spelled(entry));
    // Both sides are sorted because the report puts the largest entries first while the expected
    // list follows the payload. A lost or doubled entry still shows as a difference.
    std::sort(converted.begin(), converted.end());
    EXPECT_EQ(converted, expected);
    // Discovery is judged apart from the entries: a hundred of them are truncated, yet it counts
    // as complete.
    EXPECT_TRUE(report.discoveryIsComplete);
}

}  // namespace
}  // namespace sorvi::previews
