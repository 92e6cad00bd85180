/*
 * Checks what the update sheet shows for each state of the installer, and how a download fraction
 * becomes percent text. The first two tests pass a state, a fraction and a message to
 * updateSheetContent and inspect the plain content it returns, so no window or real download is
 * involved. The last test calls updateProgressPercentText directly with fractions in and out of
 * range. No test shares data with another, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/model/rules/UpdateSheet.h"

namespace sorvi::appmodel {
namespace {

using Case = updates::UpdateInstallerState::Case;
using Indicator = UpdateSheetContent::Indicator;

// Flattens the buttons to their English titles in display order, with "*" after a prominent one,
// so a single comparison covers count, order, wording and emphasis: {"Later", "Restart &
// Install*"}.
std::vector<std::string> titles(const UpdateSheetContent& content) {
    std::vector<std::string> out;
    for (const auto& button : content.buttons) out.push_back(button.title.en + (button.prominent ? "*" : ""));
    return out;
}

TEST(UpdateSheetTest, EachInstallerStateShowsItsTextsAndButtons) {
    const auto idle = updateSheetContent({});
    EXPECT_EQ(idle.indicator, Indicator::None);
    EXPECT_TRUE(idle.buttons.empty());
    EXPECT_TRUE(idle.heading.en.empty());

    // The fraction itself stays unrounded for the progress bar; only the text rounds, 42.6 to
    // "43%".
    const auto downloading = updateSheetContent({Case::downloading, 0.426, {}});
    EXPECT_EQ(downloading.indicator, Indicator::Spinner);
    EXPECT_EQ(downloading.heading.zh, "正在下载更新…");
    EXPECT_EQ(downloading.heading.en, "Downloading update…");
    EXPECT_TRUE(downloading.showsProgress);
    EXPECT_DOUBLE_EQ(downloading.progress, 0.426);
    EXPECT_EQ(downloading.percentText, "43%");
    EXPECT_EQ(titles(downloading), std::vector<std::string>{"Cancel"});
    EXPECT_EQ(downloading.buttons[0].action, UpdateSheetAction::Cancel);

    const auto ready = updateSheetContent({Case::readyToInstall, 1, {}});
    EXPECT_EQ(ready.symbol, "checkmark.circle.fill");
    EXPECT_EQ(ready.symbolRole, "success");
    EXPECT_EQ(ready.heading.zh, "下载完成");
    EXPECT_EQ(ready.detail.en, "Click the button below. Sorvi will close, install the update, and relaunch automatically.");
    EXPECT_EQ(titles(ready), (std::vector<std::string>{"Later", "Restart & Install*"}));
    EXPECT_EQ(ready.buttons[1].title.zh, "重启并安装");

    const auto installing = updateSheetContent({Case::installing, 1, {}});
    EXPECT_EQ(installing.indicator, Indicator::Spinner);
    EXPECT_EQ(installing.detail.zh, "请勿关闭应用");
    EXPECT_TRUE(installing.buttons.empty()) << "no button while installing";

    // The failure message comes from the installer in one language, so it must appear unchanged
    // even as the Chinese detail.
    const auto failed = updateSheetContent({Case::failed, 0, "The signature is not trusted."});
    EXPECT_EQ(failed.symbolRole, "amber");
    EXPECT_EQ(failed.heading.en, "Update Failed");
    EXPECT_EQ(failed.detail.zh, "The signature is not trusted.");
    EXPECT_EQ(titles(failed), (std::vector<std::string>{"Close", "Retry*"}));
    EXPECT_EQ(failed.buttons[1].action, UpdateSheetAction::Retry);
}

// Escape closes the sheet wherever it has a button: it presses the one that leaves the update
// as it is, never Restart & Install or Retry.
TEST(UpdateSheetTest, EscapePressesTheButtonThatLeavesTheUpdateAsItIs) {
    // Idle and installing are left out because they have no buttons for Escape to press.
    const std::pair<Case, UpdateSheetAction> cases[] = {{Case::downloading, UpdateSheetAction::Cancel},
                                                        {Case::readyToInstall, UpdateSheetAction::Later},
                                                        {Case::failed, UpdateSheetAction::Close}};
    for (const auto& [state, action] : cases) {
        // Collects every cancel button rather than the first, so a state with none or with two
        // fails as well as one with the wrong action.
        std::vector<UpdateSheetAction> escape;
        for (const auto& button : updateSheetContent({state, 0.5, "offline"}).buttons)
            if (button.isCancel) escape.push_back(button.action);
        EXPECT_EQ(escape, std::vector<UpdateSheetAction>{action}) << static_cast<int>(state);
    }
}

TEST(UpdateSheetTest, PercentTextRoundsTheFractionAndClampsIt) {
    // 0.999 already reads "100%" because 99.9 rounds up. NaN needs its own case: it compares false
    // with both bounds, so a plain range check would not catch it.
    const std::pair<double, const char*> cases[] = {
        {0, "0%"}, {0.426, "43%"}, {0.999, "100%"}, {1, "100%"}, {1.7, "100%"}, {-0.2, "0%"},
        {std::numeric_limits<double>::quiet_NaN(), "0%"}};
    for (const auto& [progress, text] : cases) EXPECT_EQ(updateProgressPercentText(progress), text) << progress;
}

}  // namespace
}  // namespace sorvi::appmodel
