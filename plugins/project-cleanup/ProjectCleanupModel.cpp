#include "plugins/project-cleanup/ProjectCleanupModel.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <chrono>
#include <functional>

#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/previews/DeveloperCleanupRules.h"
#include "core/scan-model/CapacitySummary.h"
#include "platform/TreeWalker.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"
#include "plugins/project-cleanup/ProjectCleanupRules.h"
#include "plugins/project-cleanup/ProjectCleanupTexts.h"
#include "ui-kit/qml/ReceiptVariant.h"

namespace sorvi::projectcleanup {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::PluginResult;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using Fixed = ProjectCleanupTexts::Fixed;

QString textOf(const std::string& text) { return QString::fromStdString(text); }

std::vector<std::string> pathsOf(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& path : list) out.push_back(path.toStdString());
    return out;
}

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Taken out of the outcome: a report holds every file the scan counted.
std::optional<PurgePreviewReport> projectReportOf(EngineScanOutcome&& outcome) {
    if (outcome.cancelled || !outcome.result) return std::nullopt;
    if (auto* report = std::get_if<PurgePreviewReport>(&*outcome.result)) return std::move(*report);
    return std::nullopt;
}

// The last-cleaned figures of a move that took anything, written where the host records the
// removal (TrashRequest::afterRecord): a move the application quits during still leaves them
// beside its history event, where a continuation on the main thread would never run.
std::function<void(const cleanup::CleanupExecutionReceipt&)> lastCleanRecord(
    std::shared_ptr<pluginkit::PluginSettings> settings, std::vector<previews::PurgePreviewEntry> selected) {
    // Shared, so that copies of the request do not copy every counted file.
    return [settings = std::move(settings), selected = std::make_shared<const std::vector<previews::PurgePreviewEntry>>(
                                                std::move(selected))](const cleanup::CleanupExecutionReceipt& receipt) {
        const std::set<std::string> succeeded = cleanup::ReceiptRows::succeededPaths(receipt);
        if (succeeded.empty()) return;
        std::vector<scan::ScanItem> removed;
        for (const auto& entry : *selected) {
            if (succeeded.contains(entry.path))
                removed.insert(removed.end(), entry.accountingItems.begin(), entry.accountingItems.end());
        }
        settings->set(ProjectCleanupModel::lastScanDateKey, secondsNow());
        settings->set(ProjectCleanupModel::lastCleanedCountKey, static_cast<std::int64_t>(succeeded.size()));
        settings->set(ProjectCleanupModel::lastCleanedBytesKey,
                      scan::CapacitySummary::aggregate(removed).allocated.bytes().value_or(0));
    };
}

// The report's entry paths alone, without what the scan counted in them: all that dating
// reads, and cheap to hand to its thread.
PurgePreviewReport entryPathsOf(const PurgePreviewReport& report) {
    PurgePreviewReport out;
    out.rootPath = report.rootPath;
    out.entries.reserve(report.entries.size());
    for (const auto& entry : report.entries) {
        previews::PurgePreviewEntry paths;
        paths.path = entry.path;
        out.entries.push_back(std::move(paths));
    }
    return out;
}

}  // namespace

struct ProjectCleanupModel::Prepared {
    std::shared_ptr<const PurgePreviewReport> report;
    ProjectCleanupRows rows;
    ProjectCleanupTotals totals;
};

std::shared_ptr<ProjectCleanupModel::Prepared> ProjectCleanupModel::prepare(PurgePreviewReport report) {
    auto prepared = std::make_shared<Prepared>();
    prepared->totals = ProjectCleanupTotals::of(report);
    prepared->rows = ProjectCleanupRows(PurgeProjectGroup::grouping(report, {}));
    prepared->report = std::make_shared<const PurgePreviewReport>(std::move(report));
    return prepared;
}

const pluginkit::PluginSettingKey<double> ProjectCleanupModel::lastScanDateKey{"lastScanDate", 0.0, {}};
const pluginkit::PluginSettingKey<std::int64_t> ProjectCleanupModel::lastCleanedCountKey{"lastCleanedCount", 0, {}};
const pluginkit::PluginSettingKey<std::int64_t> ProjectCleanupModel::lastCleanedBytesKey{"lastCleanedBytes", 0, {}};

