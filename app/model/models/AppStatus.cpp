/*
 * Collects system reports and free-space readings in the background, keeps the latest results in
 * members and hands them on through m_systemStatus, m_diskSpace and signals. A refresh first makes
 * sure a snapshot exists and then loads a newer one, while m_isRefreshingStatus keeps a second
 * refresh from starting beside it. The live loop and the low-space monitor each arm their timer
 * again only when a round has ended. Free-space readings from both paths meet in evaluateLowSpace,
 * which sets the banner, the notification and the status line.
 */
#include <QPromise>

#include <algorithm>

#include "app/model/models/AppStatus.h"
#include "core/scan-model/SystemMessageText.h"
#include "app/model/rules/LowSpaceDecision.h"
#include "app/model/rules/ProcessUsage.h"
#include "app/model/rules/SettingNotSaved.h"
#include "core/system-status/ProcessControl.h"
#include "platform/Settings.h"
#include "plugin-kit/Background.h"

namespace sorvi::appmodel {

namespace {

// These words are read back by setLowSpaceNotificationPermission, so a new state has to be added
// in both places.
QString permissionText(DesktopNotifier::Permission permission) {
    switch (permission) {
        case DesktopNotifier::Permission::Unknown: return QStringLiteral("unknown");
        case DesktopNotifier::Permission::Allowed: return QStringLiteral("allowed");
        case DesktopNotifier::Permission::Denied: return QStringLiteral("denied");
        case DesktopNotifier::Permission::Unavailable: return QStringLiteral("unavailable");
    }
    return QStringLiteral("unknown");
}

}  // namespace

AppStatus::AppStatus(AppModelServices& services, QObject* parent) : QObject(parent), m_services(services) {
    // The clock is called unchecked when space is sampled or judged, so an empty one is filled in
    // here.
    if (!m_services.now) m_services.now = [] { return std::chrono::system_clock::now(); };
    m_statusTitle = text({"准备就绪", "Ready"});
    m_statusDetail = text({"选择一个项目开始检查。", "Choose an item to start checking."});

    // The weak pointer turns a call that comes after this object is gone into a no-op.
    m_diskSpace->setOnRefresh([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired()) sampleDiskSpace();
    });
    // A feature asking for the status while a refresh or the live loop runs gets the current
    // picture again; otherwise one refresh runs.
    m_systemStatus->setOnRefresh([this, alive = std::weak_ptr<bool>(m_alive)]() -> QFuture<void> {
        // QPromise can only be moved, while the callback is a std::function and must be copyable,
        // hence the shared pointer.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        // The caller gets a finished future here. If no report has been collected yet,
        // publishCurrentStatus does nothing and the future finishes without a publication.
        if (alive.expired() || m_isLiveStatusActive || m_isRefreshingStatus) {
            if (!alive.expired()) publishCurrentStatus();
            promise->finish();
            return future;
        }
        // The promise finishes after a failed collection too: it says that the refresh has ended,
        // not that a report arrived.
        refreshSystemStatus(false, [promise] { promise->finish(); });
        return future;
    });

    m_liveTimer.setSingleShot(true);
    connect(&m_liveTimer, &QTimer::timeout, this, &AppStatus::liveTick);
    m_lowSpaceTimer.setSingleShot(true);
    connect(&m_lowSpaceTimer, &QTimer::timeout, this, &AppStatus::runLowSpaceCycle);
}

AppStatus::~AppStatus() { *m_alive = false; }

// Returns whether the value was stored, so a caller can stop when it was not; the alert has been
// raised by then.
bool AppStatus::tellUnsaved(const platform::Status& saved) {
    if (saved.ok()) return true;
    Q_EMIT alertRaised(text(settingNotSaved(saved.error(), m_services.homePath)));
    return false;
}

QString AppStatus::text(const scan::LocalizedText& localized) const {
    return QString::fromStdString(localized.in(scan::AppLocalization::currentLanguage()));
}

