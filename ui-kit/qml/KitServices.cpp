/*
 * Builds the shared state objects in dependency order and hands each to its class through
 * `setInstance`, which is how QML singletons reach them. Typography is made from the localization
 * and theme objects, so those come first, and the desktop follower starts last because it works on
 * the theme and motion objects. Destruction withdraws the registrations again.
 */
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/ThumbnailProvider.h"

#include <QQmlEngine>

#include "core/scan-model/AppLocalization.h"
#include "ui-kit/qml/DesktopAppearance.h"
#include "ui-kit/qml/Localization.h"
#include "ui-kit/qml/Motion.h"
#include "ui-kit/qml/Theme.h"
#include "ui-kit/qml/Typography.h"

namespace sorvi::kit {

KitServices::KitServices(Options options)
    : m_localization(std::make_unique<Localization>(options.store, options.preferredLanguages)),
      m_theme(std::make_unique<Theme>(options.store)),
      m_typography(std::make_unique<Typography>(m_localization.get(), m_theme.get())),
      m_motion(std::make_unique<Motion>(false)) {
    // C++ texts (kit::L) read the same stored preference as the QML singleton.
    if (options.store) {
        // The lambdas capture their own copies, so the store stays alive for as long as the
        // sources are held, even once this object is gone.
        std::shared_ptr<platform::SettingsStore> store = options.store;
        std::vector<std::string> languages = options.preferredLanguages;
        scan::AppLocalization::setStandardSources(
            {[store] { return scan::AppLocalization::loadPreference(*store); }, [languages] { return languages; }});
    }
    Localization::setInstance(m_localization.get());
    Theme::setInstance(m_theme.get());
    Typography::setInstance(m_typography.get());
    Motion::setInstance(m_motion.get());
    if (options.followDesktop == FollowDesktop::Yes) {
        // It takes references to both objects; `m_desktop` is declared after them and is therefore
        // destroyed first.
        m_desktop = std::make_unique<DesktopAppearance>(*m_theme, *m_motion);
        m_desktop->start();
    }
}

KitServices::~KitServices() {
    // Runs before the members are destroyed, so no class keeps a pointer to a deleted object.
    Localization::setInstance(nullptr);
    Theme::setInstance(nullptr);
    Typography::setInstance(nullptr);
    Motion::setInstance(nullptr);
}

Localization& KitServices::localization() { return *m_localization; }
Theme& KitServices::theme() { return *m_theme; }
Typography& KitServices::typography() { return *m_typography; }
Motion& KitServices::motion() { return *m_motion; }

void KitServices::prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Review rows ask this provider for thumbnails; the engine owns it.
    if (!engine.imageProvider(QStringLiteral("sorvi-thumbnail"))) {
        engine.addImageProvider(QStringLiteral("sorvi-thumbnail"), new ThumbnailProvider());
    }
}

}  // namespace sorvi::kit
