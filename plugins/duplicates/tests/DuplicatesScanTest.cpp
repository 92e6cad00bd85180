/*
 * Runs the registered duplicate scan straight through the feature registry, without the page or
 * the app, and checks what it publishes. A helper registers the feature, runs one scan and drains
 * its signal stream into a list plus the end record. A second helper picks the report and the
 * partial flag out of that list. The tests then compare a refused kernel file system, an ordinary
 * folder with one matching pair, and a system folder.
 */
#include <gtest/gtest.h>

#include "engine/AppScanOperations.h"
#include "engine/EngineDependencies.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugins/duplicates/host/DuplicatesRegistration.h"

namespace sorvi::duplicates {
namespace {

using engine::EngineSignalStream;
using engine::ScanKind;
using engine::SorviError;
using engine::SorviErrorCode;

// The signals of one run of the registered duplicate scan, up to its end.
struct ScanRun {
    std::vector<engine::EngineOperationSignal> signals;
    std::optional<EngineSignalStream::End> end;
};

ScanRun runDuplicateScan(const std::string& folder, const std::string& home) {
    pluginhost::FeatureRegistry registry = pluginhost::FeatureRegistry::builtIn();
    features::registerDuplicates(registry);
    auto stream = std::make_shared<EngineSignalStream>();
    // The scan writes to the same shared stream that the loop below reads, so the caller needs no
    // callback.
    registry.scans.runHere(
        engine::AppScanRun{ScanKind::duplicateFiles(folder), std::make_shared<scan::ScanCancellationToken>(), stream, home, {}});
    ScanRun run;
    for (;;) {
        auto next = stream->next(std::stop_token{});
        // The end record is the loop's way out, so a scan must finish its stream on failure too.
        if (auto* end = std::get_if<EngineSignalStream::End>(&next)) {
            run.end = *end;
            return run;
        }
        run.signals.push_back(std::get<engine::EngineOperationSignal>(next));
    }
}

// The report a run published and whether it completed as partial.
struct Published {
    std::optional<apppreviews::DuplicateScanReport> report;
    std::optional<bool> partial;
};

// Both fields stay empty unless their signal was seen, which lets a test tell a missing completion
// from a complete one. A later report replaces an earlier one.
Published publishedBy(const ScanRun& run) {
    Published out;
    for (const auto& signal : run.signals) {
        if (const auto* items = std::get_if<engine::signal::Items>(&signal)) {
            out.report = std::get<apppreviews::DuplicateScanReport>(std::get<engine::AppScanResult>(items->result));
        }
        if (const auto* completed = std::get_if<engine::signal::Completed>(&signal)) out.partial = completed->completion.isPartial;
    }
    return out;
}

TEST(DuplicatesScanTest, AScanOfAKernelFileSystemIsRefusedWithItsReason) {
    for (const auto& [folder, type] : {std::pair{"/proc", "proc"}, std::pair{"/sys", "sysfs"}}) {
        const ScanRun run = runDuplicateScan(folder, "/nowhere");
        ASSERT_TRUE(run.end && run.end->failure) << folder;
        const auto& error = std::get<SorviError>(*run.end->failure);
        EXPECT_EQ(error.code(), SorviErrorCode::InvalidRequest);
        // The reason must name the file system type, not the folder: for /sys the message has to
        // contain "(sysfs)".
        EXPECT_NE(error.message().find(std::string("(") + type + ")"), std::string::npos) << error.message();
        EXPECT_FALSE(error.retryable());
        for (const auto& signal : run.signals) EXPECT_FALSE(std::holds_alternative<engine::signal::Items>(signal)) << folder;
    }
}

TEST(DuplicatesScanTest, AScanPublishesItsGroupsAndCompletes) {
    sorvi::testing::TempDir root;
    root.writeFile("pics/a.jpg", "same content here");
    root.writeFile("pics/b.jpg", "same content here");
    root.writeFile("pics/c.jpg", "other");
    const ScanRun run = runDuplicateScan(root / "pics", root.path());
    ASSERT_TRUE(run.end);
    EXPECT_FALSE(run.end->failure);
    const auto [report, partial] = publishedBy(run);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->groups.size(), 1u);
    EXPECT_EQ(report->groups[0].members.size(), 2u);
    // An empty optional does not equal false, so this also fails when no completion signal
    // arrived.
    EXPECT_EQ(partial, false);
}

// A scan of a system folder enters none of its folders: it completes as partial and its report
// counts the folders it left out, so the page can say that nothing was compared.
TEST(DuplicatesScanTest, AScanOfASystemFolderIsPartialAndCountsWhatItLeftOut) {
    // The run itself succeeds here, unlike the one on /proc: leaving folders out makes the result
    // partial and is no failure.
    const ScanRun run = runDuplicateScan("/usr", "/nowhere");
    ASSERT_TRUE(run.end);
    EXPECT_FALSE(run.end->failure);
    const auto [report, partial] = publishedBy(run);
    ASSERT_TRUE(report);
    EXPECT_GT(report->excludedSystemFolderCount, 0);
    EXPECT_TRUE(report->groups.empty());
    EXPECT_EQ(partial, true);
}

}  // namespace
}  // namespace sorvi::duplicates
