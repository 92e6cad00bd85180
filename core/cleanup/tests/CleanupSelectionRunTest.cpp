#include "core/cleanup/CleanupSelectionRun.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "core/cleanup/tests/SelectionChangeCases.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using sorvi::testing::TempDir;
using namespace testsupport;

// The chosen files, written below `dir`/chosen and scanned as a selection to remove for good.
std::vector<scan::ScanItem> scannedSelection(const TempDir& dir) {
    std::vector<scan::ScanItem> scanned;
    for (int number = 0; number < kSelectionFileCount; ++number) {
        dir.writeFile("chosen/" + selectionFileName(number), selectionFileContent(number));
        auto item = scan::ScanItemInspector::inspect(
            dir / ("chosen/" + selectionFileName(number)), std::nullopt, scan::ScanItemSource::smartCleanup(),
            std::nullopt,
            scan::DeletionDisposition::allowed(scan::DeletionMethod::Permanent, scan::DeletionRationale::UserSelected),
            scan::DeletionRisk::Review);
        if (!item.ok()) {
            ADD_FAILURE() << "could not scan " << selectionFileName(number);
            continue;
        }
        scanned.push_back(std::move(item.value()));
    }
    return scanned;
}

// The request to remove `scanned` for good, allowed below `dir`/chosen.
CleanupPlanRequest selectionRequest(const TempDir& dir, std::vector<scan::ScanItem> scanned) {
    CleanupPlanRequest request;
    request.items = std::move(scanned);
    request.caller = "test";
    request.sessionID = platform::makeUuid(platform::UuidLetters::Lower);
    request.allowedRoots = {dir / "chosen"};
    request.destination = CleanupDestination::Permanent;
    request.expiresAfter = 900;
    request.now = PlanTime::now();
    return request;
}

// A selection of five files scanned in a temporary folder, removed for good through
// CleanupSelectionRun while another program edits or removes some of them: after the scan and
// before the plan (the factory finds them), and between the plan and the executor's check.
TEST(CleanupSelectionRunTest, EveryChangedItemIsAnsweredAloneWhicheverStepFindsItAndTheRestGoes) {
    const ScopedLanguage english{scan::AppLanguagePreference::English};
    for (const SelectionChangeCase& c : selectionChangeCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir("sorvi-selection");
        dir.makeDir("home");
        std::vector<scan::ScanItem> scanned = scannedSelection(dir);
        ASSERT_EQ(scanned.size(), static_cast<std::size_t>(kSelectionFileCount));
        changeSelectionFiles(dir / "chosen", c.beforePlan);

        const CleanupPlanPolicy policy(dir / "home");
        const CleanupPlanStore store(dir / "plans");
        const CleanupApprovalBroker broker;
        const CleanupPlanExecutor executor(policy, {});
        int checked = 0;
        std::vector<std::size_t> plannedCounts;
        const CleanupSelectionServices services{policy, store, broker, executor, 300, nullptr,
                                                [&](const CleanupPlan& plan) {
                                                    plannedCounts.push_back(plan.items.size());
                                                    if (++checked == 1) changeSelectionFiles(dir / "chosen", c.beforeCheck);
                                                }};
        const CleanupSelectionOutcome outcome = CleanupSelectionRun::apply(selectionRequest(dir, scanned), services, {});

        const SelectionOutcomes expected = expectedSelectionOutcomes(c);
        EXPECT_EQ(selectionOutcomes(outcome.itemReceipts), expected);
        EXPECT_EQ(outcome.itemReceipts.size(), static_cast<std::size_t>(kSelectionFileCount));
        EXPECT_FALSE(outcome.failure);
        // The first plan to reach the check holds no file the factory refused, and a plan is
        // checked at most once more after a refusal at the check.
        EXPECT_FALSE(plannedCounts.empty()) << "no plan reached the check";
        if (!plannedCounts.empty()) {
            EXPECT_EQ(plannedCounts.front(), kSelectionFileCount - c.beforePlan.size());
        }
        const bool restLeft = c.beforePlan.size() + c.beforeCheck.size() < kSelectionFileCount;
        EXPECT_EQ(plannedCounts.size(), !c.beforeCheck.empty() && restLeft ? 2u : 1u);
        for (const auto& [name, told] : expected) {
            const bool removed = told.first == CleanupItemResult::Succeeded;
            EXPECT_EQ(platform::pathExists(dir / ("chosen/" + name)), !removed && told.second != "missing") << name;
        }
    }
}

