/*
 * Drives an UpdateActions object through a check, a download and an install with made-up results,
 * and reads the outcome from return values and from state(). The first test hands finishCheck a
 * release or an error; the second plays the installer's part through applyInstallerReport. Each
 * test keeps one object throughout, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include "app/model/rules/UpdateActions.h"

namespace sorvi::appmodel {
namespace {

using updates::UpdateInfo;
using updates::UpdateInstallerState;
using Case = UpdateInstallerState::Case;
using Request = UpdateActions::DownloadRequest;

UpdateInfo release(std::string version, std::optional<std::string> url = "https://example.invalid/sorvi.tar") {
    UpdateInfo info;
    info.version = std::move(version);
    info.downloadURL = std::move(url);
    // 64 characters is the length of a SHA-256 digest in hex; the tests supply no file for it to
    // match.
    info.sha256 = std::string(64, 'a');
    return info;
}

TEST(UpdateActionsTest, CheckAnnouncesOnlyWhenAskedAndKeepsTheOfferOnFailure) {
    UpdateActions actions;
    EXPECT_FALSE(actions.beginCheck(false));
    EXPECT_EQ(actions.state().statusDetail.en, "Updates are not set up for this installation.");
    EXPECT_EQ(actions.state().statusDetail.zh, "这个安装没有设置更新。");
    EXPECT_FALSE(actions.state().isChecking);

    // The refusal above does not stick: the same object accepts the next check.
    ASSERT_TRUE(actions.beginCheck(true));
    EXPECT_TRUE(actions.state().isChecking);
    // Silent holds back the returned status, not the state: with 2.0 found against 1.0, the offer
    // is still stored.
    auto silent = actions.finishCheck(release("2.0"), "1.0", std::nullopt, CheckAnnouncement::Silent);
    EXPECT_FALSE(silent.status);
    EXPECT_FALSE(actions.state().isChecking);
    EXPECT_EQ(actions.state().statusDetail.en, "New version available: v2.0.");
    EXPECT_EQ(actions.state().latestVersionText, "v2.0");
    EXPECT_EQ(actions.state().downloadURL, "https://example.invalid/sorvi.tar");

    auto failed = actions.finishCheck(platform::Error::make("fetch", "offline"), "1.0", std::nullopt,
                                      CheckAnnouncement::Announced);
    // Asserted, not merely expected, because the next line dereferences it. The alert carries
    // "offline" without the step name "fetch".
    ASSERT_TRUE(failed.alert);
    EXPECT_EQ(*failed.alert, "offline");
    EXPECT_EQ(actions.state().statusDetail.en, "Update check failed: offline");
    EXPECT_EQ(actions.state().downloadURL, "https://example.invalid/sorvi.tar") << "a failed check keeps the offer";

    // A release equal to the running version withdraws the earlier offer even though it brings a
    // URL of its own, while the version text still moves to v1.0.
    auto same = actions.finishCheck(release("1.0"), "1.0", std::nullopt, CheckAnnouncement::Announced);
    ASSERT_TRUE(same.status);
    EXPECT_EQ(same.status->title.en, "Up to Date");
    EXPECT_FALSE(actions.state().downloadURL);
    EXPECT_EQ(actions.state().latestVersionText, "v1.0");
}

TEST(UpdateActionsTest, DownloadInstallerStatesThroughEveryStage) {
    UpdateActions actions;
    EXPECT_EQ(actions.requestDownload(), Request::Ignore) << "no offer yet";
    (void)actions.beginCheck(true);
    (void)actions.finishCheck(release("2.0"), "1.0", std::nullopt, CheckAnnouncement::Silent);

    ASSERT_EQ(actions.requestDownload(), Request::Start);
    EXPECT_TRUE(actions.state().showingSheet);
    EXPECT_EQ(actions.state().installer.state, Case::downloading);
    EXPECT_EQ(actions.requestDownload(), Request::Ignore) << "a second press starts nothing";

    actions.applyInstallerReport({Case::downloading, 0.426, {}});
    EXPECT_DOUBLE_EQ(actions.state().installer.progress, 0.426);
    // Cancelling returns to idle and hides the sheet but keeps the offer, so the request further
    // down can start again without a new check.
    actions.cancelDownload();
    actions.applyInstallerReport({Case::downloading, 0.5, {}});
    EXPECT_EQ(actions.state().installer.state, Case::idle) << "a late progress report after cancel is dropped";
    EXPECT_FALSE(actions.state().showingSheet);

    ASSERT_EQ(actions.requestDownload(), Request::Start);
    actions.applyInstallerReport({Case::failed, 0, "digest"});
    ASSERT_EQ(actions.requestDownload(), Request::Start) << "retry after a failure starts anew";
    actions.applyInstallerReport({Case::readyToInstall, 0, {}});
    // Closing the sheet does not discard the finished download, so the next request shows the
    // sheet again and does not start over.
    actions.closeSheet();
    EXPECT_EQ(actions.requestDownload(), Request::ShowSheet);
    EXPECT_EQ(actions.state().installer.state, Case::readyToInstall);

    // The refusal leaves the installer ready, and the same request succeeds once the activity is
    // Idle.
    EXPECT_EQ(actions.requestInstall(TaskActivity::Running), UpdateActions::InstallRequest::RefusedTaskRunning);
    EXPECT_EQ(actions.requestInstall(TaskActivity::Idle), UpdateActions::InstallRequest::Start);
    // Once this report puts the installer in the installing stage, a new download and a second
    // install are both turned down.
    actions.applyInstallerReport({Case::installing, 0, {}});
    EXPECT_EQ(actions.requestDownload(), Request::Ignore);
    EXPECT_EQ(actions.requestInstall(TaskActivity::Idle), UpdateActions::InstallRequest::NotReady);
}

}  // namespace
}  // namespace sorvi::appmodel
