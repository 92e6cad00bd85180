/*
 * Tests Project Cleanup's page model, its texts and rules, and the plugin around it, with fake
 * host services in place of the real scanner, Trash and task list. A test primes the fake engine
 * with a report for one root, runs the model's scan, then reads the outcome from the model's list,
 * report, receipt and settings. Removals go the same way: the model splits the asked paths by the
 * preview, sends the allowed ones to the fake cleanup, and the tests compare the recorded request
 * with the merged receipt. Order matters throughout, since a path counts only while a shown report
 * holds it, and much of the work ends only while Qt events are processed.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/previews/DeveloperCleanupRules.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/SizeText.h"
#include "platform/testing/WaitUntil.h"
#include "plugin-host/HostSettings.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/fakes/InMemoryDefaults.h"
#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupRules.h"
#include "plugins/project-cleanup/ProjectCleanupTexts.h"
#include "plugins/project-cleanup/tools/ProjectCleanupSamples.h"

namespace sorvi::projectcleanup {
namespace {

using cleanup::CleanupItemResult;
using pluginkit::FakePluginContext;
using previews::PurgePreviewEntry;
using scan::AppResolvedLanguage;
using Clock = std::chrono::system_clock;
using Fixed = ProjectCleanupTexts::Fixed;

constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;

// Waits for a model's future and hands back its result, so a test reads as straight-line code. The
// `run...` methods return such futures; the plain slots such as `moveToTrash` do not, and tests of
// those wait on a visible effect instead.
template <typename T>
T settled(QFuture<T> future) {
    // qWaitFor goes on processing events while it waits, so steps queued to this thread can still
    // run. Blocking on the future here would hold up any step that needs this thread. The limit is
    // 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
    // A QFuture<void> has no result to return, so for void this line is compiled out and the
    // function simply ends.
    if constexpr (!std::is_void_v<T>) return future.result();
}

// An entry named by its folder (the target), with one counted file of `bytes`.
PurgePreviewEntry entry(const std::string& path, std::int64_t bytes) {
    // The last path component serves as both name and target, so the path a test picks also picks
    // the cleanup rule: "/p/web/dist" gives "dist", which needs review, while
    // "/p/web/node_modules" does not.
    const std::string name = std::filesystem::path(path).filename().string();
    // The one counted file carries the same bytes as the entry, so sums over the counted items and
    // sums over the entries agree: 4000 bytes read as "4 KB" in either, the units being decimal.
    return PurgePreviewEntry::make(previews::makePurgeEntryID(), name, path, name, bytes, 1, 0,
                                   std::vector<scan::ScanItem>{samples::sampleFile(path + "/f", bytes)}, true);
}

// Passing false for `complete` stands for a walk that stopped early. The entries keep their sizes,
// but texts built from the report then treat those as lower bounds.
PurgePreviewReport report(std::string root, std::vector<PurgePreviewEntry> entries, bool complete = true) {
    return PurgePreviewReport::make(std::move(root), std::move(entries), Clock::now(), complete);
}

// Wraps a report the way the engine hands one over. The cancelled mark is left at its default, and
// the test of a cancelled scan sets it on the returned value.
pluginkit::EngineScanOutcome outcomeOf(PurgePreviewReport value) {
    pluginkit::EngineScanOutcome outcome;
    outcome.result = engine::AppScanResult(std::move(value));
    return outcome;
}

// Keeps the order of the entries, so comparing the result with a literal list also checks the
// order of a report.
std::vector<std::string> paths(const std::vector<PurgePreviewEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.path);
    return out;
}

// ---- texts ---------------------------------------------------------------------------------

TEST(ProjectCleanupTexts, IdleTextsCountWholeDaysAndTurnToAccentAtThirty) {
    // One instant is used both to build the dates and to measure them. With two clock reads, the
    // case of 86,399 seconds could slip over to a whole day between them.
    const auto now = Clock::now();
    PurgeProjectGroup group;
    // Sets the date on the one shared group and returns its whole days at once. Days are counted
    // in full: 86,399 seconds give 0, 86,400 give 1. A date an hour in the future also reads as
    // today, not as a negative count.
    const auto idleAfter = [&](std::chrono::seconds ago) {
        group.lastChangedAt = now - ago;
        return group.idleDays(now);
    };
    // Each row's days are worked out while the table is being built, row after row, so reusing the
    // same group does no harm. The rows at 29 and 30 days sit on either side of the accent's
    // limit, and nullopt stands for a project without a date.
    struct Case {
        std::optional<std::int64_t> days;
        std::string english;
        std::string chinese;
        bool accent;
    } cases[] = {
        {idleAfter(std::chrono::seconds(86'399)), "Changed today", "今天有变动", false},
        {idleAfter(std::chrono::seconds(86'400)), "Unchanged for 1 day", "1 天没有变动", false},
        {idleAfter(std::chrono::seconds(-3600)), "Changed today", "今天有变动", false},
        {idleAfter(std::chrono::hours(24 * 29)), "Unchanged for 29 days", "29 天没有变动", false},
        {idleAfter(std::chrono::hours(24 * 30)), "Unchanged for 30 days", "30 天没有变动", true},
        {std::nullopt, "", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProjectCleanupTexts::idleText(c.days, kEnglish), c.english);
        EXPECT_EQ(ProjectCleanupTexts::idleText(c.days, kChinese), c.chinese);
        EXPECT_EQ(ProjectCleanupTexts::idleIsLong(c.days), c.accent) << c.english;
    }
    // Without a date the spoken label keeps its empty middle part.
    PurgeProjectGroup undated;
    // The spoken name comes from the last part of the path, "web". The group has no entries, so
    // its size reads "0 KB", and the missing date leaves nothing between the two full stops.
    undated.projectPath = "/p/web";
    undated.id = "/p/web";
    EXPECT_EQ(ProjectCleanupTexts::projectLabel(undated, 0, now, kEnglish), "web. . 0 KB");
    EXPECT_EQ(ProjectCleanupTexts::countAndSize(1, 0, kEnglish), "1 item · 0 KB");
    EXPECT_EQ(ProjectCleanupTexts::countAndSize(2, 0, kChinese), "2 项 · 0 KB");
}

TEST(ProjectCleanupTexts, SummaryLinesOfCompleteAndIncompleteReports) {
    const auto complete = report("/p", {entry("/p/a/node_modules", 4000)});
    EXPECT_EQ(ProjectCleanupTexts::summaryLine(1, complete, kEnglish),
              "1 project · 1 item · File size 4 KB · Disk usage 4 KB · Estimated reclaimable 4 KB");
    // An empty report still has a full summary line with zero counts, not an empty text.
    EXPECT_TRUE(ProjectCleanupTexts::summaryLine(0, report("/p", {}), kChinese).starts_with("0 个项目 · 0 项 · "));

    // The walk did not finish: the observed usage is a lower bound.
    const auto partial = report("/p", {entry("/p/a/node_modules", 4000)}, false);
    // The counted file is the same 4000 bytes as in the complete report. Only the completeness
    // mark differs, and it turns the exact usage into "At least 4 KB" and withdraws the
    // reclaimable estimate.
    EXPECT_EQ(ProjectCleanupTexts::summaryLine(1, partial, kEnglish),
              "1 project · 1 item · Incomplete scan · At least 4 KB disk usage observed · Estimated reclaimable "
              "unavailable");
    EXPECT_EQ(ProjectCleanupTexts::summaryLine(1, partial, kChinese),
              "1 个项目 · 1 项 · 扫描未完整 · 已统计磁盘占用至少 4 KB · 预计可释放不可用");
    // Nothing observed at all.
    const auto unseen = PurgePreviewEntry::make(
        "id", "dist", "/p/a/dist", "dist", 0, {}, {},
        std::vector<scan::ScanItem>{previews::makeIncompleteScanMarker("test.incomplete", "/p/a/dist")}, std::nullopt);
    // The only item is a marker for an unfinished scan, which measures nothing. So there is not
    // even a lower bound to show, and the line falls back to "Capacity unavailable" instead of
    // claiming 0 KB.
    const auto blind = report("/p", {unseen}, false);
    EXPECT_EQ(ProjectCleanupTexts::summaryLine(1, blind, kEnglish), "1 project · 1 item · Incomplete scan · Capacity unavailable");
    EXPECT_EQ(ProjectCleanupTexts::entrySize(unseen, kEnglish), "Incomplete");
    EXPECT_EQ(ProjectCleanupTexts::entrySize(unseen, kChinese), "未完整");
    // The label reads name, target, size, path. Name and target are both "dist" here, which is why
    // the word comes twice.
    EXPECT_EQ(ProjectCleanupTexts::entryLabel(unseen, kEnglish), "dist. dist. Incomplete. /p/a/dist");
    EXPECT_EQ(ProjectCleanupTexts::singleConfirmation(unseen, kEnglish),
              "/p/a/dist\nThe scan is incomplete; disk usage and estimated reclaimable space are unavailable. Moving "
              "to Trash does not mean space was immediately reclaimed.");
}

TEST(ProjectCleanupTexts, ConfirmationsHeaderAndExplanation) {
    const auto one = entry("/p/a/node_modules", 4000);
    EXPECT_EQ(ProjectCleanupTexts::singleConfirmation(one, kChinese),
              "/p/a/node_modules\n磁盘占用 4 KB，预计可释放 4 KB。移入回收站不代表已立即释放空间。");
    const auto capacity = scan::CapacitySummary::aggregate(one.accountingItems);
    EXPECT_EQ(ProjectCleanupTexts::batchConfirmation(1, capacity, kEnglish),
              "The selected 1 project artifact will move to Trash (Disk usage 4 KB, estimated reclaimable 4 KB). It "
              "can be regenerated, but the next build or dependency install will take longer.");
    // A stored time of 0 means no cleanup has happened, and it wins over the count and bytes
    // beside it: the 3 items and 10 bytes passed here do not show.
    EXPECT_EQ(ProjectCleanupTexts::lastCleanup(0, 3, 10, Clock::now(), kEnglish), "Not cleaned yet");
    // Times are passed as seconds since the epoch in a double, the form in which the model keeps
    // its last date in the settings.
    const double anHourAgo = std::chrono::duration<double>((Clock::now() - std::chrono::hours(1)).time_since_epoch()).count();
    const std::string line = ProjectCleanupTexts::lastCleanup(anHourAgo, 3, 4000, Clock::now(), kEnglish);
    // The middle of the line holds a formatted date that changes with each run, so only the fixed
    // start and end are compared.
    EXPECT_TRUE(line.starts_with("Last cleanup ")) << line;
    EXPECT_TRUE(line.ends_with(" · moved 3 items to Trash · disk usage 4 KB")) << line;
    EXPECT_TRUE(ProjectCleanupTexts::lastCleanup(anHourAgo, 3, 4000, Clock::now(), kChinese).starts_with("上次瘦身 "));
    EXPECT_EQ(ProjectCleanupTexts::explanationSubtitle(1, kEnglish), "1 rule · ambiguous names need project markers");
    EXPECT_EQ(ProjectCleanupTexts::explanationSubtitle(55, kChinese), "共 55 条规则 · 模糊目录名需项目标记");
    EXPECT_EQ(ProjectCleanupTexts::selectionSymbol(ProjectSelection::Some), "minus.circle.fill");
    EXPECT_EQ(ProjectCleanupTexts::selectionValue(ProjectSelection::All, kEnglish), "All selected");
    EXPECT_EQ(ProjectCleanupTexts::selectionValue(ProjectSelection::None, kChinese), "未选择");
    // A rule with only a path ending shows that ending.
    const auto& rules = previews::DeveloperCleanupRule::all();
    // Finds the first rule without a directory name. Such a rule has nothing else to show as its
    // tag, so `ruleTag` gives its path ending, here ".idea/system".
    const auto idea = std::find_if(rules.begin(), rules.end(), [](const auto& r) { return !r.directoryName; });
    ASSERT_NE(idea, rules.end());
    EXPECT_EQ(ProjectCleanupTexts::ruleTag(*idea), ".idea/system");
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(ProjectCleanupTexts, EnglishCountsOfOneTakeTheSingular) {
    const double anHourAgo = std::chrono::duration<double>((Clock::now() - std::chrono::hours(1)).time_since_epoch()).count();
    const auto capacity = scan::CapacitySummary::aggregate(entry("/p/a/node_modules", 4000).accountingItems);
    // Makes an entry with n files and n folders but no counted items. With no rule passed, the
    // explanation rests on those two numbers alone, so n = 1 tests the singular of both words in
    // "1 file / 1 folder".
    const auto counted = [](std::int64_t n) {
        return PurgePreviewEntry::make("id", "out", "/p/a/out", "out", 0, n, n, std::vector<scan::ScanItem>{}, true);
    };
    // All these entries lie in the one project "/p/a". The project count in the summary line is
    // not worked out from them but passed in by the caller, so "2 projects · 2 items" comes from
    // passing 2 beside a report of two entries.
    const auto entries = [](std::size_t n) {
        std::vector<PurgePreviewEntry> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(entry("/p/a/dist" + std::to_string(i), 4000));
        return report("/p", std::move(out));
    };
    // One row holds the expected texts for one count in both languages. Several are only the
    // beginning or the end of the full text, because the rest holds a date or sizes that are
    // tested elsewhere.
    struct Case {
        std::int64_t n;
        std::string moved, idle, countAndSize, summary, explanation, batch, rules;
        std::string movedZh, idleZh, countAndSizeZh, summaryZh, explanationZh, batchZh, rulesZh;
    };
    const Case cases[] = {
        {0, " · moved 0 items to Trash · disk usage 0 KB", "Changed today", "0 items · 0 KB", "0 projects · 0 items · ",
         "0 files / 0 folders", "The selected 0 project artifacts will move to Trash (", "0 rules · ",
         " · 移入回收站 0 项 · 磁盘占用 0 KB", "今天有变动", "0 项 · 0 KB", "0 个项目 · 0 项 · ", "0 文件 / 0 文件夹",
         "会把选中的 0 项项目产物", "共 0 条规则"},
        {1, " · moved 1 item to Trash · disk usage 0 KB", "Unchanged for 1 day", "1 item · 0 KB", "1 project · 1 item · ",
         "1 file / 1 folder", "The selected 1 project artifact will move to Trash (", "1 rule · ",
         " · 移入回收站 1 项 · 磁盘占用 0 KB", "1 天没有变动", "1 项 · 0 KB", "1 个项目 · 1 项 · ", "1 文件 / 1 文件夹",
         "会把选中的 1 项项目产物", "共 1 条规则"},
        {2, " · moved 2 items to Trash · disk usage 0 KB", "Unchanged for 2 days", "2 items · 0 KB", "2 projects · 2 items · ",
         "2 files / 2 folders", "The selected 2 project artifacts will move to Trash (", "2 rules · ",
         " · 移入回收站 2 项 · 磁盘占用 0 KB", "2 天没有变动", "2 项 · 0 KB", "2 个项目 · 2 项 · ", "2 文件 / 2 文件夹",
         "会把选中的 2 项项目产物", "共 2 条规则"},
    };
    for (const auto& c : cases) {
        const auto size = static_cast<std::size_t>(c.n);
        // The time is an hour ago, not 0, so even a count of 0 gives the full line with "moved 0
        // items". "Not cleaned yet" depends on the time alone.
        EXPECT_TRUE(ProjectCleanupTexts::lastCleanup(anHourAgo, c.n, 0, Clock::now(), kEnglish).ends_with(c.moved)) << c.n;
        EXPECT_TRUE(ProjectCleanupTexts::lastCleanup(anHourAgo, c.n, 0, Clock::now(), kChinese).ends_with(c.movedZh)) << c.n;
        EXPECT_EQ(ProjectCleanupTexts::idleText(c.n, kEnglish), c.idle);
        EXPECT_EQ(ProjectCleanupTexts::idleText(c.n, kChinese), c.idleZh);
        EXPECT_EQ(ProjectCleanupTexts::countAndSize(size, 0, kEnglish), c.countAndSize);
        EXPECT_EQ(ProjectCleanupTexts::countAndSize(size, 0, kChinese), c.countAndSizeZh);
        EXPECT_TRUE(ProjectCleanupTexts::summaryLine(size, entries(size), kEnglish).starts_with(c.summary)) << c.n;
        EXPECT_TRUE(ProjectCleanupTexts::summaryLine(size, entries(size), kChinese).starts_with(c.summaryZh)) << c.n;
        EXPECT_EQ(ProjectCleanupTexts::entryExplanation(counted(c.n), nullptr, kEnglish), c.explanation);
        EXPECT_EQ(ProjectCleanupTexts::entryExplanation(counted(c.n), nullptr, kChinese), c.explanationZh);
        EXPECT_TRUE(ProjectCleanupTexts::batchConfirmation(size, capacity, kEnglish).starts_with(c.batch)) << c.n;
        EXPECT_TRUE(ProjectCleanupTexts::batchConfirmation(size, capacity, kChinese).starts_with(c.batchZh)) << c.n;
        EXPECT_TRUE(ProjectCleanupTexts::explanationSubtitle(size, kEnglish).starts_with(c.rules)) << c.n;
        EXPECT_TRUE(ProjectCleanupTexts::explanationSubtitle(size, kChinese).starts_with(c.rulesZh)) << c.n;
    }
    // The closing sentence agrees with the count as well.
    EXPECT_NE(ProjectCleanupTexts::batchConfirmation(1, capacity, kEnglish).find("). It can be regenerated, but"),
              std::string::npos);
    // The second sentence changes its subject as well as its number: "It can be regenerated" for
    // one, "They can all be regenerated" for two. A change to the first sentence's plural must
    // keep this one in step.
    EXPECT_NE(ProjectCleanupTexts::batchConfirmation(2, capacity, kEnglish).find("). They can all be regenerated, but"),
              std::string::npos);
}

// ---- rules ---------------------------------------------------------------------------------

TEST(ProjectCleanupRules, ReviewEntriesAndTheSplitByThePreview) {
    const auto modules = entry("/p/web/node_modules", 5000);  // safe by default
    const auto dist = entry("/p/web/dist", 3000);             // a rule, not selected by default
    const auto unknown = PurgePreviewEntry::make("id", "mystery", "/p/web/mystery", "mystery", 100, {}, {},
                                                 std::vector<scan::ScanItem>{}, true);  // no rule at all
    const auto target = entry("/p/rusty/target", 9000);      // review only
    const auto shown = report("/p", {modules, dist, unknown, target});
    EXPECT_FALSE(ProjectCleanupRules::needsReview(modules));
    EXPECT_TRUE(ProjectCleanupRules::needsReview(dist));
    // A folder that no rule covers counts as needing review, so it is never ticked by Select All
    // or by a project's toggle. Its file and folder counts are missing too, which is why it has no
    // explanation text below.
    EXPECT_TRUE(ProjectCleanupRules::needsReview(unknown));
    EXPECT_EQ(ProjectCleanupTexts::entryExplanation(unknown, nullptr, kEnglish), std::nullopt);

    // The arguments are the ticked entries and the entries that can be ticked. None and All are
    // the two ends, and anything between is Some, so 1 of 3 gives Some.
    EXPECT_EQ(ProjectCleanupRules::selectionOf(0, 3), ProjectSelection::None);
    EXPECT_EQ(ProjectCleanupRules::selectionOf(1, 3), ProjectSelection::Some);
    EXPECT_EQ(ProjectCleanupRules::selectionOf(3, 3), ProjectSelection::All);

    const auto split = ProjectCleanupRules::splitByPreview({modules.path, "/etc", target.path},
                                                           ProjectCleanupPreviewScope::of(shown));
    // Being in the preview is what counts here, not being ticked by default: "target" needs review
    // and is still allowed, since a person may choose it by hand. "/etc" was not shown, so it
    // comes back as a skipped receipt with its reason.
    EXPECT_EQ(split.allowed, (std::vector<std::string>{modules.path, target.path}));
    ASSERT_EQ(split.rejected.size(), 1u);
    EXPECT_EQ(split.rejected[0], (cleanup::CleanupItemReceipt{"/etc", CleanupItemResult::Skipped, kNotInPreview}));
}

// ---- model ---------------------------------------------------------------------------------

class ProjectCleanupModelTest : public ::testing::Test {
protected:
    // Declared before the model, so it is built first and destroyed last. The model uses the fake
    // services until its own end, and swapping the two members would break that.
    FakePluginContext fake{ProjectCleanupPlugin::metadata()};
    ProjectCleanupModel model{fake.context(), "/p"};

    // The outcome is filed under the scan kind for this root, so the root must be the folder the
    // model scans when the test calls `runScan`. The entries' own paths need not lie under it.
    void primeScan(const std::string& root, PurgePreviewReport value) {
        fake.engine().setOutcome(outcomeOf(std::move(value)), engine::ScanKind::projectArtifacts(root));
    }
};

TEST_F(ProjectCleanupModelTest, GroupsComeLargestFirstThenByPathAndSelectAllSkipsReview) {
    // The two projects with 4000 bytes tie, and "beta" is passed before "alpha", so the expected
    // order cannot come from the input. "big" holds 9000 + 10 bytes and leads.
    const auto a = entry("/p/beta/node_modules", 4000);
    const auto b = entry("/p/alpha/node_modules", 4000);
    const auto c = entry("/p/big/dist", 9000);
    const auto d = entry("/p/big/.venv", 10);
    primeScan("/p", report("/p", {a, b, c, d}));
    settled(model.runScan());
    ASSERT_TRUE(model.hasReport());
    ProjectCleanupList& list = *model.list();
    QStringList projects;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.data(list.index(row), static_cast<int>(ProjectCleanupList::Role::IsProject)).toBool())
            projects.push_back(list.data(list.index(row), static_cast<int>(ProjectCleanupList::Role::Path)).toString());
    }
    EXPECT_EQ(projects, (QStringList{"/p/big", "/p/alpha", "/p/beta"}));
    EXPECT_EQ(list.displayPaths(),
              (QStringList{"/p/big/dist", "/p/big/.venv", "/p/alpha/node_modules", "/p/beta/node_modules"}));
    // Ticks a review entry first, to show that Select All replaces the selection and does not just
    // add to it.
    list.toggle("/p/big/dist");
    list.selectAll();
    // The review entry stays out (and loses its tick), so the bar keeps offering Select All.
    EXPECT_EQ(list.selectedPathList(), (QStringList{"/p/big/.venv", "/p/alpha/node_modules", "/p/beta/node_modules"}));
    // 3 are selected out of 4 entries, counting the review entry that was left out.
    EXPECT_LT(list.selectedCount(), model.entryCount());
    // With no current row, the down arrow goes to the first entry, not to the project's header
    // above it. Space has no row to act on then and is ignored, while Ctrl+Y on a named row asks
    // for its preview.
    EXPECT_EQ(list.keyAction(Qt::Key_Down, 0, {}).value("id"), "/p/big/dist");
    EXPECT_EQ(list.keyAction(Qt::Key_Space, 0, {}).value("kind"), "ignore");
    EXPECT_EQ(list.keyAction(Qt::Key_Y, Qt::ControlModifier, "/p/big/.venv").value("kind"), "preview");

    // The dates arrive on their own thread and keep the order and the selection.
    settled(model.datingDone());
    // `datingDone` covers the reading of the dates. Whether the rows have them is a separate
    // state, so it is waited for on its own before the order and the selection are checked again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.dated(); }, 30000));
    EXPECT_EQ(list.displayPaths().front(), "/p/big/dist");
    EXPECT_EQ(list.selectedCount(), 3);
}

TEST_F(ProjectCleanupModelTest, TheProjectToggleTicksOnlyEntriesThatNeedNoReview) {
    const auto modules = entry("/p/web/node_modules", 5000);  // safe by default
    const auto dist = entry("/p/web/dist", 3000);             // a rule, not selected by default
    const auto mystery = PurgePreviewEntry::make("id", "mystery", "/p/web/mystery", "mystery", 100, {}, {},
                                                 std::vector<scan::ScanItem>{}, true);  // no rule at all
    const auto target = entry("/p/rusty/target", 9000);       // review only
    primeScan("/p", report("/p", {modules, dist, mystery, target}));
    settled(model.runScan());
    ProjectCleanupList& list = *model.list();
    // The mark on a project's header.
    const auto selectionOf = [&](const QString& project) {
        // Looks for a project by its header's path. An empty text means no such row, which cannot
        // be mistaken for "none", the mark of a project without ticks.
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex at = list.index(row);
            if (list.data(at, static_cast<int>(ProjectCleanupList::Role::Path)).toString() == project)
                return list.data(at, static_cast<int>(ProjectCleanupList::Role::Selection)).toString();
        }
        return QString();
    };
    // none -> only the safe entries (so some) -> all by hand -> none.
    list.toggleProject("/p/web");
    // From nothing ticked, the toggle takes only node_modules out of three entries, hence "some".
    // The next toggle starts from "all" and clears, so review entries ticked by hand go as well.
    EXPECT_EQ(list.selectedPathList(), QStringList{"/p/web/node_modules"});
    EXPECT_EQ(selectionOf("/p/web"), "some");
    list.toggle("/p/web/dist");
    list.toggle("/p/web/mystery");
    EXPECT_EQ(selectionOf("/p/web"), "all");
    list.toggleProject("/p/web");
    EXPECT_EQ(list.selectedCount(), 0);
    // A project of review entries alone gains nothing.
    list.toggleProject("/p/rusty");
    EXPECT_EQ(selectionOf("/p/rusty"), "none");
    // Some, made only of review entries, clears; another project's selection stays.
    list.setSelectedPaths({"/p/web/dist", "/p/rusty/target", "/elsewhere"});
    // Three paths are written but only two are kept, because "/elsewhere" is not in the list.
    // Review entries are accepted here: a written selection counts as a choice by hand.
    EXPECT_EQ(list.selectedCount(), 2);
    list.toggleProject("/p/web");
    EXPECT_EQ(list.selectedPathList(), QStringList{"/p/rusty/target"});

    // The batch moves the selection and empties it; the detail and message follow what is ticked.
    list.setSelectedPaths({"/p/web/node_modules", "/p/rusty/target"});
    // 5000 and 9000 bytes make 14,000, shown as 14 KB. The figures cover the ticked entries alone,
    // not the 3000 and 100 bytes left unticked in "/p/web".
    EXPECT_EQ(list.selectionDetail(), "Disk usage 14 KB, estimated reclaimable 14 KB");
    EXPECT_TRUE(list.batchMessage().startsWith("The selected 2 project artifacts will move to Trash (Disk usage 14 KB"))
        << list.batchMessage().toStdString();
    model.setEnglish(false);
    EXPECT_TRUE(list.batchMessage().startsWith(QStringLiteral("会把选中的 2 项项目产物"))) << list.batchMessage().toStdString();
    model.setEnglish(true);
    model.moveSelectedToTrash();
    // The selection is empty as soon as the call returns, before the cleanup service has the
    // request. That is why the request is waited for and the selection is not.
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.cleanup().trashRequests().size() == 1; }, 30000));
    EXPECT_EQ(fake.cleanup().trashRequests()[0].paths,
              (std::vector<std::string>{"/p/rusty/target", "/p/web/node_modules"}));
}

// A folder `sudo npm install` left to root: its road refuses it, and the page never takes it.
TEST_F(ProjectCleanupModelTest, ALockedEntryIsNeverTickedCountedNorSent) {
    const auto own = entry("/p/site/node_modules", 5000);
    auto rooted = entry("/p/webapp/node_modules", 7000);
    // The refusal on the entry is what locks it. Its size and its rule stay those of any other
    // node_modules, so without this line Select All would take it.
    rooted.removalRefusal = cleanup::RemovalRefusal{scan::NonDeletableRationale::PermissionDenied, "permission denied"};
    const auto venv = entry("/p/webapp/.venv", 3000);
    primeScan("/p", report("/p", {own, rooted, venv}));
    settled(model.runScan());
    ProjectCleanupList& list = *model.list();
    using ListRole = ProjectCleanupList::Role;
    const auto rowOf = [&](const std::string& path) { return list.index(list.rowOfPath(QString::fromStdString(path))); };
    // Checks the row's kind as well as its path, so that only a header can match. A project that
    // is not listed gives an invalid index, and reading that yields no data.
    const auto headerOf = [&](const QString& project) {
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex at = list.index(row);
            if (list.data(at, static_cast<int>(ListRole::IsProject)).toBool() &&
                list.data(at, static_cast<int>(ListRole::Path)).toString() == project)
                return at;
        }
        return QModelIndex();
    };
    // Shown locked, with the reason in the page's language.
    EXPECT_TRUE(list.data(rowOf(rooted.path), static_cast<int>(ListRole::Locked)).toBool());
    EXPECT_FALSE(list.data(rowOf(own.path), static_cast<int>(ListRole::Locked)).toBool());
    EXPECT_EQ(list.data(rowOf(rooted.path), static_cast<int>(ListRole::LockedReason)).toString().toStdString(),
              rooted.removalRefusal->text().en);
    EXPECT_EQ(list.data(rowOf(own.path), static_cast<int>(ListRole::LockedReason)).toString(), QString());
    model.setEnglish(false);
    EXPECT_EQ(list.data(rowOf(rooted.path), static_cast<int>(ListRole::LockedReason)).toString().toStdString(),
              rooted.removalRefusal->text().zh);
    model.setEnglish(true);
    // No way of ticking takes it: Select All, the project's mark, a tick, a written selection.
    list.selectAll();
    // The selection is read in list order, and "/p/webapp" comes before "/p/site". Its locked 7000
    // bytes therefore still count for the order (10,000 against 5000), although they are left out
    // of the figures tested below.
    EXPECT_EQ(list.selectedPathList(), (QStringList{"/p/webapp/.venv", "/p/site/node_modules"}));
    // The mark counts only what can be ticked: 1 of 1 here, so the header says "all" while the
    // locked entry beside it stays unticked.
    EXPECT_EQ(list.data(headerOf("/p/webapp"), static_cast<int>(ListRole::Selection)).toString(), "all");
    list.toggle(QString::fromStdString(rooted.path));
    list.setSelectedPaths({QString::fromStdString(rooted.path), QString::fromStdString(own.path)});
    EXPECT_EQ(list.selectedPathList(), QStringList{"/p/site/node_modules"});
    list.clearSelection();
    list.toggleProject("/p/webapp");
    EXPECT_EQ(list.selectedPathList(), QStringList{"/p/webapp/.venv"});
    // No figure counts it: the bar's total, the summary, the project's header.
    EXPECT_EQ(list.offeredCount(), 2);
    // The expected line is built from a report that lacks the locked entry but still has both
    // projects, since "/p/webapp" keeps its .venv. Its 7000 bytes must not show in any of the
    // sizes.
    EXPECT_EQ(model.summaryLine().toStdString(),
              ProjectCleanupTexts::summaryLine(2, report("/p", {own, venv}), kEnglish));
    EXPECT_EQ(list.data(headerOf("/p/webapp"), static_cast<int>(ListRole::CountSize)).toString().toStdString(),
              ProjectCleanupTexts::countAndSize(1, 3000, kEnglish));
    // Asked for by path (the row's own button, the automation), the road is never asked: it is
    // told as skipped for its refusal.
    settled(model.runMoveToTrash({rooted.path, own.path}));
    // Two paths were asked for and one request went out, holding only the removable one. The
    // locked path is settled before the service is called and joins the receipt afterwards.
    ASSERT_EQ(fake.cleanup().trashRequests().size(), 1u);
    EXPECT_EQ(fake.cleanup().trashRequests()[0].paths, std::vector<std::string>{own.path});
    // The reason is the refusal's own text. The entry was in the preview, so the reason for
    // unknown paths would be wrong here.
    const cleanup::CleanupItemReceipt refused{rooted.path, CleanupItemResult::Skipped, "permission denied"};
    const auto& items = model.lastReceipt()->itemReceipts;
    EXPECT_NE(std::find(items.begin(), items.end(), refused), items.end());
    // With the locked path alone nothing is left to send, so the number of requests stays at 1.
    settled(model.runMoveToTrash({rooted.path}));
    EXPECT_EQ(fake.cleanup().trashRequests().size(), 1u);
    // The route, given the preview the person saw, refuses it alike.
    const auto split = ProjectCleanupRules::splitByPreview({rooted.path, venv.path},
                                                           ProjectCleanupPreviewScope::of(*model.report()));
    EXPECT_EQ(split.allowed, std::vector<std::string>{venv.path});
    EXPECT_EQ(split.rejected, std::vector<cleanup::CleanupItemReceipt>{refused});

    // Ticked, then found locked by the next preview of the same rows: the tick goes.
    auto ownNowLocked = own;
    ownNowLocked.removalRefusal = rooted.removalRefusal;
    // The removal above took `own` out of the model's report, so it is scanned again before it can
    // be ticked.
    primeScan("/p", report("/p", {own, rooted, venv}));
    settled(model.runScan());
    list.setSelectedPaths({QString::fromStdString(own.path), QString::fromStdString(venv.path)});
    // The paths are the same as in the preview before, so the list has no row to add or remove.
    // The tick must be dropped because of the new refusal, not because a row went.
    primeScan("/p", report("/p", {ownNowLocked, rooted, venv}));
    settled(model.runScan());
    EXPECT_EQ(list.selectedPathList(), QStringList{"/p/webapp/.venv"});
}

TEST_F(ProjectCleanupModelTest, AnEmptyRemovalStartsNothingAndARefusedPreviewKeepsTheReport) {
    // With no paths there is neither a task nor a request, so an empty choice does not flash up in
    // the task list.
    settled(model.runMoveToTrash({}));
    EXPECT_TRUE(fake.tasks().startedSpecs().empty());
    EXPECT_TRUE(fake.cleanup().trashRequests().empty());

    const auto first = report("/p", {entry("/p/a/node_modules", 10)});
    primeScan("/p", first);
    settled(model.runScan());
    ASSERT_NE(model.report(), nullptr);
    ASSERT_EQ(*model.report(), first);
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.en, "Preview Project Files");
    EXPECT_TRUE(fake.tasks().startedSpecs().back().canCancel);

    primeScan("/p", report("/p", {}));
    // The task service now turns new tasks down. The future from `runScan` must still finish, or a
    // caller waiting on it would hang, and the empty report primed above must not replace the
    // first one.
    fake.tasks().setBlocked(true);
    settled(model.runScan());
    EXPECT_EQ(*model.report(), first);
    fake.tasks().setBlocked(false);

    // A cancelled scan and a result of another kind change nothing either.
    pluginkit::EngineScanOutcome cancelled = outcomeOf(report("/p", {}));
    // The outcome holds a usable empty report and the cancelled mark together. The mark decides,
    // so the shown report stays.
    cancelled.cancelled = true;
    fake.engine().setOutcome(cancelled, engine::ScanKind::projectArtifacts("/p"));
    settled(model.runScan());
    EXPECT_EQ(*model.report(), first);
    // Still 0 although the first preview succeeded. This date is written together with the
    // counters of a removal, not by a scan.
    EXPECT_EQ(model.lastScanDate(), 0);
}

TEST_F(ProjectCleanupModelTest, APreviewOfAFolderNoLongerChosenIsDropped) {
    primeScan("/p", report("/p", {entry("/p/a/node_modules", 10)}));
    // This is the answer the fake folder panel will give. An empty value, set further down, stands
    // for a person who cancels the panel.
    fake.files().chosenFolder = "/q";
    // The folder changes while the preview of /p runs.
    auto scanning = model.runScan();
    settled(model.runChooseFolder());
    // The scan was started for "/p" and ends for a model that now points to "/q". Its report must
    // not be shown, because its entries would then be offered for removal under a folder they do
    // not belong to.
    settled(scanning);
    EXPECT_EQ(model.scanPath(), "/q");
    EXPECT_FALSE(model.hasReport());

    // Cancelling the panel changes nothing.
    primeScan("/q", report("/q", {entry("/q/b/node_modules", 10)}));
    settled(model.runScan());
    ASSERT_TRUE(model.hasReport());
    fake.files().chosenFolder.reset();
    settled(model.runChooseFolder());
    EXPECT_TRUE(model.hasReport());
    EXPECT_EQ(model.scanPath(), "/q");
}

TEST_F(ProjectCleanupModelTest, OnlyShownEntriesAreSentAndOthersComeBackSkipped) {
    const auto a = entry("/p/a/node_modules", 4000);
    primeScan("/p", report("/p", {a}));
    settled(model.runScan());
    settled(model.runMoveToTrash({a.path, "/home/user/Documents"}));
    const auto requests = fake.cleanup().trashRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    // The path outside the preview is taken out before the service sees the request, so it does
    // not depend on the service to refuse it.
    EXPECT_EQ(sent.paths, std::vector<std::string>{a.path});
    EXPECT_EQ(sent.scope, cleanup::CleanupPlanScope::Projects);
    EXPECT_EQ(sent.source, scan::ScanItemSource::projectCleanup());
    EXPECT_EQ(sent.rationale, scan::DeletionRationale::RegenerableData);
    EXPECT_EQ(sent.route, ProjectCleanupPlugin::removalRoute);
    // The task's bar follows the removal, and a quit does not wait for every artifact.
    EXPECT_TRUE(sent.progress);
    EXPECT_EQ(sent.atQuit, pluginkit::RemovalAtQuit::StopBetweenItems);
    // The items the scan counted travel with the request, path and file identity included. They
    // are what the removal can hold against the disk to notice a file replaced since the scan.
    ASSERT_EQ(sent.knownItems.size(), 1u);
    EXPECT_EQ(sent.knownItems[0]->path(), a.accountingItems[0].path());
    EXPECT_EQ(sent.knownItems[0]->fileIdentity(), a.accountingItems[0].fileIdentity());
    EXPECT_EQ(sent.estimatedBytes, scan::AggregateReclaimable::exact(4000));
    // The payload carries the scope of the shown preview, so the removal route can apply the same
    // split again on its own side and does not rely on the page having done it.
    ASSERT_NE(sent.payloadAs<ProjectCleanupPreviewScope>(), nullptr);
    EXPECT_EQ(sent.payloadAs<ProjectCleanupPreviewScope>()->entryPaths, std::set<std::string>{a.path});
    // Unlike a preview, a removal offers no cancel in the task list.
    EXPECT_FALSE(fake.tasks().startedSpecs().back().canCancel);
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.zh, "正在移到回收站");

    const auto& receipt = *model.lastReceipt();
    // The receipt covers what was asked, not what was sent: 2 requested, of which 1 was moved and
    // 1 skipped by the model itself. The model adds its own skipped items to those of the service.
    EXPECT_EQ(receipt.requestedCount, 2);
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(receipt.skippedCount, 1);
    const cleanup::CleanupItemReceipt refused{"/home/user/Documents", CleanupItemResult::Skipped, kNotInPreview};
    EXPECT_NE(std::find(receipt.itemReceipts.begin(), receipt.itemReceipts.end(), refused), receipt.itemReceipts.end());
    EXPECT_EQ(model.lastCleanedCount(), 1);
    // The page's banner reads the counts, the items that did not simply go and the first that
    // did (what tells that something went to the Trash); the automation's JSON names every item.
    const QVariantMap banner = model.bannerReceipt();
    EXPECT_EQ(banner.value(QStringLiteral("succeededCount")).toLongLong(), 1);
    EXPECT_EQ(banner.value(QStringLiteral("skippedCount")).toLongLong(), 1);
    QStringList bannerPaths;
    for (const QVariant& item : banner.value(QStringLiteral("itemReceipts")).toList())
        bannerPaths << item.toMap().value(QStringLiteral("path")).toString();
    // Sorted because the test fixes which items the banner names, not their order.
    bannerPaths.sort();
    EXPECT_EQ(bannerPaths, (QStringList{"/home/user/Documents", QString::fromStdString(a.path)}));
    const QJsonObject json = QJsonDocument::fromJson(model.receiptJson().toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("itemReceipts")).toArray().size(), 2);
    EXPECT_EQ(json.value(QStringLiteral("succeededCount")).toInt(), 1);
    // The JSON and the map must hold the same fields, so a field added to one has to be added to
    // the other.
    EXPECT_EQ(json, QJsonObject::fromVariantMap(model.receiptMap()));

    // Nothing of the preview chosen: the trash service is not asked at all.
    settled(model.runMoveToTrash({"/etc"}));
    EXPECT_EQ(fake.cleanup().trashRequests().size(), 1u);
    // The new receipt replaces the earlier one even when nothing was sent, so the page can say why
    // nothing happened.
    EXPECT_EQ(model.lastReceipt()->skippedCount, 1);
    EXPECT_EQ(model.lastCleanedCount(), 1);  // nothing succeeded: the counters stay
}

// One chosen folder found already gone and the others moved: the banner's receipt still tells
// that something went to the Trash (it lost "Moved to Trash" and Open Trash when it kept only
// the items that did not simply go), and so it does beside a kept one.
TEST_F(ProjectCleanupModelTest, TheBannersReceiptKeepsTheTrashNoteBesideWhatWasGoneOrKept) {
    const auto a = entry("/p/a/node_modules", 9000);
    const auto b = entry("/p/b/node_modules", 4000);
    const auto c = entry("/p/c/node_modules", 2000);
    // Runs the same removal once for a folder already gone and once for one that was kept because
    // it changed. The two leave different rows behind, but the banner has to read alike for both.
    for (const std::string& reason : {scan::ReceiptReasons::stored(scan::ReceiptReason::Missing),
                                     scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedSinceScan)}) {
        SCOPED_TRACE(reason);
        // The removal in the round before took moved entries out of the report, so each round
        // starts from a fresh scan of all three.
        primeScan("/p", report("/p", {a, b, c}));
        settled(model.runScan());
        fake.cleanup().setSkips({{a.path, reason}});
        settled(model.runMoveToTrash(paths({a, b, c})));
        const QVariantMap banner = model.bannerReceipt();
        EXPECT_EQ(banner.value(QStringLiteral("requestedCount")).toLongLong(), 3);
        EXPECT_EQ(banner.value(QStringLiteral("succeededCount")).toLongLong(), 2);
        EXPECT_EQ(banner.value(QStringLiteral("skippedCount")).toLongLong(), 1);
        EXPECT_EQ(banner.value(QStringLiteral("destination")).toString(), "trash");
        // What the banner's Trash note and Open Trash read (CleanupExecutionReceipt::canRecoverFromTrash).
        bool wentToTheTrash = false;
        bool namesTheSkipped = false;
        for (const QVariant& value : banner.value(QStringLiteral("itemReceipts")).toList()) {
            const QVariantMap item = value.toMap();
            // An item proves that something reached the Trash only if it succeeded and has no
            // reason attached. A success with a reason does not count, so the banner must keep at
            // least one plain success.
            wentToTheTrash = wentToTheTrash || (item.value(QStringLiteral("result")).toString() == "succeeded" &&
                                                !item.contains(QStringLiteral("reason")));
            namesTheSkipped = namesTheSkipped || item.value(QStringLiteral("path")).toString().toStdString() == a.path;
        }
        EXPECT_TRUE(wentToTheTrash);
        EXPECT_TRUE(namesTheSkipped);
        fake.cleanup().setSkips({});
    }
}

// What a removal leaves is prepared by its task and shown as the rows that went: the rest of the
// list stays, with the subtitle's sums of what is left, and the dates follow.
TEST_F(ProjectCleanupModelTest, WhatARemovalLeavesLeavesTheListAsRemovedRows) {
    const auto a = entry("/p/a/node_modules", 9000);
    const auto b = entry("/p/b/node_modules", 4000);
    const auto c = entry("/p/c/node_modules", 2000);
    primeScan("/p", report("/p", {a, b, c}));
    settled(model.runScan());
    settled(model.datingDone());
    ProjectCleanupList& list = *model.list();
    // Each project has a header and one entry, largest first: a is at rows 0 and 1, b at 2 and 3,
    // c at 4 and 5.
    ASSERT_EQ(list.rowCount(), 6);
    list.toggle(QString::fromStdString(c.path));
    QSignalSpy removed(&list, &ProjectCleanupList::rowsRemoved);
    QSignalSpy reset(&list, &ProjectCleanupList::modelReset);

    settled(model.runMoveToTrash({b.path}));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(removed.count(), 1);
    // b was its project's only entry, so the header goes with it, and both rows leave as one
    // removal, 2 to 3. Row 4 moves up to 2, and the tick on c must follow its path, not its old
    // row number.
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(removed[0][2].toInt(), 3);
    EXPECT_EQ(list.displayPaths(), (QStringList{QString::fromStdString(a.path), QString::fromStdString(c.path)}));
    EXPECT_EQ(list.selectedPathList(), QStringList{QString::fromStdString(c.path)});
    ASSERT_NE(model.report(), nullptr);
    EXPECT_EQ(paths(model.report()->entries), (std::vector<std::string>{a.path, c.path}));
    // 9000 + 2000 bytes are left, which gives 11 KB in all three figures.
    EXPECT_EQ(model.summaryLine().toStdString(),
              "2 projects · 2 items · File size 11 KB · Disk usage 11 KB · Estimated reclaimable 11 KB");
    // The shortened report starts a new dating run, so the model counts as undated until that run
    // has ended.
    EXPECT_FALSE(model.dated());
    settled(model.datingDone());
    EXPECT_TRUE(model.dated());
}

// Another program deletes a listed folder after the scan, before the removal: the removal finds
// it gone, and it leaves the rows, the selection and the figures as the removed one does. A
// folder that could not go stays listed and selected.
TEST(ProjectCleanupModelGone, AFolderGoneBeforeTheRemovalLeavesTheRowsSelectionAndFigures) {
    // Real folders are needed because the fake cleanup is told below to look at the disk. The
    // other tests use paths that need not exist.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::string base = root.path().toStdString();
    FakePluginContext fake{ProjectCleanupPlugin::metadata()};
    ProjectCleanupModel model{fake.context(), base};
    const auto a = entry(base + "/a/node_modules", 9000);
    const auto b = entry(base + "/b/node_modules", 4000);
    const auto c = entry(base + "/c/node_modules", 2000);
    for (const auto& e : {a, b, c}) std::filesystem::create_directories(e.path);
    fake.engine().setOutcome(outcomeOf(report(base, {a, b, c})), engine::ScanKind::projectArtifacts(base));
    fake.cleanup().setSeesTheDisk(true);
    // The three folders are to end in three ways: a is gone and skipped, b is moved, c fails. Only
    // c may stay in the list.
    fake.cleanup().setFailures({{c.path, "changed since scan"}});
    settled(model.runScan());
    settled(model.datingDone());
    ProjectCleanupList& list = *model.list();
    for (const auto& e : {a, b, c}) list.toggle(QString::fromStdString(e.path));
    ASSERT_EQ(list.selectedPathList().size(), 3);

    // Must come after the scan and the ticks and before the removal. Any earlier, and it would no
    // longer test a folder that vanished behind the page's back.
    std::filesystem::remove_all(a.path);
    settled(model.runMoveToTrash({a.path, b.path, c.path}));

    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->skippedCount, 1);
    EXPECT_EQ(list.displayPaths(), QStringList{QString::fromStdString(c.path)});
    EXPECT_EQ(list.selectedPathList(), QStringList{QString::fromStdString(c.path)});
    ASSERT_NE(model.report(), nullptr);
    EXPECT_EQ(paths(model.report()->entries), std::vector<std::string>{c.path});
    EXPECT_TRUE(model.summaryLine().startsWith(QStringLiteral("1 project · 1 item · "))) << model.summaryLine().toStdString();
    // Only the folder that went counts as cleaned.
    EXPECT_EQ(model.lastCleanedCount(), 1);
    // The removal started another dating run, so the test lets it end before the model and the
    // temporary folder are destroyed.
    settled(model.datingDone());
}

// A second preview shown while the first one's dates are still being read: whichever run ends
// first, the rows show the second report's dates and no other.
TEST_F(ProjectCleanupModelTest, ASecondPreviewShowsItsOwnDatesOnly) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string root = home.path().toStdString();
    // Makes the folder and sets its change time. The extra hour keeps the count clear of a day's
    // edge: 3 days become 73 hours, which is still 3 whole days however long the test takes.
    const auto folderChangedDaysAgo = [&](const std::string& path, int days) {
        std::filesystem::create_directories(path);
        const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * days + 1);
        std::filesystem::last_write_time(path, then);
    };
    folderChangedDaysAgo(root + "/web/node_modules", 40);
    folderChangedDaysAgo(root + "/web/dist", 3);
    model.setEnglish(true);
    primeScan("/p", report("/p", {entry(root + "/web/node_modules", 9000)}));
    // The dates of this first preview are deliberately not waited for, so their run may still be
    // going when the second preview is shown.
    settled(model.runScan());
    // The second preview finds the build folder instead, changed three days ago.
    primeScan("/p", report("/p", {entry(root + "/web/dist", 9000)}));
    settled(model.runScan());
    settled(model.datingDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.dated(); }, 30000));
    ProjectCleanupList& list = *model.list();
    ASSERT_EQ(list.rowCount(), 2);
    // A late result of the first run would show here as 40 days, since both previews list the same
    // project "/web" and differ only in the folder found in it.
    EXPECT_EQ(list.data(list.index(0), static_cast<int>(ProjectCleanupList::Role::IdleText)).toString(), "Unchanged for 3 days");
}

// The application quits while the projects move to the Trash: its event loop stops, so nothing
// reaches the main thread any more, and the models are taken down. The move still ends and is
// recorded, and the last-cleaned line's figures are recorded with it, so the next start shows
// this clean, as the history does.
TEST_F(ProjectCleanupModelTest, LastCleanedFiguresAreWrittenWithTheMoveWhenTheApplicationQuitsDuringIt) {
    const auto a = entry("/p/a/node_modules", 4000);
    const auto b = entry("/p/b/node_modules", 3000);
    primeScan("/p", report("/p", {a, b}));
    fake.cleanup().setFailures({{b.path, "changed since scan"}});
    // Held by pointer so that the test can destroy the model at a chosen moment, in the middle of
    // its removal.
    auto moving = std::make_unique<ProjectCleanupModel>(fake.context(), "/p");
    settled(moving->runScan());
    const double before = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();

    // The plain slot is used because its caller gets no future, as on the page. Waiting through
    // `settled` would process events and hide the very case under test.
    moving->moveToTrash({QString::fromStdString(a.path), QString::fromStdString(b.path)});
    // No event is processed from here on, as after a quit.
    EXPECT_TRUE(sorvi::testing::waitUntil([&] { return fake.settings().get(ProjectCleanupModel::lastCleanedCountKey) == 1; }))
        << "the figures were left to a continuation that never runs after a quit";
    // The model goes while the end of its task is still undelivered, so whatever is delivered
    // later must not touch it.
    moving.reset();

    // Shares the fake context, and so its settings, with the model that is gone. Its figures can
    // only come from what was written there.
    ProjectCleanupModel next(fake.context(), "/p");
    EXPECT_EQ(next.lastCleanedCount(), 1);
    // Only a's 4000 bytes count. b failed, so its 3000 are not claimed as cleaned.
    EXPECT_EQ(next.lastCleanedBytes(), 4000);
    EXPECT_GE(next.lastScanDate(), before);
    const std::string line = next.headline().toStdString();
    EXPECT_TRUE(line.starts_with("Last cleanup ") && line.ends_with(" · moved 1 item to Trash · disk usage 4 KB")) << line;
    // The task's end reaches the fake service once events run again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.tasks().status().current(); }, 30000));
}

// Settings written through the host's settings service, recording the order of the writes.
class RecordingDefaults final : public platform::SettingsStore {
public:
    [[nodiscard]] std::optional<platform::SettingValue> value(std::string_view key) const override { return m_inner.value(key); }
    [[nodiscard]] std::vector<std::string> keys() const override { return m_inner.keys(); }
    [[nodiscard]] platform::SettingValue::Dictionary values() const override { return m_inner.values(); }
    [[nodiscard]] platform::Status update(const std::function<void(platform::SettingValue::Dictionary&)>& change) override {
        // The values before and after the change are compared, since `change` edits the whole
        // dictionary and does not say which keys it touched. A key set to the value it already had
        // is not recorded, nor is one that was removed.
        const auto before = m_inner.values();
        auto status = m_inner.update(change);
        for (const auto& [key, value] : m_inner.values()) {
            const auto old = before.find(key);
            if (old == before.end() || !(old->second == value)) written.push_back(key);
        }
        return status;
    }
    // Grows over all updates and is never cleared. Keys changed by separate updates stand in the
    // order of the writes, while keys changed within one update follow the dictionary's own order.
    std::vector<std::string> written;

private:
    pluginkit::InMemoryDefaults m_inner;
};

TEST(ProjectCleanupModelCounters, ASkippedItemStaysAndTheCountersAreWrittenInOrder) {
    FakePluginContext fake{ProjectCleanupPlugin::metadata()};
    auto defaults = std::make_shared<RecordingDefaults>();
    // The host's own settings service is used here in place of a fake, so the schema and the key
    // prefix are tested too: "lastScanDate" of the plugin "purge" is stored as
    // "plugin.purge.lastScanDate".
    auto settings = std::make_shared<pluginhost::HostSettings>("purge", ProjectCleanupPlugin::metadata().settingsSchema, defaults);
    pluginkit::PluginServices services;
    // The fakes are kept under their own types, because the services are moved into the context
    // further down and the test still has to set and read them.
    auto tasks = std::make_shared<pluginkit::FakeTasks>();
    auto files = std::make_shared<pluginkit::FakeFiles>();
    auto cleanupService = std::make_shared<pluginkit::FakeCleanup>();
    auto engineService = std::make_shared<pluginkit::FakeScanning>();
    services.tasks = tasks;
    services.files = files;
    // One object serves both trash and deletion, so its record shows a request whichever of the
    // two the model uses.
    services.trash = cleanupService;
    services.deletion = cleanupService;
    services.settings = settings;
    services.engine = engineService;
    services.router = std::make_shared<pluginkit::FakeRouter>();
    auto context = std::make_shared<pluginkit::PluginContext>(ProjectCleanupPlugin::metadata(), std::move(services));

    const auto a = entry("/p/a/node_modules", 4000);
    const auto b = entry("/p/b/node_modules", 3000);
    const auto c = entry("/p/c/node_modules", 2000);
    engineService->setOutcome(outcomeOf(report("/p", {a, b, c})), engine::ScanKind::projectArtifacts("/p"));
    cleanupService->setFailures({{b.path, "changed since scan"}});
    {
        // The inner block ends this model's life before the next one is made, so the second model
        // cannot share anything with it but the stored settings.
        ProjectCleanupModel model(context, "/p");
        EXPECT_EQ(model.lastScanDate(), 0);
        EXPECT_EQ(model.lastCleanedCount(), 0);
        EXPECT_EQ(model.lastCleanedBytes(), 0);
        settled(model.runScan());
        const double before = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
        settled(model.runMoveToTrash({a.path, b.path}));
        // b stays because its removal failed, c because nobody asked for it. Only a, which was
        // moved, leaves the report.
        EXPECT_EQ(paths(model.report()->entries), (std::vector<std::string>{b.path, c.path}));
        EXPECT_EQ(model.lastCleanedCount(), 1);
        EXPECT_EQ(model.lastCleanedBytes(), 4000);
        EXPECT_GE(model.lastScanDate(), before);
        // The list holds three keys, so the scan before the removal wrote no setting. The date
        // comes first and the bytes last.
        EXPECT_EQ(defaults->written, (std::vector<std::string>{"plugin.purge.lastScanDate", "plugin.purge.lastCleanedCount",
                                                               "plugin.purge.lastCleanedBytes"}));
        // The receipt lists the failure; a new scan clears it.
        ASSERT_TRUE(model.lastReceipt());
        EXPECT_EQ(model.lastReceipt()->succeededCount, 1);
        // Choosing a folder clears the report but keeps the receipt.
        files->chosenFolder = "/elsewhere";
        settled(model.runChooseFolder());
        EXPECT_FALSE(model.hasReport());
        EXPECT_TRUE(model.hasReceipt());
        // Without a report nothing is sent: the path comes back skipped and the counters stay.
        settled(model.runMoveToTrash({c.path}));
        // Choosing another folder dropped the report, so no path counts as shown any more, not
        // even c, which was listed a moment ago. A removal always needs a current preview.
        EXPECT_EQ(model.lastReceipt()->skippedCount, 1);
        EXPECT_EQ(cleanupService->trashRequests().size(), 1u);
        EXPECT_EQ(model.lastCleanedCount(), 1);
    }
    // A new model reads the counters back.
    ProjectCleanupModel again(context, "/p");
    EXPECT_EQ(again.lastCleanedCount(), 1);
    EXPECT_EQ(again.lastCleanedBytes(), 4000);
    EXPECT_GT(again.lastScanDate(), 0);
}

TEST(ProjectCleanupPluginTest, MetadataAndThePrimaryActionFollowTheReport) {
    const auto& metadata = ProjectCleanupPlugin::metadata();
    EXPECT_EQ(metadata.id.rawValue, "purge");
    EXPECT_EQ(metadata.name.zh, "项目瘦身");
    EXPECT_EQ(metadata.shortcut->key, "7");
    EXPECT_EQ(metadata.disclosure.changes, std::set<pluginkit::PluginChange>{pluginkit::PluginChange::MovesToTrash});
    // The three settings are the last scan date, the cleaned count and the cleaned bytes. The
    // index below also fixes their order in the schema.
    ASSERT_EQ(metadata.settingsSchema.size(), 3u);
    EXPECT_EQ(metadata.settingsSchema[2]->name(), "lastCleanedBytes");

    FakePluginContext fake{metadata};
    ProjectCleanupPlugin plugin(fake.context());
    // Building the plugin does not yet build the page model. The first call of `model()` does
    // that, and the primary action must be available before it.
    EXPECT_FALSE(plugin.hasModel());
    auto action = plugin.primaryAction();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->title.en, "Preview Project Files");
    // Asks the model for its folder, since the plugin chooses the starting path itself. A fixed
    // path here could miss the root the scan asks for.
    fake.engine().setOutcome(outcomeOf(report(plugin.model().scanPath().toStdString(), {})),
                             engine::ScanKind::projectArtifacts(plugin.model().scanPath().toStdString()));
    // The action only starts the preview and returns no future, so the test waits until the model
    // has a report. An empty report is enough for that.
    action->perform();
    EXPECT_TRUE(QTest::qWaitFor([&] { return plugin.model().hasReport(); }, 30000));
    // The action is fetched again because the one taken earlier keeps the title it was made with.
    EXPECT_EQ(plugin.primaryAction()->title.en, "Re-preview");
    EXPECT_EQ(plugin.makeView().component, ProjectCleanupPlugin::pageComponent());
}

}  // namespace
}  // namespace sorvi::projectcleanup
