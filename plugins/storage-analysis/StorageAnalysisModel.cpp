#include "plugins/storage-analysis/StorageAnalysisModel.h"

#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/SizeText.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/storage-analysis/StorageAnalysisRules.h"
#include "plugins/storage-analysis/StorageAnalysisTexts.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/RefusalAlert.h"

namespace sorvi::storageanalysis {

namespace {

using pluginkit::AnalysisScanProjection;
using pluginkit::PluginResult;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using workerclient::AnalysisReport;

QString textOf(const std::string& text) { return QString::fromStdString(text); }

QFuture<void> done() { return QtFuture::makeReadyFuture(); }

std::string_view kindName(previews::HiddenSpaceInsight::Kind kind) {
    using Kind = previews::HiddenSpaceInsight::Kind;
    switch (kind) {
        case Kind::IosBackup: return "iosBackup";
        case Kind::StaleDownloads: return "staleDownloads";
        case Kind::TimeMachineSnapshots: return "timeMachineSnapshots";
        case Kind::PurgeableSpace: return "purgeableSpace";
        case Kind::DeveloperCaches: return "developerCaches";
    }
    return {};
}

AnalysisReport::Entry entryOf(const QVariantMap& row) {
    AnalysisReport::Entry entry;
    if (row.value(QStringLiteral("hasName")).toBool()) entry.name = row.value(QStringLiteral("name")).toString().toStdString();
    if (row.value(QStringLiteral("hasPath")).toBool()) entry.path = row.value(QStringLiteral("path")).toString().toStdString();
    if (const double size = row.value(QStringLiteral("size"), -1.0).toDouble(); size >= 0) {
        entry.size = static_cast<std::int64_t>(size);
    }
    if (row.contains(QStringLiteral("isDirectory"))) entry.isDirectory = row.value(QStringLiteral("isDirectory")).toBool();
    return entry;
}

// The analysis task's body: folds every engine event into the projection, gives a progress
// detail at most every 0.1 s (by the monotonic clock; the first always) and hands every report
// the engine delivers to the page as an item, with its rows' refusals decided.
PluginResult<AnalysisScanProjection> analysisBody(const std::shared_ptr<pluginkit::PluginContext>& context,
                                                  AnalysisServices& services, const std::string& folder,
                                                  const std::function<std::chrono::steady_clock::time_point()>& clock,
                                                  TaskHandle<AnalysisReport>& handle) {
    AnalysisScanProjection projection;
    std::optional<std::chrono::steady_clock::time_point> lastDetail;
    auto ran = context->engine().forEachEvent(
        engine::ScanKind::analysis(folder), handle.control(), [&](const pluginkit::EngineEvent& event) {
            projection.reduce(event);
            if (const auto* progress = std::get_if<engine::event::Progress>(&event.kind)) {
                const auto now = clock();
                if (!progressDetailDue(lastDetail, now)) return;
                lastDetail = now;
                handle.detail(progressDetail(progress->progress.scannedItems(), progress->progress.scannedBytes()));
            } else if (const auto* items = std::get_if<engine::event::Items>(&event.kind);
                       items != nullptr && std::holds_alternative<engine::AnalysisResult>(items->result)) {
                if (projection.report) {
                    // The rows' refusals are decided here, on the task's thread, once per report.
                    projection.report = StorageAnalysisModel::listedForPage(services, std::move(*projection.report));
                    handle.emit(*projection.report);
                }
                handle.detail(StorageAnalysisTexts::resultsLoadedDetail());
            }
        });
    if (!ran.ok()) {
        projection.terminal =
            AnalysisScanProjection::Terminal{AnalysisScanProjection::Terminal::Case::Failed, false, ran.error().message};
    }
    return projection;
}

}  // namespace

const pluginkit::PluginSettingKey<double> StorageAnalysisModel::lastAnalysisDateKey{"lastAnalysisDate", 0.0, {}};

StorageAnalysisModel::StorageAnalysisModel(std::shared_ptr<pluginkit::PluginContext> context,
                                           std::shared_ptr<AnalysisServices> services, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_services(std::move(services)),
      m_monotonic([] { return std::chrono::steady_clock::now(); }),
      m_wall([] { return std::chrono::system_clock::now(); }) {
    // No macOS "Library" here: every model starts at the home folder.
    m_path = standardizedFolderPath(m_services->home());
    m_lastAnalysisDate = m_context->settings().get(lastAnalysisDateKey);
    // The status line and the buttons follow whether a task of this plugin runs.
    connect(&m_context->tasks().status(), &pluginkit::PluginTaskStatus::currentChanged, this,
            &StorageAnalysisModel::changed);
}

StorageAnalysisModel::~StorageAnalysisModel() = default;

void StorageAnalysisModel::setClocks(std::function<std::chrono::steady_clock::time_point()> monotonic,
                                     std::function<TimePoint()> wall) {
    m_monotonic = std::move(monotonic);
    m_wall = std::move(wall);
}

void StorageAnalysisModel::setPath(std::string path) {
    if (path == m_path) return;
    m_path = std::move(path);
    Q_EMIT pathChanged();
}

AnalysisReport StorageAnalysisModel::listedForPage(AnalysisServices& services, AnalysisReport report) {
    for (auto* list : {&report.entries, &report.largeFiles}) {
        for (AnalysisReport::Entry& entry : *list) {
            entry.refusal.reset();
            if (!entry.path) continue;
            if (auto refusal = services.removalRefusal(*entry.path, entry.isDirectory.value_or(false))) {
                entry.refusal = AnalysisReport::Entry::Refusal{refusal->rationale, std::move(refusal->reason)};
            }
            // What the row's confirmation shows of a file is read here too, not when it is asked.
            entry.inspected.reset();
            if (!estimateWithoutInspection(entry)) entry.inspected = services.inspectFile(*entry.path);
        }
    }
    return report;
}

QFuture<bool> StorageAnalysisModel::loadRecentIndex() {
    if (m_context->tasks().current()) return QtFuture::makeReadyFuture(false);
    auto services = m_services;
    const std::uint64_t load = ++m_loads;
    using Recent = std::optional<std::pair<AnalysisReport, TimePoint>>;
    return pluginkit::runInBackground([services, path = m_path, now = m_wall()]() -> Recent {
               auto recent = services->recentSnapshot(path, recentIndexAge, now);
               if (recent) recent->first = listedForPage(*services, std::move(recent->first));
               return recent;
           })
        .then(this, [this, load, path = m_path](Recent recent) {
            // A folder opened or an analysis begun meanwhile wins over this older read.
            if (!recent || load != m_loads || path != m_path || m_context->tasks().current()) return false;
            m_report = std::move(recent->first);
            m_recentScanDate = recent->second;
            m_lastReceipt.reset();
            m_context->tasks().clearProblem();
            Q_EMIT changed();
            return true;
        });
}

QFuture<void> StorageAnalysisModel::runAnalyze() {
    if (m_report) return runAnalysis(m_path, std::nullopt);
    return loadRecentIndex()
        .then(this, [this](bool loaded) { return loaded ? done() : runAnalysis(m_path, std::nullopt); })
        .unwrap();
}

QFuture<void> StorageAnalysisModel::runAnalysis(std::string folder, std::optional<std::string> returnTo) {
    m_recentScanDate.reset();
    m_lastReceipt.reset();
    ++m_loads;
    Q_EMIT changed();

    // Whether this analysis put a report on screen (an item or the final projection): only then
    // does the last-analysis date move.
    auto delivered = std::make_shared<bool>(false);
    auto context = m_context;
    auto services = m_services;
    auto clock = m_monotonic;
    TaskSpec spec{StorageAnalysisTexts::analysisTaskTitle(), StorageAnalysisTexts::analysisTaskDetail(), true};
    QPointer<StorageAnalysisModel> self(this);
    auto task = m_context->tasks().run<AnalysisScanProjection, AnalysisReport>(
        std::move(spec),
        [self, delivered](const AnalysisReport& report) {
            if (!self) return;
            self->m_report = report;
            *delivered = true;
            Q_EMIT self->changed();
        },
        [context, services, folder = std::move(folder), clock](TaskHandle<AnalysisReport>& handle) {
            return analysisBody(context, *services, folder, clock, handle);
        });
    return task.then(this, [this, delivered, returnTo = std::move(returnTo)](TaskOutcome<AnalysisScanProjection> outcome) {
        if (outcome.kind != TaskOutcome<AnalysisScanProjection>::Case::Failed && outcome.value &&
            outcome.value->report) {
            m_report = *outcome.value->report;
            *delivered = true;
        }
        if (*delivered) {
            m_lastAnalysisDate = std::chrono::duration<double>(m_wall().time_since_epoch()).count();
            m_context->settings().set(lastAnalysisDateKey, m_lastAnalysisDate);
        } else if (returnTo && m_report) {
            // The folder could not be analysed: the location goes back to the list on screen.
            setPath(*returnTo);
        }
        Q_EMIT changed();
    });
}

QFuture<void> StorageAnalysisModel::runOpenFolder(const std::string& path) {
    const std::string folder = trimmedPath(path);
    if (folder.empty()) return done();
    // The index and the rows' refusals are read off the window's thread: the folder may lie on a
    // disk that does not answer.
    auto services = m_services;
    const std::uint64_t load = ++m_loads;
    return pluginkit::runInBackground([services, folder]() -> std::optional<AnalysisReport> {
               auto snapshot = services->snapshot(folder);
               if (!snapshot || snapshot->entries.empty()) return std::nullopt;
               return listedForPage(*services, std::move(*snapshot));
           })
        .then(this,
              [this, load, folder](std::optional<AnalysisReport> snapshot) {
                  // Another folder opened meanwhile wins over this one.
                  if (load != m_loads) return done();
                  if (snapshot) {
                      setPath(folder);
                      m_report = std::move(*snapshot);
                      m_context->tasks().clearProblem();
                      Q_EMIT changed();
                      return done();
                  }
                  if (m_context->tasks().current() || m_context->tasks().isBlocked()) return done();
                  std::optional<std::string> returnTo;
                  if (m_report) returnTo = m_path;
                  setPath(folder);
                  return runAnalysis(folder, std::move(returnTo));
              })
        .unwrap();
}

QFuture<void> StorageAnalysisModel::runGoToParent() {
    const auto parent = parentFolder(m_path);
    if (!parent || *parent == m_path) return done();
    return runOpenFolder(*parent);
}

QFuture<void> StorageAnalysisModel::runChooseLocation() {
    return m_context->files().chooseFolder(std::nullopt, m_path).then(this, [this](std::optional<std::string> chosen) {
        if (!chosen) return;
        setPath(standardizedFolderPath(*chosen));
        m_report.reset();
        m_recentScanDate.reset();
        Q_EMIT changed();
        // The runs' futures are dropped here and below: each run tells its outcome, failures with
        // their cause, on the page itself; the futures are for tests to wait on.
        (void)loadRecentIndex();
    });
}

QFuture<void> StorageAnalysisModel::openRoute(const std::string& route) {
    m_report.reset();
    m_recentScanDate.reset();
    Q_EMIT changed();
    return runOpenFolder(route);
}

namespace {

scan::CapacitySummary unavailableEstimate() {
    return {scan::ByteMeasurement::unavailable(), scan::ByteMeasurement::unavailable(),
            scan::AggregateReclaimable::unavailable()};
}

// Reads the file when its listing did not: off the window's thread only.
scan::CapacitySummary estimateOf(AnalysisServices& services, const AnalysisReport::Entry& entry) {
    if (auto known = estimateWithoutInspection(entry)) return *known;
    if (entry.inspected) return *entry.inspected;
    if (auto inspected = services.inspectFile(*entry.path)) return *inspected;
    return unavailableEstimate();
}

// What a move to the Trash ended with: its receipt, and the files each folder it found gone held
// as the index counted them, read before the index forgot them.
struct MoveOutcome {
    cleanup::CleanupExecutionReceipt receipt;
    std::map<std::string, std::int64_t> folderFiles;
};

}  // namespace

scan::CapacitySummary StorageAnalysisModel::trashEstimate(const AnalysisReport::Entry& entry) const {
    return estimateOf(*m_services, entry);
}

pluginkit::TrashRequest StorageAnalysisModel::trashRequest(const std::string& path, scan::AggregateReclaimable estimate,
                                                           const std::optional<AnalysisReport>& listed) {
    pluginkit::TrashRequest request;
    request.paths = {path};
    request.estimatedBytes = estimate;
    request.scope = cleanup::CleanupPlanScope::Analysis;
    request.source = scan::ScanItemSource::storageAnalysis();
    request.rationale = scan::DeletionRationale::UserSelected;
    if (listed) {
        for (const auto* list : {&listed->entries, &listed->largeFiles}) {
            for (const auto& shown : *list) {
                if (shown.path != path) continue;
                // A listed row whose object could not be held to the one its walk measured keeps
                // no identity: it goes as a listed item without one, which the removal answers
                // as changed since the scan, the words it has for a row that changed in memory.
                const scan::ScanItemKind kind = shown.identity ? shown.identity->kind
                                                : shown.isDirectory.value_or(false) ? scan::ScanItemKind::Directory
                                                                                   : scan::ScanItemKind::File;
                request.knownItems.push_back(std::make_shared<const scan::ScanItem>(scan::ScanItemFields{
                    .id = scan::ScanItemID::deterministic(scan::ScanItemSource::storageAnalysis().stableID, path),
                    .path = path,
                    .source = scan::ScanItemSource::storageAnalysis(),
                    .kind = kind,
                    .objectIdentity = shown.identity}));
                return request;
            }
        }
    }
    return request;
}

namespace {

// Whether the move refused `item` because its object could not be confirmed as the one the
// analysis measured: the row kept no identity (read after the walk, it did not agree with it),
// or what lies there now is not what it recorded.
bool changedSinceAnalysis(const cleanup::CleanupItemReceipt& item) {
    if (item.result != cleanup::CleanupItemResult::Skipped || !item.reason) return false;
    const auto reason = scan::ReceiptReasons::fromStored(*item.reason);
    return reason == scan::ReceiptReason::IdentityUnavailable || reason == scan::ReceiptReason::ChangedSinceScan;
}

}  // namespace

QFuture<void> StorageAnalysisModel::runMoveToTrash(AnalysisReport::Entry entry) {
    if (!entry.path) return done();
    auto context = m_context;
    auto services = m_services;
    TaskSpec spec{StorageAnalysisTexts::trashTaskTitle(), std::nullopt, false};
    // The estimate, the move and the index are read and changed on the task's thread: the entry's
    // disk may not answer.
    auto task = m_context->tasks().run<MoveOutcome>(
        std::move(spec),
        [context, services, entry, listed = m_report](TaskHandle<pluginkit::PluginTasks::NoItem>&) -> PluginResult<MoveOutcome> {
            const scan::AggregateReclaimable reclaimable = estimateOf(*services, entry).reclaimable;
            auto removal = pluginkit::awaitResult(context->trash().moveToTrash(trashRequest(*entry.path, reclaimable, listed)));
            if (!removal.ok()) return removal.error();
            MoveOutcome moved{removal.value(), {}};
            // What went and what the removal found already gone leave the index.
            const std::set<std::string> gone = cleanup::ReceiptRows::gonePaths(moved.receipt);
            if (gone.empty()) return moved;
            // The files a gone folder held, as the index counted them, before it forgets them.
            for (const auto& path : gone) {
                if (auto held = services->snapshot(path); held && held->path == path && held->totalFiles)
                    moved.folderFiles[path] = *held->totalFiles;
            }
            services->remove(gone);
            return moved;
        });
    return task.then(this, [this](TaskOutcome<MoveOutcome> outcome) {
        if (outcome.kind != TaskOutcome<MoveOutcome>::Case::Finished || !outcome.value) return;
        const cleanup::CleanupExecutionReceipt& receipt = outcome.value->receipt;
        m_lastReceipt = receipt;
        // What went and what the removal found already gone leave the list.
        const std::set<std::string> gone = cleanup::ReceiptRows::gonePaths(receipt);
        if (!gone.empty()) {
            if (m_report) m_report = reportWithout(*m_report, gone, outcome.value->folderFiles);
            reloadInsightsAfterRemoval();
        }
        // When nothing went, the page says why.
        if (!cleanup::ReceiptRows::succeededPaths(receipt).empty()) {
            Q_EMIT changed();
            return;
        }
        // One item, one cause: the alert says of the item that stayed what the banner under it
        // says, in the one form every refusal and failure takes.
        const cleanup::CleanupItemReceipt* refused = kit::RefusalAlert::refusedItem(receipt);
        if (refused == nullptr) {
            m_alert = StorageAnalysisTexts::trashFailed().in(language());
        } else {
            const std::optional<std::string> advice =
                changedSinceAnalysis(*refused)
                    ? std::optional<std::string>(StorageAnalysisTexts::changedSinceAnalysisAdvice().in(language()))
                    : std::nullopt;
            m_alert = kit::RefusalAlert::text(*refused, receipt.destination, language(), m_services->home(), advice);
        }
        Q_EMIT changed();
    });
}

QFuture<void> StorageAnalysisModel::runLoadInsights() {
    if (m_loadingInsights) return done();
    m_loadingInsights = true;
    Q_EMIT changed();
    // Utility work: it yields to the interface and the analysis.
    auto services = m_services;
    const TimePoint now = m_wall();
    QFuture<previews::HiddenSpaceReport> future = pluginkit::runInBackground(
        [services, now]() -> previews::HiddenSpaceReport { return services->hiddenSpace(now); },
        pluginkit::BackgroundPriority::Low);
    return future.then(this, [this](previews::HiddenSpaceReport report) {
        m_loadingInsights = false;
        if (std::exchange(m_insightsOutdated, false)) {
            // Read before a removal ended: what it counted may be gone.
            (void)runLoadInsights();
            return;
        }
        m_hiddenSpace = std::move(report);
        Q_EMIT changed();
    });
}

void StorageAnalysisModel::reloadInsightsAfterRemoval() {
    // A notice may have counted what went (a cache folder, an old download): its figures are
    // unknown until the notices are read again, so none is shown meanwhile.
    m_hiddenSpace.reset();
    if (m_loadingInsights) {
        m_insightsOutdated = true;
        return;
    }
    (void)runLoadInsights();
}

void StorageAnalysisModel::analyze() { (void)runAnalyze(); }
void StorageAnalysisModel::openFolder(const QString& path) { (void)runOpenFolder(path.toStdString()); }
void StorageAnalysisModel::goToParent() { (void)runGoToParent(); }
void StorageAnalysisModel::chooseLocation() { (void)runChooseLocation(); }
void StorageAnalysisModel::open(const QString& route) { (void)openRoute(route.toStdString()); }
void StorageAnalysisModel::moveToTrash(const QVariantMap& row) { (void)runMoveToTrash(entryOf(row)); }
void StorageAnalysisModel::loadInsights() { (void)runLoadInsights(); }

void StorageAnalysisModel::appear() {
    if (!m_report) (void)loadRecentIndex();
    loadInsights();
}

void StorageAnalysisModel::clearAlert() {
    if (!m_alert) return;
    m_alert.reset();
    Q_EMIT changed();
}

void StorageAnalysisModel::cancelTask() { m_context->tasks().cancel(); }

void StorageAnalysisModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

void StorageAnalysisModel::selectNotice(int index) {
    if (!m_hiddenSpace || index < 0 || index >= static_cast<int>(m_hiddenSpace->insights.size())) return;
    const previews::HiddenSpaceInsight insight = m_hiddenSpace->insights[static_cast<std::size_t>(index)];
    if (!insight.destination) return;
    if (*insight.destination == m_context->metadata().id.rawValue) {
        if (insight.path) (void)openRoute(*insight.path);
        return;
    }
    m_context->router().open(pluginkit::PluginID(*insight.destination), insight.path);
}

QString StorageAnalysisModel::confirmationMessage(const QVariantMap& row) const {
    AnalysisReport::Entry entry = entryOf(row);
    if (!entry.path) return {};
    // The file's estimate as its listing read it: nothing here asks the disk.
    if (m_report) {
        for (const auto* list : {&m_report->entries, &m_report->largeFiles}) {
            for (const auto& listed : *list) {
                if (listed.path == entry.path && listed.inspected) entry.inspected = listed.inspected;
            }
        }
    }
    const auto known = estimateWithoutInspection(entry);
    const scan::CapacitySummary estimate = known ? *known : entry.inspected.value_or(unavailableEstimate());
    return textOf(trashConfirmationMessage(*entry.path, m_services->home(), estimate, language()));
}

QFuture<bool> StorageAnalysisModel::runOpensInApp(const QString& path) {
    if (path.isEmpty()) return QtFuture::makeReadyFuture(false);
    return pluginkit::runInBackground(
        [services = m_services, path = path.toStdString()] { return services->opensWithoutRunning(path); });
}

void StorageAnalysisModel::openInApp(const QString& path) {
    if (path.isEmpty()) return;
    (void)runOpensInApp(path).then(this, [this, path](bool inApp) { Q_EMIT openAnswered(path, inApp); });
}

void StorageAnalysisModel::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    Q_EMIT changed();
}

scan::AppResolvedLanguage StorageAnalysisModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

QVariantList StorageAnalysisModel::rowsOf(const std::vector<AnalysisReport::Entry>& entries, bool withLocation) const {
    QVariantList rows;
    if (!m_report) return rows;
    for (const auto& entry : entries) {
        const double share = rowShare(entry, m_report->totalSize);
        const auto location = withLocation ? relativeLocation(entry, m_report->path, m_path) : std::nullopt;
        // A row the move to the Trash would refuse for a reason known when its report was read
        // is not offered: it says why instead. Decided with the report, never here: reading
        // rows asks no file system.
        const auto refusal = entry.refusal ? std::optional<cleanup::RemovalRefusal>(
                                                 cleanup::RemovalRefusal{entry.refusal->rationale, entry.refusal->reason})
                                           : std::nullopt;
        rows.push_back(QVariantMap{
            {QStringLiteral("removable"), entry.path.has_value() && !refusal},
            {QStringLiteral("notRemovable"), textOf(refusal ? refusal->text().in(language()) : std::string())},
            {QStringLiteral("id"), textOf(entry.id())},
            {QStringLiteral("hasName"), entry.name.has_value()},
            {QStringLiteral("name"), textOf(entry.name.value_or(StorageAnalysisTexts::pageText("untitled").in(language())))},
            {QStringLiteral("hasPath"), entry.path.has_value()},
            {QStringLiteral("path"), textOf(entry.path.value_or(""))},
            {QStringLiteral("size"), entry.size ? static_cast<double>(*entry.size) : -1.0},
            {QStringLiteral("sizeText"),
             textOf(entry.size ? scan::SizeText::bytes(entry.size) : (m_english ? "Unknown" : "未知"))},
            {QStringLiteral("isDirectory"), entry.isDirectory.value_or(false)},
            {QStringLiteral("share"), share},
            {QStringLiteral("percent"), textOf(sharePercentText(share))},
            {QStringLiteral("location"), textOf(location.value_or(""))},
        });
    }
    return rows;
}

QVariantList StorageAnalysisModel::entryRows() const { return m_report ? rowsOf(m_report->entries, false) : QVariantList{}; }
QVariantList StorageAnalysisModel::largeFileRows() const {
    return m_report ? rowsOf(m_report->largeFiles, true) : QVariantList{};
}

QString StorageAnalysisModel::contentsTitle() const {
    return textOf(StorageAnalysisTexts::contentsTitle(m_report ? m_report->entries.size() : 0).in(language()));
}

QString StorageAnalysisModel::largeFilesTitle() const {
    return textOf(StorageAnalysisTexts::largeFilesTitle(m_report ? m_report->largeFiles.size() : 0).in(language()));
}

QVariantList StorageAnalysisModel::segments() const {
    QVariantList list;
    for (const auto& segment : breadcrumbSegments(m_path, m_services->home(), language())) {
        list.push_back(QVariantMap{{QStringLiteral("title"), textOf(segment.title)},
                                   {QStringLiteral("icon"), textOf(segment.icon.value_or(""))},
                                   {QStringLiteral("path"), textOf(segment.path)}});
    }
    return list;
}

QString StorageAnalysisModel::parentPathText() const { return textOf(parentFolder(m_path).value_or("")); }

QString StorageAnalysisModel::parentName() const {
    const auto parent = parentFolder(m_path);
    return parent ? textOf(folderDisplayName(*parent, language())) : QString();
}

QString StorageAnalysisModel::statusText() const {
    StatusLineInput input;
    input.scanning = m_context->tasks().current().has_value();
    input.report = m_report ? &*m_report : nullptr;
    input.recentScanDate = m_recentScanDate;
    input.lastAnalysisDate = m_lastAnalysisDate;
    input.now = m_wall();
    return textOf(statusLine(input, language()));
}

QString StorageAnalysisModel::analyzeTitle() const {
    return textOf(StorageAnalysisTexts::analyzeTitle(m_report.has_value()).in(language()));
}

QString StorageAnalysisModel::analyzeSymbol() const {
    return m_report ? QStringLiteral("arrow.clockwise") : QStringLiteral("chart.pie");
}

QVariantMap StorageAnalysisModel::receiptMap() const { return m_lastReceipt ? kit::receiptVariant(cleanup::ShownReceipt::of(*m_lastReceipt)) : QVariantMap{}; }

QString StorageAnalysisModel::alertMessage() const { return m_alert ? textOf(*m_alert) : QString(); }

QVariantList StorageAnalysisModel::notices() const {
    QVariantList list;
    if (!m_hiddenSpace) return list;
    for (const auto& insight : m_hiddenSpace->insights) {
        list.push_back(QVariantMap{
            {QStringLiteral("title"), textOf(insight.titleIn(language()))},
            {QStringLiteral("detail"), textOf(insight.detailIn(language()))},
            {QStringLiteral("figures"), textOf(noticeFigures(insight.byteCount, insight.itemCount, language()))},
            {QStringLiteral("symbol"), textOf(StorageAnalysisTexts::noticeSymbol(kindName(insight.kind)))},
            {QStringLiteral("kind"), textOf(std::string(kindName(insight.kind)))},
            {QStringLiteral("enabled"), insight.destination.has_value()},
        });
    }
    return list;
}

QString StorageAnalysisModel::noticesChip() const {
    std::vector<std::optional<std::int64_t>> sizes;
    if (m_hiddenSpace) {
        for (const auto& insight : m_hiddenSpace->insights) sizes.push_back(insight.byteCount);
    }
    return textOf(noticesChipLabel(sizes, language()));
}

QStringList StorageAnalysisModel::explainerReasons() const {
    QStringList reasons;
    for (const auto& reason : StorageAnalysisTexts::explainerReasons()) reasons.push_back(textOf(reason.in(language())));
    return reasons;
}

QVariantMap StorageAnalysisModel::texts() const {
    QVariantMap map;
    for (const auto& [name, text] : StorageAnalysisTexts::page()) map.insert(textOf(name), textOf(text.in(language())));
    return map;
}

pluginkit::PluginTaskStatus* StorageAnalysisModel::statusObject() const { return &m_context->tasks().status(); }

}  // namespace sorvi::storageanalysis
