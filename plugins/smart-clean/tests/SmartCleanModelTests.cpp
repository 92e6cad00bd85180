/*
 * Checks the Smart Clean page model, its plugin and its texts without touching a real disk
 * cleanup. The model tests put a scan outcome into a fake plugin context, run a preview or a
 * clean, wait while the event loop turns, and then read the model together with what the fake
 * recorded: scans, deletions, task specs and settings. A clean is followed by a closing scan, so
 * an outcome set between the preview and the clean is the one that closing scan delivers. The
 * other tests call the static text, pruning and partial-row functions directly, and two of them
 * also read the page's QML sources.
 */
#include <QDir>
#include <QDirIterator>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/scan-model/SizeText.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/WaitUntil.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "plugins/smart-clean/SmartCleanTexts.h"
#include "platform/testing/TempDir.h"

namespace sorvi::smartclean {
namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::FakePluginContext;
using previews::CleanPreviewEntry;
using previews::CleanPreviewReport;
using Status = previews::CleanPreviewEntryStatus;
using scan::AppResolvedLanguage;
using scan::CleanupDestination;

// Waits by running the Qt event loop rather than blocking, because the model's continuations are
// delivered to this thread and would never run under a plain blocking wait. The limit is 30
// seconds. It uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a
// value. For a void future the return statement is compiled out.
template <typename T>
T settled(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

// Builds one preview row. The id is derived from the path, so rows with different paths get
// different ids. Passing no value for the bytes makes a row of unknown size, which is not the same
// as a row of 0 bytes.
CleanPreviewEntry entry(const std::string& path, Status status, std::optional<std::int64_t> bytes = 1000,
                        std::optional<std::string> note = std::nullopt, const std::string& section = "User Caches") {
    return CleanPreviewEntry(path + "#id", section, path, std::move(note), status, bytes, 1, false, {});
}

// Builds a report with a fixed time stamp in seconds since the epoch; the model gives that stamp
// in milliseconds, so 1000 here reads back as 1,000,000. The default estimate of 999999 matches no
// sum of the rows used in these tests, which shows at once when a figure was taken from the report
// instead of from the selected rows.
CleanPreviewReport report(std::vector<CleanPreviewEntry> entries, std::int64_t stampSeconds = 1000,
                          scan::AggregateReclaimable estimate = scan::AggregateReclaimable::exact(999999),
                          std::optional<std::int64_t> observed = std::nullopt, bool partial = false) {
    return CleanPreviewReport(std::move(entries), CleanPreviewReport::Clock::time_point(std::chrono::seconds(stampSeconds)),
                              std::nullopt, estimate, observed, partial);
}

// With no value the outcome carries no result at all, as when a scan ends without a report. That
// differs from passing report({}), which is a real report that happens to have no rows, and the
// model treats the two differently.
EngineScanOutcome outcomeWith(std::optional<CleanPreviewReport> value) {
    EngineScanOutcome outcome;
    if (value) outcome.result = engine::AppScanResult(std::move(*value));
    return outcome;
}

// This is not the HOME the fixture sets, which is a temporary folder. Texts made by the model
// therefore show these paths in full, while tests that pass a home folder themselves can see it
// shortened to "~".
const std::string kHome = "/home/tester";

// A report with two suggested rows, one row to review and two excluded rows.
CleanPreviewReport mixedReport(std::int64_t stamp = 1000) {
    // The three sizes differ so that a sum tells which rows went into it: pip and thumbnails give
    // 2500, chromium and pip 6000. The two excluded rows have no size and add nothing to a sum.
    return report({entry(kHome + "/.cache/chromium", Status::Cleanable, 4000),
                   entry(kHome + "/.cache/pip", Status::Cleanable, 2000),
                   entry(kHome + "/.cache/thumbnails", Status::Review, 500),
                   entry(kHome + "/.cache/app-running", Status::Skipped, std::nullopt, "Application is running"),
                   entry(kHome + "/.local/share/Trash", Status::Info, std::nullopt)},
                  stamp);
}

// Points HOME at a temporary folder for the length of each test, so a model made in the test body
// takes its home from there. The fake context is a member and is therefore built before SetUp
// changes HOME. The earlier value is kept and put back afterwards, since the environment belongs
// to the whole test process.
class SmartCleanModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
    }
    void TearDown() override { qputenv("HOME", m_savedHome); }

    // Built from the plugin's real metadata, so the fake knows which settings the plugin declares
    // and which changes it discloses. It is protected because each TEST_F body is a class derived
    // from this fixture.
    FakePluginContext fake{SmartCleanPlugin::metadata(), ::testing::TempDir()};

private:
    QTemporaryDir m_home;
    QByteArray m_savedHome;
};

TEST_F(SmartCleanModelTest, PluginDescribesTheFeatureAndMakesOneModelLazily) {
    const auto& metadata = SmartCleanPlugin::metadata();
    EXPECT_EQ(metadata.id.rawValue, "clean");
    EXPECT_EQ(metadata.name.en, "Smart Clean");
    EXPECT_EQ(metadata.shortcut->key, "2");
    // ASSERT rather than EXPECT, because the next lines index into the list and would read past
    // its end if a setting were missing.
    ASSERT_EQ(metadata.settingsSchema.size(), 2u);
    EXPECT_EQ(metadata.settingsSchema[0]->name(), "lastCleanDate");
    EXPECT_EQ(metadata.settingsSchema[1]->name(), "lastCleanCount");
    // Both changes must be disclosed for both cleanup methods to work. The test of a refused
    // removal below narrows this set to MovesToTrash, and a permanent deletion is then turned
    // away.
    EXPECT_EQ(metadata.disclosure.changes,
              (std::set{pluginkit::PluginChange::MovesToTrash, pluginkit::PluginChange::DeletesPermanently}));

    SmartCleanPlugin plugin(fake.context());
    // Constructing the plugin must not make the model. Asking for the primary action does, because
    // the action's title depends on whether a report exists.
    EXPECT_FALSE(plugin.hasModel());
    auto action = plugin.primaryAction();
    ASSERT_TRUE(action.has_value());
    EXPECT_TRUE(plugin.hasModel());
    EXPECT_EQ(action->title.en, "Preview Cleanup Items");
    EXPECT_EQ(action->title.zh, "预览清理项目");
    EXPECT_EQ(plugin.makeView().model, &plugin.model());
    // Two calls must give the same model pointer. A view that made its own model would lose the
    // report and the selection each time the page was opened.
    EXPECT_EQ(plugin.makeView().model, plugin.makeView().model);

    // An empty report is still a report.
    fake.engine().setOutcome(outcomeWith(report({})), engine::ScanKind::smartClean());
    // The title changes only once the preview has delivered its report, so the future has to
    // settle before the action is read again.
    settled(plugin.model().runPreview());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Re-preview");
    EXPECT_EQ(plugin.primaryAction()->title.zh, "重新预览");
    // After the model has been made and a preview has run, no settings key may have been used that
    // the metadata's schema does not declare.
    EXPECT_TRUE(fake.settings().undeclaredKeys().empty());
}

// The last-clean line is built wholly in the language asked for, its relative time included,
// whatever language the process itself runs in.
TEST(SmartCleanTextsTest, LastCleanLineIsWhollyInTheAskedLanguage) {
    // The same instant is used to compute the date and is passed in as the current time, so the
    // distance is ten seconds however slowly the test runs. Ten seconds falls in the "just now"
    // range.
    const auto now = std::chrono::system_clock::now();
    const double tenSecondsAgo = std::chrono::duration<double>((now - std::chrono::seconds(10)).time_since_epoch()).count();
    EXPECT_EQ(SmartCleanTexts::lastCleanLine(tenSecondsAgo, 2, now, AppResolvedLanguage::Chinese), "上次清理 刚刚 · 处理 2 项");
    EXPECT_EQ(SmartCleanTexts::lastCleanLine(tenSecondsAgo, 2, now, AppResolvedLanguage::English),
              "Last cleaned just now · 2 items");
}

