#pragma once

#include <QPointer>

#include "plugin-host/TaskCoordinator.h"
#include "plugin-kit/PluginTasks.h"

namespace sorvi::pluginhost {

// A plugin's task service on the application's coordinator. run() starts the body on a pool
// thread with a HostTaskHandle; items, progress and detail reach the main thread through the
// run's event stream and are applied there (items to the plugin's handler, progress and detail
// to the coordinator's state). Before the outcome is delivered every event the body sent is
// applied; events sent after the body returned are dropped. A start while any task runs is
// refused: onRefused(busy) and a failed outcome with "Another task is running.". run() never
// fails. Main thread only.
class HostTasks final : public pluginkit::PluginTasks {
public:
    HostTasks(TaskCoordinator& coordinator, pluginkit::PluginID plugin);

    pluginkit::PluginTaskStatus& status() override;
    QFuture<pluginkit::TaskOutcome<std::any>> runErased(pluginkit::TaskSpec spec, ErasedItemHandler onItem,
                                                        ErasedBody body) override;
    void cancel() override;

private:
    QPointer<TaskCoordinator> m_coordinator;
    pluginkit::PluginID m_plugin;
};

}  // namespace sorvi::pluginhost
