#pragma once

#include <memory>

class QObject;

namespace sorvi::platform {
class SettingsStore;
struct UserFolders;
}  // namespace sorvi::platform

namespace sorvi::kit {
class KitServices;
}

namespace sorvi::window {

// The models one window binds: the application model and, when the overview page is part of
// the build, the overview page's model kept in step with it. Everything the models rely on is
// owned here and torn down in the reverse order of making.
class ApplicationModels {
public:
    ApplicationModels();
    ApplicationModels(ApplicationModels&&) noexcept;
    ApplicationModels& operator=(ApplicationModels&&) noexcept;
    ~ApplicationModels();

    [[nodiscard]] QObject* model() const;
    // Null while the build has no overview page.
    [[nodiscard]] QObject* overviewPageModel() const;

    struct Parts;
    std::unique_ptr<Parts> parts;
};

// Makes the models in the order the application starts them: the cleanup-history and
// storage-history stores' files first, then the application model over the live services with
// the standard settings, then the overview page's model bound to it. Main thread; the settings
// migration has already run on `settings`.
[[nodiscard]] ApplicationModels makeApplicationModels(std::shared_ptr<platform::SettingsStore> settings,
                                                      const platform::UserFolders& folders);

// The language and the theme, which the interface kit stores, told like every other setting when
// the store refuses them: in the window's alert of `models`, with the store's cause. Both must
// outlive the connections (the window's run).
void tellKitSettingsNotSaved(kit::KitServices& kit, const ApplicationModels& models);

}  // namespace sorvi::window