// Every text built from a count: English takes the singular for exactly one, Chinese stays as it is.
TEST(SmartCleanTextsTest, EnglishCountsOfOneTakeTheSingular) {
    using Destination = scan::CleanupDestination;
    const auto now = std::chrono::system_clock::now();
    const double tenSecondsAgo = std::chrono::duration<double>((now - std::chrono::seconds(10)).time_since_epoch()).count();
    const auto english = AppResolvedLanguage::English;
    const auto chinese = AppResolvedLanguage::Chinese;
    // With no Trash row selected the message stays a single sentence. The extra sentence about
    // emptying the Trash has its own test further down.
    const auto none = SmartCleanTexts::TrashRow::NotSelected;
    // One count with its three English texts. The count is signed because lastCleanLine takes a
    // signed number, while confirmationMessage takes a size, hence the cast in the loop; the table
    // holds no negative count.
    struct Case {
        std::int64_t n;
        std::string last, trash, permanent;
    };
    // Zero is in the table because it takes the plural in English: "0 items", "1 item", "2 items".
    // A test written as "more than one" would get zero wrong. The Chinese texts are built from the
    // number alone, since their wording does not change.
    for (const Case& c : {
             Case{0, "Last cleaned just now · 0 items", "The selected 0 items will move to Trash.",
                  "The selected 0 items will be permanently deleted and cannot be restored from Trash."},
             Case{1, "Last cleaned just now · 1 item", "The selected 1 item will move to Trash.",
                  "The selected 1 item will be permanently deleted and cannot be restored from Trash."},
             Case{2, "Last cleaned just now · 2 items", "The selected 2 items will move to Trash.",
                  "The selected 2 items will be permanently deleted and cannot be restored from Trash."},
         }) {
        const auto size = static_cast<std::size_t>(c.n);
        const std::string k = std::to_string(c.n);
        EXPECT_EQ(SmartCleanTexts::lastCleanLine(tenSecondsAgo, c.n, now, english), c.last);
        EXPECT_EQ(SmartCleanTexts::lastCleanLine(tenSecondsAgo, c.n, now, chinese), "上次清理 刚刚 · 处理 " + k + " 项");
        EXPECT_EQ(SmartCleanTexts::confirmationMessage(Destination::Trash, size, none, english), c.trash);
        EXPECT_EQ(SmartCleanTexts::confirmationMessage(Destination::Trash, size, none, chinese), "会把选中的 " + k + " 项移到回收站。");
        EXPECT_EQ(SmartCleanTexts::confirmationMessage(Destination::Permanent, size, none, english), c.permanent);
        EXPECT_EQ(SmartCleanTexts::confirmationMessage(Destination::Permanent, size, none, chinese),
                  "会直接删除选中的 " + k + " 项，无法从回收站恢复。");
    }
}

TEST_F(SmartCleanModelTest, ModelStartsFromTheStoredDateAndCount) {
    {
        // This model lives in its own scope and is gone before the settings are written, so the
        // figures checked later can only come from the store as read by a newly made model.
        SmartCleanModel fresh(fake.context());
        EXPECT_EQ(fresh.lastCleanDate(), 0);
        EXPECT_EQ(fresh.lastCleanCount(), 0);
        fresh.setEnglish(true);
        EXPECT_EQ(fresh.lastCleanText(), "Not cleaned yet");
        fresh.setEnglish(false);
        EXPECT_EQ(fresh.lastCleanText(), "还没清理过");
        EXPECT_FALSE(fresh.hasReport());
        EXPECT_TRUE(fake.engine().scans().empty()) << "creating the model starts nothing";
    }
    // Both values are stored before the second model is made, which has to show them straight
    // away, without a preview or a clean.
    fake.settings().set(SmartCleanModel::lastCleanDateKey, 1.7e9);
    fake.settings().set(SmartCleanModel::lastCleanCountKey, std::int64_t{12});
    SmartCleanModel stored(fake.context());
    EXPECT_EQ(stored.lastCleanDate(), 1.7e9);
    EXPECT_EQ(stored.lastCleanCount(), 12);
    // Only the start and the end of the line are compared. The part between them is the time since
    // a fixed date, which changes with the day the test runs.
    EXPECT_TRUE(stored.lastCleanText().startsWith("Last cleaned "));
    EXPECT_TRUE(stored.lastCleanText().endsWith(" · 12 items"));
}

// How a preview's task outcome changes the report.
TEST_F(SmartCleanModelTest, PreviewOutcomesFollowTheStateTable) {
    // One row of the state table: whether a report was already shown, how the second preview ends,
    // what it delivers, and the stamp the model must show afterwards. The stamp is what tells the
    // earlier report (1000) from the delivered one (2000).
    struct Case {
        const char* name;
        bool hadReport;
        bool cancel;
        bool blocked;
        std::optional<CleanPreviewReport> delivered;
        std::optional<std::int64_t> expectedStamp;  // seconds; none: no report
    };
    // The rule behind the table: a finished preview replaces the report, even with an empty one. A
    // cancelled preview replaces it when it delivers rows, or when there was nothing to lose. A
    // refused preview, or one without a result, changes nothing. For example, a cancelled empty
    // report stamped 2000 leaves the earlier one at 1000, but becomes the report when there was
    // none.
    const std::vector<Case> cases{
        {"finished replaces", true, false, false, mixedReport(2000), 2000},
        {"finished empty replaces", true, false, false, report({}, 2000), 2000},
        {"finished first", false, false, false, mixedReport(2000), 2000},
        {"finished without a smart clean result keeps", true, false, false, std::nullopt, 1000},
        {"cancelled empty keeps the previous", true, true, false, report({}, 2000), 1000},
        {"cancelled empty without previous becomes the report", false, true, false, report({}, 2000), 2000},
        {"cancelled with rows replaces", true, true, false, mixedReport(2000), 2000},
        {"cancelled without result changes nothing", false, true, false, std::nullopt, std::nullopt},
        {"refused changes nothing", true, false, true, mixedReport(2000), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own context and model, so a block, a cancellation or a report from
        // one case can't reach the next.
        FakePluginContext context(SmartCleanPlugin::metadata(), ::testing::TempDir());
        SmartCleanModel model(context.context());
        if (c.hadReport) {
            // The earlier report is delivered before cancellation or blocking is switched on
            // below. Otherwise those would hit this preview too, and the case would start without
            // the report it is meant to keep.
            context.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
            settled(model.runPreview());
            ASSERT_TRUE(model.hasReport());
        }
        context.engine().setOutcome(outcomeWith(c.delivered), engine::ScanKind::smartClean());
        context.tasks().setCancelAtCheck(c.cancel ? std::optional<int>(1) : std::nullopt);
        context.tasks().setBlocked(c.blocked);
        settled(model.runPreview());
        if (c.expectedStamp) {
            ASSERT_TRUE(model.hasReport());
            // The table holds seconds and the model gives milliseconds, so an expected stamp of
            // 2000 is compared as 2,000,000.
            EXPECT_EQ(model.reportStamp(), *c.expectedStamp * 1000);
        } else {
            EXPECT_FALSE(model.hasReport());
        }
    }
}

TEST_F(SmartCleanModelTest, CleanSendsTheConfirmedMethodWithASelectionEstimateAndKeepsTheResult) {
    SmartCleanModel model(fake.context());
    fake.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
    settled(model.runPreview());
    // One of the two rows cleaned below fails, so the receipt has to hold one success and one
    // failure, and the last-clean count has to be 1 although two rows were requested.
    fake.cleanup().setFailures({{kHome + "/.cache/thumbnails", "changed since the scan"}});

    // The confirmation showed the Trash; Settings change while the cleanup runs.
    fake.cleanup().setPreferred(CleanupDestination::Permanent);
    // Sets what the closing scan will find. Its stamp of 3000 differs from the reviewed report's
    // 1000, so the checks below can tell that the removal carried the report the user saw, while
    // the page ends up showing the newer one.
    fake.engine().setOutcome(outcomeWith(report({entry(kHome + "/.cache/thumbnails", Status::Review, 500)}, 3000)),
                             engine::ScanKind::smartClean());
    const std::vector<std::string> paths{kHome + "/.cache/pip", kHome + "/.cache/thumbnails"};
    settled(model.runClean(paths, CleanupDestination::Trash));

    const auto deletions = fake.cleanup().deletions();
    // Guards the call to front() on the next line, which has no defined result on an empty list.
    ASSERT_EQ(deletions.size(), 1u);
    const auto& [request, destination] = deletions.front();
    EXPECT_EQ(destination, CleanupDestination::Trash);
    EXPECT_EQ(request.paths, paths);
    EXPECT_EQ(request.scope, cleanup::CleanupPlanScope::SmartClean);
    EXPECT_EQ(request.source, scan::ScanItemSource::smartCleanup());
    EXPECT_EQ(request.rationale, scan::DeletionRationale::RegenerableData);
    EXPECT_EQ(request.route, "smart-clean");
    ASSERT_TRUE(request.payloadAs<CleanPreviewReport>());
    // The removal route acts on the rows of this payload, so it must be the whole reviewed report
    // and not a trimmed or rescanned one.
    EXPECT_EQ(*request.payloadAs<CleanPreviewReport>(), mixedReport(1000));
    // The selected rows' 2000 + 500 bytes, not the report's 999999.
    EXPECT_EQ(request.estimatedBytes, scan::AggregateReclaimable::upperBound(2500));
    EXPECT_TRUE(fake.cleanup().trashRequests().empty()) << "both methods go through the deletion service";

    ASSERT_TRUE(model.lastReceipt().has_value());
    EXPECT_EQ(model.lastReceipt()->succeededCount, 1);
    EXPECT_EQ(model.lastReceipt()->failedCount, 1);
    EXPECT_EQ(model.lastCleanCount(), 1);
    // The value only has to be later than a date in the past, because the model takes the real
    // time of the cleanup, which the test can't know exactly.
    EXPECT_GT(model.lastCleanDate(), 1.7e9);
    // The settings must agree with what the model shows. A later start reads its figures from the
    // settings, so a difference here would show up only after a restart.
    EXPECT_EQ(fake.settings().get(SmartCleanModel::lastCleanCountKey), 1);
    EXPECT_EQ(fake.settings().get(SmartCleanModel::lastCleanDateKey), model.lastCleanDate());
    EXPECT_EQ(model.reportStamp(), 3000 * 1000) << "the closing scan's report is shown";
    // One scan for the preview and one closing scan after the removal. The clean adds no scan of
    // its own beforehand, because a report was already there.
    EXPECT_EQ(fake.engine().scans().size(), 2u);
    const auto& spec = fake.tasks().startedSpecs().back();
    EXPECT_EQ(spec.title.en, "Moving to Trash");
    EXPECT_EQ(spec.title.zh, "正在移到回收站");
    // Unlike a preview, a running cleanup is started as a task that can't be cancelled.
    EXPECT_FALSE(spec.canCancel);
    EXPECT_EQ(model.receiptMap().value("destination").toString(), "trash");

    // The next cleanup takes the method its own confirmation showed.
    settled(model.runClean({kHome + "/.cache/thumbnails"}, CleanupDestination::Permanent));
    EXPECT_EQ(fake.cleanup().deletions().back().second, CleanupDestination::Permanent);
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.en, "Cleaning");

    // A new preview clears the receipt even when it is refused.
    fake.tasks().setBlocked(true);
    settled(model.runPreview());
    EXPECT_FALSE(model.hasReceipt());
}