ProjectCleanupModel::ProjectCleanupModel(std::shared_ptr<pluginkit::PluginContext> context, std::string home,
                                         QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_scanPath(home.empty() ? QDir::homePath().toStdString() : std::move(home)),
      m_list(new ProjectCleanupList(this)),
      m_datingCancelled(std::make_shared<std::atomic<bool>>(false)) {
    m_lastScanDate = m_context->settings().get(lastScanDateKey);
    m_lastCleanedCount = m_context->settings().get(lastCleanedCountKey);
    m_lastCleanedBytes = m_context->settings().get(lastCleanedBytesKey);
    connect(&m_context->tasks().status(), &pluginkit::PluginTaskStatus::currentChanged, this,
            &ProjectCleanupModel::runningChanged);
}

ProjectCleanupModel::~ProjectCleanupModel() { m_datingCancelled->store(true); }

void ProjectCleanupModel::present(std::shared_ptr<Prepared> prepared) {
    // The report shown until now holds every file its scan counted: it is let go off the main
    // thread, unless a task still shares it.
    std::shared_ptr<const PurgePreviewReport> before = std::exchange(m_report, prepared ? prepared->report : nullptr);
    m_totals = prepared ? prepared->totals : ProjectCleanupTotals{};
    m_summaryLine.reset();
    ++m_reportRevision;
    // Shown at once without dates; the dates follow when the run for this very report ends.
    m_list->show(prepared ? std::move(prepared->rows) : ProjectCleanupRows{});
    prepared.reset();
    if (before) (void)pluginkit::runInBackground([before = std::move(before)]() mutable { before.reset(); });
    startDating();
}

void ProjectCleanupModel::startDating() {
    m_datingCancelled->store(true);
    m_datingCancelled = std::make_shared<std::atomic<bool>>(false);
    m_datedRevision.reset();
    if (!m_report || m_report->entries.empty()) {
        m_dating = QtFuture::makeReadyFuture();
        return;
    }
    // Dating reads the disk for every entry: utility work, which must never compete with the
    // page or a scan. A cancelled run stops dating and its result is dropped.
    QFuture<std::vector<PurgeProjectGroup>> result = pluginkit::runInBackground(
        [report = m_report, cancelled = m_datingCancelled]() -> std::vector<PurgeProjectGroup> {
            const auto lastChanged = [&cancelled](const std::string& path) -> std::optional<PurgeProjectGroup::TimePoint> {
                if (cancelled->load()) return std::nullopt;
                return PurgeProjectGroup::lastChange(path);
            };
            return PurgeProjectGroup::grouping(entryPathsOf(*report), lastChanged);
        },
        pluginkit::BackgroundPriority::Low);
    m_dating = result.then(this, [this, revision = m_reportRevision, cancelled = m_datingCancelled](
                                     QFuture<std::vector<PurgeProjectGroup>> done) {
        // A run for a report that is no longer shown is never used.
        if (cancelled->load() || revision != m_reportRevision) return;
        const std::optional<std::vector<PurgeProjectGroup>> dated = pluginkit::takeOnlyResult(done);
        if (!dated) return;
        m_list->setDates(*dated);
        m_datedRevision = revision;
        Q_EMIT changed();
    });
}

QFuture<void> ProjectCleanupModel::runChooseFolder() {
    auto chosen = m_context->files().chooseFolder(std::nullopt, std::nullopt);
    return chosen.then(this, [this](std::optional<std::string> folder) {
        if (!folder) return;
        m_scanPath = std::move(*folder);
        present(nullptr);
        Q_EMIT changed();
    });
}

QFuture<void> ProjectCleanupModel::runScan() {
    if (m_lastReceipt) {
        m_lastReceipt.reset();
        m_receiptMap.reset();
        m_receiptJson.clear();
        m_bannerReceipt.clear();
        Q_EMIT receiptChanged();
    }
    Q_EMIT changed();
    const std::string path = m_scanPath;
    auto context = m_context;
    TaskSpec spec{ProjectCleanupTexts::fixed(Fixed::ScanTaskTitle), ProjectCleanupTexts::fixed(Fixed::ScanTaskDetail),
                  true};
    // The task lays the report's rows out and sums its subtitle beside the scan, so the main
    // thread only takes them in.
    auto task = m_context->tasks().run<std::shared_ptr<Prepared>>(
        std::move(spec),
        [context, path](TaskHandle<pluginkit::PluginTasks::NoItem>& handle) -> PluginResult<std::shared_ptr<Prepared>> {
            auto report = projectReportOf(
                pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::projectArtifacts(path), handle.control())));
            if (!report) return std::shared_ptr<Prepared>();
            return prepare(std::move(*report));
        });
    return task.then(this, [this, path](QFuture<TaskOutcome<std::shared_ptr<Prepared>>> done) {
        std::optional<TaskOutcome<std::shared_ptr<Prepared>>> taken = pluginkit::takeOnlyResult(done);
        if (!taken) return;
        TaskOutcome<std::shared_ptr<Prepared>>& outcome = *taken;
        if (outcome.kind != TaskOutcome<std::shared_ptr<Prepared>>::Case::Finished || !outcome.value || !*outcome.value)
            return;
        // A preview of a folder that is no longer the chosen one would show its projects under
        // the new folder's row, where they could be confirmed: it is dropped.
        if (path != m_scanPath) return;
        present(std::move(*outcome.value));
        Q_EMIT changed();
    });
}

