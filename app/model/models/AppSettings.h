#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <string>

#include "app/model/models/AppModelServices.h"
#include "app/model/rules/SettingNotSaved.h"
#include "platform/UserDirs.h"
#include "ui-kit/qml/ProtectionListService.h"

namespace sorvi::appmodel {

// The stored window settings: the health aura, where cleanups go, the window background the
// user chose, and the home folder the protection list is shown against with the service it is
// read and written through. Main thread only.
class AppSettings : public QObject {
    Q_OBJECT

    Q_PROPERTY(bool showHealthAura READ showHealthAura WRITE setShowHealthAura NOTIFY settingsChanged)
    // "permanent" or "trash".
    Q_PROPERTY(QString cleanupDestinationRaw READ cleanupDestinationRaw WRITE setCleanupDestinationRaw NOTIFY
                   settingsChanged)
    Q_PROPERTY(QString customWindowBackgroundPath READ customWindowBackgroundPath NOTIFY windowBackgroundChanged)
    Q_PROPERTY(QUrl customWindowBackgroundURL READ customWindowBackgroundURL NOTIFY windowBackgroundChanged)
    Q_PROPERTY(bool hasCustomWindowBackground READ hasCustomWindowBackground NOTIFY windowBackgroundChanged)
    Q_PROPERTY(int windowBackgroundRevision READ windowBackgroundRevision NOTIFY windowBackgroundChanged)
    // The user's home folder (what the protection list's paths are shown against).
    Q_PROPERTY(QString homePath READ homePath CONSTANT)
    // The service the protection-list sheet reads and writes the list through.
    Q_PROPERTY(sorvi::kit::ProtectionListService* protectionList READ protectionList CONSTANT)

public:
    // `services` is the application model's and outlives this object.
    explicit AppSettings(AppModelServices& services, QObject* parent = nullptr);

    [[nodiscard]] bool showHealthAura() const;
    void setShowHealthAura(bool show);
    [[nodiscard]] QString cleanupDestinationRaw() const;
    void setCleanupDestinationRaw(const QString& raw);

    [[nodiscard]] QString customWindowBackgroundPath() const;
    [[nodiscard]] QUrl customWindowBackgroundURL() const;
    [[nodiscard]] bool hasCustomWindowBackground() const;
    [[nodiscard]] int windowBackgroundRevision() const { return m_windowBackgroundRevision; }
    // Opens the window's file panel (the application's FilePanels, in Pictures) and takes the
    // picture chosen there as the background: copied off the window's thread, since it may lie on
    // a disk that does not answer. The current copy chosen again stays as it is.
    Q_INVOKABLE void pickWindowBackground();
    // Takes `picture` as the background now: its copy is made on the calling thread.
    void chooseWindowBackground(const QUrl& picture);
    Q_INVOKABLE void clearWindowBackground();
    Q_INVOKABLE void dropMissingWindowBackground();

    // A setting kept outside this object (the language and the theme, which the interface kit
    // stores) that the store refused: told as every refused setting is, named, with its cause.
    void tellSettingNotSaved(RefusedSetting setting, const platform::Error& cause);

    [[nodiscard]] QString homePath() const { return QString::fromStdString(m_services.homePath); }
    // Where the window's file panels start: Pictures for a background, Downloads for an archive
    // (the XDG user folders of the run's layout, else the home folder). Nothing here asks whether
    // it is there: the panels decide their start off the window's thread, with a bound.
    [[nodiscard]] std::string picturesFolder() const { return userFolder(m_services, platform::UserFolder::Pictures); }
    [[nodiscard]] std::string downloadsFolder() const { return userFolder(m_services, platform::UserFolder::Downloads); }
    [[nodiscard]] static std::string userFolder(const AppModelServices& services, platform::UserFolder kind);
    [[nodiscard]] kit::ProtectionListService* protectionList() { return &m_protectionList; }

Q_SIGNALS:
    void settingsChanged();
    void windowBackgroundChanged();
    // A failure the user has to read (the window shows it as its alert).
    void alertRaised(const QString& message);

private:
    void takeWindowBackground(platform::Result<std::string> copied);

    AppModelServices& m_services;
    kit::ProtectionListService m_protectionList;
    int m_windowBackgroundRevision = 0;
};

}  // namespace sorvi::appmodel
