/*
 * Keeps the snapshot list and the cleanup-event list that the page shows, and carries out loading,
 * recording, clearing and exporting. Both ways of recording read the storage generation first,
 * capture and append in a body that holds copies of the context and clock instead of the model,
 * and reload the stored list in a continuation bound to the model. New lists enter through
 * setSnapshots and setCleanupEvents, which bump the revision so that the computed page properties
 * are read again. Failed clears and exports raise the alert, as do recordings whose task itself
 * failed; an automatic recording that fails leaves no message.
 */
#include "plugins/space-history/SpaceHistoryModel.h"

#include <QPointer>

#include <optional>
#include <utility>

#include "core/system-status/StorageHistoryStore.h"
#include "platform/AtomicFile.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/space-history/SpaceHistoryTexts.h"

namespace sorvi::spacehistory {

namespace {

using pluginkit::PluginResult;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using Tasks = pluginkit::PluginTasks;

// How an automatic recording ended.
enum class AutomaticRecording { NotDue, Recorded, Dropped };

}  // namespace

// The plugin's metadata copies this key into its settings schema, so the host's setting and the
// model's checks go through one definition.
const pluginkit::PluginSettingKey<bool> SpaceHistoryModel::autoRecordKey{"autoRecord", true, {}};

// An empty clock is replaced here, so the rest of the model can call m_clock without a check;
// calling an empty std::function would throw. The application language is read once; later changes
// come through setEnglish.
SpaceHistoryModel::SpaceHistoryModel(std::shared_ptr<pluginkit::PluginContext> context, Clock clock, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_english(scan::AppLocalization::currentLanguage() == scan::AppResolvedLanguage::English) {}

// Waits in the body, while the members still exist. The continuation of that work is bound to this
// object, so Qt does not run it once the model is gone.
SpaceHistoryModel::~SpaceHistoryModel() { m_autoRecordingWork.waitForEnd(); }

scan::AppResolvedLanguage SpaceHistoryModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

// textsChanged covers the english property alone; texts, latestLine and windowOptions notify
// through revisionChanged, so the bump is what refreshes the visible wording.
void SpaceHistoryModel::setEnglish(bool english) {
    if (m_english == english) return;
    m_english = english;
    Q_EMIT textsChanged();
    bumpRevision();
}

void SpaceHistoryModel::bumpRevision() {
    ++m_revision;
    Q_EMIT revisionChanged();
}

void SpaceHistoryModel::setAlert(const std::string& message) {
    m_alertMessage = QString::fromStdString(message);
    Q_EMIT alertMessageChanged();
}

// The list is replaced before the signals go out, so a slot that reads the model already sees the
// new snapshots. snapshotsChanged serves the count, the revision everything computed from the
// list.
void SpaceHistoryModel::setSnapshots(std::vector<StorageHistorySnapshot> snapshots) {
    m_snapshots = std::move(snapshots);
    Q_EMIT snapshotsChanged();
    bumpRevision();
}

void SpaceHistoryModel::setCleanupEvents(std::vector<CleanupHistoryEvent> events) {
    m_cleanupEvents = std::move(events);
    Q_EMIT cleanupEventsChanged();
    bumpRevision();
}

bool SpaceHistoryModel::autoRecord() const { return m_context->settings().get(autoRecordKey); }

pluginkit::PluginTaskStatus* SpaceHistoryModel::statusObject() const { return &m_context->tasks().status(); }

// The snapshots are in place when this returns, the cleanup events only when the returned future
// finishes; in between the page can show new snapshots beside the earlier events.
QFuture<void> SpaceHistoryModel::load() {
    setSnapshots(m_context->storageHistory().load());
    return m_context->history().entries().then(this, [this](std::vector<CleanupHistoryEvent> events) {
        setCleanupEvents(std::move(events));
    });
}

QFuture<void> SpaceHistoryModel::recordSnapshot() {
    TaskSpec spec{SpaceHistoryTexts::recordingTitle(), SpaceHistoryTexts::recordingDetail(), false};
    // Read now: a clear or a removal while the capture runs turns the append away.
    const std::uint64_t generation = m_context->storageHistory().generation();
    // The body gets its own references to what it needs and never touches the model, so it depends
    // neither on the model's thread nor on its lifetime.
    auto context = m_context;
    auto clock = m_clock;
    std::function<PluginResult<bool>(pluginkit::TaskHandle<Tasks::NoItem>&)> body =
        [context, clock, generation](pluginkit::TaskHandle<Tasks::NoItem>&) -> PluginResult<bool> {
        auto captured = context->storageHistory().capture(clock());
        if (!captured.ok()) return captured.error();
        return context->storageHistory().append(captured.value(), generation);
    };
    return m_context->tasks().run<bool>(std::move(spec), std::move(body)).then(this, [this](TaskOutcome<bool> outcome) {
        switch (outcome.kind) {
            case TaskOutcome<bool>::Case::Finished:
                // The outcome's boolean is not looked at: reading the store again shows what it
                // really holds, also when the append was turned away.
                setSnapshots(m_context->storageHistory().load());
                m_context->diskSpace().refresh();
                break;
            case TaskOutcome<bool>::Case::Cancelled:
                break;
            case TaskOutcome<bool>::Case::Failed:
                // Busy and undeclared changes show through the task status, not here.
                if (outcome.failure && outcome.failure->kind == pluginkit::TaskFailure::Kind::failed()) {
                    setAlert(SpaceHistoryTexts::saveFailed(outcome.failure->message, language()));
                }
                break;
        }
    });
}

// The passed time decides only whether a snapshot is due; the snapshot itself is stamped by the
// clock at capture. A running task or a blocked task runner makes this sample pass without any
// work.
QFuture<void> SpaceHistoryModel::recordDailySnapshotIfDue(std::chrono::system_clock::time_point now) {
    if (!m_context->settings().get(autoRecordKey)) return QtFuture::makeReadyFuture();
    if (m_context->tasks().current()) return QtFuture::makeReadyFuture();
    if (m_context->tasks().isBlocked()) return QtFuture::makeReadyFuture();
    // One automatic recording at a time: a second could write a second daily snapshot.
    if (m_autoRecording) return QtFuture::makeReadyFuture();
    // Set before the work starts and cleared in the continuation, both on the model's thread, so
    // the flag needs no lock.
    m_autoRecording = true;
    const std::uint64_t generation = m_context->storageHistory().generation();
    auto context = m_context;
    auto clock = m_clock;
    QFuture<AutomaticRecording> recording = pluginkit::runInBackground(
        m_autoRecordingWork.counted([context, clock, generation, now] {
            // Reads the store, not m_snapshots: that list belongs to the main thread and may still
            // be empty when no page has loaded it. The last entry counts as the newest, which
            // relies on the store returning the oldest first.
            const auto stored = context->storageHistory().load();
            std::optional<StorageHistorySnapshot::TimePoint> newest;
            if (!stored.empty()) newest = stored.back().recordedAt;
            if (!status::StorageHistoryStore::isAutomaticSnapshotDue(newest, now)) {
                return AutomaticRecording::NotDue;
            }
            auto captured = context->storageHistory().capture(clock());
            if (!captured.ok()) return AutomaticRecording::Dropped;
            auto appended = context->storageHistory().append(captured.value(), generation);
            // A failed append is dropped: the next sample tries again.
            return appended.ok() && appended.value() ? AutomaticRecording::Recorded : AutomaticRecording::Dropped;
        }),
        pluginkit::BackgroundPriority::Low);
    return recording.then(this, [this](AutomaticRecording result) {
        // Cleared for all three results; left set after NotDue or Dropped, it would stop further
        // automatic recordings for the life of the model.
        m_autoRecording = false;
        if (result == AutomaticRecording::Recorded) setSnapshots(m_context->storageHistory().load());
    });
}

// On failure the shown list stays as it was, because the stored snapshots may still exist.
void SpaceHistoryModel::clearSpaceHistory() {
    if (auto cleared = m_context->storageHistory().clear(); !cleared.ok()) {
        setAlert(SpaceHistoryTexts::clearSpaceFailed(cleared.error().description(), language()));
        return;
    }
    setSnapshots({});
}

QFuture<void> SpaceHistoryModel::clearCleanupHistory() {
    return m_context->history().clear().then(this, [this](PluginResult<bool> cleared) {
        if (!cleared.ok()) {
            setAlert(SpaceHistoryTexts::clearCleanupFailed(cleared.error().description(), language()));
            return;
        }
        setCleanupEvents({});
    });
}

// The history is fetched before the save dialog opens, so the file holds it as it was then. unwrap
// flattens the nested futures, so the returned one finishes after the dialog and the write, not
// when the dialog opens.
QFuture<void> SpaceHistoryModel::exportCleanupHistory() {
    return m_context->history()
        .exportData()
        .then(this,
              [this](PluginResult<std::vector<std::uint8_t>> data) -> QFuture<void> {
                  if (!data.ok()) {
                      setAlert(SpaceHistoryTexts::exportFailed(data.error().description(), language()));
                      return QtFuture::makeReadyFuture();
                  }
                  // Shared, so the continuation can keep the bytes alive while the dialog is open
                  // without copying them again.
                  auto bytes = std::make_shared<const std::string>(data.value().begin(), data.value().end());
                  return m_context->files()
                      .chooseSaveLocation(suggestedExportName, {"public.json"})
                      .then(this, [this, bytes](std::optional<std::string> path) {
                          // No chosen path ends the export quietly: nothing is written and no
                          // alert appears.
                          if (!path) return;
                          if (auto written = platform::writeFileAtomically(*path, *bytes, 0644); !written) {
                              setAlert(SpaceHistoryTexts::exportFailed(written.error().describe(), language()));
                          }
                      });
              })
        .unwrap();
}

// Hands the failure text back to the caller instead of raising the page's alert. The cleanup
// history is left alone.
std::optional<std::string> SpaceHistoryModel::deleteStoredData() {
    if (auto cleared = m_context->storageHistory().clear(); !cleared.ok()) {
        return SpaceHistoryTexts::clearSpaceFailed(cleared.error().description(), language());
    }
    setSnapshots({});
    return std::nullopt;
}

// An event whose owner the router does not know still gets a row, with its raw id as the name and
// a clock as the symbol.
FeatureLabel SpaceHistoryModel::featureLabel(const CleanupHistoryEvent& event) const {
    const std::string& id = event.ownerID();
    if (auto metadata = m_context->router().metadata(id)) return {metadata->name.in(language()), metadata->icon};
    return {id, "clock"};
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void SpaceHistoryModel::reload() { (void)load(); }
void SpaceHistoryModel::record() { (void)recordSnapshot(); }
void SpaceHistoryModel::clearSnapshots() { clearSpaceHistory(); }
void SpaceHistoryModel::clearHistory() { (void)clearCleanupHistory(); }
void SpaceHistoryModel::exportHistory() { (void)exportCleanupHistory(); }

// A listener that reads autoRecord on the first signal still gets the stored old value, and on the
// second whatever the settings hold after the write.
void SpaceHistoryModel::requestAutoRecord(bool on) {
    Q_EMIT autoRecordChanged();
    m_context->settings().set(autoRecordKey, on);
    Q_EMIT autoRecordChanged();
}

void SpaceHistoryModel::dismissAlert() {
    if (m_alertMessage.isEmpty()) return;
    m_alertMessage.clear();
    Q_EMIT alertMessageChanged();
}

void SpaceHistoryModel::cancelTask() { m_context->tasks().cancel(); }

void SpaceHistoryModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginId.toStdString(), std::nullopt);
}

}  // namespace sorvi::spacehistory
