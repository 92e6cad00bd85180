#include "app/model/models/AppSettings.h"

#include <QDir>
#include <QFileInfo>

#include "app/model/rules/SettingNotSaved.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/HomeLayout.h"
#include "platform/Settings.h"
#include "ui-kit/rules/WindowBackgroundStore.h"

namespace sorvi::appmodel {

namespace {

constexpr std::string_view kShowHealthAuraKey = "showHealthAura";
constexpr std::string_view kCustomWindowBackgroundPathKey = "customWindowBackgroundPath";
constexpr std::string_view kCleanupDestinationKey = "cleanupDestination";

QString storedText(const std::string& text) { return QString::fromStdString(text); }

QString shown(const scan::LocalizedText& text) { return storedText(text.in(scan::AppLocalization::currentLanguage())); }

}  // namespace

AppSettings::AppSettings(AppModelServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_protectionList(services.protectionList) {}

bool AppSettings::showHealthAura() const { return m_services.defaults->boolValue(kShowHealthAuraKey).value_or(true); }

void AppSettings::setShowHealthAura(bool show) {
    if (show == showHealthAura()) return;
    if (const platform::Status saved = m_services.defaults->setValue(kShowHealthAuraKey, show); !saved.ok()) {
        Q_EMIT alertRaised(shown(settingNotSaved(saved.error(), m_services.homePath)));
    }
    // Also after a failure: the switch goes back to the stored value.
    Q_EMIT settingsChanged();
}

void AppSettings::tellSettingNotSaved(const platform::Error& cause) {
    Q_EMIT alertRaised(shown(settingNotSaved(cause, m_services.homePath)));
}

QString AppSettings::cleanupDestinationRaw() const {
    return storedText(m_services.defaults->stringValue(kCleanupDestinationKey).value_or("permanent"));
}

// The choice holds only once it is stored: every removal reads the stored one. A choice the
// store refuses is not taken, the page goes back to what removals will do, and the person is
// told so with the cause (a Trash chosen and not saved never turns into a silent permanent
// removal).
void AppSettings::setCleanupDestinationRaw(const QString& raw) {
    if (raw == cleanupDestinationRaw()) return;
    if (const platform::Status saved = m_services.defaults->setValue(kCleanupDestinationKey, raw.toStdString());
        !saved.ok()) {
        const scan::LocalizedText cause = scan::SystemMessageText::localized(saved.error().describe());
        const scan::LocalizedText message =
            cleanupDestinationRaw() == QStringLiteral("trash")
                ? scan::LocalizedText{"无法保存清理方式，清理仍会移到回收站：" + cause.zh,
                                      "The cleanup method could not be saved, so cleanups still move items to Trash: " + cause.en}
                : scan::LocalizedText{"无法保存清理方式，清理仍会直接删除：" + cause.zh,
                                      "The cleanup method could not be saved, so cleanups still delete permanently: " + cause.en};
        Q_EMIT alertRaised(shown(message));
    }
    // Also after a failure: the choice shown goes back to the stored one.
    Q_EMIT settingsChanged();
}

// From the run's home layout, whose user-dirs file went through the platform's bounded reader
// (Qt's own reader of that file would wait for ever on a FIFO put in its place); the home
// itself when the folder is switched off or missing.
QUrl AppSettings::userFolder(platform::UserFolder kind) const {
    const auto& environment = m_services.trashEnvironment;
    const std::optional<std::string> folder = environment && environment->layout
                                                  ? environment->layout->userFolder(kind)
                                                  : platform::HomeLayout::forHome(m_services.homePath).userFolder(kind);
    const QString path = folder ? QString::fromStdString(*folder) : QString();
    return QUrl::fromLocalFile(!path.isEmpty() && QDir(path).exists() ? path : homePath());
}

QUrl AppSettings::picturesFolder() const { return userFolder(platform::UserFolder::Pictures); }

QUrl AppSettings::downloadsFolder() const { return userFolder(platform::UserFolder::Downloads); }

QString AppSettings::customWindowBackgroundPath() const {
    return storedText(m_services.defaults->stringValue(kCustomWindowBackgroundPathKey).value_or(""));
}

QUrl AppSettings::customWindowBackgroundURL() const {
    const QString path = customWindowBackgroundPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) return {};
    return QUrl::fromLocalFile(path);
}

bool AppSettings::hasCustomWindowBackground() const { return !customWindowBackgroundURL().isEmpty(); }

void AppSettings::chooseWindowBackground(const QUrl& picture) {
    if (!picture.isLocalFile()) return;
    kit::WindowBackgroundStore store(m_services.windowBackgroundFolder);
    auto copied = store.importWindowBackground(picture.toLocalFile().toStdString());
    if (!copied) {
        const scan::LocalizedText description = scan::SystemMessageText::localized(copied.error().describe());
        const scan::LocalizedText message{"无法设置背景图片：" + description.zh,
                                          "Could not set the background image: " + description.en};
        Q_EMIT alertRaised(storedText(message.in(scan::AppLocalization::currentLanguage())));
        return;
    }
    if (const platform::Status saved = m_services.defaults->setValue(kCustomWindowBackgroundPathKey, copied.value());
        !saved.ok()) {
        const scan::LocalizedText description = scan::SystemMessageText::localized(saved.error().describe());
        Q_EMIT alertRaised(shown({"无法设置背景图片：" + description.zh, "Could not set the background image: " + description.en}));
    }
    ++m_windowBackgroundRevision;
    Q_EMIT windowBackgroundChanged();
}

void AppSettings::clearWindowBackground() {
    if (const platform::Status saved = m_services.defaults->setValue(kCustomWindowBackgroundPathKey, std::string());
        !saved.ok()) {
        // The stored picture stays the window's background: its copy is kept with it.
        Q_EMIT alertRaised(shown(settingNotSaved(saved.error(), m_services.homePath)));
    } else if (const platform::Status removed =
                   kit::WindowBackgroundStore(m_services.windowBackgroundFolder).removeStoredWallpapers();
               !removed.ok()) {
        const scan::LocalizedText description = scan::SystemMessageText::localized(removed.error().describe());
        Q_EMIT alertRaised(shown({"背景图片已移除，但它的副本无法删除：" + description.zh,
                                  "The background image was removed, but its copy could not be deleted: " + description.en}));
    }
    ++m_windowBackgroundRevision;
    Q_EMIT windowBackgroundChanged();
}

void AppSettings::dropMissingWindowBackground() {
    if (customWindowBackgroundPath().isEmpty() || hasCustomWindowBackground()) return;
    // Forgetting a picture that is gone: unsaved, it is dropped again on the next start, and
    // the window shows no background either way.
    (void)m_services.defaults->setValue(kCustomWindowBackgroundPathKey, std::string());
    Q_EMIT windowBackgroundChanged();
}

}  // namespace sorvi::appmodel