void AppStatus::setReadyStatus() {
    setStatusLine({"Sorvi 已就绪", "Sorvi Ready"}, {"可以直接检查、预览和整理，不需要外部终端工具。",
                                                    "You can scan, preview, and clean directly without an external terminal tool."});
}

void AppStatus::startLowSpaceMonitor() {
    // The first cycle runs at once and each cycle arms the next, so a second start would only add
    // an extra sample.
    if (m_lowSpaceStarted) return;
    m_lowSpaceStarted = true;
    runLowSpaceCycle();
}

QVariant AppStatus::healthScore() const {
    // An empty QVariant means that no score is known, which the interface can tell from a score of
    // 0.
    if (!m_statusReport || !m_statusReport->healthScore) return {};
    return QVariant::fromValue(static_cast<int>(*m_statusReport->healthScore));
}

void AppStatus::setStatusLine(const scan::LocalizedText& title, const scan::LocalizedText& detail) {
    // The text is fixed in the language current at this call; a later language change shows only
    // when the line is set again.
    m_statusTitle = text(title);
    m_statusDetail = text(detail);
    Q_EMIT statusLineChanged();
}

void AppStatus::setRefreshing(bool refreshing) {
    if (refreshing == m_isRefreshingStatus) return;
    m_isRefreshingStatus = refreshing;
    Q_EMIT isRefreshingStatusChanged();
}

void AppStatus::warmUpStatus(std::function<void()> done) { primeStatusSnapshot(std::move(done)); }

// Status collection ------------------------------------------------------------------------

void AppStatus::applyCollection(const StatusCollection& collection, bool replaceEmptyProcesses) {
    if (collection.report) {
        m_statusReport = collection.report;
        Q_EMIT statusReportChanged();
    }
    // Priming passes false, so a failed process listing keeps the rows already held; a full load
    // passes true and replaces them even with nothing. Rows and start times change together
    // because forceQuitProcess looks up the same pid in both.
    if (collection.listedProcesses || replaceEmptyProcesses) {
        m_processUsage = collection.processes;
        m_startTicks = collection.startTicks;
        Q_EMIT processUsageChanged();
    }
}

// Single flight: callers that arrive while a priming collection runs wait for it instead of
// starting their own.
void AppStatus::primeStatusSnapshot(std::function<void()> done) {
    // Queued before the checks below, so the waiter is served whether a collection is running, a
    // snapshot is held or a new collection starts.
    if (done) m_primeWaiters.push_back(std::move(done));
    if (m_primingInFlight) return;
    if (m_statusReport && !m_processUsage.empty()) {
        // Waiters run before this call returns. The list is emptied first, so a waiter that primes
        // again adds to a fresh list and not to the one being walked.
        auto waiters = std::exchange(m_primeWaiters, {});
        for (auto& waiter : waiters) waiter();
        return;
    }
    m_primingInFlight = true;
    auto collector = m_services.statusCollector;
    // Passing this as context brings the result back to this object's thread, where the members
    // are changed.
    pluginkit::runInBackground([collector] { return collector->collect(); }).then(this, [this](StatusCollection collection) {
        applyCollection(collection, false);
        publishCurrentStatus();
        // Cleared before the waiters run: one that primes again while the snapshot is still
        // incomplete must start a collection, or it would wait in the list with nothing to call
        // it. Waiters are called even when no report came.
        m_primingInFlight = false;
        auto waiters = std::exchange(m_primeWaiters, {});
        for (auto& waiter : waiters) waiter();
    });
}

