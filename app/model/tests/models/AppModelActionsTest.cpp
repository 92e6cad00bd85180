/*
 * Runs the application model's update, Agent Tools, window background and settings actions against
 * in-memory fakes and checks the texts, states and stored values that result. ActionsFixture
 * shares its fakes with the model it builds, so a test can change an answer while the model lives,
 * or build a second model on the same store to stand for the next start. Much of the work ends
 * later: a test starts an action, waits with actionsWaitFor, which runs the event loop, and only
 * then reads the outcome. Installer reports come in from other threads and show only after the
 * main thread has handled them. Refused writes are switched on and off in the fake settings store
 * with failWrites.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "app/model/models/AppModel.h"
#include "app/model/models/AppUpdates.h"
#include "FakeServices.h"
#include "plugin-host/FeatureRegistry.h"
#include "platform/AtomicFile.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/FilePanels.h"
#include "plugin-host/HostSettings.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/PluginRegistry.h"
#include "plugins/coding-agents/CodingAgentsModel.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"
#include "plugins/space-history/SpaceHistoryModel.h"
#include "plugins/space-history/SpaceHistoryPlugin.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;
using updates::UpdateInstallerState;

// Answers from the fields a test sets and records what was asked of it. A download or a cancel
// brings no installer state by itself, so a test has to send each state with report or
// reportFromAnotherThread.
class FakeUpdateChannel final : public UpdateChannel {
public:
    std::optional<std::string> feed = "https://example.invalid/feed.json";
    // A test that sets nothing here gets a failed check whose message is "offline".
    platform::Result<updates::UpdateInfo> next = platform::Error::make("fetch", "offline");
    // Kept in call order, so back() is the latest request. Checks leave no entry here; a
    // download's entry holds the address and the version but not the optional middle argument.
    std::vector<std::string> calls;

    std::optional<std::string> feedURL() const override { return feed; }
    std::string runningVersion() const override { return "1.0"; }
    std::optional<std::string> runningBuild() const override { return std::nullopt; }
    platform::Result<updates::UpdateInfo> fetchLatest(const std::string&) const override { return next; }
    void setOnStateChanged(std::function<void(const UpdateInstallerState&)> o) override {
        // Held only while the observer is swapped. Replacing it does not wait for a report that
        // has already copied the old one, so whoever sets an observer must cope with one more call
        // to the previous one.
        const std::lock_guard hold(m_observerLock);
        m_observer = std::move(o);
    }
    void download(const std::string& url, const std::optional<std::string>&, const std::string& version) override {
        calls.push_back("download " + url + " " + version);
    }
    void cancel() override { calls.push_back("cancel"); }
    void performInstallAndRelaunch() override { calls.push_back("install"); }
    // Reports as the installer does: the observer is taken under the lock and called outside it,
    // so a report may be on its way while the observer is replaced.
    void report(const UpdateInstallerState& state) {
        std::function<void(const UpdateInstallerState&)> observer;
        {
            const std::lock_guard hold(m_observerLock);
            observer = m_observer;
        }
        // The observer may be empty, before one is set or after it is taken away, and calling an
        // empty std::function throws.
        if (observer) observer(state);
    }
    // Reports from the installer's own thread, as the real one does.
    void reportFromAnotherThread(UpdateInstallerState state) {
        // The join means the observer has been called by the time this returns. What the observer
        // passes on to the main thread still needs the event loop, which is why tests wait after
        // calling this.
        std::thread([this, state] { report(state); }).join();
    }

private:
    std::mutex m_observerLock;
    std::function<void(const UpdateInstallerState&)> m_observer;
};

// An Agent Tools store that does not change by itself: install returns an installation but leaves
// `installed` alone, so inspect keeps answering what the test last put there.
class FakeAgentTools final : public AgentToolsBackend {
public:
    updates::AgentToolsInstallationState installed;
    // While this is set install fails with it; while it is empty install succeeds.
    std::optional<platform::Error> installFailure;
    updates::AgentToolsInstallationState inspect() const override { return installed; }
    updates::AgentToolsPathLinkStatus pathLinkStatus() const override { return updates::AgentToolsPathLinkStatus::missing; }
    platform::Result<updates::AgentToolsPathLinkResult> installPathLink() const override {
        // Linking fails every time, so the alert for a damaged installation can be checked without
        // a real link being made.
        return platform::Error::make("link", "The Agent Tools installation is damaged: missingCurrentTarget.");
    }
    platform::Status removePathLink() const override { return {}; }
    platform::Status removeStore() const override { return {}; }
    std::string rootPath() const override { return "/h/tools"; }
    std::optional<std::string> feedURL() const override { return "https://example.invalid/tools.json"; }
    platform::Result<updates::AgentToolsRelease> fetchLatest(const std::string&) const override {
        updates::AgentToolsRelease release;
        release.manifest.productVersion = "2.0.0";
        release.manifest.build = "9";
        return release;
    }
    platform::Result<std::string> download(const updates::AgentToolsRelease&) const override {
        std::lock_guard hold(gate);  // the test holds it to watch the stage while downloading
        return std::string("/tmp/x");
    }
    // Mutable because download is const. The test locks it on the main thread, so the model has to
    // call download on another thread; on the same one the wait would never end.
    mutable std::mutex gate;
    platform::Result<updates::AgentToolsInstallation> install(const std::string&, const std::optional<updates::AgentToolsManifest>& m,
                                                             const std::optional<std::string>&) const override {
        if (installFailure) return *installFailure;
        updates::AgentToolsInstallation installation;
        // The installed version comes from the manifest passed in, so the "2.0.0" given by
        // fetchLatest ends up in the status line as "Installed v2.0.0."
        installation.manifest = m.value_or(updates::AgentToolsManifest{});
        return installation;
    }
    void discardDownload(const std::string&) const override {}
};

// Holds the fakes by shared pointer, so they outlive each model and carry their state over to the
// next one. Tests declare the fixture before the model, so the model is destroyed first and the
// temporary home folder is still there while it goes.
struct ActionsFixture {
    // Reads the fields at the moment of the call: filePanels, registrations and stored settings
    // that the model needs at its start must be set before this. It may be called again for
    // another model on the same fakes.
    std::unique_ptr<AppModel> make() {
        AppModelServices services;
        services.defaults = defaults;
        services.homePath = home.path();
        services.windowBackgroundFolder = home / "data/Sorvi/WindowBackground";
        services.updates = updates;
        services.agentTools = tools;
        services.clipboard = clipboard;
        services.filePanels = filePanels;
        services.registrations = registrations;
        return std::make_unique<AppModel>(std::move(services));
    }
    // Null unless the test supplies panels before make().
    std::shared_ptr<pluginhost::FilePanels> filePanels;
    std::vector<pluginhost::PluginRegistration> registrations;
    sorvi::testing::TempDir home;
    // Each fixture starts from these stored settings, with "clean" as the only installed plugin.
    // Tests that need other features overwrite the "plugins.installed" list before make().
    std::shared_ptr<platform::testing::FakeSettingsStore> defaults = std::make_shared<platform::testing::FakeSettingsStore>(
        SettingValue::Dictionary{{"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"clean"}}});
    std::shared_ptr<FakeUpdateChannel> updates = std::make_shared<FakeUpdateChannel>();
    std::shared_ptr<FakeAgentTools> tools = std::make_shared<FakeAgentTools>();
    std::shared_ptr<testing::FakeClipboard> clipboard = std::make_shared<testing::FakeClipboard>();
};

// Runs the event loop until the condition holds or 30 seconds have passed. It returns as soon as
// the condition is true, so the long limit costs time only in a failing test.
bool actionsWaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

// A model whose quiet launch check has found version 2.0 with a download address.
std::unique_ptr<AppModel> modelWithUpdateFound(ActionsFixture& f) {
    updates::UpdateInfo info;
    info.version = "2.0";
    info.downloadURL = "https://example.invalid/sorvi-2.0.tar";
    // Has to be in place before the check starts, because the fake answers with whatever `next`
    // holds when it is asked.
    f.updates->next = info;
    auto model = f.make();
    bool done = false;
    // The first argument makes the check a quiet one. The callback marks its end, so the model is
    // handed back with the version already known.
    model->updates()->checkForUpdates(true, [&] { done = true; });
    EXPECT_TRUE(actionsWaitFor([&] { return done; }));
    return model;
}

// Follows one update from the quiet check through the announced one, the download and the ready
// state to the install request, which is held back while a task runs.
TEST(AppModelActionsTest, SilentLaunchCheckThenMenuCheckAndTheSheetThroughEveryStage) {
    ActionsFixture f;
    auto model = modelWithUpdateFound(f);
    EXPECT_EQ(model->updates()->updateStatusDetail(), "New version available: v2.0.");
    EXPECT_EQ(model->status()->statusTitle(), "Ready") << "a silent check leaves the status line";
    EXPECT_TRUE(model->updates()->hasUpdateDownloadURL());

    // On the settings page the current page's action is the update check. It is an announced one,
    // so it changes the status line that the quiet check left at "Ready".
    model->navigation()->open(QStringLiteral("settings"));
    ASSERT_TRUE(model->navigation()->performCurrentPageAction());
    ASSERT_TRUE(actionsWaitFor([&] { return model->status()->statusTitle() == "Update Available"; }));

    model->updates()->downloadAndInstallUpdate();
    // The second request comes while the first download is under way and must not reach the
    // channel: the recorded calls hold one download, not two.
    model->updates()->downloadAndInstallUpdate();
    EXPECT_EQ(f.updates->calls, std::vector<std::string>{"download https://example.invalid/sorvi-2.0.tar 2.0"});
    EXPECT_TRUE(model->updates()->showingUpdateSheet());
    // A progress of 0.426 passes the 0.4 waited for below, while the model's progress before the
    // report does not count as arrived.
    f.updates->reportFromAnotherThread({UpdateInstallerState::Case::downloading, 0.426, {}});
    ASSERT_TRUE(actionsWaitFor([&] { return model->updates()->updateProgress() > 0.4; }));
    f.updates->reportFromAnotherThread({UpdateInstallerState::Case::readyToInstall, 1, {}});
    ASSERT_TRUE(actionsWaitFor([&] { return model->updates()->updateInstallerState() == "readyToInstall"; }));

    // begin returns a variant, and std::get throws if it does not hold a token, so a refused task
    // fails the test here. The token is kept because end needs it to finish this same task.
    auto token = std::get<pluginhost::TaskToken>(model->navigation()->taskCoordinator().begin("clean", scan::TaskState{"Scan", "", {}, false}));
    model->updates()->installUpdateAndRelaunch();
    EXPECT_EQ(model->alertMessage(), "A task is running. Install the update when it finishes.");
    // The one entry is the download from before; the refused install added nothing.
    EXPECT_EQ(f.updates->calls.size(), 1u) << "no install while a task runs";
    model->navigation()->taskCoordinator().end(token);
    // With the task ended the same request goes through, and "install" becomes the latest recorded
    // call.
    model->updates()->installUpdateAndRelaunch();
    EXPECT_EQ(f.updates->calls.back(), "install");
}

// The sheet's content follows the installer state, and its buttons run the model's actions.
TEST(AppModelActionsTest, UpdateSheetShowsTheStateAndItsButtonsRunTheActions) {
    ActionsFixture f;
    auto model = modelWithUpdateFound(f);
    // Reads the sheet afresh on each call, so the list of actions belongs to the state the
    // installer is in at that moment.
    const auto buttonActions = [&] {
        QStringList actions;
        for (const QVariant& button : model->updates()->updateSheet().value("buttons").toList())
            actions << button.toMap().value("action").toString();
        return actions;
    };
    EXPECT_EQ(model->updates()->updateSheet().value("indicator"), "none");

    model->updates()->downloadAndInstallUpdate();
    f.updates->reportFromAnotherThread({UpdateInstallerState::Case::downloading, 0.426, {}});
    // 0.426 is 42.6 percent, which the sheet shows rounded as "43%".
    ASSERT_TRUE(actionsWaitFor([&] { return model->updates()->updateSheet().value("percentText") == "43%"; }));
    EXPECT_EQ(model->updates()->updateSheet().value("heading"), "Downloading update…");
    EXPECT_EQ(buttonActions(), QStringList{"cancel"});
    // Cancelling resets the model at once. The fake sends no state in answer, so "idle" and the
    // closed sheet come from the model itself.
    model->updates()->runUpdateSheetAction("cancel");
    EXPECT_EQ(model->updates()->updateInstallerState(), "idle");
    EXPECT_FALSE(model->updates()->showingUpdateSheet());

    model->updates()->downloadAndInstallUpdate();
    // The third field carries the failure's message, which the sheet shows as its detail.
    f.updates->reportFromAnotherThread({UpdateInstallerState::Case::failed, 0, "offline"});
    ASSERT_TRUE(actionsWaitFor([&] { return model->updates()->updateInstallerState() == "failed"; }));
    EXPECT_EQ(model->updates()->updateSheet().value("detail"), "offline");
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments. The single-entry lists above have no comma and do without them.
    EXPECT_EQ(buttonActions(), (QStringList{"close", "retry"}));
    model->updates()->runUpdateSheetAction("retry");
    // Reached without a report from the channel: the model enters "downloading" as soon as it asks
    // for the download.
    EXPECT_EQ(model->updates()->updateInstallerState(), "downloading");
    EXPECT_TRUE(model->updates()->showingUpdateSheet()) << "retry keeps the sheet and downloads again";

    f.updates->reportFromAnotherThread({UpdateInstallerState::Case::readyToInstall, 1, {}});
    ASSERT_TRUE(actionsWaitFor([&] { return model->updates()->updateInstallerState() == "readyToInstall"; }));
    EXPECT_EQ(buttonActions(), (QStringList{"later", "restartAndInstall"}));
    // "later" only closes the sheet. The installer state stays, so the install below can still be
    // asked for without a second download.
    model->updates()->runUpdateSheetAction("later");
    EXPECT_FALSE(model->updates()->showingUpdateSheet());
    EXPECT_EQ(model->updates()->updateInstallerState(), "readyToInstall") << "the download stays ready";
    model->updates()->runUpdateSheetAction("restartAndInstall");
    EXPECT_EQ(f.updates->calls.back(), "install");
}

// Covers two separate paths: an announced check that fails must raise an alert, and progress that
// arrives after a cancel must not bring the download back.
TEST(AppModelActionsTest, FailedAnnouncedCheckRaisesTheAlertAndCancelDropsLateProgress) {
    ActionsFixture f;
    auto model = f.make();
    bool done = false;
    // Passing false makes this an announced check, and the fake still holds its default "offline"
    // failure. The message goes both to the alert and, with a prefix, to the status detail.
    model->updates()->checkForUpdates(false, [&] { done = true; });
    ASSERT_TRUE(actionsWaitFor([&] { return done; }));
    EXPECT_EQ(model->alertMessage(), "offline");
    EXPECT_EQ(model->updates()->updateStatusDetail(), "Update check failed: offline");
    EXPECT_FALSE(model->updates()->isCheckingForUpdates());

    updates::UpdateInfo info;
    info.version = "3.0";
    info.downloadURL = "https://example.invalid/s.tar";
    f.updates->next = info;
    done = false;
    model->updates()->checkForUpdates(true, [&] { done = true; });
    ASSERT_TRUE(actionsWaitFor([&] { return done; }));
    model->updates()->downloadAndInstallUpdate();
    model->updates()->cancelUpdateDownload();
    // Stands for progress the installer sent before it noticed the cancel.
    f.updates->reportFromAnotherThread({UpdateInstallerState::Case::downloading, 0.5, {}});
    // Nothing is expected to change, so there is no condition to wait for. The pause lets a report
    // queued for the main thread be handled; without it the checks below could pass merely because
    // the report had not arrived yet.
    QTest::qWait(50);
    EXPECT_EQ(model->updates()->updateInstallerState(), "idle");
    EXPECT_FALSE(model->updates()->showingUpdateSheet());
}

// Quitting during an update download destroys the model before the installer's threads are
// joined: a report on its way while the model goes must not reach it. Each report here carries
// a long message, so passing it along takes a while and the model goes while one is on its way.
TEST(AppModelActionsTest, AnInstallerReportOnItsWayWhenTheModelGoesNeverReachesIt) {
    ActionsFixture f;
    updates::UpdateInfo info;
    info.version = "2.0";
    info.downloadURL = "https://example.invalid/sorvi-2.0.tar";
    f.updates->next = info;
    AppModelServices services;
    services.defaults = f.defaults;
    services.updates = f.updates;
    // AppUpdates is built on its own, with empty links, so that the reset below destroys exactly
    // the object that observes the installer.
    auto model = std::make_unique<AppUpdates>(services, AppUpdates::Links{});
    bool done = false;
    model->checkForUpdates(true, [&] { done = true; });
    ASSERT_TRUE(actionsWaitFor([&] { return done; }));
    model->downloadAndInstallUpdate();
    ASSERT_EQ(model->updateInstallerState(), "downloading");

    // The message is 16 << 20, or 16,777,216, characters long, so each copy of the state takes
    // noticeable time and widens the window in which the model can go.
    const UpdateInstallerState report{UpdateInstallerState::Case::downloading, 0.5, std::string(16 << 20, 'x')};
    std::atomic<bool> stop{false};
    // Counted after report returns, so it tells how many reports have been fully passed along, not
    // how many were begun.
    std::atomic<int> sent{0};
    // The thread uses the locals by reference, so it has to be joined before the test leaves this
    // scope.
    std::thread installer([&] {
        while (!stop.load()) {
            f.updates->report(report);
            ++sent;
        }
    });
    // Must not be an ASSERT: returning from the test here would destroy a thread that is still
    // joinable, which ends the whole program. The exact comparison works because 0.5 has an exact
    // binary form.
    EXPECT_TRUE(actionsWaitFor([&] { return model->updateProgress() == 0.5; })) << "reports reach the live model";
    // Destroys the model on the main thread while the other thread goes on reporting without a
    // pause.
    model.reset();
    // The report on its way when the model went, and one more, have been passed along.
    const int atDestruction = sent.load();
    while (sent.load() < atDestruction + 2) std::this_thread::yield();
    // Two further reports are needed because one may have been under way already. If 5 were
    // counted after the reset, the sixth may have begun before it, but the seventh surely began
    // after it.
    stop = true;
    installer.join();
    // Handles whatever the reports left queued for the main thread, so an event still aimed at the
    // destroyed model would show up here and not in a later test.
    QCoreApplication::sendPostedEvents();

    // Reports still arriving for no model go nowhere; a new model on the same installer gets its own.
    auto next = std::make_unique<AppUpdates>(services, AppUpdates::Links{});
    done = false;
    next->checkForUpdates(true, [&] { done = true; });
    ASSERT_TRUE(actionsWaitFor([&] { return done; }));
    next->downloadAndInstallUpdate();
    // 0.25 differs from the 0.5 of the earlier reports, so reaching it proves that this report
    // arrived at the new model.
    f.updates->reportFromAnotherThread({UpdateInstallerState::Case::downloading, 0.25, {}});
    EXPECT_TRUE(actionsWaitFor([&] { return next->updateProgress() == 0.25; }));
}

// Without an update feed the Updates section says so at once; the launch check leaves it at
// that, and a check the user asks for (menu, Settings, Ctrl+R) answers with the same line.
TEST(AppModelActionsTest, WithoutAFeedEveryCheckSaysUpdatesAreNotSetUp) {
    ActionsFixture f;
    // Taken away before make(), so the status line checked next is the one the model starts with,
    // before any check has run.
    f.updates->feed.reset();
    auto model = f.make();
    EXPECT_EQ(model->updates()->updateStatusDetail(), "Updates are not set up for this installation.");
    // Without a feed the answer is there when the call returns, so neither this check nor the ones
    // below need a wait.
    model->updates()->checkForUpdates(true);
    EXPECT_FALSE(model->hasAlertMessage()) << "the launch check stays quiet";
    model->navigation()->open(QStringLiteral("settings"));
    ASSERT_TRUE(model->navigation()->performCurrentPageAction());
    EXPECT_TRUE(model->hasAlertMessage());
    EXPECT_EQ(model->alertMessage(), "Updates are not set up for this installation.");
    // Clears the alert so that the same text seen below can only come from the next check.
    model->dismissAlert();
    model->updates()->checkForUpdates(false);
    EXPECT_EQ(model->alertMessage(), "Updates are not set up for this installation.");
    EXPECT_TRUE(f.updates->calls.empty());
}

// Walks through an install that succeeds, one that fails, a link that fails and the copied
// configuration, all on one model.
TEST(AppModelActionsTest, ToolInstallStagesAlertsAndSnippetOnTheClipboard) {
    ActionsFixture f;
    auto model = f.make();
    QSignalSpy changes(model->updates(), &AppUpdates::agentToolsChanged);
    bool done = false;
    // Locked before the install starts, so the download cannot finish before the stage is read. It
    // has to be released before the wait below, or the install would never end.
    f.tools->gate.lock();
    model->updates()->installAgentTools([&] { done = true; });
    EXPECT_EQ(model->updates()->agentToolsStage(), "downloading");
    model->updates()->installAgentTools();  // refused: a stage is set
    f.tools->gate.unlock();
    ASSERT_TRUE(actionsWaitFor([&] { return done; }));
    EXPECT_EQ(model->updates()->agentToolsStage(), "");
    // Comes from the installation that install returned; the fake's own store still holds what it
    // held before.
    EXPECT_EQ(model->updates()->agentToolsInstallation(), "installed");
    EXPECT_EQ(model->updates()->agentToolsStatusDetail(), "Installed v2.0.0.");
    EXPECT_GE(changes.count(), 3);

    // From here on install fails. The model then asks the store again, and since the fake never
    // recorded the first install, the answer is "notInstalled".
    f.tools->installFailure = platform::Error::make("install", "bad signature");
    done = false;
    model->updates()->installAgentTools([&] { done = true; });
    ASSERT_TRUE(actionsWaitFor([&] { return done; }));
    EXPECT_EQ(model->alertMessage(), "Agent Tools installation failed: bad signature");
    EXPECT_EQ(model->updates()->agentToolsInstallation(), "notInstalled") << "refreshed from the store after a failure";

    model->updates()->linkAgentToolsCommand();
    EXPECT_EQ(model->alertMessage(), "The Agent Tools installation is damaged: missingCurrentTarget.");

    updates::AgentToolsInstallation current;
    current.manifest.productVersion = "2.0.0";
    // Makes inspect report an installed version, with the same product version as before.
    f.tools->installed = {updates::AgentToolsInstallationState::Case::installed, current, {}};
    // Adds "--allow-cleanup" to the copied configuration, as the clipboard check below shows.
    model->updates()->setAgentToolsSnippetAllowsCleanup(true);
    model->updates()->copyAgentConfig("codex");
    // The command's path is built on the backend's rootPath(), "/h/tools", followed by
    // "/current/bin/sorvi".
    EXPECT_TRUE(f.clipboard->text.contains("/h/tools/current/bin/sorvi"));
    EXPECT_TRUE(f.clipboard->text.contains("--allow-cleanup"));
    EXPECT_EQ(model->updates()->agentToolsStatusDetail(), "Codex configuration copied.");
}

// Tracks the revision through each step: the first choice makes it 1, a failed choice and the
// dropping of a missing copy leave it there, and clearing makes it 2.
TEST(AppModelActionsTest, WindowBackgroundChooseFailClearAndDropMissing) {
    ActionsFixture f;
    // The capital letters are deliberate: the stored copy gets the extension in lower case, so its
    // path ends in ".png".
    f.home.writeFile("Sea.PNG", "png");
    auto model = f.make();
    model->settings()->chooseWindowBackground(QUrl::fromLocalFile(QString::fromStdString(f.home / "Sea.PNG")));
    EXPECT_TRUE(model->settings()->hasCustomWindowBackground());
    EXPECT_TRUE(model->settings()->customWindowBackgroundPath().endsWith(".png"));
    EXPECT_EQ(model->settings()->windowBackgroundRevision(), 1);

    // The source does not exist, so the import fails and the earlier copy, its stored path and the
    // revision must all stay as they were.
    model->settings()->chooseWindowBackground(QUrl::fromLocalFile(QString::fromStdString(f.home / "missing.jpg")));
    EXPECT_TRUE(model->alertMessage().startsWith("Could not set the background image: "));
    EXPECT_EQ(model->settings()->windowBackgroundRevision(), 1);
    EXPECT_TRUE(model->settings()->hasCustomWindowBackground()) << "a failed choice keeps the current background";
    EXPECT_FALSE(model->settings()->customWindowBackgroundPath().isEmpty());

    // The copy deleted outside the application: gone at once, forgotten at the next launch.
    ASSERT_EQ(std::remove(model->settings()->customWindowBackgroundPath().toStdString().c_str()), 0);
    // Whether there is a background depends on the copy being on disk, while the stored path stays
    // until dropMissingWindowBackground forgets it.
    EXPECT_FALSE(model->settings()->hasCustomWindowBackground());
    EXPECT_FALSE(model->settings()->customWindowBackgroundPath().isEmpty());
    model->settings()->dropMissingWindowBackground();
    EXPECT_TRUE(model->settings()->customWindowBackgroundPath().isEmpty());
    EXPECT_EQ(model->settings()->windowBackgroundRevision(), 1);

    model->settings()->clearWindowBackground();
    // Clearing counts as a change even though the path was already empty, so the revision goes
    // from 1 to 2.
    EXPECT_EQ(model->settings()->windowBackgroundRevision(), 2);
}


// A setting the store refuses to write (a settings folder left root-owned by one run under sudo)
// is told with the store's cause, and the page shows what is stored, which is what the next
// action does: a Trash chosen and not saved is never a silent permanent removal.
TEST(AppModelActionsTest, SettingsTheStoreRefusesAreToldAndThePageShowsWhatIsStored) {
    ActionsFixture f;
    f.home.writeFile("Sea.PNG", "png");
    auto model = f.make();
    // A callable that reads the store each time it is called. It shows what a removal would do
    // now, independently of what the settings page displays.
    const auto cleanupDestination = pluginhost::HostTrash::destinationSetting(f.defaults);
    ASSERT_EQ(model->settings()->cleanupDestinationRaw(), "permanent");
    QSignalSpy changed(model->settings(), &AppSettings::settingsChanged);
    // Every write is refused from here on. The error names the lock file, but the alert is
    // expected to name the folder that holds it.
    f.defaults->failWrites(platform::Error::fromErrno(EACCES, "lock", f.home / ".config/Sorvi/settings.json.lock"));

    model->settings()->setCleanupDestinationRaw("trash");
    EXPECT_EQ(model->alertMessage(), QString::fromStdString("The cleanup method could not be saved, so cleanups still "
                                                            "delete permanently: your account may not change " +
                                                            f.home / ".config/Sorvi"));
    EXPECT_EQ(model->settings()->cleanupDestinationRaw(), "permanent") << "the page shows what removals will do";
    // The stored value did not change, yet the signal must be sent: the row already shows the
    // user's new choice and would keep it otherwise.
    EXPECT_EQ(changed.count(), 1) << "the choice row goes back to the stored value";
    EXPECT_EQ(cleanupDestination(), scan::CleanupDestination::Permanent);

    model->dismissAlert();
    model->settings()->setShowHealthAura(false);
    EXPECT_TRUE(model->alertMessage().startsWith("The setting could not be saved: your account may not change ")) << model->alertMessage().toStdString();
    EXPECT_TRUE(model->settings()->showHealthAura());

    model->dismissAlert();
    // The picture itself is readable, so what fails is saving the choice. No background may be in
    // force after that.
    model->settings()->chooseWindowBackground(QUrl::fromLocalFile(QString::fromStdString(f.home / "Sea.PNG")));
    EXPECT_TRUE(model->alertMessage().startsWith("Could not set the background image: your account may not change ")) << model->alertMessage().toStdString();
    EXPECT_FALSE(model->settings()->hasCustomWindowBackground());

    // Once the store writes again, the choice holds and removals follow it.
    f.defaults->failWrites(std::nullopt);
    model->dismissAlert();
    model->settings()->setCleanupDestinationRaw("trash");
    EXPECT_FALSE(model->hasAlertMessage());
    EXPECT_EQ(model->settings()->cleanupDestinationRaw(), "trash");
    EXPECT_EQ(cleanupDestination(), scan::CleanupDestination::Trash);

    // Going back is refused the same way, and told with what removals still do.
    f.defaults->failWrites(platform::Error::fromErrno(EROFS, "write", f.home / ".config/Sorvi/settings.json"));
    model->settings()->setCleanupDestinationRaw("permanent");
    EXPECT_TRUE(model->alertMessage().startsWith("The cleanup method could not be saved, so cleanups still move items to Trash: "))
        << model->alertMessage().toStdString();
    EXPECT_EQ(model->settings()->cleanupDestinationRaw(), "trash");
    EXPECT_EQ(cleanupDestination(), scan::CleanupDestination::Trash);
}

// The model behind a feature's page, made by the application's registry with the context the
// application builds (its settings are the host's, on the application's store).
template <typename Plugin>
auto& featureModel(AppModel& model, const char* id) {
    // The cast gives null when the plugin is not there or is of another type, and the check then
    // names the id. The result belongs to this model's plugin, so it has to be fetched again after
    // the model is rebuilt.
    auto* plugin = dynamic_cast<Plugin*>(model.navigation()->pluginRegistry().instance(pluginkit::PluginID(id)));
    EXPECT_NE(plugin, nullptr) << id;
    return plugin->model();
}

// A folder panel that answers with the folder the test names.
struct ChosenFolderPanels final : pluginhost::FilePanels {
    // The futures are finished when they are returned, so no dialog opens and nothing waits for a
    // user.
    QFuture<std::vector<std::string>> chooseFiles(OpenFiles) override { return QtFuture::makeReadyFuture(std::vector<std::string>{}); }
    QFuture<std::optional<std::string>> chooseFolder(OpenFolder) override { return QtFuture::makeReadyFuture(chosen); }
    QFuture<std::optional<std::string>> chooseSaveLocation(Save) override {
        return QtFuture::makeReadyFuture(std::optional<std::string>());
    }
    // Read on each call, so a test can name another folder between two additions.
    std::optional<std::string> chosen;
};

// A feature's setting the store refuses is told by the application with the store's cause, the
// same for every feature, and the feature's page shows what is stored, which is what the next
// start reads.
TEST(AppModelActionsTest, FeatureSettingsTheStoreRefusesAreToldAndThePagesShowWhatIsStored) {
    // Goes through three features in turn: for each refused write it checks the alert, for most
    // also that the page still shows the stored value. It then starts a second model to confirm
    // what was stored.
    ActionsFixture f;
    f.home.makeDir("Pictures");
    f.home.makeDir("Camera");
    auto panels = std::make_shared<ChosenFolderPanels>();
    f.filePanels = panels;
    // The panels, the registrations and the installed list all have to be set before make(), which
    // hands them to the model.
    f.registrations = pluginhost::registeredFeatures().plugins;
    ASSERT_TRUE(f.defaults->setValue("plugins.installed", SettingValue::Array{"codingAgents", "photoCleanup", "storageHistory"}).ok());
    auto model = f.make();
    auto& agents = featureModel<codingagentsfeature::CodingAgentsPlugin>(*model, "codingAgents");
    auto& photos = featureModel<photocleanup::PhotoCleanupPlugin>(*model, "photoCleanup");
    auto& history = featureModel<spacehistory::SpaceHistoryPlugin>(*model, "storageHistory");
    photos.setSource(photocleanup::PhotoSourceKind::Folders);
    panels->chosen = f.home / "Pictures";
    // Adding a folder ends later, even with a panel that answers at once, so the future has to be
    // waited for. This addition is made while the store still writes, which gives the removal
    // below something to refuse.
    const QFuture<void> added = photos.addFolder();
    ASSERT_TRUE(actionsWaitFor([&] { return added.isFinished(); }));
    const std::int64_t days = agents.retentionDays();
    // Picks a value that surely differs from the stored one: 30 when that is 7, and 7 for anything
    // else.
    const std::int64_t otherDays = days == 7 ? 30 : 7;
    ASSERT_TRUE(history.autoRecord());
    const std::vector<std::string> folders = photos.folders();
    ASSERT_NE(std::find(folders.begin(), folders.end(), f.home / "Pictures"), folders.end());
    ASSERT_FALSE(model->hasAlertMessage());

    f.defaults->failWrites(platform::Error::fromErrno(EACCES, "lock", f.home / ".config/Sorvi/settings.json.lock"));
    // One text for all three features: the application words the alert, not the feature.
    const QString told = "The setting could not be saved: your account may not change ~/.config/Sorvi";

    QSignalSpy daysShown(&agents, &codingagentsfeature::CodingAgentsModel::retentionDaysChanged);
    agents.setRetentionDays(otherDays);
    EXPECT_EQ(model->alertMessage(), told);
    EXPECT_EQ(agents.retentionDays(), days) << "the page shows the stored retention";
    EXPECT_GE(daysShown.count(), 1) << "the choice row goes back to it";

    model->dismissAlert();
    QSignalSpy photosShown(&photos, &photocleanup::PhotoCleanupModel::changed);
    photos.removeFolder(f.home / "Pictures");
    EXPECT_EQ(model->alertMessage(), told);
    EXPECT_EQ(photos.folders(), folders) << "the page keeps the stored folders";
    EXPECT_GE(photosShown.count(), 1);
    // Dismissed before each further write, so that an alert with the same text can only come from
    // the step that follows it.
    model->dismissAlert();
    // Refused after the panel has answered: the chosen folder must not show up in the list
    // although the user picked it.
    panels->chosen = f.home / "Camera";
    const QFuture<void> refusedAdd = photos.addFolder();
    ASSERT_TRUE(actionsWaitFor([&] { return refusedAdd.isFinished(); }));
    EXPECT_EQ(model->alertMessage(), told);
    EXPECT_EQ(photos.folders(), folders);
    model->dismissAlert();
    photos.setSource(photocleanup::PhotoSourceKind::Library);
    EXPECT_EQ(model->alertMessage(), told);

    model->dismissAlert();
    history.requestAutoRecord(false);
    EXPECT_EQ(model->alertMessage(), told);
    EXPECT_TRUE(history.autoRecord()) << "the switch shows the stored setting";

    // The next start reads what the store holds: what the pages showed.
    f.defaults->failWrites(std::nullopt);
    // The first model goes before the second is made, so the values can reach the second only
    // through the store, which the fixture keeps. The references agents, photos and history must
    // not be used after this.
    model.reset();
    auto nextStart = f.make();
    EXPECT_EQ(featureModel<codingagentsfeature::CodingAgentsPlugin>(*nextStart, "codingAgents").retentionDays(), days);
    EXPECT_TRUE(featureModel<spacehistory::SpaceHistoryPlugin>(*nextStart, "storageHistory").autoRecord());
    // Read straight from the store through the host's settings, so the comparison does not depend
    // on the page's own list.
    std::vector<std::string> storedFolders;
    for (const auto& location :
         pluginhost::HostSettings("photoCleanup", {}, f.defaults).get(photocleanup::PhotoCleanupModel::foldersKey))
        storedFolders.push_back(location.lastKnownPath);
    EXPECT_EQ(storedFolders, folders)
        << "the folders the page kept showing are the stored ones";

    // Once the store writes again, a choice holds and nothing is told.
    auto& nextAgents = featureModel<codingagentsfeature::CodingAgentsPlugin>(*nextStart, "codingAgents");
    nextAgents.setRetentionDays(otherDays);
    EXPECT_EQ(nextAgents.retentionDays(), otherDays);
    EXPECT_FALSE(nextStart->hasAlertMessage());
}

// A write made off the main thread (a removal's own record of what it freed) that the store
// refuses is told on the main thread.
TEST(AppModelActionsTest, AFeatureSettingRefusedOffTheMainThreadIsToldOnIt) {
    // The order matters here: the write is refused and the thread joined before the event loop
    // runs again, which separates the moment of the refusal from the moment it is told.
    ActionsFixture f;
    f.registrations = pluginhost::registeredFeatures().plugins;
    ASSERT_TRUE(f.defaults->setValue("plugins.installed", SettingValue::Array{"codingAgents"}).ok());
    auto model = f.make();
    pluginkit::PluginSettings& settings =
        featureModel<codingagentsfeature::CodingAgentsPlugin>(*model, "codingAgents").context().settings();
    f.defaults->failWrites(platform::Error::fromErrno(EROFS, "write", f.home / ".config/Sorvi/settings.json"));
    // The write runs entirely on this thread, and the join means that it has been refused before
    // the checks below begin.
    std::thread writer(
        [&settings] { settings.set(codingagentsfeature::CodingAgentsModel::lastCleanedBytesKey, std::int64_t{4096}); });
    writer.join();
    // The main thread has not run its event loop since the write, so an alert present already
    // would have been raised on the writing thread.
    EXPECT_FALSE(model->hasAlertMessage()) << "told by the main thread, not the writing one";
    ASSERT_TRUE(actionsWaitFor([&] { return model->hasAlertMessage(); }));
    EXPECT_EQ(model->alertMessage(),
              "The setting could not be saved: ~/.config/Sorvi lies on a read-only disk");
}

}  // namespace
}  // namespace sorvi::appmodel