pluginkit::TrashRequest ProjectCleanupModel::trashRequest(std::vector<std::string> paths,
                                                          const std::vector<previews::PurgePreviewEntry>& selected,
                                                          ProjectCleanupPreviewScope scope) {
    std::vector<scan::ScanItem> known = ProjectCleanupRules::accountingItems(selected);
    pluginkit::TrashRequest request;
    request.paths = std::move(paths);
    request.estimatedBytes = scan::CapacitySummary::aggregate(known).reclaimable;
    request.scope = cleanup::CleanupPlanScope::Projects;
    request.source = scan::ScanItemSource::projectCleanup();
    request.rationale = scan::DeletionRationale::RegenerableData;
    std::vector<scan::ScanItem> folders = ProjectCleanupRules::folderItems(selected);
    request.knownItems.reserve(folders.size() + known.size());
    for (auto& item : folders) request.knownItems.push_back(std::make_shared<const scan::ScanItem>(std::move(item)));
    for (auto& item : known) request.knownItems.push_back(std::make_shared<const scan::ScanItem>(std::move(item)));
    request.route = ProjectCleanupPlugin::removalRoute;
    request.carry(std::move(scope));
    // Each artifact stands alone and can be built again: a quit need not wait for the rest.
    request.atQuit = pluginkit::RemovalAtQuit::StopBetweenItems;
    return request;
}

