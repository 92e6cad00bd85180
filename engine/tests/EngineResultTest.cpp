/*
 * Checks how scan reports become the engine's own result types, using reports built by hand so
 * that no scan runs. scanItems flattens an AppScanResult into scan items in report order, and
 * ScanItemResult::from turns one item into its ID, source, risk and capacities, each capacity with
 * a stated accuracy. System status and analysis have result types of their own, so they are
 * converted without scanItems. The recurring rule is that a missing figure stays missing and is
 * not reported as zero.
 */
#include <gtest/gtest.h>

#include "engine/AppScanRunner.h"
#include "engine/EngineResult.h"
#include "platform/testing/TempDir.h"

namespace sorvi::engine {
namespace {

// Builds a row in which only path, status and size vary. An absent size means that it is unknown,
// which must not come out as 0 bytes.
previews::CleanPreviewEntry previewRow(std::string path, previews::CleanPreviewEntryStatus status,
                                       std::optional<std::int64_t> bytes) {
    return previews::CleanPreviewEntry("ID", "Caches", std::move(path), std::nullopt, status, bytes, std::nullopt, false,
                                       {});
}

TEST(EngineResultTest, SmartCleanRowsBecomeItemsOfTheirOwnWhateverTheirStatus) {
    using Status = previews::CleanPreviewEntryStatus;
    const previews::CleanPreviewReport report(
        {previewRow("/h/.cache/a", Status::Cleanable, 4096), previewRow("/h/.cache/b", Status::Review, std::nullopt),
         previewRow("/h/.cache/c", Status::Skipped, 10)},
        {}, std::nullopt, {}, std::nullopt, false);
    // The skipped row is kept as well: three rows in, three items out, in the same order.
    const auto items = scanItems(AppScanResult(report));
    ASSERT_EQ(items.size(), 3u);
    const auto first = ScanItemResult::from(items[0]);
    // The ID starts with the length of the source name, so name and path cannot run into each
    // other: \"smart-clean.preview\" has 19 characters and the path follows directly.
    EXPECT_EQ(first.id, "19:smart-clean.preview/h/.cache/a");
    EXPECT_EQ(first.source, "smart-cleanup");
    EXPECT_EQ(first.risk, scan::DeletionRisk::Safe);
    EXPECT_EQ(first.kind, scan::ScanItemKind::Other);
    // A row has one size, 4096 here. It serves as an estimate of the allocated size and as an
    // upper bound of what can be reclaimed, while the logical size stays unavailable.
    EXPECT_EQ(first.logical, (ScanItemResult::Capacity{std::nullopt, ScanItemResult::Accuracy::Unavailable}));
    EXPECT_EQ(first.allocated, (ScanItemResult::Capacity{4096, ScanItemResult::Accuracy::Estimated}));
    EXPECT_EQ(first.reclaimable, (ScanItemResult::Capacity{4096, ScanItemResult::Accuracy::UpperBound}));
    const auto second = ScanItemResult::from(items[1]);
    EXPECT_EQ(second.risk, scan::DeletionRisk::Review);
    // Without a size, both derived capacities become unavailable.
    EXPECT_EQ(second.allocated.accuracy, ScanItemResult::Accuracy::Unavailable);
    EXPECT_EQ(second.reclaimable.accuracy, ScanItemResult::Accuracy::Unavailable);
    // Only the cleanable row is rated Safe; a skipped one falls to Review although its size is
    // known.
    EXPECT_EQ(ScanItemResult::from(items[2]).risk, scan::DeletionRisk::Review);
}

TEST(EngineResultTest, UninstallEntriesContributeAllTheirItemsInOrderAndEmptyOnesNothing) {
    // The path doubles as the ID, and the sizes are fixed because the test looks at the order of
    // the paths alone.
    const auto item = [](std::string path) {
        return scan::ScanItem(scan::ScanItemID(path), path, std::nullopt, std::nullopt, scan::ByteMeasurement::exact(1),
                              scan::ByteMeasurement::exact(1), scan::ReclaimableBytes::exact(1),
                              scan::DeletionDisposition::notEvaluated(), scan::DeletionRisk::Review,
                              scan::ScanItemSource::uninstall(), scan::ScanItemKind::File);
    };
    apppreviews::UninstallPreviewReport report;
    // The middle entry gets no items, so it must leave neither a gap nor a placeholder between the
    // first and the third.
    report.entries.resize(3);
    report.entries[0].scanItems = {item("/apps/a"), item("/home/.config/a")};
    report.entries[2].scanItems = {item("/apps/c")};
    std::vector<std::string> paths;
    for (const auto& i : scanItems(AppScanResult(report))) paths.push_back(i.path());
    EXPECT_EQ(paths, (std::vector<std::string>{"/apps/a", "/home/.config/a", "/apps/c"}));
    // A report without installers gives an empty list, not an error.
    EXPECT_TRUE(scanItems(AppScanResult(apppreviews::InstallerPreviewReport({}, {}, 3))).empty());
}

TEST(EngineResultTest, SystemStatusKeepsOnlyWhatItCanStateTruthfully) {
    status::SystemReport report;
    report.host = "box";
    // Present but without figures: the result must keep memory as present and empty, not drop it.
    report.memory = status::SystemReport::Memory{};
    report.disks = std::vector<status::SystemReport::Disk>(3);
    (*report.disks)[0].total = 100;
    (*report.disks)[0].used = 40;
    (*report.disks)[1].total = 100;  // no used figure
    (*report.disks)[2].total = 10;
    (*report.disks)[2].used = 11;
    (*report.disks)[2].usedPercent = std::numeric_limits<double>::infinity();
    const auto result = SystemStatusResult::from(report);
    EXPECT_EQ(result.host, "box");
    EXPECT_FALSE(result.cpuUsagePercent);
    ASSERT_TRUE(result.memory);
    EXPECT_EQ(*result.memory, SystemStatusResult::Memory{});
    ASSERT_EQ(result.disks.size(), 3u);
    // Available space is total minus used: 100 - 40 = 60.
    EXPECT_EQ(result.disks[0].availableBytes, 60);
    // With no used figure there is nothing to subtract, so the value stays absent instead of
    // becoming the full 100.
    EXPECT_FALSE(result.disks[1].availableBytes);
    // 10 - 11 would give -1, so the result is held at 0.
    EXPECT_EQ(result.disks[2].availableBytes, 0);
    // An infinite percentage is dropped, while the disk itself stays in the list.
    EXPECT_FALSE(result.disks[2].usedPercent);
    // A report with no disk list at all also gives an empty list, so callers need not tell the two
    // apart.
    EXPECT_TRUE(SystemStatusResult::from(status::SystemReport{}).disks.empty());
}

TEST(EngineResultTest, AnAnalysisResultTurnsBackIntoItsReportWithOverviewFalse) {
    workerclient::AnalysisReport report;
    report.path = "/data";
    // Set to true so that the reset shows: the way back yields false whatever the source report
    // said.
    report.overview = true;
    report.entries = {{"a", "/data/a", 10, true}};
    report.largeFiles = {{"b", "/data/a/b", 9, false}};
    report.totalSize = 10;
    report.totalFiles = 1;
    // Copying the report and changing one field makes the comparison cover all the others as well.
    auto expected = report;
    expected.overview = false;
    EXPECT_EQ(AnalysisResult::from(report).makeAnalysisReport(), expected);
}

// Analysis and system status are not served by this runner. It must report that through the
// stream, as an end with a failure, so that a reader does not wait forever.
TEST(AppScanRunnerTest, RefusesTheKindsOtherOperationsServe) {
    for (const auto& kind : {ScanKind::analysis("/x"), ScanKind::systemStatus()}) {
        auto stream = std::make_shared<EngineSignalStream>();
        AppScanRunner::runHere(kind, std::make_shared<scan::ScanCancellationToken>(), stream, "/nowhere");
        // Read after runHere has returned, so the signal waits in the stream. It must be the first
        // one: nothing may be sent before the refusal.
        auto next = stream->next(std::stop_token{});
        auto* end = std::get_if<EngineSignalStream::End>(&next);
        // end is null when the signal is of another kind, so it is tested before its failure is
        // read.
        ASSERT_TRUE(end && end->failure);
        EXPECT_EQ(std::get<SorviError>(*end->failure),
                  SorviError(SorviErrorCode::Unsupported, "This scan kind does not use the application scan service.", false,
                             std::nullopt));
    }
}

}  // namespace
}  // namespace sorvi::engine

