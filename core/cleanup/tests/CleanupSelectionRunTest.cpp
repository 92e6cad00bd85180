#include "core/cleanup/CleanupSelectionRun.h"

#include <map>
#include <mutex>
#include <set>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/tests/PlanTestSupport.h"
#include "core/cleanup/tests/SelectionChangeCases.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "core/cleanup/CleanupProtectionCheck.h"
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

// The item at `path` as a scan finds it, chosen to be removed for good.
scan::ScanItem scannedItem(const std::string& path) {
    auto item = scan::ScanItemInspector::inspect(
        path, std::nullopt, scan::ScanItemSource::smartCleanup(), std::nullopt,
        scan::DeletionDisposition::allowed(scan::DeletionMethod::Permanent, scan::DeletionRationale::UserSelected),
        scan::DeletionRisk::Review);
    EXPECT_TRUE(item.ok()) << path;
    return item.ok() ? std::move(item.value()) : scan::ScanItem(scan::ScanItemFields{});
}

// Each receipt by its path, with its result and reason.
std::map<std::string, std::pair<CleanupItemResult, std::string>> receiptsByPath(
    const std::vector<CleanupItemReceipt>& receipts) {
    std::map<std::string, std::pair<CleanupItemResult, std::string>> results;
    for (const CleanupItemReceipt& item : receipts) {
        EXPECT_TRUE(results.emplace(item.path, std::pair(item.result, item.reason.value_or(""))).second) << item.path;
    }
    return results;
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
// on disk, one the caller refused before the selection or one refused as the plan is made, nor
// removed around one the plan took with it that changed after the plan was made (found at the
// folder's own turn). Each such folder is skipped as holding a kept item, at any depth; an item
// found gone holds nothing; the chosen items of a folder that stays go alone, and those of a
// folder that goes are told removed with it.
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
        {chosen("z/w.txt"),
         {CleanupItemResult::Failed, scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedBeforeRemoval)}},
    };
    EXPECT_EQ(results, expected);
    ASSERT_TRUE(outcome.application);
    EXPECT_EQ(planned, (std::vector<std::set<std::string>>{{chosen("a/d.txt"), chosen("q"), chosen("x"), chosen("z")}}));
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

// A chosen folder and a file chosen inside it through a link to that folder (`Box` and
// `BoxLink/inner.txt`): the removal follows no link, so the file is refused as a link and stays,
// and the folder that really holds it stays with it, whether the file was rewritten after the
// scan or not.
TEST(CleanupSelectionRunTest, AFileChosenThroughALinkToAChosenFolderKeepsThatFolder) {
    const ScopedLanguage english{scan::AppLanguagePreference::English};
    for (const bool rewritten : {true, false}) {
        SCOPED_TRACE(rewritten ? "rewritten after the scan" : "as scanned");
        TempDir dir("sorvi-selection");
        dir.makeDir("home");
        dir.writeFile("chosen/Box/inner.txt", "scanned");
        dir.writeFile("chosen/Box/other.txt", "other");
        ASSERT_EQ(::symlink("Box", (dir / "chosen/BoxLink").c_str()), 0);
        const std::vector<scan::ScanItem> scanned = {scannedItem(dir / "chosen/Box"),
                                                     scannedItem(dir / "chosen/BoxLink/inner.txt")};
        if (rewritten) dir.writeFile("chosen/Box/inner.txt", "rewritten after the scan");

        const CleanupPlanPolicy policy(dir / "home");
        const CleanupPlanStore store(dir / "plans");
        const CleanupApprovalBroker broker;
        const CleanupPlanExecutor executor(policy, {});
        const CleanupSelectionServices services{policy, store, broker, executor, 300, nullptr, nullptr};
        const CleanupSelectionOutcome outcome = CleanupSelectionRun::apply(selectionRequest(dir, scanned), services, {});

        const auto results = receiptsByPath(outcome.itemReceipts);
        const std::map<std::string, std::pair<CleanupItemResult, std::string>> expected = {
            {dir / "chosen/Box", {CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem)}},
            {dir / "chosen/BoxLink/inner.txt",
             {CleanupItemResult::Skipped, scan::ReceiptReasons::stored(scan::ReceiptReason::SymbolicLink)}},
        };
        EXPECT_EQ(results, expected);
        EXPECT_EQ(sorvi::testing::readFileText(dir / "chosen/Box/inner.txt"),
                  rewritten ? "rewritten after the scan" : "scanned");
        EXPECT_TRUE(platform::pathExists(dir / "chosen/Box/other.txt"));
    }
}