// The application quits while the clean runs: its event loop stops, so nothing reaches the main
// thread any more, and the models are taken down. The removal still ends and is recorded, and
// the last-clean figures are recorded with it, so the next start shows this clean, as the
// history does.
TEST_F(SmartCleanModelTest, LastCleanFiguresAreWrittenWithTheRemovalWhenTheApplicationQuitsDuringTheClean) {
    // Held by pointer so that the test can destroy the model at a chosen moment, before any
    // further event has been processed.
    auto model = std::make_unique<SmartCleanModel>(fake.context());
    fake.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
    settled(model->runPreview());
    // Known earlier figures are written first. The count has to go from 12 to 2, so the wait below
    // can't be satisfied by a value that was already there.
    fake.settings().set(SmartCleanModel::lastCleanDateKey, 1.7e9);
    fake.settings().set(SmartCleanModel::lastCleanCountKey, std::int64_t{12});

    model->clean({QString::fromStdString(kHome + "/.cache/chromium"), QString::fromStdString(kHome + "/.cache/pip")},
                 QStringLiteral("trash"));
    // No event is processed from here on, as after a quit.
    EXPECT_TRUE(sorvi::testing::waitUntil([&] { return fake.settings().get(SmartCleanModel::lastCleanCountKey) == 2; }))
        << "the figures were left to a continuation that never runs after a quit";
    // The model goes before the event loop runs again. Anything it had left for a continuation on
    // this thread would be lost now, which is why the stored figures were awaited first.
    model.reset();

    SmartCleanModel next(fake.context());
    // Neither chromium nor pip was set to fail, so both count. The number comes from the settings,
    // because this model has run no clean of its own.
    EXPECT_EQ(next.lastCleanCount(), 2);
    EXPECT_GT(next.lastCleanDate(), 1.7e9);
    EXPECT_EQ(next.lastCleanText(), "Last cleaned just now · 2 items");
    // The task's end reaches the fake service once events run again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.tasks().status().current(); }, 30000));
}

TEST_F(SmartCleanModelTest, RemovedRowsLeaveTheReportWhenTheClosingScanYieldsNothing) {
    SmartCleanModel model(fake.context());
    fake.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
    settled(model.runPreview());
    const double before = model.reportStamp();
    // The closing scan will deliver no result, so the model can't take over a new report and has
    // to derive one from the old report and the receipt.
    fake.engine().setOutcome(outcomeWith(std::nullopt), engine::ScanKind::smartClean());
    // Pip fails, so it must stay both in the list and in the selection, while chromium, the other
    // selected row, leaves both.
    fake.cleanup().setFailures({{kHome + "/.cache/pip", "in use"}});
    settled(model.runClean({kHome + "/.cache/chromium", kHome + "/.cache/pip"}, CleanupDestination::Permanent));

    ASSERT_TRUE(model.report().has_value());
    std::vector<std::string> left;
    for (const auto& e : model.report()->entries()) left.push_back(e.path());
    EXPECT_EQ(left, (std::vector<std::string>{kHome + "/.cache/pip", kHome + "/.cache/thumbnails",
                                              kHome + "/.cache/app-running", kHome + "/.local/share/Trash"}));
    EXPECT_NE(model.reportStamp(), before) << "a new report";
    EXPECT_EQ(model.selectedPaths(), QStringList{QString::fromStdString(kHome + "/.cache/pip")});
    // The estimate is added up again from what is left: pip's 2000 and thumbnails' 500 give 2500.
    // The rows of unknown size add nothing, and the old report's 999999 must not be carried over.
    EXPECT_EQ(model.report()->estimatedReclaimable(), scan::AggregateReclaimable::upperBound(2500));
    EXPECT_EQ(model.lastCleanCount(), 1);
}

// A row the run removed in part: the page lists it under the receipt with what went and what
// stayed (at most three entries, then a count of the others), in the page's language, and a
// new preview clears it with the receipt.
TEST_F(SmartCleanModelTest, ARowRemovedInPartIsListedWithWhatWentAndWhatStayed) {
    SmartCleanModel model(fake.context());
    fake.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
    settled(model.runPreview());
    const std::string chromium = kHome + "/.cache/chromium";
    // Read from the environment the fixture changed, so the expected titles are built with the
    // same home as the model's. The rows lie below another folder, so their paths appear in full.
    const std::string home = QDir::homePath().toStdString();
    // Five entries stay behind, two more than the page lists by name. That is enough to show both
    // the cut after three and the line that counts the others.
    std::vector<cleanup::CleanupItemReceipt> stayed;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        stayed.push_back({chromium + "/" + name, cleanup::CleanupItemResult::Failed, std::string("Permission denied")});
    }
    // The fake reports the row as removed in part: 299 items and 1,228,800 bytes went, and the
    // five entries above stayed.
    fake.cleanup().setRemovedInPart({{chromium, {{299, 1'228'800}, stayed}}});
    settled(model.runClean({chromium}, CleanupDestination::Permanent));

    const QVariantList rows = model.partialRows();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap row = rows[0].toMap();
    EXPECT_EQ(row.value("path").toString().toStdString(), chromium);
    // The title is given all five entries that stayed, although the lines below it name only three
    // of them.
    EXPECT_EQ(row.value("title").toString().toStdString(),
              SmartCleanTexts::partialRowTitle(chromium, home, 299, 1'228'800, 5, true, AppResolvedLanguage::English));
    const QStringList lines = row.value("stayed").toStringList();
    // Three named entries and one closing line make four. Five stayed and three are named, so the
    // closing line says 2.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].toStdString(),
              SmartCleanTexts::stayedLine(chromium + "/a", home, "Permission denied", AppResolvedLanguage::English));
    EXPECT_EQ(lines[3], QStringLiteral("And 2 more stayed."));
    EXPECT_EQ(model.lastCleanCount(), 1) << "the row went, in part";
    // The spy is attached after the clean, so it counts only the signals sent by the language
    // switch on the next line.
    QSignalSpy texts(&model, &SmartCleanModel::textsChanged);
    model.setEnglish(false);
    EXPECT_GE(texts.count(), 1);
    EXPECT_EQ(model.partialRows()[0].toMap().value("stayed").toStringList()[3], QStringLiteral("另有 2 项保留。"));

    settled(model.runPreview());
    EXPECT_TRUE(model.partialRows().isEmpty());
}

