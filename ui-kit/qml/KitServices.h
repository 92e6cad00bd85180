#pragma once

#include <memory>
#include <string>
#include <vector>

class QQmlEngine;

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::kit {

class Localization;
class Theme;
class Typography;
class Motion;
class DesktopAppearance;

// The kit's shared state objects, made once by the application's composition root (or a test)
// and handed to QML as the Localization, Theme, Typography and Motion singletons. Only one
// KitServices may exist at a time; it must outlive every engine that uses the kit.
class KitServices {
public:
    enum class FollowDesktop { Yes, No };

    struct Options {
        std::shared_ptr<platform::SettingsStore> store;  // may be null: nothing is persisted
        std::vector<std::string> preferredLanguages;     // the system list, most preferred first
        FollowDesktop followDesktop = FollowDesktop::No;
    };

    explicit KitServices(Options options);
    ~KitServices();
    KitServices(const KitServices&) = delete;
    KitServices& operator=(const KitServices&) = delete;

    [[nodiscard]] Localization& localization();
    [[nodiscard]] Theme& theme();
    [[nodiscard]] Typography& typography();
    [[nodiscard]] Motion& motion();

    // Lets `engine` find the Sorvi.Kit module linked into this program.
    static void prepareEngine(QQmlEngine& engine);

private:
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<Typography> m_typography;
    std::unique_ptr<Motion> m_motion;
    std::unique_ptr<DesktopAppearance> m_desktop;
};

}  // namespace sorvi::kit
