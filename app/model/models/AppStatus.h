#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/models/AppModelServices.h"
#include "core/scan-model/AppLocalization.h"
#include "plugin-host/DiskSpaceMonitor.h"
#include "plugin-host/SystemStatusMonitor.h"

namespace sorvi::appmodel {

// The status line, the live system status (collections, the overview's live loop, force quit)
// and the low-space monitor with its banner, notification and stored settings. Main thread
// only; collections and volume readings run on pool threads and are applied here.
class AppStatus : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY statusLineChanged)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY statusLineChanged)
    Q_PROPERTY(bool hasStatusReport READ hasStatusReport NOTIFY statusReportChanged)
    // The status report's health score (0 to 100), undefined without a report or score.
    Q_PROPERTY(QVariant healthScore READ healthScore NOTIFY statusReportChanged)
    Q_PROPERTY(int processUsageCount READ processUsageCount NOTIFY processUsageChanged)
    Q_PROPERTY(bool isRefreshingStatus READ isRefreshingStatus NOTIFY isRefreshingStatusChanged)
    Q_PROPERTY(bool isLiveStatusActive READ isLiveStatusActive NOTIFY isLiveStatusActiveChanged)

    Q_PROPERTY(QString lowSpaceBannerDetail READ lowSpaceBannerDetail NOTIFY lowSpaceBannerDetailChanged)
    Q_PROPERTY(bool hasLowSpaceBanner READ hasLowSpaceBanner NOTIFY lowSpaceBannerDetailChanged)
    // "unknown", "allowed", "denied" or "unavailable".
    Q_PROPERTY(QString lowSpaceNotificationPermission READ lowSpaceNotificationPermission WRITE
                   setLowSpaceNotificationPermission NOTIFY lowSpaceNotificationPermissionChanged)
    Q_PROPERTY(bool lowSpaceAlertsEnabled READ lowSpaceAlertsEnabled NOTIFY lowSpaceSettingsChanged)
    Q_PROPERTY(qint64 lowSpaceThresholdBytes READ lowSpaceThresholdBytes WRITE setLowSpaceThresholdBytes NOTIFY
                   lowSpaceSettingsChanged)

public:
    // `services` is the application model's and outlives this object.
    explicit AppStatus(AppModelServices& services, QObject* parent = nullptr);
    ~AppStatus() override;

    [[nodiscard]] QString statusTitle() const { return m_statusTitle; }
    [[nodiscard]] QString statusDetail() const { return m_statusDetail; }
    void setStatusLine(const scan::LocalizedText& title, const scan::LocalizedText& detail);
    Q_INVOKABLE void setReadyStatus();

    [[nodiscard]] bool hasStatusReport() const { return m_statusReport.has_value(); }
    [[nodiscard]] const std::optional<status::SystemReport>& statusReport() const noexcept { return m_statusReport; }
    [[nodiscard]] QVariant healthScore() const;
    [[nodiscard]] const std::vector<status::SystemReport::ProcessInfo>& processUsage() const noexcept {
        return m_processUsage;
    }
    [[nodiscard]] int processUsageCount() const { return static_cast<int>(m_processUsage.size()); }
    // The start time each listed pid had when it was listed (what lets a row be ended).
    [[nodiscard]] const std::map<std::int64_t, std::uint64_t>& processStartTicks() const noexcept { return m_startTicks; }
    [[nodiscard]] bool isRefreshingStatus() const { return m_isRefreshingStatus; }
    [[nodiscard]] bool isLiveStatusActive() const { return m_isLiveStatusActive; }

    // The two services the features read free space and the system status from; this object
    // publishes into them and answers their refresh requests.
    [[nodiscard]] const std::shared_ptr<pluginhost::DiskSpaceMonitor>& diskSpaceMonitor() const noexcept { return m_diskSpace; }
    [[nodiscard]] const std::shared_ptr<pluginhost::SystemStatusMonitor>& systemStatusMonitor() const noexcept {
        return m_systemStatus;
    }

    // `done` runs once the first picture is complete (or the collection failed).
    void warmUpStatus(std::function<void()> done = {});
    Q_INVOKABLE void refreshSystemStatus(bool userInitiated);
    void refreshSystemStatus(bool userInitiated, std::function<void()> done);
    // The overview page's task: starts when the page is shown, cancelled when it goes.
    Q_INVOKABLE void runLiveStatus();
    Q_INVOKABLE void cancelLiveStatus();

    // Starts the low-space monitor (once): a reading now and every interval after.
    void startLowSpaceMonitor();
    [[nodiscard]] QString lowSpaceBannerDetail() const { return m_lowSpaceBanner.value_or(QString()); }
    [[nodiscard]] bool hasLowSpaceBanner() const { return m_lowSpaceBanner.has_value(); }
    [[nodiscard]] QString lowSpaceNotificationPermission() const;
    void setLowSpaceNotificationPermission(const QString& permission);
    [[nodiscard]] bool lowSpaceAlertsEnabled() const;
    [[nodiscard]] qint64 lowSpaceThresholdBytes() const;
    void setLowSpaceThresholdBytes(qint64 bytes);
    Q_INVOKABLE void setLowSpaceAlertsEnabled(bool enabled);
    Q_INVOKABLE void refreshNotificationPermission();
    void sampleDiskSpace(std::function<void()> done = {});

    // Force quit of a listed row (by pid).
    Q_INVOKABLE void forceQuitProcess(qint64 pid, bool force);

