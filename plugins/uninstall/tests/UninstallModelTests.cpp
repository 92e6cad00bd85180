/*
 * Drives the uninstall page's model over a fake plugin context, in which the engine, the cleanup
 * service, the settings and the tasks are all set by the test. A test gives the engine an outcome,
 * runs a preview, lets the model uninstall some entries, then checks the request that was sent,
 * the receipt, the pruned report and the header's figures. Models made in one test share the
 * fixture's `fake`, so a second model reads what the first one stored, which is how a restart is
 * played. What the fake should answer has to be set before the run that it is meant for. Runs are
 * asynchronous, and most tests wait for them through `settled`.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/uninstall/UninstallSystemCalls.h"
#include "plugins/uninstall/tests/UninstallFixtures.h"

namespace sorvi::uninstall {
namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::FakePluginContext;
using testing::daysAgo;
using testing::uninstallEntry;

// Waits by running the Qt event loop, so what a run posts to the main thread is delivered
// meanwhile; a blocking wait would hold those events back. A future that isn't finished after 30
// seconds is reported as a failure, but the test carries on.
template <typename T>
void settled(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
}

EngineScanOutcome outcomeWith(UninstallPreviewReport report) {
    EngineScanOutcome outcome;
    outcome.result = engine::AppScanResult(std::move(report));
    return outcome;
}

// The paths below are built from this one, and constants of one source file are initialised from
// top to bottom, so it has to stay first.
const std::string kHome = "/home/tester";
const std::string kKrita = kHome + "/Applications/Krita.AppImage";
const std::string kObsidian = kHome + "/Applications/Obsidian.AppImage";
// Both Krita and Obsidian list this path as a leftover in `sampleReport`, which gives the tests a
// target that occurs twice.
const std::string kShared = kHome + "/.config/shared-settings";
const std::string kKritaCache = kHome + "/.cache/krita";
const std::string kObsidianData = kHome + "/.local/share/obsidian";
const std::string kViewer = "/var/lib/flatpak/app/org.system.Viewer";
const std::string kOrphan = kHome + "/.var/app/com.example.Removed";

// Four entries: Krita and Obsidian with three items each (the application and two leftovers), the
// system app with one, and the orphan group with one, which comes from listing its own path as a
// leftover. Krita's last-opened time is read from the clock, so two calls don't give equal
// reports.
UninstallPreviewReport sampleReport() {
    return {{uninstallEntry({.name = "Krita", .path = kKrita, .leftovers = {kShared, kKritaCache}, .lastOpened = daysAgo(3)}),
             uninstallEntry({.name = "Obsidian", .path = kObsidian, .leftovers = {kShared, kObsidianData}}),
             uninstallEntry({.name = "Viewer", .path = kViewer, .isSystemApp = true}),
             uninstallEntry({.name = "com.example.Removed", .path = kOrphan, .leftovers = {kOrphan}, .isOrphanLeftover = true})}};
}

// GoogleTest makes a new fixture for each test, so requests, settings and failures never carry
// over from one test to the next.
class UninstallModelTest : public ::testing::Test {
protected:
    // The leading colons are needed: inside this namespace, plain `testing` finds the uninstall
    // fixtures' namespace before GoogleTest's.
    FakePluginContext fake{UninstallPlugin::metadata(), ::testing::TempDir()};

    // A model showing the sample report.
    std::unique_ptr<UninstallModel> previewedModel() {
        // Has to come before `runPreview`, which gets its report from this outcome. It also
        // replaces an outcome the test set earlier, so a test with its own report makes its model
        // by hand.
        fake.engine().setOutcome(outcomeWith(sampleReport()), engine::ScanKind::uninstall());
        auto model = std::make_unique<UninstallModel>(fake.context());
        settled(model->runPreview());
        EXPECT_TRUE(model->hasReport());
        return model;
    }
    // The reference points into the model's report and is good only until a run changes that
    // report. Callers that pass it in a braced list hand over a copy. An unknown path throws,
    // which ends the test there instead of going on with a wrong entry.
    const UninstallPreviewEntry& entry(const UninstallModel& model, const std::string& path) {
        for (const auto& e : model.report()->entries) {
            if (e.path == path) return e;
        }
        throw std::runtime_error("no entry " + path);
    }
};

TEST_F(UninstallModelTest, PluginDeclaresTrashAndSystemChangesOnlyAndMakesOneModelLazily) {
    const auto& metadata = UninstallPlugin::metadata();
    EXPECT_EQ(metadata.id.rawValue, "uninstall");
    EXPECT_EQ(metadata.name.en, "Uninstall Apps");
    EXPECT_EQ(metadata.shortcut->key, "4");
    ASSERT_EQ(metadata.settingsSchema.size(), 4u);
    EXPECT_EQ(metadata.settingsSchema[0]->name(), "lastUninstallDate");
    EXPECT_EQ(metadata.settingsSchema[1]->name(), "lastUninstallCount");
    EXPECT_EQ(metadata.settingsSchema[2]->name(), "lastUninstallGroupCount");
    EXPECT_EQ(metadata.settingsSchema[3]->name(), "lastUninstallStayedCount");
    EXPECT_EQ(metadata.disclosure.changes,
              (std::set{pluginkit::PluginChange::MovesToTrash, pluginkit::PluginChange::ModifiesSystemConfiguration}));
    ASSERT_TRUE(metadata.disclosure.storedData.has_value());

    UninstallPlugin plugin(fake.context());
    // Asked before the view or the model is, since either of those calls makes the model.
    EXPECT_FALSE(plugin.hasModel());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Preview Uninstall Items");
    EXPECT_EQ(plugin.primaryAction()->title.zh, "预览卸载项目");
    EXPECT_EQ(plugin.makeView().model, &plugin.model());
    EXPECT_EQ(plugin.makeView().model, plugin.makeView().model);
    // A report without entries is still a report: after this preview the action reads "Rescan" and
    // no longer "Preview Uninstall Items".
    fake.engine().setOutcome(outcomeWith({}), engine::ScanKind::uninstall());
    settled(plugin.model().runPreview());
    EXPECT_EQ(plugin.primaryAction()->title.en, "Rescan");
    EXPECT_EQ(plugin.primaryAction()->title.zh, "重新扫描");
    // The model may only use settings its plugin declares, which are the four of the schema
    // checked above.
    EXPECT_TRUE(fake.settings().undeclaredKeys().empty());
}

TEST_F(UninstallModelTest, ASelectionHoldingASystemAppStartsNothingAndSetsTheRefusal) {
    for (const bool english : {true, false}) {
        auto model = previewedModel();
        model->setEnglish(english);
        // The preview went through the tasks as well, so the count is compared with this figure
        // and not with zero.
        const auto tasksBefore = fake.tasks().startedSpecs().size();
        QSignalSpy alerts(model.get(), &UninstallModel::alertChanged);
        // Krita alone could go, but one system app in the list refuses the whole list: no task
        // starts and Krita isn't sent by itself.
        settled(model->runUninstall({entry(*model, kKrita), entry(*model, kViewer)}));
        EXPECT_EQ(fake.tasks().startedSpecs().size(), tasksBefore);
        EXPECT_TRUE(fake.cleanup().trashRequests().empty());
        // One refusal gives one signal, counted before `clearAlert` below changes the alert again.
        EXPECT_EQ(alerts.count(), 1);
        EXPECT_EQ(model->alertMessage().toStdString(),
                  english ? "System apps cannot be uninstalled with Sorvi. Deselect them and try again."
                          : "系统应用不能通过 Sorvi 卸载。请取消勾选后再试。");
        model->clearAlert();
        EXPECT_FALSE(model->hasAlert());
    }
    // An empty list starts nothing either.
    auto model = previewedModel();
    const auto tasksBefore = fake.tasks().startedSpecs().size();
    // Unlike the refusal above, an empty list is passed over silently, without an alert.
    settled(model->runUninstall({}));
    EXPECT_EQ(fake.tasks().startedSpecs().size(), tasksBefore);
    EXPECT_FALSE(model->hasAlert());
}

TEST_F(UninstallModelTest, TwoEntriesSharingATargetSendOneTrashRequestWithUniqueAscendingPaths) {
    auto model = previewedModel();
    // Chosen in the order Obsidian, Krita: the request's order is the paths', not the choice's.
    const std::vector<UninstallPreviewEntry> chosen{entry(*model, kObsidian), entry(*model, kKrita)};
    settled(model->runUninstall(chosen));
    const auto requests = fake.cleanup().trashRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    // Obsidian brings three targets and Krita three; the shared folder is in both, so six become
    // five.
    std::vector<std::string> expected{kObsidian, kShared, kObsidianData, kKrita, kKritaCache};
    // Strings compare byte by byte and a dot comes before a capital letter, so the order is
    // `.cache`, `.config`, `.local`, then the two files in `Applications`.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(request.paths, expected);
    ASSERT_EQ(request.knownItems.size(), 6u) << "the items of both entries, the shared one twice";
    // Unlike the paths, the known items keep the order of choice: 0 to 2 are Obsidian's and 3 to 5
    // are Krita's, each entry starting with the application itself.
    EXPECT_EQ(request.knownItems[0]->path(), kObsidian);
    EXPECT_EQ(request.knownItems[3]->path(), kKrita);
    EXPECT_EQ(request.scope, cleanup::CleanupPlanScope::Uninstall);
    ASSERT_TRUE(request.source.has_value());
    EXPECT_EQ(request.source->stableID, "uninstall");
    EXPECT_EQ(request.rationale, scan::DeletionRationale::ApplicationLeftover);
    EXPECT_EQ(request.route, UninstallPlugin::removalRoute);
    // The estimate is the reclaimable capacity of a report that holds just the chosen entries.
    // `chosen` owns copies, so it can still be measured although the run has pruned both from the
    // model.
    EXPECT_EQ(request.estimatedBytes, UninstallPreviewReport{chosen}.capacity().reclaimable);
    EXPECT_TRUE(fake.cleanup().deletions().empty()) << "applications only ever go to the Trash";
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.en, "Uninstalling");
    EXPECT_FALSE(fake.tasks().startedSpecs().back().canCancel);

    // Everything moved: both applications are gone from the report and counted.
    EXPECT_EQ(model->lastUninstallCount(), 2);
    EXPECT_GT(model->lastUninstallDate(), 0);
    // Four entries less the two that went: the system app and the orphan group remain.
    EXPECT_EQ(model->entryCount(), 2);
    EXPECT_TRUE(model->showsPermissionsHint());
}

TEST_F(UninstallModelTest, AReceiptWhereOnlyLeftoversMovedPrunesThemAndCountsNoApplication) {
    auto model = previewedModel();
    // Failures are set by path. Only the AppImage fails here, so Krita's two leftovers and the
    // orphan group still move.
    fake.cleanup().setFailures({{kKrita, "in use"}});
    settled(model->runUninstall({entry(*model, kKrita), entry(*model, kOrphan)}));
    ASSERT_TRUE(model->lastReceipt().has_value());
    EXPECT_EQ(model->lastReceipt()->failedCount, 1);
    // The orphan group moved but is not an application; Krita stayed in place.
    EXPECT_EQ(model->lastUninstallCount(), 0);
    // The orphan group went, so the run gets a date although it counts no application.
    EXPECT_GT(model->lastUninstallDate(), 0);
    const auto& krita = entry(*model, kKrita);
    // Krita had three items; the two leftovers that moved are pruned and the one that failed is
    // kept, so the entry still tells what is on the disk.
    ASSERT_EQ(krita.scanItems.size(), 1u);
    EXPECT_EQ(krita.scanItems.front().path(), kKrita);
    EXPECT_EQ(model->entryPaths(), (QStringList{QString::fromStdString(kKrita), QString::fromStdString(kObsidian),
                                                QString::fromStdString(kViewer)}));
    // The zero is stored too, not just shown, so the next model starts from the same figure.
    EXPECT_EQ(fake.settings().get(UninstallModel::lastUninstallCountKey), 0);
}

TEST_F(UninstallModelTest, AReceiptWithoutSuccessChangesOnlyTheReceipt) {
    auto model = previewedModel();
    // A copy, since the comparison after the run needs the report as it was before it.
    const auto before = *model->report();
    // All three targets of Obsidian fail, the shared folder included, so the receipt has no
    // success at all.
    fake.cleanup().setFailures({{kObsidian, "gone"}, {kShared, "gone"}, {kObsidianData, "gone"}});
    settled(model->runUninstall({entry(*model, kObsidian)}));
    ASSERT_TRUE(model->hasReceipt());
    EXPECT_EQ(model->lastReceipt()->succeededCount, 0);
    EXPECT_FALSE(model->showsPermissionsHint());
    EXPECT_EQ(*model->report(), before);
    EXPECT_EQ(model->lastUninstallDate(), 0);
    EXPECT_EQ(model->lastUninstallCount(), 0);
    EXPECT_EQ(fake.settings().get(UninstallModel::lastUninstallDateKey), 0.0);

    // A preview clears the receipt at once, before its scan ends.
    fake.tasks().setBlocked(true);
    // With the tasks blocked the preview can't start, so a receipt that is gone afterwards was
    // cleared by the call itself and not by a new report.
    settled(model->runPreview());
    EXPECT_FALSE(model->hasReceipt());
    EXPECT_EQ(*model->report(), before) << "a refused preview keeps the report";
}

TEST_F(UninstallModelTest, AFailedAgentChangeShowsTheServicesMessageAndKeepsTheReport) {
    auto model = previewedModel();
    const auto before = *model->report();
    // Includes the scan of the preview in `previewedModel`, so one more scan after the change
    // would show as a higher number.
    const auto scansBefore = fake.engine().scans().size();
    settled(model->runDisableLoginAgent("org.example.Tool", kHome + "/.config/autostart/tool.desktop"));
    EXPECT_EQ(model->alertMessage().toStdString(), pluginkit::featureUnsupportedError().message);
    EXPECT_EQ(*model->report(), before);
    EXPECT_EQ(fake.engine().scans().size(), scansBefore) << "no rescan after a failed change";
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.en, "Disabling Autostart Entry");
    // Checked first because `back()` on an empty list is undefined; the null check two lines down
    // protects the access after it in the same way.
    ASSERT_FALSE(fake.system().calls().empty());
    EXPECT_EQ(fake.system().calls().back().operation, kDisableLoginItem);
    ASSERT_NE(fake.system().calls().back().input.as<LoginItemCall>(), nullptr);
    EXPECT_EQ(fake.system().calls().back().input.as<LoginItemCall>()->label, "org.example.Tool");

    // The first alert has to go, or `hasAlert` below would hold even if the restore had shown
    // nothing.
    model->clearAlert();
    settled(model->runRestoreLoginAgent("org.example.Tool", kHome + "/.local/share/sorvi/DisabledLaunchAgents/tool.desktop"));
    EXPECT_TRUE(model->hasAlert());
    EXPECT_EQ(fake.tasks().startedSpecs().back().title.zh, "正在恢复自启动项");
}

// The application quits while the uninstall runs: no event reaches the main thread any more and
// the model is taken down, yet the header's figures are recorded with the removal, as its history
// event is, and the next start shows them.
TEST_F(UninstallModelTest, TheHeadersFiguresAreWrittenWithTheUninstallWhenTheApplicationQuitsDuringIt) {
    auto model = previewedModel();
    (void)model->runUninstall({entry(*model, kKrita)});
    // `settled` would run the event loop and deliver the very events this test holds back, so the
    // test watches the stored count instead. Once that count is 1, the figures were written
    // without the main thread's help.
    EXPECT_TRUE(sorvi::testing::waitUntil([&] { return fake.settings().get(UninstallModel::lastUninstallCountKey) == 1; }));
    // Destroys the model while the end of its run is still undelivered, as quitting would.
    model.reset();

    const UninstallModel next(fake.context());
    EXPECT_GT(next.lastUninstallDate(), 0);
    EXPECT_EQ(next.lastUninstallCount(), 1);
    EXPECT_TRUE(next.lastUninstallText().endsWith(QStringLiteral(" · 1 app")));
    // Runs the event loop until no task is current, so the run is over before the fixture takes
    // `fake` down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.tasks().status().current(); }, 30000));
}

// The application went but one of its leftovers could not be removed (owned by root): its row
// stays, and the header says so beside the app it counts, in both languages and after a restart.
// The next uninstall that took everything reads as whole again.
TEST_F(UninstallModelTest, TheHeaderSaysWhatAnUninstallLeftInPlace) {
    {
        // The braces end this model's life before `fresh` is made, so what `fresh` shows can only
        // come from the settings.
        auto model = previewedModel();
        // One of Krita's three targets fails; the AppImage and the shared folder move. That gives
        // one application counted and one item that stayed.
        fake.cleanup().setFailures({{kKritaCache, "unlinkat " + kKritaCache + ": Permission denied"}});
        settled(model->runUninstall({entry(*model, kKrita)}));
        EXPECT_EQ(model->lastUninstallCount(), 1);
        EXPECT_EQ(model->lastUninstallStayedCount(), 1);
        EXPECT_TRUE(model->entryPaths().contains(QString::fromStdString(kKrita))) << "the row of what stayed remains";
        EXPECT_TRUE(model->lastUninstallText().endsWith(QStringLiteral(" · 1 app · 1 item could not be removed")))
            << model->lastUninstallText().toStdString();
        // The text is put together from the figures when it is asked for, so a change of language
        // needs no new run.
        model->setEnglish(false);
        EXPECT_TRUE(model->lastUninstallText().endsWith(QStringLiteral(" · 处理 1 个应用 · 1 项没能删除")))
            << model->lastUninstallText().toStdString();
    }
    const UninstallModel fresh(fake.context());
    EXPECT_TRUE(fresh.lastUninstallText().endsWith(QStringLiteral(" · 1 app · 1 item could not be removed")))
        << fresh.lastUninstallText().toStdString();

    // An empty map takes the failure back, and the new preview lists the shared folder again, so
    // the next run can move all three of Obsidian's targets.
    fake.cleanup().setFailures({});
    auto model = previewedModel();
    settled(model->runUninstall({entry(*model, kObsidian)}));
    // The count belongs to the last run alone: it is written over with 0, not added to.
    EXPECT_EQ(model->lastUninstallStayedCount(), 0);
    EXPECT_TRUE(model->lastUninstallText().endsWith(QStringLiteral(" · 1 app"))) << model->lastUninstallText().toStdString();
}

TEST_F(UninstallModelTest, ANewModelReadsTheStoredDateAndCount) {
    {
        auto model = previewedModel();
        settled(model->runUninstall({entry(*model, kKrita)}));
        EXPECT_EQ(model->lastUninstallCount(), 1);
    }
    const UninstallModel fresh(fake.context());
    EXPECT_GT(fresh.lastUninstallDate(), 0);
    EXPECT_EQ(fresh.lastUninstallCount(), 1);
    // The date and the count come back from the settings, but the report isn't stored: a new model
    // has none until its first preview.
    EXPECT_FALSE(fresh.hasReport());
    // Only the start and the end of the text are compared, since the date between them depends on
    // the clock.
    EXPECT_TRUE(fresh.lastUninstallText().startsWith(QStringLiteral("Last uninstall ")));
    EXPECT_TRUE(fresh.lastUninstallText().endsWith(QStringLiteral(" · 1 app")));
}

// Removing only an orphan leftover group counts that group, never "0 apps"; a new model reads the
// group count back, and a later run that removed an application counts it alone again.
TEST_F(UninstallModelTest, AnOrphanGroupRemovedAloneIsCountedAsALeftoverGroup) {
    {
        auto model = previewedModel();
        // The group has a single item, its own folder, so this run removes one group and no
        // application.
        settled(model->runUninstall({entry(*model, kOrphan)}));
        EXPECT_EQ(model->lastUninstallCount(), 0);
        EXPECT_EQ(model->lastUninstallGroupCount(), 1);
        EXPECT_GT(model->lastUninstallDate(), 0);
        EXPECT_TRUE(model->lastUninstallText().endsWith(QStringLiteral(" · 1 leftover group")))
            << model->lastUninstallText().toStdString();
        model->setEnglish(false);
        EXPECT_TRUE(model->lastUninstallText().endsWith(QStringLiteral(" · 处理 1 组无主残留")))
            << model->lastUninstallText().toStdString();
    }
    EXPECT_EQ(fake.settings().get(UninstallModel::lastUninstallGroupCountKey), 1);
    UninstallModel fresh(fake.context());
    EXPECT_EQ(fresh.lastUninstallGroupCount(), 1);
    EXPECT_TRUE(fresh.lastUninstallText().endsWith(QStringLiteral(" · 1 leftover group")));

    auto model = previewedModel();
    settled(model->runUninstall({entry(*model, kKrita)}));
    // Each run writes both counts, so the group counted by the earlier run doesn't linger beside
    // the application.
    EXPECT_EQ(model->lastUninstallGroupCount(), 0);
    EXPECT_TRUE(model->lastUninstallText().endsWith(QStringLiteral(" · 1 app")));
}

// A Flatpak is chosen only when Flatpak can uninstall it; the confirmation and the receipt tell
// Flatpak's uninstall (for good) apart from the Trash, every reason in the page's language, and a
// run that uninstalled nothing leaves the header as it was.
TEST_F(UninstallModelTest, AFlatpakIsToldApartFromTheTrashAndOneThatCannotGoIsNeverChosen) {
    const std::string maps = kHome + "/.local/share/flatpak/app/org.gnome.Maps";
    const std::string mapsData = kHome + "/.var/app/org.gnome.Maps";
    const std::string stuck = kHome + "/.local/share/flatpak/app/com.example.Stuck";
    UninstallPreviewReport report = sampleReport();
    report.entries.push_back(uninstallEntry({.name = "Maps", .path = maps, .leftovers = {mapsData}, .isFlatpak = true}));
    report.entries.push_back(
        uninstallEntry({.name = "Stuck", .path = stuck, .isFlatpak = true, .canUninstall = false}));
    fake.engine().setOutcome(outcomeWith(report), engine::ScanKind::uninstall());
    // Made by hand, since `previewedModel` would put the plain sample report back into the engine
    // and lose the two Flatpaks.
    auto model = std::make_unique<UninstallModel>(fake.context());
    settled(model->runPreview());

    // Why the Flatpak cannot be chosen is shown with its row, in and out of selection mode; a
    // system app has its badge instead.
    const auto blockedNote = [&model](const std::string& path) {
        for (const QVariant& row : model->rows()) {
            const QVariantMap map = row.toMap();
            if (map.value(QStringLiteral("path")).toString().toStdString() == path)
                return map.value(QStringLiteral("blockedNote")).toString().toStdString();
        }
        return std::string("no row");
    };
    const std::string notInstalled = "Flatpak is not installed, so it cannot be uninstalled here";
    EXPECT_EQ(blockedNote(stuck), notInstalled);
    EXPECT_EQ(blockedNote(maps), "");
    EXPECT_EQ(blockedNote(kViewer), "");

    model->toggleSelecting();
    EXPECT_EQ(blockedNote(stuck), notInstalled);
    model->selectAll();
    EXPECT_FALSE(model->selectedPaths().contains(QString::fromStdString(stuck)));
    // The report has six entries: Krita, Obsidian, the system app, the orphan group, Maps and
    // Stuck. Without the system app and Stuck, four can be chosen.
    EXPECT_EQ(model->selectedCount(), 4) << "neither the system app nor the Flatpak without Flatpak";
    EXPECT_EQ(model->selectableTotal(), 4);
    model->clearSelection();
    // Choosing the row directly is turned down just as Select All passes it over.
    model->setSelected(QString::fromStdString(stuck), true);
    EXPECT_EQ(model->selectedCount(), 0);
    // Goes round the selection and hands the entry to the run itself, which has to refuse it on
    // its own.
    settled(model->runUninstall({entry(*model, stuck)}));
    EXPECT_TRUE(fake.cleanup().trashRequests().empty());
    EXPECT_EQ(model->alertMessage().toStdString(),
              "Flatpak is not installed on this computer, so Flatpak apps cannot be uninstalled here. Deselect them "
              "and try again.");
    model->clearAlert();

    model->setSelected(QString::fromStdString(maps), true);
    // With just the Flatpak chosen the button speaks of uninstalling; below, with just Krita
    // chosen, it speaks of the Trash. Maps is deselected in between so that each title is read for
    // one kind alone.
    EXPECT_EQ(model->confirmButtonTitle(), QStringLiteral("Uninstall"));
    EXPECT_TRUE(model->confirmationMessage().contains(QStringLiteral("Flatpak uninstalls Maps for good: it cannot be "
                                                                     "restored from the Trash.")));
    model->setSelected(QString::fromStdString(maps), false);
    model->setSelected(QString::fromStdString(kKrita), true);
    EXPECT_EQ(model->confirmButtonTitle(), QStringLiteral("Move to Trash"));

    // Flatpak refuses (the application is running): nothing of it moved, the header stays, and
    // the Chinese page gives the reasons in Chinese.
    model->setEnglish(false);
    // A skip of the guarded road keeps its stored reason, so that the banner names its kind in
    // the page's language rather than "other reason".
    fake.cleanup().setSkips({{kKrita, "changed since scan"}});
    settled(model->runUninstall({entry(*model, kKrita)}));
    // Stays empty if the receipt has no item for Krita, and then the checks of its result and
    // reason fail.
    QVariantMap kept;
    for (const QVariant& item : model->receiptMap().value(QStringLiteral("itemReceipts")).toList()) {
        if (item.toMap().value(QStringLiteral("path")).toString() == QString::fromStdString(kKrita)) kept = item.toMap();
    }
    EXPECT_EQ(kept.value(QStringLiteral("result")), QStringLiteral("skipped"));
    EXPECT_EQ(kept.value(QStringLiteral("reason")), QStringLiteral("changed since scan"));
    fake.cleanup().setSkips({});
    fake.cleanup().setFailures({{maps, kReasonFlatpakRunning}, {mapsData, kReasonAppStayed}});
    settled(model->runUninstall({entry(*model, maps)}));
    // Two runs have ended by now, one with Krita skipped and one with Flatpak's refusal. Neither
    // removed an application or an orphan group, so the header still has no date.
    EXPECT_EQ(model->lastUninstallDate(), 0);
    EXPECT_EQ(model->flatpakReceiptText(), QString());
    QStringList reasons;
    for (const QVariant& item : model->receiptMap().value(QStringLiteral("itemReceipts")).toList()) {
        reasons << item.toMap().value(QStringLiteral("reason")).toString();
    }
    // The run got the two reasons as constants and the receipt shows them in Chinese. The
    // application comes before its data folder, as `.local` sorts before `.var`.
    EXPECT_EQ(reasons, (QStringList{QStringLiteral("这个应用正在运行，请先退出它再试"),
                                    QStringLiteral("已保留：应用本身没有卸载")}));

    // Flatpak uninstalls it: counted as uninstalled, told apart, never as moved to the Trash.
    fake.cleanup().setFailures({});
    // The refused run left Maps in the report, so the same entry can be sent again.
    settled(model->runUninstall({entry(*model, maps)}));
    EXPECT_EQ(model->lastUninstallCount(), 1);
    EXPECT_EQ(model->flatpakReceiptText(),
              QStringLiteral("已由 Flatpak 卸载：Maps。Flatpak 卸载的应用无法从回收站恢复。"));
    const QVariantMap shown = model->receiptMap();
    // Two targets were sent, but the application is told in `flatpakReceiptText` and taken out of
    // the receipt shown, which leaves one.
    EXPECT_EQ(shown.value(QStringLiteral("requestedCount")).toLongLong(), 1) << "only the data folder went to the Trash";
    ASSERT_EQ(shown.value(QStringLiteral("itemReceipts")).toList().size(), 1);
    EXPECT_EQ(shown.value(QStringLiteral("itemReceipts")).toList().front().toMap().value(QStringLiteral("path")),
              QString::fromStdString(mapsData));
    // The same run is retold in English: the text follows the language at the time of asking.
    model->setEnglish(true);
    EXPECT_EQ(model->flatpakReceiptText(),
              QStringLiteral("Uninstalled by Flatpak: Maps. It cannot be restored from the Trash."));
}

// Another program deletes an application and its leftovers after the scan, before the uninstall:
// the removal finds them gone and the application leaves the list as one that went, though it
// does not count as uninstalled. An application that could not go stays listed.
TEST_F(UninstallModelTest, AnApplicationGoneBeforeTheUninstallLeavesTheList) {
    sorvi::testing::TempDir home("sorvi-uninstall-gone");
    home.writeFile("Applications/Krita.AppImage", "elf");
    home.writeFile(".cache/krita/tiles", "x");
    home.writeFile("Applications/Obsidian.AppImage", "elf");
    home.writeFile(".local/share/obsidian/state", "x");
    const std::string krita = home / "Applications/Krita.AppImage";
    const std::string obsidian = home / "Applications/Obsidian.AppImage";
    const UninstallPreviewReport report{
        {uninstallEntry({.name = "Krita", .path = krita, .leftovers = {home / ".cache/krita"}}),
         uninstallEntry({.name = "Obsidian", .path = obsidian, .leftovers = {home / ".local/share/obsidian"}})}};
    fake.engine().setOutcome(outcomeWith(report), engine::ScanKind::uninstall());
    // From here on the fake cleanup looks at the real folder, so a path that is gone is reported
    // as skipped. The other tests use paths that don't exist and still count as moved.
    fake.cleanup().setSeesTheDisk(true);
    fake.cleanup().setFailures({{obsidian, "in use"}});
    auto model = std::make_unique<UninstallModel>(fake.context());
    settled(model->runPreview());
    ASSERT_EQ(model->entryCount(), 2);

    // Deleted between the preview and the run, so the model's report still lists Krita and both
    // its paths are sent.
    std::filesystem::remove_all(home / "Applications/Krita.AppImage");
    std::filesystem::remove_all(home / ".cache/krita");
    settled(model->runUninstall({entry(*model, krita), entry(*model, obsidian)}));

    ASSERT_TRUE(model->lastReceipt());
    // Krita's file and its cache folder, both gone already. Obsidian isn't among them: it failed,
    // which is another result.
    EXPECT_EQ(model->lastReceipt()->skippedCount, 2);
    EXPECT_EQ(model->entryPaths(), QStringList{QString::fromStdString(obsidian)});
    EXPECT_EQ(model->entryCount(), 1);
    // Obsidian had two items; its data folder moved, and the application that failed is left.
    ASSERT_EQ(entry(*model, obsidian).scanItems.size(), 1u);
    EXPECT_EQ(model->lastUninstallCount(), 0);
}

TEST_F(UninstallModelTest, SelectionKeepsSystemAppsOutAndFollowsTheReportOnlyInSelectionMode) {
    auto model = previewedModel();
    model->toggleSelecting();
    model->selectAll();
    EXPECT_EQ(model->selectedCount(), 3) << "every entry but the system app";
    model->setSelected(QString::fromStdString(kViewer), true);
    // The keyboard is a second way to choose a row, and it has to respect the same limit.
    model->toggleFromKeyboard(QString::fromStdString(kViewer));
    EXPECT_EQ(model->selectedCount(), 3);
    // Searching narrows Select All, keeping what was chosen.
    model->clearSelection();
    model->setSelected(QString::fromStdString(kOrphan), true);
    model->setSearchText(QStringLiteral("kri"));
    model->selectAll();
    // The selection keeps the order of choice: the orphan group was chosen first, then Select All
    // added the one entry that matches the search.
    EXPECT_EQ(model->selectedPaths(), (QStringList{QString::fromStdString(kOrphan), QString::fromStdString(kKrita)}));

    // A rescan without Krita drops it from the selection.
    UninstallPreviewReport next = sampleReport();
    // Krita is the first entry of the sample report.
    next.entries.erase(next.entries.begin());
    fake.engine().setOutcome(outcomeWith(next), engine::ScanKind::uninstall());
    settled(model->runPreview());
    // The search text is still "kri" and doesn't match the orphan group, yet the group stays
    // chosen: a rescan checks the selection against the report, not against the search.
    EXPECT_EQ(model->selectedPaths(), (QStringList{QString::fromStdString(kOrphan)}));

    // Confirming ends selection mode and empties the selection at once.
    model->confirmUninstall();
    // Read right after the call, without waiting for the run, since the page must leave selection
    // mode at once.
    EXPECT_FALSE(model->selecting());
    EXPECT_EQ(model->selectedCount(), 0);
    // Leaving selection mode clears; entering it keeps nothing.
    model->toggleSelecting();
    model->setSelected(QString::fromStdString(kObsidian), true);
    model->toggleSelecting();
    // Left and entered again: the choice of Obsidian must not come back with the mode.
    model->toggleSelecting();
    EXPECT_EQ(model->selectedCount(), 0);
}

}  // namespace
}  // namespace sorvi::uninstall
