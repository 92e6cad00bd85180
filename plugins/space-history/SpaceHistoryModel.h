#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cleanup/CleanupHistory.h"
#include "core/system-status/StorageHistory.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginSettings.h"

namespace sorvi::spacehistory {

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
    Q_PROPERTY(QObject* status READ statusObject CONSTANT)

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
    void deleteStoredData();
    [[nodiscard]] FeatureLabel featureLabel(const CleanupHistoryEvent& event) const;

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
    [[nodiscard]] QObject* statusObject() const;
    [[nodiscard]] bool isRecordingAutomatically() const noexcept { return m_autoRecording; }

Q_SIGNALS:
    void textsChanged();
    void alertMessageChanged();
    void autoRecordChanged();
    void snapshotsChanged();
    void cleanupEventsChanged();

private:
    [[nodiscard]] scan::AppResolvedLanguage language() const noexcept;
    void setAlert(const std::string& message);
    void setSnapshots(std::vector<StorageHistorySnapshot> snapshots);
    void setCleanupEvents(std::vector<CleanupHistoryEvent> events);

    std::shared_ptr<pluginkit::PluginContext> m_context;
    Clock m_clock;
    std::vector<StorageHistorySnapshot> m_snapshots;
    std::vector<CleanupHistoryEvent> m_cleanupEvents;
    QString m_alertMessage;
    bool m_english = true;
    bool m_autoRecording = false;
    // The automatic recording's file reads and captures: one at a time, at low priority.
    QThreadPool m_background;
};

}  // namespace sorvi::spacehistory