Q_SIGNALS:
    void statusLineChanged();
    void statusReportChanged();
    void processUsageChanged();
    void isRefreshingStatusChanged();
    void isLiveStatusActiveChanged();
    void lowSpaceBannerDetailChanged();
    void lowSpaceNotificationPermissionChanged();
    void lowSpaceSettingsChanged();
    // A disk-space sample for the features (available, total; total 0 when unknown).
    void diskSpaceSampled(qint64 availableBytes, qint64 totalBytes);
    // The status sample for the features: the current report and the low-space flag.
    void systemStatusPublished(bool isLowSpace);
    // A failure the user has to read (the window shows it as its alert).
    void alertRaised(const QString& message);

private:
    [[nodiscard]] QString text(const scan::LocalizedText& localized) const;
    // True when `saved` succeeded; else raises the alert that the setting was not saved, with
    // the store's cause.
    bool tellUnsaved(const platform::Status& saved);
    void setRefreshing(bool refreshing);
    void setLowSpaceBanner(std::optional<QString> banner);
    void publishCurrentStatus();
    void evaluateLowSpace(std::optional<std::int64_t> availableBytes);
    void runLowSpaceCycle();
    void primeStatusSnapshot(std::function<void()> done);
    void loadSystemStatus(bool userInitiated, std::function<void()> done);
    void applyCollection(const StatusCollection& collection, bool replaceEmptyProcesses);
    void liveTick();
    void scheduleLiveTick();

    AppModelServices& m_services;
    std::shared_ptr<pluginhost::DiskSpaceMonitor> m_diskSpace = std::make_shared<pluginhost::DiskSpaceMonitor>();
    std::shared_ptr<pluginhost::SystemStatusMonitor> m_systemStatus = std::make_shared<pluginhost::SystemStatusMonitor>();

    QString m_statusTitle;
    QString m_statusDetail;
    std::optional<status::SystemReport> m_statusReport;
    std::vector<status::SystemReport::ProcessInfo> m_processUsage;
    std::map<std::int64_t, std::uint64_t> m_startTicks;
    bool m_isRefreshingStatus = false;
    bool m_isLiveStatusActive = false;
    bool m_primingInFlight = false;
    std::vector<std::function<void()>> m_primeWaiters;
    QTimer m_liveTimer;

    std::optional<QString> m_lowSpaceBanner;
    DesktopNotifier::Permission m_permission = DesktopNotifier::Permission::Unknown;
    bool m_lowSpaceStarted = false;
    QTimer m_lowSpaceTimer;

    // Guards callbacks that outlive the object (pool threads, the notifier's answers).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace sorvi::appmodel