// A folder goes with everything in it, so no chosen folder is planned around an item that stays
// on disk: one the caller refused before the selection, one refused as the plan is made or, for
// an item the plan would take with its folder, one found changed between the plan and its check.
// Each such folder is skipped as holding a kept item, at any depth; an item found gone holds
// nothing; the chosen items of a folder that stays go alone, and those of a folder that goes are
// told removed with it.
TEST(CleanupSelectionRunTest, NoFolderIsPlannedAroundAnItemThatStays) {
    const ScopedLanguage english{scan::AppLanguagePreference::English};
    TempDir dir("sorvi-selection");
    dir.makeDir("home");
    for (const char* file : {"a/b/c.txt", "a/d.txt", "q/r.txt", "x/y.txt", "z/w.txt"}) {
        dir.writeFile(std::string("chosen/") + file, file);
    }
    const auto chosen = [&](const std::string& relative) { return dir / ("chosen/" + relative); };
    std::vector<scan::ScanItem> scanned;
    for (const char* path : {"a", "a/b", "a/d.txt", "q", "q/r.txt", "x", "z", "z/w.txt"}) {
        auto item = scan::ScanItemInspector::inspect(
            chosen(path), std::nullopt, scan::ScanItemSource::smartCleanup(), std::nullopt,
            scan::DeletionDisposition::allowed(scan::DeletionMethod::Permanent, scan::DeletionRationale::UserSelected),
            scan::DeletionRisk::Review);
        ASSERT_TRUE(item.ok()) << path;
        scanned.push_back(std::move(item.value()));
    }
    // Refused by the caller before the selection: one file still there, one already gone.
    const std::vector<CleanupItemReceipt> refusedBefore = {
        {chosen("a/b/c.txt"), CleanupItemResult::Skipped, "changed since scan"},
        {chosen("x/gone.txt"), CleanupItemResult::Skipped, "missing"},
    };
    const CleanupPlanPolicy policy(dir / "home");
    const CleanupPlanStore store(dir / "plans");
    const CleanupApprovalBroker broker;
    const CleanupPlanExecutor executor(policy, {});
    std::vector<std::set<std::string>> planned;
    const CleanupSelectionServices services{policy, store, broker, executor, 300, nullptr, [&](const CleanupPlan& plan) {
                                                std::set<std::string> paths;
                                                for (const auto& item : plan.items) paths.insert(item.path);
                                                planned.push_back(std::move(paths));
                                                if (planned.size() == 1) dir.writeFile("chosen/z/w.txt", "rewritten");
                                            }};
    const CleanupSelectionOutcome outcome =
        CleanupSelectionRun::apply(selectionRequest(dir, scanned), services, refusedBefore);

    std::map<std::string, std::pair<CleanupItemResult, std::string>> results;
    for (const CleanupItemReceipt& item : outcome.itemReceipts) {
        EXPECT_TRUE(results.emplace(item.path, std::pair(item.result, item.reason.value_or(""))).second) << item.path;
    }
    const std::string holds = scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem);
    const std::map<std::string, std::pair<CleanupItemResult, std::string>> expected = {
        {chosen("a"), {CleanupItemResult::Skipped, holds}},
        {chosen("a/b"), {CleanupItemResult::Skipped, holds}},
        {chosen("a/d.txt"), {CleanupItemResult::Succeeded, ""}},
        {chosen("q"), {CleanupItemResult::Succeeded, ""}},
        {chosen("q/r.txt"), {CleanupItemResult::Succeeded, "removed with its enclosing folder"}},
        {chosen("x"), {CleanupItemResult::Succeeded, ""}},
        {chosen("z"), {CleanupItemResult::Skipped, holds}},
        {chosen("z/w.txt"), {CleanupItemResult::Skipped, "changed since scan"}},
    };
    EXPECT_EQ(results, expected);
    ASSERT_TRUE(outcome.application);
    EXPECT_EQ(planned, (std::vector<std::set<std::string>>{{chosen("a/d.txt"), chosen("q"), chosen("x"), chosen("z")},
                                                           {chosen("a/d.txt"), chosen("q"), chosen("x")}}));
    for (const char* stays : {"a/b/c.txt", "z/w.txt"}) EXPECT_TRUE(platform::pathExists(chosen(stays))) << stays;
    for (const char* went : {"a/d.txt", "q", "x"}) EXPECT_FALSE(platform::pathExists(chosen(went))) << went;
}

// Removes for good, after another program has removed one chosen file and rewritten another
// while the first removal was under way.
class RemovalWhileOthersChange final : public PermanentRemoval {
public:
    explicit RemovalWhileOthersChange(std::string folder) : m_folder(std::move(folder)) {}
    [[nodiscard]] platform::Status removePermanently(const LocatedCleanupItem& item) const override {
        if (!m_changed) {
            m_changed = true;
            changeSelectionFiles(m_folder, {{3, SelectionChange::Removed}, {4, SelectionChange::Edited}});
        }
        return SafePermanentRemoval().removePermanently(item);
    }

private:
    std::string m_folder;
    mutable bool m_changed = false;
};

// A file removed by another program once the removal has begun, before its own turn, is skipped
// as missing as at every other step; one rewritten then fails with the advice to scan again.
TEST(CleanupSelectionRunTest, AFileGoneDuringTheRemovalIsMissingAndAChangedOneFails) {
    const ScopedLanguage english{scan::AppLanguagePreference::English};
    TempDir dir("sorvi-selection");
    dir.makeDir("home");
    std::vector<scan::ScanItem> scanned = scannedSelection(dir);
    ASSERT_EQ(scanned.size(), static_cast<std::size_t>(kSelectionFileCount));
    const CleanupPlanPolicy policy(dir / "home");
    const CleanupPlanStore store(dir / "plans");
    const CleanupApprovalBroker broker;
    const RemovalWhileOthersChange removal(dir / "chosen");
    CleanupPlanExecutorServices executorServices;
    executorServices.permanent = &removal;
    const CleanupPlanExecutor executor(policy, executorServices);
    const CleanupSelectionServices services{policy, store, broker, executor, 300, nullptr, nullptr};
    const CleanupSelectionOutcome outcome = CleanupSelectionRun::apply(selectionRequest(dir, scanned), services, {});

    SelectionOutcomes expected = expectedSelectionOutcomes({"none", {}, {}});
    expected[selectionFileName(3)] = {CleanupItemResult::Skipped, "missing"};
    expected[selectionFileName(4)] = {CleanupItemResult::Failed,
                                      scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedBeforeRemoval)};
    EXPECT_EQ(selectionOutcomes(outcome.itemReceipts), expected);
    ASSERT_TRUE(outcome.application);
    EXPECT_EQ(outcome.application->receipt.itemReceipts.size(), static_cast<std::size_t>(kSelectionFileCount));
    EXPECT_TRUE(platform::pathExists(dir / ("chosen/" + selectionFileName(4))));
}

}  // namespace
}  // namespace sorvi::cleanup
