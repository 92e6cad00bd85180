#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cleanup/CleanupHistory.h"
#include "core/system-status/StorageHistory.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"

namespace sorvi::spacehistory {

struct StorageAvailablePoint;
using cleanup::CleanupHistoryEvent;
using status::StorageHistorySnapshot;

// The name and symbol shown for the feature that wrote a cleanup-history event.
struct FeatureLabel {
    std::string name;
    std::string symbol;
    friend bool operator==(const FeatureLabel&, const FeatureLabel&) = default;
};

// The state of the Space History feature: the stored snapshots and the application's cleanup
// history, as last loaded, and the message of the page's alert. Snapshots are recorded on
// demand (a plugin task) and once a day from the free-space samples (background work that is
// not a task); both go through the context's storage-history service, which serialises the
// appends. Main thread only.
//
// Clearing and removing are final: a recording in flight when the snapshots are cleared or the
// feature's data is removed writes nothing. One automatic recording runs at a time: a sample
// that comes while one is under way does nothing.
class SpaceHistoryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY textsChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertMessageChanged)
    Q_PROPERTY(bool autoRecord READ autoRecord NOTIFY autoRecordChanged)
    Q_PROPERTY(int snapshotCount READ snapshotCount NOTIFY snapshotsChanged)
    Q_PROPERTY(int cleanupEventCount READ cleanupEventCount NOTIFY cleanupEventsChanged)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)
    // Grows with every change of the lists or the language: the page recomputes what it shows.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // The page's fixed texts by name ("pageTitle", "recordDaily", …), in the language.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY revisionChanged)
    Q_PROPERTY(QString latestLine READ latestLine NOTIFY revisionChanged)
    // [{value: 0 day / 1 week / 2 month, title}]
    Q_PROPERTY(QVariantList windowOptions READ windowOptions NOTIFY revisionChanged)

public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static const pluginkit::PluginSettingKey<bool> autoRecordKey;
    static constexpr const char* suggestedExportName = "sorvi-cleanup-history.json";

    // `clock` gives the current time (the system clock when empty); it may be called from any
    // thread.
    explicit SpaceHistoryModel(std::shared_ptr<pluginkit::PluginContext> context, Clock clock = {},
                               QObject* parent = nullptr);
    ~SpaceHistoryModel() override;

    [[nodiscard]] const std::vector<StorageHistorySnapshot>& snapshots() const noexcept { return m_snapshots; }
    [[nodiscard]] const std::vector<CleanupHistoryEvent>& cleanupEvents() const noexcept { return m_cleanupEvents; }
    [[nodiscard]] std::chrono::system_clock::time_point now() const { return m_clock(); }

    // Each future finishes after the model took the result.
    QFuture<void> load();
    QFuture<void> recordSnapshot();
    QFuture<void> recordDailySnapshotIfDue(std::chrono::system_clock::time_point now);
    void clearSpaceHistory();
    QFuture<void> clearCleanupHistory();
    QFuture<void> exportCleanupHistory();
    // Clears the snapshot file when the feature goes with its data; what failed, in the
    // interface language, or nothing.
    std::optional<std::string> deleteStoredData();
    [[nodiscard]] FeatureLabel featureLabel(const CleanupHistoryEvent& event) const;

    // What the page shows for a window (0 day, 1 week, 2 month), read now.
    // {show, available, change, changeTone, volume, hasChart}
    Q_INVOKABLE [[nodiscard]] QVariantMap trend(int window) const;
    // {low, high, xMin, xMax, points, curve (smoothed in the plot's pixels), markers, xMarks, yMarks}
    Q_INVOKABLE [[nodiscard]] QVariantMap availableChart(int window, double plotWidth, double plotHeight) const;
    // {subtitle, rows, bars (reverse item order), xMax, xMarks, height, accessibleName}
    Q_INVOKABLE [[nodiscard]] QVariantMap growth(int window) const;
    // {cleanups, succeededFailed, observed, observedCaption, hasFreed, bars, xMin, xMax, yMax, xMarks, yMarks}
    Q_INVOKABLE [[nodiscard]] QVariantMap cleanupTrend(int window) const;
    // The last 12 events, the last first: {id, symbol, name, detail, time, amount, observed}
    Q_INVOKABLE [[nodiscard]] QVariantList eventRows() const;

    // The page's actions.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void record();
    Q_INVOKABLE void clearSnapshots();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void exportHistory();
    Q_INVOKABLE void requestAutoRecord(bool on);
    Q_INVOKABLE void dismissAlert();
    Q_INVOKABLE void cancelTask();
    Q_INVOKABLE void openPlugin(const QString& pluginId);

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] QString alertMessage() const { return m_alertMessage; }
    [[nodiscard]] bool autoRecord() const;
    [[nodiscard]] int snapshotCount() const noexcept { return static_cast<int>(m_snapshots.size()); }
    [[nodiscard]] int cleanupEventCount() const noexcept { return static_cast<int>(m_cleanupEvents.size()); }
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;
    [[nodiscard]] bool isRecordingAutomatically() const noexcept { return m_autoRecording; }
    [[nodiscard]] int revision() const noexcept { return m_revision; }
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] QString latestLine() const;
    [[nodiscard]] QVariantList windowOptions() const;
    [[nodiscard]] static int windowIndex(status::StorageHistoryWindow window);

Q_SIGNALS:
    void textsChanged();
    void alertMessageChanged();
    void autoRecordChanged();
    void snapshotsChanged();
    void cleanupEventsChanged();
    void revisionChanged();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    void setAlert(const std::string& message);
    void setSnapshots(std::vector<StorageHistorySnapshot> snapshots);
    void setCleanupEvents(std::vector<CleanupHistoryEvent> events);
    void bumpRevision();
    [[nodiscard]] std::vector<StorageAvailablePoint> availablePoints(int window) const;

    std::shared_ptr<pluginkit::PluginContext> m_context;
    Clock m_clock;
    std::vector<StorageHistorySnapshot> m_snapshots;
    std::vector<CleanupHistoryEvent> m_cleanupEvents;
    QString m_alertMessage;
    bool m_english = true;
    bool m_autoRecording = false;
    int m_revision = 0;
    // The automatic recording's file reads and captures (utility work, one at a time): the
    // model waits for it when it goes, since the clock it reads is the caller's.
    pluginkit::BackgroundWorkGroup m_autoRecordingWork;
};

}  // namespace sorvi::spacehistory
