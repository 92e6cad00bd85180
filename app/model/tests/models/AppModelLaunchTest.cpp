/*
 * Launches an AppModel over fakes that write their step into one shared log, then checks which
 * steps ran, how often and in what order. The status collector, update channel, tools backend and
 * capacity function each hold a reference to the same LaunchLog, so one list shows how their work
 * interleaves. The model is launched twice: four entries are awaited after the first call and two
 * more after the second. What the steps leave behind is read from the model's parts, such as the
 * status line and the update detail.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <mutex>
#include <string>
#include <vector>

#include "app/model/models/AppModel.h"
#include "FakeServices.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;

// Records the order in which the launch reaches each service (from any thread).
struct LaunchLog {
    void add(std::string step) {
        // Steps may arrive from worker threads while the test thread polls, so both add and
        // snapshot take this lock.
        std::lock_guard lock(mutex);
        steps.push_back(std::move(step));
    }
    // Returns a copy made while the lock is still held, so the caller can count and search it
    // while more steps arrive.
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return steps;
    }
    std::mutex mutex;
    std::vector<std::string> steps;
};

class LoggingCollector final : public StatusCollector {
public:
    explicit LoggingCollector(LaunchLog& log) : m_log(log) {}
    // Answers with a report and a listed process, the complete picture that lets a second launch
    // skip collecting again.
    StatusCollection collect() override {
        m_log.add("status");
        StatusCollection c;
        c.report = status::SystemReport{};
        status::SystemReport::ProcessInfo row;
        row.pid = 900;
        c.processes = {row};
        c.listedProcesses = true;
        return c;
    }

private:
    LaunchLog& m_log;
};

class LoggingUpdates final : public UpdateChannel {
public:
    explicit LoggingUpdates(LaunchLog& log) : m_log(log) {}
    std::optional<std::string> feedURL() const override { return "https://example.invalid/feed.json"; }
    std::string runningVersion() const override { return "1.0"; }
    std::optional<std::string> runningBuild() const override { return std::nullopt; }
    // Logs the step and then fails without touching the network; the word offline returns in the
    // update detail compared at the end of the test.
    platform::Result<updates::UpdateInfo> fetchLatest(const std::string&) const override {
        m_log.add("updates");
        return platform::Error::make("fetch", "offline");
    }
    void setOnStateChanged(std::function<void(const updates::UpdateInstallerState&)>) override {}
    void download(const std::string&, const std::optional<std::string>&, const std::string&) override {}
    void cancel() override {}
    void performInstallAndRelaunch() override {}

private:
    LaunchLog& m_log;
};

class LoggingTools final : public AgentToolsBackend {
public:
    explicit LoggingTools(LaunchLog& log) : m_log(log) {}
    updates::AgentToolsInstallationState inspect() const override {
        m_log.add("tools");
        return {};
    }
    updates::AgentToolsPathLinkStatus pathLinkStatus() const override { return updates::AgentToolsPathLinkStatus::missing; }
    platform::Result<updates::AgentToolsPathLinkResult> installPathLink() const override { return updates::AgentToolsPathLinkResult{}; }
    platform::Status removePathLink() const override { return {}; }
    platform::Status removeStore() const override { return {}; }
    std::string rootPath() const override { return "/h/tools"; }
    std::optional<std::string> feedURL() const override { return std::nullopt; }
    platform::Result<updates::AgentToolsRelease> fetchLatest(const std::string&) const override {
        return platform::Error::make("fetch", "unused");
    }
    platform::Result<std::string> download(const updates::AgentToolsRelease&) const override {
        return platform::Error::make("download", "unused");
    }
    platform::Result<updates::AgentToolsInstallation> install(const std::string&, const std::optional<updates::AgentToolsManifest>&,
                                                             const std::optional<std::string>&) const override {
        return platform::Error::make("install", "unused");
    }
    void discardDownload(const std::string&) const override {}

private:
    LaunchLog& m_log;
};

TEST(AppModelLaunchTest, LaunchStepsRunInOrderOnceAndQuietly) {
    sorvi::testing::TempDir home;
    LaunchLog log;
    // The picture path names a file that is never created in the temporary home, so launch has a
    // vanished background to forget.
    auto defaults = std::make_shared<platform::testing::FakeSettingsStore>(SettingValue::Dictionary{
        {"plugins.onboardingVersion", 3},
        {"customWindowBackgroundPath", std::string(home / "gone.png")}});
    AppModelServices services;
    services.defaults = defaults;
    services.homePath = home.path();
    services.windowBackgroundFolder = home / "bg";
    services.statusCollector = std::make_shared<LoggingCollector>(log);
    services.updates = std::make_shared<LoggingUpdates>(log);
    services.agentTools = std::make_shared<LoggingTools>(log);
    auto notifier = std::make_shared<testing::FakeNotifier>();
    services.notifier = notifier;
    // The lambda keeps a reference to log, which is declared before the model and so is destroyed
    // after it.
    services.homeCapacity = [&log] {
        log.add("disk");
        return std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>{std::int64_t{50'000'000'000}, std::nullopt};
    };
    AppModel model(std::move(services));

    model.launch();
    // Synchronous steps: the ready text and the check that forgets a vanished background.
    EXPECT_EQ(model.status()->statusTitle(), "Sorvi Ready");
    EXPECT_TRUE(model.settings()->customWindowBackgroundPath().isEmpty());
    // The four entries are status, disk, updates and tools. Waiting this way also runs the event
    // loop, so queued results can reach the model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.snapshot().size() == 4; }, 30000));
    // A second window's launch: no second monitor, no second collection (the picture is
    // complete), but the quiet update check and the tool inspection run again.
    model.launch();
    // Four entries plus a second updates and a second tools make six.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.snapshot().size() == 6; }, 30000));
    // A surplus step gets a moment to show up here; it would make the size check below fail.
    QTest::qWait(100);

    std::vector<std::string> steps = log.snapshot();
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "status"), 1);
    // The monitor's reading and the warm-up run side by side; the rest follows the warm-up.
    const auto position = [&](const std::string& step) { return std::find(steps.begin(), steps.end(), step) - steps.begin(); };
    // The search finds the first occurrence, so the first launch is compared. With status, disk,
    // updates, tools, updates, tools the positions are 0, 2 and 3; disk may fall anywhere.
    EXPECT_LT(position("status"), position("updates"));
    EXPECT_LT(position("updates"), position("tools"));
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "disk"), 1) << "one monitor";
    EXPECT_EQ(model.status()->statusTitle(), "Sorvi Ready") << "the quiet update check and warm-up leave the status line";
    EXPECT_EQ(model.alertMessage(), "");
    EXPECT_EQ(model.status()->lowSpaceNotificationPermission(), "allowed");
    // The quiet check keeps its failure in the detail although no alert was raised.
    EXPECT_EQ(model.updates()->updateStatusDetail(), "Update check failed: offline");
}

}  // namespace
}  // namespace sorvi::appmodel