// A file chosen inside a chosen folder, changed by another program while earlier items of the
// same plan are being removed (right after the first one went): at the folder's own turn it is
// found changed, so the folder stays and the file is answered alone; the other file chosen in the
// folder goes alone. One removed instead holds nothing: the folder goes, and the file reads as
// missing.
TEST(CleanupSelectionRunTest, AnItemInsideAFolderChangedWhileEarlierItemsGoKeepsTheFolderAtItsTurn) {
    const ScopedLanguage english{scan::AppLanguagePreference::English};
    const std::string holds = scan::ReceiptReasons::stored(scan::ReceiptReason::HoldsKeptItem);
    struct Case {
        const char* name;
        SelectionChange change;
        std::map<std::string, std::pair<CleanupItemResult, std::string>> expected;  // by path below chosen/
    };
    const std::vector<Case> cases = {
        {"edited",
         SelectionChange::Edited,
         {{"a-first.txt", {CleanupItemResult::Succeeded, ""}},
          {"box", {CleanupItemResult::Skipped, holds}},
          {"box/sub/deep.txt",
           {CleanupItemResult::Failed, scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedBeforeRemoval)}},
          {"box/inner.txt", {CleanupItemResult::Succeeded, ""}}}},
        {"removed",
         SelectionChange::Removed,
         {{"a-first.txt", {CleanupItemResult::Succeeded, ""}},
          {"box", {CleanupItemResult::Succeeded, ""}},
          {"box/sub/deep.txt", {CleanupItemResult::Skipped, "missing"}},
          {"box/inner.txt", {CleanupItemResult::Succeeded, "removed with its enclosing folder"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("sorvi-selection");
        dir.makeDir("home");
        for (const char* file : {"a-first.txt", "box/inner.txt", "box/sub/deep.txt"}) {
            dir.writeFile(std::string("chosen/") + file, file);
        }
        std::vector<scan::ScanItem> scanned;
        for (const char* path : {"a-first.txt", "box", "box/inner.txt", "box/sub/deep.txt"}) {
            scanned.push_back(scannedItem(dir / (std::string("chosen/") + path)));
        }
        const CleanupPlanPolicy policy(dir / "home");
        const CleanupPlanStore store(dir / "plans");
        const CleanupApprovalBroker broker;
        CleanupPlanExecutorServices executorServices;
        executorServices.itemDone = [&](std::size_t done, std::size_t) {
            if (done != 1) return;
            if (c.change == SelectionChange::Edited) {
                dir.writeFile("chosen/box/sub/deep.txt", "rewritten while the first item went");
            } else {
                ASSERT_EQ(::unlink((dir / "chosen/box/sub/deep.txt").c_str()), 0);
            }
        };
        const CleanupPlanExecutor executor(policy, executorServices);
        const CleanupSelectionServices services{policy, store, broker, executor, 300, nullptr, nullptr};
        const CleanupSelectionOutcome outcome = CleanupSelectionRun::apply(selectionRequest(dir, scanned), services, {});

        std::map<std::string, std::pair<CleanupItemResult, std::string>> expected;
        for (const auto& [path, told] : c.expected) expected.emplace(dir / ("chosen/" + path), told);
        EXPECT_EQ(receiptsByPath(outcome.itemReceipts), expected);
        ASSERT_TRUE(outcome.application);
        EXPECT_FALSE(platform::pathExists(dir / "chosen/a-first.txt"));
        if (c.change == SelectionChange::Edited) {
            EXPECT_EQ(sorvi::testing::readFileText(dir / "chosen/box/sub/deep.txt"), "rewritten while the first item went");
            EXPECT_FALSE(platform::pathExists(dir / "chosen/box/inner.txt"));
        } else {
            EXPECT_FALSE(platform::pathExists(dir / "chosen/box"));
        }
    }
}

// Counts what the plan's checks ask of the protection list, once per look at an item.
class CountingProtection final : public CleanupProtectionCheck {
public:
    [[nodiscard]] bool isUnreadable() const override { return false; }
    [[nodiscard]] bool blocksRemoval(std::string_view path, CleanupPlanScope, const AllowedRootIndex&,
                                     RemovedObject) const override {
        const std::lock_guard guard(m_lock);
        ++m_asked[std::string(path)];
        return false;
    }
    [[nodiscard]] std::map<std::string, int> asked() const {
        const std::lock_guard guard(m_lock);
        return m_asked;
    }

private:
    mutable std::mutex m_lock;
    mutable std::map<std::string, int> m_asked;
};

// The chosen items inside a chosen folder are checked in full once, as the plan is made; at the
// folder's turn they are only found again on the open folder. No second full pass over them.
TEST(CleanupSelectionRunTest, ItemsInsideAChosenFolderAreCheckedInFullOnce) {
    TempDir dir("sorvi-selection");
    dir.makeDir("home");
    std::vector<scan::ScanItem> scanned;
    constexpr int kInside = 24;
    for (int number = 0; number < kInside; ++number) {
        dir.writeFile("chosen/box/file-" + std::to_string(number) + ".txt", std::to_string(number));
    }
    scanned.push_back(scannedItem(dir / "chosen/box"));
    for (int number = 0; number < kInside; ++number) {
        scanned.push_back(scannedItem(dir / ("chosen/box/file-" + std::to_string(number) + ".txt")));
    }
    const CountingProtection protection;
    CleanupPlanRequest request = selectionRequest(dir, scanned);
    request.protection = &protection;
    const CleanupPlanPolicy policy(dir / "home");
    const CleanupPlanStore store(dir / "plans");
    const CleanupApprovalBroker broker;
    const CleanupPlanExecutor executor(policy, {});
    const CleanupSelectionServices services{policy, store, broker, executor, 300, nullptr, nullptr};
    const CleanupSelectionOutcome outcome = CleanupSelectionRun::apply(request, services, {});

    ASSERT_TRUE(outcome.application);
    EXPECT_FALSE(platform::pathExists(dir / "chosen/box"));
    const std::map<std::string, int> asked = protection.asked();
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(kInside + 1));
    for (const auto& [path, times] : asked) EXPECT_EQ(times, 1) << path;
}

// A plan stored by a version that did not seal the chosen items each folder holds says nothing
// of them: it still loads, but it is refused as expired rather than applied, and nothing goes.
TEST(CleanupSelectionRunTest, APlanStoredWithoutTheHeldItemsLoadsButIsRefusedAsExpired) {
    TempDir dir("sorvi-selection");
    dir.makeDir("home");
    dir.writeFile("chosen/box/inner.txt", "inner");
    CleanupPlanRequest request =
        selectionRequest(dir, {scannedItem(dir / "chosen/box"), scannedItem(dir / "chosen/box/inner.txt")});
    const CleanupPlanPolicy policy(dir / "home");
    auto prepared = CleanupPlanFactory::prepare(request, policy);
    ASSERT_TRUE(prepared.ok());
    // As the older version stored it: its schema, and the items without what they hold.
    nlohmann::json older = toJson(prepared.value());
    older["schemaVersion"] = "1.2";
    for (auto& item : older["items"]) item.erase("heldItems");
    auto read = cleanupPlanFromJson(older);
    ASSERT_TRUE(read.ok());
    CleanupPlan plan = prepared.value();
    plan.schemaVersion = read->schemaVersion;
    plan.items = read->items;
    plan.digest = CleanupPlanDigest::compute(plan).value();
    const CleanupPlanStore store(dir / "plans");
    ASSERT_TRUE(store.insert(plan).ok());
    const auto loaded = store.load(plan.id);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->plan.items.size(), 1u);

    const CleanupApprovalBroker broker;
    auto token = broker.issueApproval(plan, 300, request.now);
    ASSERT_TRUE(token.ok());
    const CleanupPlanExecutor executor(policy, {});
    auto applied = executor.apply(plan.id, token.value(), store, &broker, request.now);
    ASSERT_FALSE(applied.ok());
    EXPECT_EQ(applied.error(), CleanupPlanError::expired());
    EXPECT_TRUE(platform::pathExists(dir / "chosen/box/inner.txt"));
}

}  // namespace
}  // namespace sorvi::cleanup