// The closing scan still finds the emptied cache folders, at no bytes: they leave the list and
// the selection (no "Move to Trash" for 0 KB). A folder the run did not touch stays, whatever it
// weighs, and so does one the run emptied only in part.
TEST_F(SmartCleanModelTest, RowsTheRunEmptiedLeaveTheListAndTheSelection) {
    SmartCleanModel model(fake.context());
    fake.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
    settled(model.runPreview());
    ASSERT_EQ(model.selectedPaths().size(), 2) << "the suggested rows start selected";
    // What the closing scan finds. Chromium and pip were cleaned by the run and are now at 0
    // bytes, so they go. Thumbnails failed and stays. The folder named empty is also at 0 bytes
    // but was not part of the run, so it stays too: a size of 0 is not enough to drop a row.
    fake.engine().setOutcome(outcomeWith(report({entry(kHome + "/.cache/chromium", Status::Cleanable, 0),
                                                 entry(kHome + "/.cache/pip", Status::Cleanable, 0),
                                                 entry(kHome + "/.cache/thumbnails", Status::Review, 500),
                                                 entry(kHome + "/.cache/empty", Status::Cleanable, 0)},
                                                3000, scan::AggregateReclaimable::exact(500))),
                             engine::ScanKind::smartClean());
    fake.cleanup().setFailures({{kHome + "/.cache/thumbnails", "in use"}});
    settled(model.runClean({kHome + "/.cache/chromium", kHome + "/.cache/pip", kHome + "/.cache/thumbnails"},
                           CleanupDestination::Trash));

    ASSERT_TRUE(model.report().has_value());
    std::vector<std::string> left;
    for (const auto& e : model.report()->entries()) left.push_back(e.path());
    EXPECT_EQ(left, (std::vector<std::string>{kHome + "/.cache/thumbnails", kHome + "/.cache/empty"}));
    // Dropping the emptied rows keeps the closing scan's time. This differs from a clean whose
    // closing scan yields nothing, where the report left over gets a new stamp.
    EXPECT_EQ(model.reportStamp(), 3000 * 1000) << "still the closing scan's report";
    EXPECT_FALSE(model.selectedPaths().contains(QString::fromStdString(kHome + "/.cache/chromium")));
    EXPECT_FALSE(model.selectedPaths().contains(QString::fromStdString(kHome + "/.cache/pip")));
}

TEST_F(SmartCleanModelTest, CleanWithoutAReportScansFirstAndAnEmptySelectionStartsNothing) {
    SmartCleanModel model(fake.context());
    // An empty selection ends before a task is started. Without that check, a clean with no report
    // would scan first and then have nothing to remove.
    settled(model.runClean({}, CleanupDestination::Trash));
    EXPECT_TRUE(fake.tasks().startedSpecs().empty());
    EXPECT_TRUE(fake.cleanup().deletions().empty());

    fake.engine().setOutcome(outcomeWith(mixedReport(4000)), engine::ScanKind::smartClean());
    settled(model.runClean({kHome + "/.cache/pip"}, CleanupDestination::Trash));
    // With no report to send, the clean first has to scan for one. The second scan is the closing
    // one that every completed clean here ends with.
    EXPECT_EQ(fake.engine().scans().size(), 2u) << "one scan before the removal, one after";
    ASSERT_EQ(fake.cleanup().deletions().size(), 1u);
    EXPECT_EQ(*fake.cleanup().deletions().front().first.payloadAs<CleanPreviewReport>(), mixedReport(4000));
    // Only the requested row counts, so the estimate is pip's 2000 and not the 6500 of the three
    // rows with a known size.
    EXPECT_EQ(fake.cleanup().deletions().front().first.estimatedBytes, scan::AggregateReclaimable::upperBound(2000));
}

TEST_F(SmartCleanModelTest, ARefusedRemovalFailsTheTaskAndChangesNothing) {
    // A copy of the metadata that discloses only moves to the Trash. The fake context built from
    // it refuses a permanent deletion before one is recorded.
    pluginkit::PluginMetadata metadata = SmartCleanPlugin::metadata();
    metadata.disclosure.changes = {pluginkit::PluginChange::MovesToTrash};
    FakePluginContext narrow(metadata, ::testing::TempDir());
    SmartCleanModel model(narrow.context());
    narrow.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
    settled(model.runPreview());
    QSignalSpy problem(&narrow.tasks().status(), &pluginkit::PluginTaskStatus::problemChanged);
    settled(model.runClean({kHome + "/.cache/pip"}, CleanupDestination::Permanent));
    EXPECT_TRUE(narrow.cleanup().deletions().empty());
    // After a refusal no trace may remain: no receipt, no last-clean figures in the model or the
    // settings, and the report still carrying its first stamp. Otherwise the page would claim a
    // cleanup that never took place.
    EXPECT_FALSE(model.hasReceipt());
    EXPECT_EQ(model.lastCleanCount(), 0);
    EXPECT_EQ(model.lastCleanDate(), 0);
    EXPECT_EQ(model.reportStamp(), 1000 * 1000);
    EXPECT_EQ(narrow.settings().get(SmartCleanModel::lastCleanDateKey), 0.0);
}

