/*
 * Drives AgentToolsActions through installs, an update check, PATH linking and configuration
 * snippets against an in-memory backend. An install runs in steps: a begin call on the object
 * claims the stage, a static function does the backend work and returns its result, and a finish
 * call feeds that result back into state(). The static functions get the backend as an argument,
 * so state() changes only through the calls made on the object. The tests read the texts shown to
 * the user from state() or a returned alert, and the order of backend work from the fake's call
 * list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/rules/AgentToolsActions.h"

namespace sorvi::appmodel {
namespace {

using updates::AgentToolsInstallation;
using updates::AgentToolsInstallationState;
using updates::AgentToolsInstallStage;
using updates::AgentToolsManifest;
using updates::AgentToolsPathLinkStatus;
using updates::AgentToolsRelease;

// Sets just the version and build; the other manifest fields keep their defaults.
AgentToolsManifest manifest(std::string version, std::string build) {
    AgentToolsManifest m;
    m.productVersion = std::move(version);
    m.build = std::move(build);
    return m;
}

// Answers from public fields that a test may change at any time. AgentToolsActions is built on a
// reference to it, so each test declares the backend first and it outlives the actions.
class FakeBackend final : public AgentToolsBackend {
public:
    // Mutable because the overridden methods are const yet record themselves here. The plain
    // queries (inspect, pathLinkStatus, rootPath, feedURL) leave no entry, so reading state never
    // disturbs the expected sequences.
    mutable std::vector<std::string> calls;
    AgentToolsInstallationState installed;
    AgentToolsPathLinkStatus link = AgentToolsPathLinkStatus::missing;
    std::optional<std::string> feed = "https://example.invalid/feed.json";
    std::optional<platform::Error> downloadFailure;
    std::optional<platform::Error> installFailure;
    AgentToolsRelease latest{manifest("1.2.0", "7"), "https://example.invalid/t.tar", std::string(64, 'b')};

    AgentToolsInstallationState inspect() const override { return installed; }
    AgentToolsPathLinkStatus pathLinkStatus() const override { return link; }
    platform::Result<updates::AgentToolsPathLinkResult> installPathLink() const override {
        calls.push_back("link");
        return updates::AgentToolsPathLinkResult{};
    }
    // Fails on every call, which is what lets the last test see how unlink() handles an error.
    platform::Status removePathLink() const override {
        calls.push_back("unlink");
        return platform::Error::make("unlink", "Sorvi will not overwrite the existing PATH entry at /h/.local/bin/sorvi.");
    }
    platform::Status removeStore() const override {
        calls.push_back("remove");
        return {};
    }
    std::string rootPath() const override { return "/h/.local/share/Sorvi/AgentTools"; }
    std::optional<std::string> feedURL() const override { return feed; }
    platform::Result<AgentToolsRelease> fetchLatest(const std::string&) const override {
        calls.push_back("fetch");
        return latest;
    }
    platform::Result<std::string> download(const AgentToolsRelease&) const override {
        calls.push_back("download");
        if (downloadFailure) return *downloadFailure;
        return std::string("/tmp/t.tar");
    }
    platform::Result<AgentToolsInstallation> install(const std::string& path, const std::optional<AgentToolsManifest>& expected,
                                                     const std::optional<std::string>&) const override {
        // The suffix records whether the caller passed a manifest to check against: "expected" for
        // a downloaded release, "unexpected" for a package the user picked.
        calls.push_back("install " + path + (expected ? " expected" : " unexpected"));
        if (installFailure) return *installFailure;
        AgentToolsInstallation installation;
        // With no expected manifest the fake reports 1.2.0 (7), the same pair as in `latest`.
        installation.manifest = expected ? *expected : manifest("1.2.0", "7");
        return installation;
    }
    void discardDownload(const std::string& path) const override { calls.push_back("discard " + path); }
};

TEST(AgentToolsActionsTest, FeedInstallPassesEveryStageAndHoldsTheLock) {
    FakeBackend backend;
    AgentToolsActions actions(backend);
    auto begin = actions.beginFeedInstall();
    ASSERT_TRUE(begin.feedURL);
    EXPECT_EQ(actions.state().stage, AgentToolsInstallStage::downloading);
    // The stage set by the first begin acts as the lock: while it is set, a feed install, a
    // package install and a removal are all turned down.
    EXPECT_FALSE(actions.beginFeedInstall().feedURL) << "a second press does nothing";
    EXPECT_FALSE(actions.beginPackageInstall());
    EXPECT_FALSE(actions.remove());
    // Claiming the stage does no recorded work; fetching starts only with fetchAndDownload.
    EXPECT_TRUE(backend.calls.empty());

    auto downloaded = AgentToolsActions::fetchAndDownload(backend, *begin.feedURL);
    // An empty result means no alert. Success moves the stage from downloading to validating and
    // keeps the lock.
    EXPECT_FALSE(actions.downloadFinished(downloaded));
    EXPECT_EQ(actions.state().stage, AgentToolsInstallStage::validating);
    auto installed = AgentToolsActions::installDownloaded(backend, downloaded.value());
    EXPECT_FALSE(actions.feedInstallFinished(downloaded.value(), installed));
    EXPECT_FALSE(actions.state().stage);
    EXPECT_EQ(actions.state().statusDetail.en, "Installed v1.2.0.");
    // The fake's inspect() still answers with its default state here, so the installed state comes
    // from the result handed to feedInstallFinished.
    EXPECT_EQ(actions.state().installation.state, AgentToolsInstallationState::Case::installed);
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"fetch", "download", "install /tmp/t.tar expected", "discard /tmp/t.tar"}));
}

TEST(AgentToolsActionsTest, FailuresRefreshClearTheStageAndCarryThePrefix) {
    FakeBackend backend;
    AgentToolsActions actions(backend);
    // Cleared after the actions were built, so the alert below shows that the feed address is read
    // when the install begins.
    backend.feed.reset();
    auto noFeed = actions.beginFeedInstall();
    ASSERT_TRUE(noFeed.alert);
    EXPECT_EQ(noFeed.alert->en, "The Agent Tools release feed is not configured.");
    EXPECT_FALSE(actions.state().stage);

    backend.feed = "https://example.invalid/feed.json";
    backend.downloadFailure = platform::Error::make("download", "too large");
    (void)actions.beginFeedInstall();
    // The fetch succeeds and the download fails. The alert is the fixed prefix plus the backend's
    // reason, and the cleared stage allows the next begin.
    auto alert = actions.downloadFinished(AgentToolsActions::fetchAndDownload(backend, "f"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->en, "Agent Tools installation failed: too large");
    EXPECT_FALSE(actions.state().stage);
    EXPECT_EQ(actions.state().statusDetail.en, "Not installed; it does not add to the size of Sorvi's default installation.");

    backend.downloadFailure.reset();
    backend.installFailure = platform::Error::make("install", "bad signature");
    (void)actions.beginFeedInstall();
    auto downloaded = AgentToolsActions::fetchAndDownload(backend, "f");
    ASSERT_FALSE(actions.downloadFinished(downloaded));
    // installDownloaded discards the file itself, whatever the install returned, so the finish
    // step has only the outcome to report.
    auto failedInstall = actions.feedInstallFinished(downloaded.value(), AgentToolsActions::installDownloaded(backend, downloaded.value()));
    ASSERT_TRUE(failedInstall);
    // The installer's own English reason is marked as the system's in Chinese.
    EXPECT_EQ(failedInstall->zh, "编程助手工具安装失败：系统信息：bad signature");
    EXPECT_EQ(backend.calls.back(), "discard /tmp/t.tar") << "the download is removed after a failed install too";
    EXPECT_FALSE(actions.state().stage);
}

TEST(AgentToolsActionsTest, UpdateCheckPackageInstallLinksAndSnippets) {
    FakeBackend backend;
    AgentToolsActions actions(backend);
    EXPECT_FALSE(actions.beginUpdateCheck()) << "not installed";
    EXPECT_FALSE(actions.copyConfiguration(updates::AgentToolsConfigurationHost::codex, updates::CleanupPermission::denied));

    AgentToolsInstallation current;
    current.manifest = manifest("1.0.0", "3");
    // Changes only the backend's answer; refresh() then brings it into state(), where version
    // 1.0.0 and build 3 become the status line.
    backend.installed = {AgentToolsInstallationState::Case::installed, current, {}};
    actions.refresh();
    EXPECT_EQ(actions.state().statusDetail.zh, "已安装 v1.0.0（3）。");
    ASSERT_TRUE(actions.beginUpdateCheck());
    // The release found, 1.2.0 (7), differs from the installed 1.0.0 (3), so it becomes the offer.
    actions.finishUpdateCheck(backend.latest);
    ASSERT_TRUE(actions.state().availableUpdate);
    actions.finishUpdateCheck(platform::Error::make("fetch", "offline"));
    EXPECT_TRUE(actions.state().availableUpdate) << "a failed check changes nothing";

    ASSERT_TRUE(actions.beginPackageInstall());
    EXPECT_EQ(actions.state().stage, AgentToolsInstallStage::validating);
    EXPECT_FALSE(actions.packageInstallFinished(AgentToolsActions::installPackage(backend, "/home/u/t.tar")));
    EXPECT_TRUE(actions.state().availableUpdate) << "a package install leaves the offer";
    // The install is the last call: unlike a download, the user's own package file is not
    // discarded afterwards.
    EXPECT_EQ(backend.calls.back(), "install /home/u/t.tar unexpected");

    EXPECT_FALSE(actions.link());
    EXPECT_EQ(actions.state().statusDetail.en, "Created ~/.local/bin/sorvi.");
    // Set before unlink() so that the refreshed pathLink can be told apart from the old value: the
    // link status is read again even though the removal fails.
    backend.link = AgentToolsPathLinkStatus::conflict;
    auto unlinkAlert = actions.unlink();
    ASSERT_TRUE(unlinkAlert);
    EXPECT_EQ(actions.state().pathLink, AgentToolsPathLinkStatus::conflict);
    EXPECT_EQ(actions.state().statusDetail.en, "Created ~/.local/bin/sorvi.") << "a failure leaves the line";

    auto snippet = actions.copyConfiguration(updates::AgentToolsConfigurationHost::claudeCode, updates::CleanupPermission::allowed);
    ASSERT_TRUE(snippet);
    // The command path is the backend's rootPath() followed by /current/bin/sorvi.
    EXPECT_NE(snippet->find("/h/.local/share/Sorvi/AgentTools/current/bin/sorvi"), std::string::npos);
    EXPECT_NE(snippet->find("--allow-cleanup"), std::string::npos);
    EXPECT_EQ(actions.state().statusDetail.en, "Claude Code configuration copied.");
}

}  // namespace
}  // namespace sorvi::appmodel