// Has no guard of its own: the callers set the refreshing flag first and clear it in done. So done
// has to run on every outcome, or the flag would stay set and block later refreshes.
void AppStatus::loadSystemStatus(bool userInitiated, std::function<void()> done) {
    auto collector = m_services.statusCollector;
    pluginkit::runInBackground([collector] { return collector->collect(); })
        .then(this, [this, userInitiated, done = std::move(done)](StatusCollection collection) {
            // The earlier report and process rows stay in place, and a failed background refresh
            // leaves the status line alone.
            if (!collection.report) {
                if (userInitiated) {
                    const scan::LocalizedText detail =
                        collection.errorMessage
                            ? scan::LocalizedText{*collection.errorMessage, *collection.errorMessage}
                            : scan::LocalizedText{"没有读取到电脑状态，请稍后重试。", "Could not read the system status. Try again later."};
                    setStatusLine({"状态刷新失败", "Status Refresh Failed"}, detail);
                }
                if (done) done();
                return;
            }
            applyCollection(collection, true);
            // One measure everywhere: the bytes available to the user on the home volume,
            // read with this sample, as the 15-minute monitor reads them.
            if (collection.homeAvailableBytes) evaluateLowSpace(collection.homeAvailableBytes);
            // Comes after the low-space check, so on a refresh the user asked for this line
            // replaces a low-space line set just before.
            if (userInitiated) {
                setStatusLine({"状态已更新", "Status Updated"}, {"电脑当前状态已经刷新。", "Current system status has been refreshed."});
            }
            // The low-space check publishes only when the banner appears or goes; this call
            // carries the new report in either case.
            publishCurrentStatus();
            if (done) done();
        });
}

void AppStatus::refreshSystemStatus(bool userInitiated) { refreshSystemStatus(userInitiated, {}); }

void AppStatus::refreshSystemStatus(bool userInitiated, std::function<void()> done) {
    // done runs at once here, without waiting for the refresh under way.
    if (m_isRefreshingStatus) {
        if (done) done();
        return;
    }
    setRefreshing(true);
    // With nothing held, this makes two collections in a row: one to prime, one to load. Once a
    // report and at least one process row are held, priming answers at once and only the load
    // collects.
    primeStatusSnapshot([this, userInitiated, done = std::move(done)]() mutable {
        loadSystemStatus(userInitiated, [this, done = std::move(done)] {
            setRefreshing(false);
            if (done) done();
        });
    });
}

// Live loop -------------------------------------------------------------------------------

void AppStatus::runLiveStatus() {
    if (m_isLiveStatusActive) return;
    m_isLiveStatusActive = true;
    Q_EMIT isLiveStatusActiveChanged();
    // If a refresh is already running, the callback comes at once and the first tick is still
    // scheduled, so the loop does not stall.
    refreshSystemStatus(false, [this] { scheduleLiveTick(); });
}

void AppStatus::cancelLiveStatus() {
    // A collection under way is not stopped: its result is still applied, and scheduleLiveTick
    // then declines to arm the timer.
    m_liveTimer.stop();
    if (!m_isLiveStatusActive) return;
    m_isLiveStatusActive = false;
    Q_EMIT isLiveStatusActiveChanged();
}

void AppStatus::scheduleLiveTick() {
    if (!m_isLiveStatusActive) return;
    // Starting a running QTimer restarts it, so a loop cancelled and started again during a
    // collection still has a single pending tick.
    m_liveTimer.start(m_services.liveInterval);
}

void AppStatus::liveTick() {
    if (!m_isLiveStatusActive) return;
    // Without a visibility callback the window counts as visible.
    const bool visible = !m_services.isMainWindowVisible || m_services.isMainWindowVisible();
    // A skipped tick still arms the next one, so updates resume by themselves once the window is
    // shown or the other refresh ends.
    if (!visible || m_isRefreshingStatus) {
        scheduleLiveTick();
        return;
    }
    // The guarded refresh written out: a loop cancelled while the picture was being completed
    // starts no further collection.
    setRefreshing(true);
    primeStatusSnapshot([this] {
        if (!m_isLiveStatusActive) {
            // The load that would normally release the flag is not reached on this path.
            setRefreshing(false);
            return;
        }
        loadSystemStatus(false, [this] {
            setRefreshing(false);
            scheduleLiveTick();
        });
    });
}

// Low space -------------------------------------------------------------------------------

QString AppStatus::lowSpaceNotificationPermission() const { return permissionText(m_permission); }

