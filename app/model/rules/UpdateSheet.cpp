/*
 * Turns an installer state into everything the update sheet draws. Each case fills in only the
 * fields it needs and the rest keep their defaults, so idle yields empty content. The bar and the
 * per-cent text start from the same progress value and treat bad input alike.
 */
#include "app/model/rules/UpdateSheet.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace sorvi::appmodel {

using updates::UpdateInstallerState;

std::string updateProgressPercentText(double progress) {
    // The finite check comes first because clamp would let NaN through; NaN and both infinities
    // count as 0. Thus 1.7 gives "100%" and 0.426 gives "43%". Rounding also means 0.996 already
    // reads "100%".
    const double fraction = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    return fmt::format("{:.0f}%", fraction * 100);
}

UpdateSheetContent updateSheetContent(const UpdateInstallerState& state) {
    UpdateSheetContent content;
    // There is no default case, so a new installer state would show an empty sheet until it gets a
    // case here.
    switch (state.state) {
    case UpdateInstallerState::Case::idle:
        break;
    case UpdateInstallerState::Case::downloading:
        content.indicator = UpdateSheetContent::Indicator::Spinner;
        content.heading = {"正在下载更新…", "Downloading update…"};
        content.showsProgress = true;
        // Cleaned the same way as in updateProgressPercentText; change both together or the bar
        // and the text will disagree.
        content.progress = std::isfinite(state.progress) ? std::clamp(state.progress, 0.0, 1.0) : 0.0;
        content.percentText = updateProgressPercentText(state.progress);
        content.buttons = {{UpdateSheetAction::Cancel, {"取消", "Cancel"}, false, true}};
        break;
    case UpdateInstallerState::Case::readyToInstall:
        content.indicator = UpdateSheetContent::Indicator::Symbol;
        content.symbol = "checkmark.circle.fill";
        content.symbolRole = "success";
        content.heading = {"下载完成", "Download Complete"};
        content.detail = {"点下方按钮，Sorvi 会自动关闭并安装新版本，完成后会重新打开。",
                          "Click the button below. Sorvi will close, install the update, and relaunch automatically."};
        // The flags after the title are prominent, then isCancel: Later answers Escape, and the
        // restart button is the highlighted one.
        content.buttons = {{UpdateSheetAction::Later, {"稍后再说", "Later"}, false, true},
                           {UpdateSheetAction::RestartAndInstall, {"重启并安装", "Restart & Install"}, true}};
        break;
    // No buttons here, so neither a click nor Escape can interrupt the installation from the
    // sheet.
    case UpdateInstallerState::Case::installing:
        content.indicator = UpdateSheetContent::Indicator::Spinner;
        content.heading = {"正在安装…", "Installing…"};
        content.detail = {"请勿关闭应用", "Please do not close the app"};
        break;
    case UpdateInstallerState::Case::failed:
        content.indicator = UpdateSheetContent::Indicator::Symbol;
        content.symbol = "exclamationmark.triangle.fill";
        content.symbolRole = "amber";
        content.heading = {"更新失败", "Update Failed"};
        content.detail = {state.message, state.message};
        content.buttons = {{UpdateSheetAction::Close, {"关闭", "Close"}, false, true},
                           {UpdateSheetAction::Retry, {"重试", "Retry"}, true}};
        break;
    }
    return content;
}

}  // namespace sorvi::appmodel