TEST_F(SmartCleanModelTest, BucketsSelectionAndTextsInBothLanguages) {
    SmartCleanModel model(fake.context());
    fake.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
    settled(model.runPreview());
    const QString chromium = QString::fromStdString(kHome + "/.cache/chromium");
    const QString pip = QString::fromStdString(kHome + "/.cache/pip");
    const QString thumbs = QString::fromStdString(kHome + "/.cache/thumbnails");

    // The suggested rows are selected by default.
    EXPECT_EQ(model.selectedPaths(), (QStringList{chromium, pip}));
    EXPECT_EQ(model.suggestedRows()->count(), 2);
    EXPECT_EQ(model.reviewRows()->count(), 1);
    // Buckets are numbered 0 for suggested, 1 for review and 2 for excluded. The same order holds
    // for the labels in the table below and for setBucket.
    EXPECT_EQ(model.bucketPaths().at(2).toStringList().size(), 2);
    EXPECT_EQ(model.selectableCount(), 3) << "excluded rows are never selectable";
    // The selection is limited to rows of the report, so the unknown path is dropped without an
    // error and the count is 1 rather than 2.
    model.setSelectedPaths({pip, "/elsewhere"});
    EXPECT_EQ(model.selectedCount(), 1);
    EXPECT_EQ(model.selectedPaths(), QStringList{pip}) << "only rows are selected";
    model.selectAll();
    EXPECT_EQ(model.selectedPaths(), (QStringList{chromium, pip, thumbs})) << "both buckets";
    model.clearSelection();
    EXPECT_EQ(model.selectedPaths(), QStringList{});
    model.setSelectedPaths({pip});
    // The list is activated by row index, so the path is looked up first. Pip was selected on the
    // line before, and the click must therefore take it out again through the same selection the
    // model reports.
    model.suggestedRows()->activate(model.suggestedRows()->rowOfPath(pip));
    EXPECT_EQ(model.selectedPaths(), QStringList{}) << "a click toggles the row in the list";
    // The only path given is not a row, which leaves nothing selected, and the detail text must
    // then be empty instead of describing a selection of zero.
    model.setSelectedPaths({"/elsewhere"});
    EXPECT_TRUE(model.selectionDetail().isEmpty());

    // The texts expected in one language. The labels follow the bucket order. The summary is only
    // the beginning of the line, since the reclaimable figure comes after it and is covered by its
    // own test.
    struct Texts {
        bool english;
        const char* labels[3];
        const char* summary;
        const char* emptyTitle;
        const char* trashTitle;
        const char* trashMessage;
        const char* permanentTitle;
        const char* permanentMessage;
        const char* destructive;
        const char* cancellable;
        const char* processing;
    };
    const std::vector<Texts> table{
        {true,
         {"Suggested 2", "Needs Review 1", "Won't Auto-Clean 2"},
         "Suggested 2 · Review 1 · Excluded 2 · ",
         "No Excluded Items",
         "Move to Trash?",
         "The selected 3 items will move to Trash.",
         "Delete Permanently?",
         "The selected 3 items will be permanently deleted and cannot be restored from Trash.",
         "Delete Permanently",
         "Cancel anytime. The previous preview stays when you do.",
         "Processing the selected cleanup items."},
        {false,
         {"建议清理 2", "需要复核 1", "不会自动清理 2"},
         "建议 2 · 复核 1 · 排除 2 · ",
         "没有排除项",
         "移到回收站？",
         "会把选中的 3 项移到回收站。",
         "直接删除？",
         "会直接删除选中的 3 项，无法从回收站恢复。",
         "直接删除",
         "可随时取消；取消后保留上一次预览的结果。",
         "正在处理选中的清理项。"},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.english ? "en" : "zh");
        model.setEnglish(t.english);
        for (int b = 0; b < 3; ++b) EXPECT_EQ(model.bucketOptions().at(b).toMap().value("title"), QString::fromUtf8(t.labels[b]));
        EXPECT_TRUE(model.summaryText().startsWith(QString::fromUtf8(t.summary))) << model.summaryText().toStdString();
        // The empty title depends on the chosen bucket and not on whether that bucket is empty:
        // the excluded bucket holds two rows here, and the text is still the one for having none.
        model.setBucket(2);
        EXPECT_EQ(model.emptyTitle(), QString::fromUtf8(t.emptyTitle));
        model.setBucket(0);
        model.selectAll();  // three rows, none of them the Trash
        fake.cleanup().setPreferred(CleanupDestination::Permanent);
        // The model keeps the cleanup method it last read, so it has to be told to read the
        // preference again after each change. The title, message and button checked next all
        // follow from it.
        model.refreshDestination();
        EXPECT_EQ(model.confirmationTitle(), QString::fromUtf8(t.permanentTitle));
        EXPECT_EQ(model.confirmationMessage(), QString::fromUtf8(t.permanentMessage));
        EXPECT_EQ(model.destructiveTitle(), QString::fromUtf8(t.destructive));
        fake.cleanup().setPreferred(CleanupDestination::Trash);
        model.refreshDestination();
        EXPECT_EQ(model.confirmationTitle(), QString::fromUtf8(t.trashTitle));
        EXPECT_EQ(model.confirmationMessage(), QString::fromUtf8(t.trashMessage));
        // The last value says whether the task can be cancelled. True must give the text that
        // invites cancelling, and false the text that only says work is going on.
        fake.tasks().status().setCurrent(scan::TaskState{"Scan", "", std::nullopt, true});
        EXPECT_EQ(model.taskSubtitle(), QString::fromUtf8(t.cancellable));
        fake.tasks().status().setCurrent(scan::TaskState{"Clean", "", std::nullopt, false});
        EXPECT_EQ(model.taskSubtitle(), QString::fromUtf8(t.processing));
        // The task is taken away again so that the next language starts without one.
        fake.tasks().status().setCurrent(std::nullopt);
        model.setSelectedPaths({pip});
        EXPECT_FALSE(model.selectionDetail().isEmpty());
    }

    // The loop ended in Chinese, yet the detail below is expected in English. These rows were made
    // without texts in both languages, so the model can only show the one text they carry.
    const QVariantList excluded = model.excludedRows();
    ASSERT_EQ(excluded.size(), 2);
    EXPECT_EQ(excluded[0].toMap().value("name").toString(), "app-running");
    EXPECT_EQ(excluded[0].toMap().value("detail").toString(),
              "User Caches · Application is running · /home/tester/.cache/app-running")
        << "home here is the test's own temporary folder, so nothing is shortened";
}

// The rows the preview made in both languages follow a language switch without a new preview:
// the skipped row of a running application (its message in the path field) and a row the
// protection list keeps.
TEST_F(SmartCleanModelTest, ExcludedRowsFollowALanguageSwitch) {
    // This row has a real path, so its name is the last part of the path, while the other row's
    // name is its whole message.
    const std::string kept = kHome + "/.cache/kept";
    // The message stands where a path would be, and the same words are given again in both
    // languages. They take the place of the path in the detail, and of the name too, when the
    // language changes.
    const auto running = entry("Firefox is running, cache cleanup skipped", Status::Skipped, 3000, "3 KB disk usage")
                             .withTexts(previews::CleanPreviewEntryTexts{
                                 {"浏览器", "Browsers"},
                                 scan::LocalizedText{"磁盘占用 3 KB", "3 KB disk usage"},
                                 scan::LocalizedText{"Firefox 正在运行，缓存清理已跳过", "Firefox is running, cache cleanup skipped"}});
    // No translated path text is given, because the path is real and reads the same in both
    // languages. Only the section and the note are exchanged on a switch.
    const auto protectedRow = entry(kept, Status::Skipped, 1000, "On the protection list, not cleaned")
                                  .withTexts(previews::CleanPreviewEntryTexts{
                                      {"用户基础项目", "User essentials"},
                                      scan::LocalizedText{"在保护名单中，不会清理", "On the protection list, not cleaned"},
                                      std::nullopt});
    SmartCleanModel model(fake.context());
    model.setEnglish(true);
    fake.engine().setOutcome(outcomeWith(report({running, protectedRow})), engine::ScanKind::smartClean());
    settled(model.runPreview());
    // Asks the model again on each call and keeps just the name and the detail, so the same
    // comparison works before and after a language switch.
    const auto rows = [&model] {
        std::vector<std::pair<QString, QString>> out;
        for (const QVariant& row : model.excludedRows()) {
            out.emplace_back(row.toMap().value("name").toString(), row.toMap().value("detail").toString());
        }
        return out;
    };
    const std::vector<std::pair<QString, QString>> english{
        {"Firefox is running, cache cleanup skipped",
         "Browsers · 3 KB disk usage · Firefox is running, cache cleanup skipped"},
        {"kept", QString::fromStdString("User essentials · On the protection list, not cleaned · " + kept)}};
    EXPECT_EQ(rows(), english);
    QSignalSpy texts(&model, &SmartCleanModel::textsChanged);
    model.setEnglish(false);
    EXPECT_GE(texts.count(), 1) << "the page is told the texts changed";
    EXPECT_EQ(rows(), (std::vector<std::pair<QString, QString>>{
                          {QStringLiteral("Firefox 正在运行，缓存清理已跳过"),
                           QStringLiteral("浏览器 · 磁盘占用 3 KB · Firefox 正在运行，缓存清理已跳过")},
                          {"kept", QString::fromStdString("用户基础项目 · 在保护名单中，不会清理 · " + kept)}}));
    EXPECT_EQ(fake.engine().scans().size(), 1u) << "no new preview";
    // Switching back must give the first texts again, which shows that the first switch only chose
    // between stored texts and did not overwrite them.
    model.setEnglish(true);
    EXPECT_EQ(rows(), english);
}

