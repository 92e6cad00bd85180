#pragma once

#include <memory>

class QObject;

namespace sorvi::platform {
class SettingsStore;
struct UserFolders;
}  // namespace sorvi::platform

namespace sorvi::window {

// Makes the one application model, in the order the application starts it: the
// cleanup-history and storage-history stores' files first, then the model over the live
// services with the standard settings. Main thread; the settings migration has already run
// on `settings`.
[[nodiscard]] std::unique_ptr<QObject> makeApplicationModel(std::shared_ptr<platform::SettingsStore> settings,
                                                            const platform::UserFolders& folders);

}  // namespace sorvi::window