QFuture<void> ProjectCleanupModel::runMoveToTrash(std::vector<std::string> paths) {
    if (paths.empty()) return QtFuture::makeReadyFuture();
    auto context = m_context;
    auto settings = m_context->settingsObject();
    TaskSpec spec{ProjectCleanupTexts::fixed(Fixed::TrashTaskTitle), ProjectCleanupTexts::fixed(Fixed::TrashTaskDetail),
                  false};
    // What the task hands back: the receipt and, when anything is gone (it went, or the removal
    // found it already gone), the shown report less what is gone, prepared there so the main
    // thread only takes it in.
    struct Removal {
        cleanup::CleanupExecutionReceipt receipt;
        QString receiptJson;
        QVariantMap bannerReceipt;
        bool anySucceeded = false;
        bool anyGone = false;
        std::shared_ptr<Prepared> left;
    };
    // The request is made in the task from the report shown now, which the task shares: it
    // copies every file the scan counted in the chosen entries.
    auto task = m_context->tasks().run<Removal>(
        std::move(spec),
        [context, settings = std::move(settings), paths = std::move(paths), shown = m_report](
            TaskHandle<pluginkit::PluginTasks::NoItem>& handle) mutable -> PluginResult<Removal> {
            // Let go here: the last holder of a report frees every file its scan counted.
            const std::shared_ptr<const PurgePreviewReport> report = std::exchange(shown, nullptr);
            std::vector<previews::PurgePreviewEntry> selected = ProjectCleanupRules::entriesFor(report.get(), paths);
            // Only entries of the shown preview are sent; every other path is answered here.
            ProjectCleanupPreviewScope scope =
                report ? ProjectCleanupPreviewScope::of(*report) : ProjectCleanupPreviewScope{};
            ProjectPreviewSplit split = ProjectCleanupRules::splitByPreview(paths, scope);
            pluginkit::TrashRequest request = trashRequest(std::move(split.allowed), selected, std::move(scope));
            request.afterRecord = lastCleanRecord(settings, std::move(selected));
            const auto requested = static_cast<std::int64_t>(paths.size());

            Removal removal;
            cleanup::CleanupExecutionReceipt& receipt = removal.receipt;
            receipt.estimatedBytesBefore = request.estimatedBytes;
            receipt.destination = scan::CleanupDestination::Trash;
            if (!request.paths.empty()) {
                // The page's bar follows the items as they go; the body waits for the removal,
                // so the handle outlives every call.
                request.progress = [&handle](std::int64_t done, std::int64_t total) { handle.progress(done, total); };
                auto moved = pluginkit::awaitResult(context->trash().moveToTrash(request));
                if (!moved.ok()) return moved.error();
                receipt = std::move(moved.value());
            }
            receipt = receipt.addingSkipped(split.rejected, requested);
            const std::set<std::string> gone = cleanup::ReceiptRows::gonePaths(receipt);
            const cleanup::ShownReceipt told = cleanup::ShownReceipt::of(receipt);
            removal.receiptJson = QString::fromUtf8(
                QJsonDocument(QJsonObject::fromVariantMap(kit::receiptVariant(told))).toJson(QJsonDocument::Compact));
            removal.bannerReceipt = kit::receiptVariant(told.forBanner());
            removal.anySucceeded = !cleanup::ReceiptRows::succeededPaths(receipt).empty();
            removal.anyGone = !gone.empty();
            if (removal.anyGone && report) removal.left = prepare(report->removing(gone));
            return removal;
        });
    return task.then(this, [this, revision = m_reportRevision](QFuture<TaskOutcome<Removal>> done) {
        std::optional<TaskOutcome<Removal>> taken = pluginkit::takeOnlyResult(done);
        if (!taken) return;
        TaskOutcome<Removal>& outcome = *taken;
        if (outcome.kind != TaskOutcome<Removal>::Case::Finished || !outcome.value) return;
        Removal& removal = *outcome.value;
        m_lastReceipt = std::move(removal.receipt);
        m_receiptMap.reset();
        m_receiptJson = std::move(removal.receiptJson);
        m_bannerReceipt = std::move(removal.bannerReceipt);
        Q_EMIT receiptChanged();
        // What is left of the report the removal started from; a report chosen since stays.
        if (removal.anyGone && m_report && revision == m_reportRevision) present(std::move(removal.left));
        if (removal.anySucceeded) {
            // The removal wrote the figures; the page shows what was written.
            m_lastScanDate = m_context->settings().get(lastScanDateKey);
            m_lastCleanedCount = m_context->settings().get(lastCleanedCountKey);
            m_lastCleanedBytes = m_context->settings().get(lastCleanedBytesKey);
        }
        Q_EMIT changed();
    });
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void ProjectCleanupModel::chooseFolder() { (void)runChooseFolder(); }
void ProjectCleanupModel::scan() { (void)runScan(); }
void ProjectCleanupModel::moveToTrash(const QStringList& paths) { (void)runMoveToTrash(pathsOf(paths)); }

void ProjectCleanupModel::moveSelectedToTrash() {
    std::vector<std::string> paths = m_list->selectedPaths();
    m_list->clearSelection();
    (void)runMoveToTrash(std::move(paths));
}

void ProjectCleanupModel::cancelTask() { m_context->tasks().cancel(); }

void ProjectCleanupModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

QString ProjectCleanupModel::singleMessage(const QString& path) const {
    const auto* entry = m_list->entryOf(path.toStdString());
    return entry == nullptr ? QString() : textOf(ProjectCleanupTexts::singleConfirmation(*entry, language()));
}

void ProjectCleanupModel::openFolder(const QString& path) {
    std::string wanted = path.toStdString();
    if (m_list->entryOf(wanted) == nullptr) return;
    pluginkit::runInBackground(
        this,
        [wanted] {
            const auto stat = platform::lstatPath(wanted);
            return stat.ok() && stat.value().isDirectory();
        },
        [this, path](bool isFolder) {
            if (isFolder) Q_EMIT folderOpenable(path);
        });
}

void ProjectCleanupModel::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    m_summaryLine.reset();
    m_list->setLanguage(language());
    Q_EMIT changed();
}

scan::AppResolvedLanguage ProjectCleanupModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

QVariantMap ProjectCleanupModel::receiptMap() const {
    if (!m_lastReceipt) return {};
    // One entry per removed item: made once per receipt, not on every reading.
    if (!m_receiptMap) m_receiptMap = kit::receiptVariant(cleanup::ShownReceipt::of(*m_lastReceipt));
    return *m_receiptMap;
}

bool ProjectCleanupModel::running() const { return m_context->tasks().status().isRunning(); }