void AppStatus::setLowSpaceNotificationPermission(const QString& permission) {
    // Text that matches none of the words below leaves the permission at Unknown.
    DesktopNotifier::Permission next = DesktopNotifier::Permission::Unknown;
    if (permission == QStringLiteral("allowed")) next = DesktopNotifier::Permission::Allowed;
    if (permission == QStringLiteral("denied")) next = DesktopNotifier::Permission::Denied;
    if (permission == QStringLiteral("unavailable")) next = DesktopNotifier::Permission::Unavailable;
    if (next == m_permission) return;
    m_permission = next;
    Q_EMIT lowSpaceNotificationPermissionChanged();
}

void AppStatus::refreshNotificationPermission() {
    if (!m_services.notifier) {
        setLowSpaceNotificationPermission(QStringLiteral("unavailable"));
        return;
    }
    m_services.notifier->queryPermission([this, alive = std::weak_ptr<bool>(m_alive)](DesktopNotifier::Permission p) {
        if (alive.expired()) return;
        setLowSpaceNotificationPermission(permissionText(p));
    });
}

bool AppStatus::lowSpaceAlertsEnabled() const {
    return m_services.defaults->boolValue(kLowSpaceAlertsEnabledKey).value_or(false);
}

qint64 AppStatus::lowSpaceThresholdBytes() const {
    return m_services.defaults->int64Value(kLowSpaceThresholdBytesKey).value_or(status::LowSpaceAlertPolicy::defaultThresholdBytes);
}

void AppStatus::setLowSpaceThresholdBytes(qint64 bytes) {
    // With nothing stored the getter gives the default, so choosing the default then writes
    // nothing.
    if (bytes == lowSpaceThresholdBytes()) return;
    tellUnsaved(m_services.defaults->setValue(kLowSpaceThresholdBytesKey, std::int64_t{bytes}));
    // Also after a failure: the page goes back to the stored threshold.
    Q_EMIT lowSpaceSettingsChanged();
}

void AppStatus::setLowSpaceBanner(std::optional<QString> banner) {
    const bool wasPresent = m_lowSpaceBanner.has_value();
    const bool changed = banner != m_lowSpaceBanner;
    m_lowSpaceBanner = std::move(banner);
    if (changed) Q_EMIT lowSpaceBannerDetailChanged();
    // A publication carries only whether a banner exists, so a change of wording alone signals the
    // new detail and publishes nothing.
    if (wasPresent != m_lowSpaceBanner.has_value()) publishCurrentStatus();
}

void AppStatus::publishCurrentStatus() {
    if (!m_statusReport) return;
    // Receivers get their own constant copy, which later changes to m_statusReport do not touch.
    m_systemStatus->publish({std::make_shared<const status::SystemReport>(*m_statusReport), m_lowSpaceBanner.has_value()});
    Q_EMIT systemStatusPublished(m_lowSpaceBanner.has_value());
}

void AppStatus::evaluateLowSpace(std::optional<std::int64_t> availableBytes) {
    // Without an activity callback the application counts as inactive, the opposite of the
    // visibility default in liveTick.
    const bool active = m_services.isApplicationActive && m_services.isApplicationActive();
    const LowSpaceDecision decision = appmodel::evaluateLowSpace(*m_services.defaults, availableBytes, m_services.now(),
                                                                 active ? AppActivity::Active : AppActivity::Inactive);
    if (decision.removeDeliveredNotification && m_services.notifier) m_services.notifier->removeDelivered();
    if (decision.postNotification && m_services.notifier && availableBytes) {
        m_services.notifier->post(text(lowSpaceNotificationTitle()), text(lowSpaceNotificationBody(*availableBytes)));
    }
    setLowSpaceBanner(decision.banner ? std::optional<QString>(text(*decision.banner)) : std::nullopt);
    // Relies on the decision holding a banner whenever it reports a new alert.
    if (decision.newAlert) setStatusLine(lowSpaceNotificationTitle(), *decision.banner);
}

