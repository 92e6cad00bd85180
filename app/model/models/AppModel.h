#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "app/model/models/AppModelServices.h"
#include "app/model/models/AppNavigation.h"
#include "app/model/models/AppSettings.h"
#include "app/model/models/AppStatus.h"
#include "app/model/models/AppUpdates.h"

namespace sorvi::appmodel {

// The application's model as the window holds it: the four objects the window binds apart
// (navigation and plugins, status and low space, stored settings, updates and agent tools),
// the window's alert and the protection-list sheet, and the launch work that runs across
// them. Main thread only. The parts are made here in the order they depend on one another
// and reach each other only through the links given to them; every failure one of them
// raises becomes the window's alert.
class AppModel : public QObject {
    Q_OBJECT

    Q_PROPERTY(sorvi::appmodel::AppNavigation* navigation READ navigation CONSTANT)
    Q_PROPERTY(sorvi::appmodel::AppStatus* status READ status CONSTANT)
    Q_PROPERTY(sorvi::appmodel::AppSettings* settings READ settings CONSTANT)
    Q_PROPERTY(sorvi::appmodel::AppUpdates* updates READ updates CONSTANT)

    Q_PROPERTY(bool showingCleanProtectionSheet READ showingCleanProtectionSheet WRITE setShowingCleanProtectionSheet
                   NOTIFY showingCleanProtectionSheetChanged)
    // The window's alert: shown while one is present, even with an empty message.
    Q_PROPERTY(QString alertMessage READ alertMessage WRITE setAlertMessage NOTIFY alertMessageChanged)
    Q_PROPERTY(bool hasAlertMessage READ hasAlertMessage NOTIFY alertMessageChanged)

public:
    // Builds the install state (reads and may write the settings). The settings migration
    // (migrateLegacySettingsKeys) must have run on the same store before.
    explicit AppModel(AppModelServices services, QObject* parent = nullptr);
    ~AppModel() override;

    [[nodiscard]] AppNavigation* navigation() noexcept { return &m_navigation; }
    [[nodiscard]] AppStatus* status() noexcept { return &m_status; }
    [[nodiscard]] AppSettings* settings() noexcept { return &m_settings; }
    [[nodiscard]] AppUpdates* updates() noexcept { return &m_updates; }
    [[nodiscard]] const AppNavigation& navigation() const noexcept { return m_navigation; }
    [[nodiscard]] const AppStatus& status() const noexcept { return m_status; }
    [[nodiscard]] const AppSettings& settings() const noexcept { return m_settings; }
    [[nodiscard]] const AppUpdates& updates() const noexcept { return m_updates; }

    // The window's launch work, in order: startApp, the ready status line, dropping a missing
    // window background, the first status picture, a quiet update check, the agent tools' state.
    Q_INVOKABLE void launch();
    // Starts the installed plugins and the low-space monitor (once).
    Q_INVOKABLE void startApp();

    [[nodiscard]] bool showingCleanProtectionSheet() const { return m_showingCleanProtectionSheet; }
    void setShowingCleanProtectionSheet(bool showing);
    [[nodiscard]] QString alertMessage() const { return m_alertMessage.value_or(QString()); }
    [[nodiscard]] bool hasAlertMessage() const { return m_alertMessage.has_value(); }
    // Raises the alert with this message, an empty one included.
    void setAlertMessage(const QString& message);
    // The alert's dismissal (its button or any other): no alert is present afterwards.
    Q_INVOKABLE void dismissAlert();

    Q_INVOKABLE static void openURLInWorkspace(const QString& url);

Q_SIGNALS:
    void showingCleanProtectionSheetChanged();
    void alertMessageChanged();

private:
    AppModelServices m_services;
    // Made in this order: navigation's links reach status and updates only when called.
    AppStatus m_status;
    AppSettings m_settings;
    AppUpdates m_updates;
    AppNavigation m_navigation;

    bool m_showingCleanProtectionSheet = false;
    std::optional<QString> m_alertMessage;
};

// Registers AppModel and its parts for QML as the module Sorvi.App 1.0 (uncreatable: the
// composition root makes them), so a view can name their types. Safe to call more than once.
void registerAppModelTypes();

}  // namespace sorvi::appmodel