QString ProjectCleanupModel::headline() const {
    return textOf(ProjectCleanupTexts::lastCleanup(m_lastScanDate, m_lastCleanedCount, m_lastCleanedBytes,
                                                   std::chrono::system_clock::now(), language()));
}

QString ProjectCleanupModel::previewButtonTitle() const {
    return textOf(ProjectCleanupTexts::fixed(hasReport() ? Fixed::RescanButton : Fixed::PreviewButton).in(language()));
}

QString ProjectCleanupModel::summaryLine() const {
    if (!m_report) return {};
    // Once per report and language, not on every change.
    if (!m_summaryLine) {
        m_summaryLine = textOf(ProjectCleanupTexts::summaryLine(m_list->groups().size(), m_totals, language()));
    }
    return *m_summaryLine;
}

int ProjectCleanupModel::entryCount() const noexcept {
    return m_report ? static_cast<int>(m_report->entries.size()) : 0;
}

ProjectCleanupPageTexts ProjectCleanupModel::texts() const {
    const auto in = [this](Fixed text) { return textOf(ProjectCleanupTexts::fixed(text).in(language())); };
    ProjectCleanupPageTexts out;
    out.pageTitle = in(Fixed::PageTitle);
    out.pageSubtitle = in(Fixed::PageSubtitle);
    out.previewNote = in(Fixed::PreviewNote);
    out.chooseFolder = in(Fixed::ChooseFolder);
    out.blockedAction = in(Fixed::BlockedAction);
    out.resultsTitle = in(Fixed::ResultsTitle);
    out.confirmTitle = in(Fixed::ConfirmTitle);
    out.cancel = in(Fixed::Cancel);
    out.moveToTrash = in(Fixed::MoveToTrash);
    out.emptyTitle = in(Fixed::EmptyTitle);
    out.emptySubtitle = in(Fixed::EmptySubtitle);
    out.review = in(Fixed::Review);
    out.showInFileManager = in(Fixed::ShowInFileManager);
    out.open = in(Fixed::Open);
    out.columnName = in(Fixed::ColumnName);
    out.columnType = in(Fixed::ColumnType);
    out.columnSize = in(Fixed::ColumnSize);
    out.projectToggleTip = in(Fixed::ProjectToggleTip);
    return out;
}

QVariantMap ProjectCleanupModel::explanation() const {
    const auto lang = language();
    const auto& rules = previews::DeveloperCleanupRule::all();
    QVariantList ecosystems;
    for (const auto ecosystem : previews::allDeveloperCleanupEcosystems) {
        QStringList tags;
        for (const auto& rule : rules) {
            if (rule.ecosystem == ecosystem) tags.push_back(textOf(ProjectCleanupTexts::ruleTag(rule)));
        }
        if (tags.isEmpty()) continue;
        ecosystems.push_back(QVariantMap{{QStringLiteral("title"), textOf(ProjectCleanupTexts::ecosystemTitle(ecosystem, lang))},
                                         {QStringLiteral("tags"), tags}});
    }
    QVariantList badges;
    for (const auto& [text, symbol] : std::initializer_list<std::pair<Fixed, const char*>>{
             {Fixed::BadgeNoAutoDelete, "checkmark.shield"},
             {Fixed::BadgeConfirmEach, "hand.raised"},
             {Fixed::BadgeTrashOnly, "trash"},
             {Fixed::BadgeRebuildable, "arrow.triangle.2.circlepath"}}) {
        badges.push_back(QVariantMap{{QStringLiteral("text"), textOf(ProjectCleanupTexts::fixed(text).in(lang))},
                                     {QStringLiteral("symbol"), QString::fromLatin1(symbol)}});
    }
    return {{QStringLiteral("title"), textOf(ProjectCleanupTexts::fixed(Fixed::ExplanationTitle).in(lang))},
            {QStringLiteral("subtitle"), textOf(ProjectCleanupTexts::explanationSubtitle(rules.size(), lang))},
            {QStringLiteral("ecosystems"), ecosystems},
            {QStringLiteral("markers"), textOf(ProjectCleanupTexts::fixed(Fixed::MarkerSentence).in(lang))},
            {QStringLiteral("badges"), badges}};
}

pluginkit::PluginTaskStatus* ProjectCleanupModel::statusObject() const { return &m_context->tasks().status(); }

QString ProjectCleanupModel::homePath() const { return QDir::homePath(); }

}  // namespace sorvi::projectcleanup
