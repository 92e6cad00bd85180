#include "app/model/models/AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <utility>

#include "app/model/rules/SettingNotSaved.h"
#include "app/settings/rules/SettingsRules.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/HomeLayout.h"
#include "platform/Settings.h"
#include "plugin-host/FilePanels.h"
#include "plugin-kit/Background.h"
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

void AppSettings::tellSettingNotSaved(RefusedSetting setting, const platform::Error& cause) {
    Q_EMIT alertRaised(shown(settingNotSaved(cause, m_services.homePath, setting)));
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
        const scan::LocalizedText cause = scan::SystemMessageText::refusedChange(saved.error().describe());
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
// itself when the folder is switched off. Whether it is there is the panel's to find out, off
// the window's thread: the folder may lie on a disk that does not answer.
std::string AppSettings::userFolder(const AppModelServices& services, platform::UserFolder kind) {
    const auto& environment = services.trashEnvironment;
    const std::optional<std::string> folder = environment && environment->layout
                                                  ? environment->layout->userFolder(kind)
                                                  : platform::HomeLayout::forHome(services.homePath).userFolder(kind);
    return folder && !folder->empty() ? *folder : services.homePath;
}

QString AppSettings::customWindowBackgroundPath() const {
    return storedText(m_services.defaults->stringValue(kCustomWindowBackgroundPathKey).value_or(""));
}

QUrl AppSettings::customWindowBackgroundURL() const {
    const QString path = customWindowBackgroundPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) return {};
    return QUrl::fromLocalFile(path);
}

bool AppSettings::hasCustomWindowBackground() const { return !customWindowBackgroundURL().isEmpty(); }

void AppSettings::pickWindowBackground() {
    if (!m_services.filePanels) return;
    pluginhost::FilePanels::OpenFiles request;
    request.types = {"public.png", "public.jpeg", "org.webmproject.webp"};
    request.startingAt = picturesFolder();
    QPointer<AppSettings> self(this);
    (void)m_services.filePanels->chooseFiles(std::move(request)).then(this, [self](const std::vector<std::string>& chosen) {
        if (!self || chosen.empty()) return;
        const std::string current = self->customWindowBackgroundPath().toStdString();
        if (settings::backgroundChoice(chosen.front(), current) == settings::BackgroundChoice::keepCurrent) return;
        // The copy reads the picture, which may lie on a disk that does not answer.
        pluginkit::runInBackground(
            self.data(),
            [folder = self->m_services.windowBackgroundFolder, picture = chosen.front()] {
                return kit::WindowBackgroundStore(folder).importWindowBackground(picture);
            },
            [self](platform::Result<std::string> copied) {
                if (self) self->takeWindowBackground(std::move(copied));
            });
    });
}

void AppSettings::chooseWindowBackground(const QUrl& picture) {
    if (!picture.isLocalFile()) return;
    takeWindowBackground(kit::WindowBackgroundStore(m_services.windowBackgroundFolder)
                             .importWindowBackground(picture.toLocalFile().toStdString()));
}

void AppSettings::takeWindowBackground(platform::Result<std::string> copied) {
    if (!copied) {
        const scan::LocalizedText description = scan::SystemMessageText::localized(copied.error().describe());
        const scan::LocalizedText message{"无法设置背景图片：" + description.zh,
                                          "Could not set the background image: " + description.en};
        Q_EMIT alertRaised(storedText(message.in(scan::AppLocalization::currentLanguage())));
        return;
    }
    if (const platform::Status saved = m_services.defaults->setValue(kCustomWindowBackgroundPathKey, copied.value());
        !saved.ok()) {
        const scan::LocalizedText description = scan::SystemMessageText::refusedChange(saved.error().describe());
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
