#include "app/model/models/AppSettings.h"

#include <QDir>
#include <QFileInfo>

#include "core/scan-model/AppLocalization.h"
#include "platform/HomeLayout.h"
#include "platform/Settings.h"
#include "ui-kit/rules/WindowBackgroundStore.h"

namespace sorvi::appmodel {

namespace {

constexpr std::string_view kShowHealthAuraKey = "showHealthAura";
constexpr std::string_view kCustomWindowBackgroundPathKey = "customWindowBackgroundPath";
constexpr std::string_view kCleanupDestinationKey = "cleanupDestination";

QString storedText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AppSettings::AppSettings(AppModelServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_protectionList(services.protectionList) {}

bool AppSettings::showHealthAura() const { return m_services.defaults->boolValue(kShowHealthAuraKey).value_or(true); }

void AppSettings::setShowHealthAura(bool show) {
    if (show == showHealthAura()) return;
    (void)m_services.defaults->setValue(kShowHealthAuraKey, show);
    Q_EMIT settingsChanged();
}

QString AppSettings::cleanupDestinationRaw() const {
    return storedText(m_services.defaults->stringValue(kCleanupDestinationKey).value_or("permanent"));
}

void AppSettings::setCleanupDestinationRaw(const QString& raw) {
    if (raw == cleanupDestinationRaw()) return;
    (void)m_services.defaults->setValue(kCleanupDestinationKey, raw.toStdString());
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
        const std::string description = copied.error().describe();
        const scan::LocalizedText message{"无法设置背景图片：" + description,
                                          "Could not set the background image: " + description};
        Q_EMIT alertRaised(storedText(message.in(scan::AppLocalization::currentLanguage())));
        return;
    }
    (void)m_services.defaults->setValue(kCustomWindowBackgroundPathKey, copied.value());
    ++m_windowBackgroundRevision;
    Q_EMIT windowBackgroundChanged();
}

void AppSettings::clearWindowBackground() {
    (void)m_services.defaults->setValue(kCustomWindowBackgroundPathKey, std::string());
    (void)kit::WindowBackgroundStore(m_services.windowBackgroundFolder).removeStoredWallpapers();
    ++m_windowBackgroundRevision;
    Q_EMIT windowBackgroundChanged();
}

void AppSettings::dropMissingWindowBackground() {
    if (customWindowBackgroundPath().isEmpty() || hasCustomWindowBackground()) return;
    (void)m_services.defaults->setValue(kCustomWindowBackgroundPathKey, std::string());
    Q_EMIT windowBackgroundChanged();
}

}  // namespace sorvi::appmodel
