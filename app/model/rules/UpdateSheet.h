#pragma once

#include <string>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "core/updates/UpdateInstaller.h"

namespace sorvi::appmodel {

// A button of the update-progress sheet and the model action it runs.
enum class UpdateSheetAction { Cancel, Later, RestartAndInstall, Close, Retry };

struct UpdateSheetButton {
    UpdateSheetAction action = UpdateSheetAction::Close;
    scan::LocalizedText title;
    bool prominent = false;
    bool isCancel = false;  // Escape presses it
    friend bool operator==(const UpdateSheetButton&, const UpdateSheetButton&) = default;
};

// What the update-progress sheet shows for one installer state: an activity spinner or a
// symbol (in a theme colour), a heading, a detail line, the download's bar and per-cent text,
// and its buttons left to right. Idle shows nothing and offers nothing. Where the sheet has
// buttons, the one that leaves the update as it is (Cancel, Later, Close) is Escape's.
struct UpdateSheetContent {
    enum class Indicator { None, Spinner, Symbol };
    Indicator indicator = Indicator::None;
    std::string symbol;      // the symbol name, for Indicator::Symbol
    std::string symbolRole;  // "success" or "amber"
    scan::LocalizedText heading;
    scan::LocalizedText detail;  // a failure's message is the same in both languages
    bool showsProgress = false;
    double progress = 0;      // 0…1, for the bar
    std::string percentText;  // "43%": the fraction times 100 without decimals
    std::vector<UpdateSheetButton> buttons;
    friend bool operator==(const UpdateSheetContent&, const UpdateSheetContent&) = default;
};

// The sheet's content for the installer state the model publishes. Pure.
[[nodiscard]] UpdateSheetContent updateSheetContent(const updates::UpdateInstallerState& state);

// The per-cent text of a download's progress: "%.0f%%" of the fraction (clamped to 0…1) times 100.
[[nodiscard]] std::string updateProgressPercentText(double progress);

}  // namespace sorvi::appmodel