// The confirmation's title, message and button come from the tested texts: the page never
// writes them out again, where one copy could change without the other.
TEST(SmartCleanTexts, ThePageReadsTheConfirmationTextsFromTheModel) {
    const std::string page = sorvi::testing::readFileText(::sorvi::testing::buildPath(SORVI_SMART_CLEAN_QML_DIR) + "/CleanView.qml");
    // The checks below look for words that must be absent. An unreadable page would pass every one
    // of them, so the test stops here if nothing was read.
    ASSERT_FALSE(page.empty());
    for (const auto destination : {scan::CleanupDestination::Trash, scan::CleanupDestination::Permanent}) {
        for (const auto* text : {&SmartCleanTexts::confirmationTitle(destination), &SmartCleanTexts::destructiveTitle(destination)}) {
            // The surrounding quotes limit the search to a string literal that is exactly this
            // text. A longer string that merely contains the same words is not counted.
            EXPECT_EQ(page.find("\"" + text->zh + "\""), std::string::npos) << text->zh;
            EXPECT_EQ(page.find("\"" + text->en + "\""), std::string::npos) << text->en;
        }
        for (const auto language : {AppResolvedLanguage::Chinese, AppResolvedLanguage::English}) {
            // The count 7 only marks where the number stands, so that the words after it can be
            // cut out. For the Trash in English this leaves " items will move to Trash.", which a
            // copy in the page would contain whatever way it inserted the count.
            const std::string message =
                SmartCleanTexts::confirmationMessage(destination, 7, SmartCleanTexts::TrashRow::NotSelected, language);
            // The sentence's words after the count.
            const std::string tail = message.substr(message.find('7') + 1);
            EXPECT_EQ(page.find(tail), std::string::npos) << tail;
        }
    }
}

// The page reads state through notifying properties: every property of the model notifies or
// never changes, and the invokable functions are actions that answer nothing.
TEST_F(SmartCleanModelTest, ThePageReadsNotifyingPropertiesAndCallsOnlyActions) {
    const QMetaObject& meta = SmartCleanModel::staticMetaObject;
    // Starting at the offset leaves out the properties inherited from QObject. The loop covers the
    // model's own properties, so a newly added one is checked without touching this test.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        EXPECT_TRUE(property.hasNotifySignal() || property.isConstant()) << property.name();
    }
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Qt lists signals and slots in the same table as invokable methods. Only the last kind is
        // checked, since QML could use the return value of such a method in a binding that would
        // not be updated later.
        if (method.methodType() == QMetaMethod::Method) {
            EXPECT_EQ(method.returnMetaType(), QMetaType::fromType<void>()) << method.methodSignature().constData();
        }
    }

    // Each change is announced by its signal.
    SmartCleanModel model(fake.context());
    // The spies are attached before the preview, because signals sent earlier would be missed.
    QSignalSpy report(&model, &SmartCleanModel::reportChanged);
    QSignalSpy selection(&model, &SmartCleanModel::selectionChanged);
    QSignalSpy texts(&model, &SmartCleanModel::textsChanged);
    QSignalSpy bucket(&model, &SmartCleanModel::bucketChanged);
    fake.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
    settled(model.runPreview());
    // One preview must announce one new report; a second signal would make the page rebuild its
    // lists twice. The selection and the texts may be announced more than once on the way, so only
    // a minimum is asked of them.
    EXPECT_EQ(report.count(), 1);
    EXPECT_GE(selection.count(), 1);
    EXPECT_GE(texts.count(), 1);
    // The counts so far are kept because the spies go on adding up. The checks below ask only for
    // an increase over these numbers.
    const auto before = std::tuple(selection.count(), texts.count());
    model.setEnglish(false);
    EXPECT_GT(texts.count(), std::get<1>(before));
    model.clearSelection();
    EXPECT_GT(selection.count(), std::get<0>(before));
    EXPECT_EQ(model.selectionDetail(), QString()) << "the detail follows the selection";
    // Emptied so that the next check counts the one change of bucket and nothing that came before
    // it.
    bucket.clear();
    model.setBucket(1);
    EXPECT_EQ(bucket.count(), 1);
    // Bucket 1 holds the single row to review, and the count must follow the chosen bucket at
    // once.
    EXPECT_EQ(model.bucketCount(), 1);
    EXPECT_EQ(model.emptyTitle(), QString::fromStdString(SmartCleanTexts::emptyTitle(previews::SmartCleanReviewBucket::NeedsReview).zh));
}

// Every text of the page comes from the tested texts: the plugin's QML writes none of its own,
// in either language.
TEST(SmartCleanTexts, ThePagesWriteNoTextOfTheirOwn) {
    // The range takes in the common Chinese characters, from Extension A to the end of the unified
    // ideographs. One such character anywhere in a QML file, a comment included, makes the check
    // fail.
    const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    int files = 0;
    // The iterator is given no flag for subfolders, so only QML files lying directly in this
    // folder are read.
    for (QDirIterator it(QString::fromStdString(::sorvi::testing::buildPath(SORVI_SMART_CLEAN_QML_DIR)), {QStringLiteral("*.qml")}); it.hasNext();) {
        const QString path = it.next();
        const QString text = QString::fromStdString(sorvi::testing::readFileText(path.toStdString()));
        ++files;
        // An inline call of this kind would carry its own pair of texts, which the checks on
        // SmartCleanTexts could not see.
        EXPECT_FALSE(text.contains(QStringLiteral("Localization.text("))) << path.toStdString();
        EXPECT_FALSE(han.match(text).hasMatch()) << path.toStdString();
    }
    // Without a minimum, a wrong folder would yield no files and the loop above would pass without
    // having checked anything.
    EXPECT_GE(files, 4);

    const auto& page = SmartCleanTexts::page();
    // C++ can't list the members of a struct by itself, so a text added to PageTexts has to be
    // added here as well to be checked.
    for (const auto* text : {&page.title, &page.subtitle, &page.previewNote, &page.protectionList, &page.blockedAction,
                             &page.progressTitle, &page.reviewTitle, &page.cancel, &page.contractTitle,
                             &page.contractSubtitle}) {
        EXPECT_FALSE(text->zh.empty());
        EXPECT_FALSE(text->en.empty());
        // Catches an entry where the same text was put in for both languages.
        EXPECT_NE(text->zh, text->en);
    }
    // The numbers are fixed because the subtitle speaks of the kinds of leftovers; it is printed
    // on failure so that the two can be brought back into line together.
    EXPECT_EQ(SmartCleanTexts::checkedCategories().size(), 6u) << page.contractSubtitle.en;
    EXPECT_EQ(SmartCleanTexts::safeguards().size(), 4u);
}

// After a new report the rows the user unticked stay unticked and rows they ticked stay ticked;
// the new report's other default rows are selected and vanished rows are dropped.
TEST_F(SmartCleanModelTest, ANewReportKeepsTheUsersChoiceForRowsThatRemain) {
    const QString chromium = QString::fromStdString(kHome + "/.cache/chromium");
    const QString pip = QString::fromStdString(kHome + "/.cache/pip");
    const QString thumbs = QString::fromStdString(kHome + "/.cache/thumbnails");
    const QString npm = QString::fromStdString(kHome + "/.npm");
    // Compared with the first report, npm is new and the two excluded rows are gone. Chromium and
    // pip are at 0 bytes but were not emptied by a clean, so they stay in the list and can still
    // be selected by default.
    const auto next = report({entry(kHome + "/.cache/chromium", Status::Cleanable, 0),
                              entry(kHome + "/.cache/pip", Status::Cleanable, 0),
                              entry(kHome + "/.npm", Status::Cleanable, 10),
                              entry(kHome + "/.cache/thumbnails", Status::Review, 500)},
                             2000);
    // The selection after the next report when `chosen` was selected on the first one (none:
    // the next report is the first).
    const auto carried = [&](std::optional<QStringList> chosen) {
        // A fresh context and model for each call, so the choice made in one comparison does not
        // carry over into the next.
        FakePluginContext context(SmartCleanPlugin::metadata(), ::testing::TempDir());
        SmartCleanModel fresh(context.context());
        if (chosen) {
            context.engine().setOutcome(outcomeWith(mixedReport(1000)), engine::ScanKind::smartClean());
            settled(fresh.runPreview());
            // This replaces the default selection, so a suggested row missing from the list counts
            // as unticked by the user. Leaving out pip is what makes it stay unticked after the
            // next report.
            fresh.setSelectedPaths(*chosen);
        }
        context.engine().setOutcome(outcomeWith(next), engine::ScanKind::smartClean());
        settled(fresh.runPreview());
        return fresh.selectedPaths();
    };
    // pip unticked, the review row ticked: both choices survive; npm is new and suggested.
    EXPECT_EQ(carried(QStringList{chromium, thumbs}), (QStringList{chromium, npm, thumbs}));
    // Nothing chosen before: the defaults.
    EXPECT_EQ(carried(std::nullopt), (QStringList{chromium, pip, npm}));
    // A selected path the new report lacks is dropped.
    EXPECT_EQ(carried(QStringList{pip, QString::fromStdString(kHome + "/gone")}), (QStringList{pip, npm}));
}

