#include "app/window/rules/MenuRules.h"

namespace sorvi::window {

MenuVisibility menuVisibility(const MenuInputs& inputs) {
    MenuVisibility visibility;
    visibility.checkForUpdatesEnabled = !inputs.isCheckingForUpdates;
    visibility.downloadUpdateVisible = inputs.hasUpdateDownloadURL;
    visibility.pageActionVisible = inputs.hasPageAction;
    // While any plugin's task runs the page action is off on every page, the settings page too.
    visibility.pageActionEnabled = inputs.hasPageAction && inputs.pageActionEnabled && !inputs.taskRunning;
    visibility.cancelTaskVisible = inputs.canCancelRunningTask;
    return visibility;
}

}  // namespace sorvi::window
