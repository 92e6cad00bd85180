#pragma once

namespace sorvi::window {

// What the menus read of the application model.
struct MenuInputs {
    bool isCheckingForUpdates = false;
    bool hasUpdateDownloadURL = false;
    bool hasPageAction = false;      // the current page offers a primary action
    bool pageActionEnabled = false;  // that action's own enabled state
    bool taskRunning = false;        // a task of any plugin runs
    bool canCancelRunningTask = false;
};

// Which menu items show and which are enabled. The View menu's items are always shown and
// enabled; these are the items that come and go.
struct MenuVisibility {
    bool checkForUpdatesEnabled = true;
    bool downloadUpdateVisible = false;
    bool pageActionVisible = false;
    bool pageActionEnabled = false;
    bool cancelTaskVisible = false;
    friend bool operator==(const MenuVisibility&, const MenuVisibility&) = default;
};

[[nodiscard]] MenuVisibility menuVisibility(const MenuInputs& inputs);

}  // namespace sorvi::window