// With "Move to Trash" the Trash row is still emptied for good: the confirmation says so
// whenever that row is selected, in both languages.
TEST_F(SmartCleanModelTest, TheConfirmationSaysTheTrashIsEmptiedForGoodWhenItsRowIsSelected) {
    SmartCleanModel model(fake.context());
    const std::string trash = kHome + "/.local/share/Trash";
    // Here the Trash row is cleanable, and so it can be selected. In the mixed report the same
    // path is only an information row, which belongs to the excluded ones.
    fake.engine().setOutcome(outcomeWith(report({entry(kHome + "/.cache/pip", Status::Cleanable, 2000),
                                                  entry(trash, Status::Cleanable, 900, std::nullopt, "Trash")})),
                             engine::ScanKind::smartClean());
    settled(model.runPreview());
    const QString pip = QString::fromStdString(kHome + "/.cache/pip");
    const QString trashRow = QString::fromStdString(trash);
    fake.cleanup().setPreferred(CleanupDestination::Trash);
    // The preference was set after the model had been made, so it has to be read again before the
    // messages are compared.
    model.refreshDestination();
    model.setSelectedPaths({pip});
    EXPECT_EQ(model.confirmationMessage(), "The selected 1 item will move to Trash.");
    model.setSelectedPaths({trashRow});
    EXPECT_EQ(model.confirmationMessage(),
              "The selected 1 item will move to Trash. The Trash will be emptied: its contents are permanently "
              "deleted and cannot be restored.");
    // The Chinese message is checked with two rows, one of them the Trash. The first sentence
    // counts both, and the warning is added once.
    model.setEnglish(false);
    model.setSelectedPaths({pip, trashRow});
    EXPECT_EQ(model.confirmationMessage(),
              QString::fromUtf8("会把选中的 2 项移到回收站。回收站会被清空，其中的内容将被永久删除，无法恢复。"));
    // Deleting permanently already says nothing can be restored.
    fake.cleanup().setPreferred(CleanupDestination::Permanent);
    model.refreshDestination();
    model.setSelectedPaths({trashRow});
    EXPECT_EQ(model.confirmationMessage(), QString::fromUtf8("会直接删除选中的 1 项，无法从回收站恢复。"));
}

TEST(SmartCleanTexts, SummaryPartialPieceAndHomeShortening) {
    using T = SmartCleanTexts;
    // The estimate is unavailable while 2048 bytes were counted before the preview stopped short.
    // The line must then give the lower bound, "At least 2 KB".
    const auto partialReport = report({}, 1, scan::AggregateReclaimable::unavailable(), 2048, true);
    // This plan is used for all three reports below. None of them has a row, so the three bucket
    // counts are 0 in each and only the last piece of the line differs.
    const auto plan = previews::SmartCleanReviewPlan::make(partialReport);
    // A partial count is the line's one figure: no "unavailable" estimate beside it, which the
    // selection's own "at most" line below would contradict.
    EXPECT_EQ(T::summaryLine(partialReport, plan, AppResolvedLanguage::English),
              "Suggested 0 · Review 0 · Excluded 0 · At least 2 KB disk usage counted");
    EXPECT_EQ(T::summaryLine(partialReport, plan, AppResolvedLanguage::Chinese), "建议 0 · 复核 0 · 排除 0 · 已统计磁盘占用至少 2 KB");
    // A partial report with nothing counted has no lower bound to offer, so the line falls back to
    // saying that the estimate is unavailable.
    const auto noObserved = report({}, 1, scan::AggregateReclaimable::unavailable(), std::nullopt, true);
    EXPECT_EQ(T::summaryLine(noObserved, plan, AppResolvedLanguage::English),
              "Suggested 0 · Review 0 · Excluded 0 · Estimated reclaimable unavailable");
    // A complete report uses its estimate, "At most 2 KB reclaimable", and leaves out the counted
    // disk usage although a figure for it is present.
    const auto complete = report({}, 1, scan::AggregateReclaimable::upperBound(2048), 2048, false);
    EXPECT_EQ(T::summaryLine(complete, plan, AppResolvedLanguage::English),
              "Suggested 0 · Review 0 · Excluded 0 · At most 2 KB reclaimable");

    // One excluded row and the detail expected for it. The path and the home folder both vary,
    // since whether a path is shortened depends on the two together.
    struct Case {
        std::optional<std::string> note;
        std::string path;
        std::string home;
        std::string expected;
    };
    // Worth noting are the edges: an empty note adds no separator, the home folder itself becomes
    // "~", and an empty home shortens nothing. "/home/annabel" begins with the letters of
    // "/home/anna" but is another folder, so it is left whole.
    for (const auto& c : std::vector<Case>{
             {std::nullopt, "/home/anna/.cache/x", "/home/anna", "Logs · ~/.cache/x"},
             {"", "/home/anna/.cache/x", "/home/anna", "Logs · ~/.cache/x"},
             {"busy", "/home/anna", "/home/anna", "Logs · busy · ~"},
             {std::nullopt, "/home/annabel/.cache", "/home/anna", "Logs · /home/annabel/.cache"},
             // Compared on the standard forms: a home written with a trailing "/" still
             // shortens (it used to be left whole), and the shortened path loses its own.
             {std::nullopt, "/home/anna/.cache/x", "/home/anna/", "Logs · ~/.cache/x"},
             {std::nullopt, "/home/anna//.cache/x/", "/home/anna", "Logs · ~/.cache/x"},
             {std::nullopt, "/home/anna/x", "", "Logs · /home/anna/x"},
         }) {
        EXPECT_EQ(T::excludedDetail(entry(c.path, Status::Skipped, std::nullopt, c.note, "Logs"), c.home,
                                    AppResolvedLanguage::English),
                  c.expected)
            << c.path << " with home " << c.home;
    }
}

// A preview made while the protection list could not be read says so first, in both languages,
// also once a removal has pruned the report.
TEST(SmartCleanTexts, SummarySaysWhenTheProtectionListCouldNotBeRead) {
    using T = SmartCleanTexts;
    // Built without the helper above, which has no parameter for the last flag, the one that marks
    // the protection list as unreadable. The single row is skipped, so the line still has to begin
    // its counts with "Suggested 0".
    const CleanPreviewReport unreadable({entry("/home/anna/.cache", Status::Skipped, 10, "no", "Caches")},
                                        CleanPreviewReport::Clock::now(), std::nullopt,
                                        scan::AggregateReclaimable::exact(0), 0, false, true);
    const auto plan = previews::SmartCleanReviewPlan::make(unreadable);
    EXPECT_TRUE(T::summaryLine(unreadable, plan, AppResolvedLanguage::English)
                    .starts_with("The protection list could not be read, so nothing is offered for cleaning · Suggested 0"));
    EXPECT_TRUE(T::summaryLine(unreadable, plan, AppResolvedLanguage::Chinese)
                    .starts_with("无法读取保护名单，因此不提供任何清理项 · 建议 0"));
    // The receipt is empty, so nothing is removed, and what is tested is the copying. A pruned
    // report is built anew, and if the flag were left behind the page would stop giving the reason
    // for offering nothing.
    const auto pruned = SmartCleanModel::pruned(unreadable, cleanup::CleanupExecutionReceipt{});
    EXPECT_TRUE(pruned.isProtectionListUnreadable());
    // The counterpart: with a readable list the line starts directly with the counts.
    const auto readable = report({});
    EXPECT_TRUE(T::summaryLine(readable, previews::SmartCleanReviewPlan::make(readable), AppResolvedLanguage::English)
                    .starts_with("Suggested 0"));
}