void AppStatus::sampleDiskSpace(std::function<void()> done) {
    auto capacity = m_services.homeCapacity;
    pluginkit::runInBackground([capacity] {
        // With no capacity source the reading is empty, and the continuation still runs so that
        // done is called.
        return capacity ? capacity() : std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>{};
    }).then(this, [this, done = std::move(done)](std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> reading) {
        const auto [available, total] = reading;
        // A failed reading publishes nothing, so the last sample stands. A known free size with an
        // unknown total is published with a total of 0.
        if (available) {
            m_diskSpace->publish({*available, total.value_or(0), m_services.now()});
            Q_EMIT diskSpaceSampled(*available, total.value_or(0));
        }
        if (lowSpaceAlertsEnabled()) evaluateLowSpace(available);
        if (done) done();
    });
}

void AppStatus::runLowSpaceCycle() {
    refreshNotificationPermission();
    // The interval counts from the end of the sample, and a failed reading arms the timer too, so
    // the monitor goes on.
    sampleDiskSpace([this] { m_lowSpaceTimer.start(m_services.lowSpaceInterval); });
}

void AppStatus::setLowSpaceAlertsEnabled(bool enabled) {
    if (!enabled) {
        // Unsaved, the switch goes back on and alerts go on being shown: told, never silent.
        tellUnsaved(disableLowSpaceAlerts(*m_services.defaults));
        // The banner and the delivered notification go at once, even if the store refused the
        // change.
        setLowSpaceBanner(std::nullopt);
        if (m_services.notifier) m_services.notifier->removeDelivered();
        Q_EMIT lowSpaceSettingsChanged();
        return;
    }
    if (!tellUnsaved(m_services.defaults->setValue(kLowSpaceAlertsEnabledKey, true))) {
        Q_EMIT lowSpaceSettingsChanged();  // the switch goes back off
        return;
    }
    Q_EMIT lowSpaceSettingsChanged();
    refreshNotificationPermission();
    // Runs after the switch is stored, because the sample is judged only when the stored switch
    // reads on. No callback is passed, so the monitor's own timer keeps its schedule.
    sampleDiskSpace();
}

// Force quit ------------------------------------------------------------------------------

void AppStatus::forceQuitProcess(qint64 pid, bool force) {
    // Rows without a pid never match; with no match or no process table the request ends silently.
    const auto row = std::find_if(m_processUsage.begin(), m_processUsage.end(),
                                  [pid](const ProcessInfo& p) { return p.pid && *p.pid == pid; });
    if (row == m_processUsage.end() || !m_services.processTable) return;
    // Name and label are copied now because erasing the row below invalidates the iterator.
    const std::string name = row->name.value_or("");
    const scan::LocalizedText shown = row->name ? scan::LocalizedText{name, name} : scan::LocalizedText{"进程", "the process"};

    // Only the process that was listed may be signalled: without its recorded start time the
    // row is treated as gone.
    std::optional<status::ProcessControlFailure> failure;
    const auto ticks = m_startTicks.find(pid);
    if (ticks == m_startTicks.end()) {
        failure = status::ProcessControlFailure{status::ProcessControlFailure::Kind::NoSuchProcess, 0};
    } else {
        status::ProcessControl control(*m_services.processTable);
        // The start time goes along because the system can give a finished process's pid to
        // another one.
        failure = control.terminate(pid, force, ticks->second);
    }
    if (failure) {
        Q_EMIT alertRaised(text(failure->errorDescription()));
        return;
    }
    // The row goes once the request is accepted, without waiting for the exit; a process that is
    // still running can be listed again by the next collection.
    std::erase_if(m_processUsage, [pid](const ProcessInfo& p) { return p.pid && *p.pid == pid; });
    m_startTicks.erase(pid);
    Q_EMIT processUsageChanged();
    if (m_statusReport) {
        m_statusReport = removingProcess(*m_statusReport, pid);
        Q_EMIT statusReportChanged();
    }
    if (force) {
        setStatusLine({"已强制结束", "Force Quit"}, {"已强制结束 " + shown.zh + "。", "Force-quit " + shown.en + "."});
    } else {
        setStatusLine({"已请求退出", "Termination Requested"}, {"已请求 " + shown.zh + " 退出。", "Asked " + shown.en + " to quit."});
    }
}

}  // namespace sorvi::appmodel