namespace sorvi::engine {
namespace {

// Only paths listed in defaultTrashPaths count as reclaimable; \"/d/keep\" is a member of the same
// group but is not listed there.
TEST(EngineResultTest, DuplicateMembersAreReclaimableOnlyWhereTheGroupProposesRemoval) {
    using apppreviews::DuplicateFileMember;
    apppreviews::DuplicateGroup group;
    group.members = {DuplicateFileMember::make("/d/keep", 7, {}, {}, {}), DuplicateFileMember::make("/d/x", 7, {}, {}, {}),
                     DuplicateFileMember::make("/d/y", 7, {}, {}, {})};
    group.defaultTrashPaths = {"/d/x", "/d/y"};
    apppreviews::DuplicateScanReport report;
    report.groups = {group};
    const auto items = scanItems(AppScanResult(report));
    ASSERT_EQ(items.size(), 3u);
    const auto kept = ScanItemResult::from(items[0]);
    // The same scheme as for other sources: \"duplicates\" has 10 characters, followed by the
    // path.
    EXPECT_EQ(kept.id, "10:duplicates/d/keep");
    EXPECT_EQ(kept.source, "duplicate-cleanup");
    // The kept copy still reports its exact size of 7 bytes; only its reclaimable capacity is
    // unavailable.
    EXPECT_EQ(kept.logical, (ScanItemResult::Capacity{7, ScanItemResult::Accuracy::Exact}));
    EXPECT_EQ(kept.reclaimable.accuracy, ScanItemResult::Accuracy::Unavailable);
    // A proposed copy offers its full 7 bytes, but as an upper bound and not as an exact gain.
    EXPECT_EQ(ScanItemResult::from(items[1]).reclaimable,
              (ScanItemResult::Capacity{7, ScanItemResult::Accuracy::UpperBound}));
    EXPECT_EQ(ScanItemResult::from(items[2]).reclaimable.accuracy, ScanItemResult::Accuracy::UpperBound);
}

}  // namespace
}  // namespace sorvi::engine