// A row the cleanup removed in part says what went of it and names what stayed with its reason,
// in both languages; a reason the system wrote in English is shown in Chinese when it knows it.
TEST(SmartCleanTexts, ARowRemovedInPartSaysWhatWentAndWhatStayed) {
    using T = SmartCleanTexts;
    const std::string home = "/home/anna";
    // Taken from the same function that formats sizes for the page, so this test fixes the
    // sentence around the size and not the way sizes are written.
    const std::string size = scan::SizeText::bytes(1'228'800);
    EXPECT_EQ(T::partialRowTitle(home + "/.cache", home, 299, 1'228'800, 1, false, AppResolvedLanguage::English),
              "~/.cache: 299 items moved to Trash (" + size + "), 1 stayed");
    // One removed item takes the singular in English, independently of the number that stayed. The
    // true argument changes the verb to a permanent deletion.
    EXPECT_EQ(T::partialRowTitle(home + "/.cache", home, 1, 1'228'800, 2, true, AppResolvedLanguage::English),
              "~/.cache: 1 item permanently deleted (" + size + "), 2 stayed");
    EXPECT_EQ(T::partialRowTitle(home + "/.cache", home, 299, 1'228'800, 1, false, AppResolvedLanguage::Chinese),
              "~/.cache：299 项已移到回收站（" + size + "），1 项保留");
    EXPECT_EQ(T::partialRowTitle(home + "/.cache", home, 299, 1'228'800, 1, true, AppResolvedLanguage::Chinese),
              "~/.cache：299 项已永久删除（" + size + "），1 项保留");
    EXPECT_EQ(T::stayedLine(home + "/.cache/app", home, "Permission denied", AppResolvedLanguage::English),
              "Stayed: ~/.cache/app — Permission denied");
    // A receipt keeps its reason in English, and a known reason is translated when shown. That is
    // why the Chinese line differs from the English one although the same reason goes in.
    EXPECT_EQ(T::stayedLine(home + "/.cache/app", home, "Permission denied", AppResolvedLanguage::Chinese),
              "保留：~/.cache/app — 没有权限");
    // A missing reason must not leave the line ending after the dash, so a text for an unknown
    // reason takes its place.
    EXPECT_EQ(T::stayedLine(home + "/.cache/app", home, std::nullopt, AppResolvedLanguage::Chinese), "保留：~/.cache/app — 未知原因");
    EXPECT_EQ(T::moreStayedLine(4, AppResolvedLanguage::English), "And 4 more stayed.");
    EXPECT_EQ(T::moreStayedLine(4, AppResolvedLanguage::Chinese), "另有 4 项保留。");
}

// The rows of a receipt removed in part, each with the entries of it that stayed: a requested
// row of its own below another is never taken for an entry of it, whatever its outcome.
TEST(SmartCleanPartialRows, EachRowRemovedInPartKeepsTheEntriesThatStayedOfIt) {
    using cleanup::CleanupItemReceipt;
    using cleanup::CleanupItemResult;
    const std::string cache = kHome + "/.cache";
    const std::string trash = kHome + "/.local/share/Trash";
    // A row removed in part is marked as succeeded and carries the removed part with it. Its
    // outcome alone does not tell it from a row that went completely.
    CleanupItemReceipt cacheRow{cache, CleanupItemResult::Succeeded, std::nullopt};
    cacheRow.removedPart = cleanup::CleanupRemovedPart{299, 1'000'000};
    // This reason marks the row as an emptied Trash. It is what lets the row be shown as
    // permanently deleted although the receipt's destination is the Trash.
    CleanupItemReceipt trashRow{trash, CleanupItemResult::Succeeded, std::string(cleanup::kTrashEmptiedReason)};
    trashRow.removedPart = cleanup::CleanupRemovedPart{3, 300};
    cleanup::CleanupExecutionReceipt receipt;
    receipt.destination = CleanupDestination::Trash;
    // The receipts have one flat list. The entries at 1 and 2 lie below the cache row and belong
    // to it, and the one at 6 belongs to the Trash row. The comparisons below use these positions,
    // so the order here matters.
    receipt.itemReceipts = {cacheRow,
                            {cache + "/app-137", CleanupItemResult::Failed, "changed since scan"},
                            {cache + "/app-200", CleanupItemResult::Skipped, "stopped"},
                            {cache + "/chromium", CleanupItemResult::Failed, "in use"},
                            {kHome + "/.npm", CleanupItemResult::Succeeded, std::nullopt},
                            trashRow,
                            {trash + "/files/held", CleanupItemResult::Failed, "Permission denied"}};
    // The second argument lists the rows that were requested. Chromium lies below the cache folder
    // and failed, but it is in this list and so is a row of its own, not something that stayed of
    // the cache. The npm row went whole, with no removed part, and gives no entry, which leaves
    // two.
    const auto rows = SmartCleanModel::partialRowsOf(receipt, {cache, cache + "/chromium", kHome + "/.npm", trash});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (SmartCleanPartialRow{cache, {299, 1'000'000}, false,
                                             {receipt.itemReceipts[1], receipt.itemReceipts[2]}}));
    // The emptied Trash went for good, though the run moved the rest to the Trash.
    EXPECT_EQ(rows[1], (SmartCleanPartialRow{trash, {3, 300}, true, {receipt.itemReceipts[6]}}));
    receipt.destination = CleanupDestination::Permanent;
    EXPECT_TRUE(SmartCleanModel::partialRowsOf(receipt, {cache, cache + "/chromium", kHome + "/.npm", trash})[0].permanent);
}

// Without a closing report the shown report follows the receipt: a row removed whole or found
// missing goes, a row removed in part stays with what is left of it, a row that failed stays as
// it was.
TEST(SmartCleanPartialRows, APrunedReportCountsOnlyWhatIsLeft) {
    using cleanup::CleanupItemReceipt;
    using cleanup::CleanupItemResult;
    // Four rows with different sizes, one for each outcome in the receipt below. Two of them lie
    // below the first row, so an outcome has to be matched by the exact path and not by the folder
    // above it.
    const CleanPreviewReport before = report({entry(kHome + "/.cache", Status::Cleanable, 5000),
                                              entry(kHome + "/.cache/pip", Status::Cleanable, 2000),
                                              entry(kHome + "/.npm", Status::Cleanable, 700),
                                              entry(kHome + "/.cache/yarn", Status::Cleanable, 300)});
    // Of the cache row's 5000 bytes 4000 went, so the row must stay with 1000.
    CleanupItemReceipt inPart{kHome + "/.cache", CleanupItemResult::Succeeded, std::nullopt};
    inPart.removedPart = cleanup::CleanupRemovedPart{9, 4000};
    cleanup::CleanupExecutionReceipt receipt;
    // The app entry is not a row of the report, so its failure changes nothing there. The npm row
    // was skipped as missing, which removes it like a success, since there is nothing left to
    // clean at that place.
    receipt.itemReceipts = {inPart,
                            {kHome + "/.cache/app", CleanupItemResult::Failed, "changed since scan"},
                            {kHome + "/.cache/pip", CleanupItemResult::Succeeded, std::nullopt},
                            {kHome + "/.npm", CleanupItemResult::Skipped, "missing"},
                            {kHome + "/.cache/yarn", CleanupItemResult::Failed, "in use"}};
    const CleanPreviewReport after = SmartCleanModel::pruned(before, receipt);
    // Collected by path so that the comparison covers which rows are left and their sizes, without
    // depending on their order.
    std::map<std::string, std::optional<std::int64_t>> left;
    for (const auto& e : after.entries()) left[e.path()] = e.allocatedBytes();
    EXPECT_EQ(left, (std::map<std::string, std::optional<std::int64_t>>{{kHome + "/.cache", 1000}, {kHome + "/.cache/yarn", 300}}));
    // The total comes from the remaining rows, 1000 and 300, and not from taking the removed bytes
    // off the old estimate. It is an upper bound, although the earlier report gave an exact
    // figure.
    EXPECT_EQ(after.estimatedReclaimable(), scan::AggregateReclaimable::upperBound(1300));
}

}  // namespace
}  // namespace sorvi::smartclean
