/*
 * Runs category scans and removals as host tasks and turns their results into the strings, row
 * maps and path lists the page reads. A scan goes from runScan into scanBody, which folds engine
 * events and sends updates back; the main thread stores each one, and a continuation settles which
 * report stays. A removal goes from runRemoval through removalRequest to the deletion service, and
 * its receipt then takes the vanished entries out of the report. The readers keep no cache of
 * their own: they compute from the stored report, progress and receipt, the current cleanup method
 * and the language. A change to that stored state therefore has to be followed by changed(), or
 * the page keeps showing old values.
 */
#include "plugins/category-cleanup/CategoryCleanupModel.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <set>

#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/scan-model/CapacitySummary.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "plugins/category-cleanup/CategoryCleanupRules.h"
#include "plugins/category-cleanup/CategoryCleanupTexts.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::categorycleanup {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::PluginResult;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using Fixed = CategoryCleanupTexts::Fixed;

// Progress reaches the page at most this often; every event is still folded.
constexpr std::chrono::milliseconds kProgressInterval{100};

// What a running scan hands to the main thread: the latest progress, or the report of the
// categories finished so far.
struct CategoryScanUpdate {
    // scanBody fills exactly one of the two members in each update; the receiver tests them
    // separately.
    std::optional<scan::ScanProgress> progress;
    // Shared and const, so passing the update between threads copies a pointer and not the whole
    // report. Null in a progress update.
    std::shared_ptr<const CategoryCleanupReport> report;
};

// Copies the category report out of the folded outcome, or gives nothing when there is no result
// yet or the result is of another scan kind. Used during the scan for each delivery and once more
// at its end.
std::optional<CategoryCleanupReport> categoryReportOf(const EngineScanOutcome& outcome) {
    if (!outcome.result) return std::nullopt;
    if (const auto* report = std::get_if<CategoryCleanupReport>(&*outcome.result)) return *report;
    return std::nullopt;
}

// Decodes UTF-8, the counterpart of toStdString on the way back, so a valid UTF-8 path returned by
// the page still equals the one in the report.
QString textOf(const std::string& text) { return QString::fromStdString(text); }

// Wall-clock seconds since the epoch, with fractions. The value is stored in the settings, so it
// needs a clock that keeps its meaning across restarts, which the steady clock does not.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The scan's body: folds every engine event, forwards progress at most every 0.1 s (by the
// monotonic clock) and every new category report as it arrives.
PluginResult<EngineScanOutcome> scanBody(const std::shared_ptr<pluginkit::PluginContext>& context,
                                         TaskHandle<CategoryScanUpdate>& handle) {
    // Filled by the callback below through a reference and read again only after forEachEvent has
    // returned.
    EngineScanOutcome outcome;
    // Empty until the first progress event, so that one is forwarded without waiting.
    std::optional<std::chrono::steady_clock::time_point> lastForwarded;
    // The categories finished so far: the summaries of the latest report. The engine also
    // passes on the personal file index's own progress, whose first counter is files, so the
    // page's "Scanned n categories" is taken from here.
    std::int64_t finished = 0;
    auto ran = context->engine().forEachEvent(
        engine::ScanKind::categoryClean(), handle.control(), [&](const pluginkit::EngineEvent& event) {
            // Folding comes first: an event held back by the interval still counts, and the items
            // branch below reads the report this very event brought.
            outcome.reduce(event);
            if (const auto* progress = std::get_if<engine::event::Progress>(&event.kind)) {
                const auto now = std::chrono::steady_clock::now();
                // With progress events at 0, 40, 90 and 130 ms, those at 0 and 130 go out and the
                // next can go out from 230 ms on. An event held back is not sent later.
                if (lastForwarded && now - *lastForwarded < kProgressInterval) return;
                lastForwarded = std::chrono::steady_clock::now();
                const scan::ScanProgress& p = progress->progress;
                // Only the first counter is replaced: with three summaries delivered it says 3,
                // whatever number the event carried. The other figures pass through unchanged.
                handle.emit(CategoryScanUpdate{scan::ScanProgress(finished, p.discoveredItems(), p.scannedBytes(),
                                                                  p.discoveredBytes(), p.isComplete(), p.isCancelled()),
                                               nullptr});
            } else if (std::holds_alternative<engine::event::Items>(event.kind)) {
                // Reports are not held to the progress interval, since each one may bring a
                // category the page has not shown yet.
                if (auto report = categoryReportOf(outcome)) {
                    // Counted before the report is moved into the update on the next statement.
                    finished = static_cast<std::int64_t>(report->summaries().size());
                    handle.emit(CategoryScanUpdate{std::nullopt,
                                                   std::make_shared<const CategoryCleanupReport>(std::move(*report))});
                }
            }
        });
    // An engine error becomes a message inside the outcome and not a failed task, so a report
    // folded before the error still reaches the model.
    if (!ran.ok()) outcome.errorMessage = ran.error().message;
    return outcome;
}

}  // namespace

// Holds seconds since the epoch, as secondsNow gives them. runScan writes it and the constructor
// reads it back.
const pluginkit::PluginSettingKey<double> CategoryCleanupModel::lastScanDateKey{"lastScanDate", 0.0, {}};

// An index out of range picks the nearest end instead of failing: with eight kinds, -1 gives index
// 0 and 12 gives index 7. The list must not be empty, because clamp needs an upper bound that is
// not below the lower one.
CategoryCleanupKind categoryAt(int index) noexcept {
    const auto& kinds = previews::allCategoryCleanupKinds;
    return kinds[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(kinds.size()) - 1))];
}

// The context must not be null, since its settings and task status are used right here. The home
// path is read once, which fits its CONSTANT property.
CategoryCleanupModel::CategoryCleanupModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_home(QDir::homePath()) {
    m_lastScanDate = m_context->settings().get(lastScanDateKey);
    // The header and tabs follow whether a task of this plugin runs.
    connect(&m_context->tasks().status(), &pluginkit::PluginTaskStatus::currentChanged, this,
            &CategoryCleanupModel::changed);
}

CategoryCleanupModel::~CategoryCleanupModel() = default;

scan::CleanupDestination CategoryCleanupModel::method() const { return m_context->deletion().preferredDestination(); }

scan::CleanupDestination CategoryCleanupModel::destination(CategoryCleanupKind kind) const {
    return previews::destination(kind, method());
}

// The one place that replaces the report, so the revision moves with each assignment, even to an
// empty or equal report. It does not emit changed(): callers do that once their other fields are
// set too, so the page reads one consistent state.
void CategoryCleanupModel::setReport(std::optional<CategoryCleanupReport> report) {
    m_report = std::move(report);
    ++m_reportRevision;
}

QFuture<void> CategoryCleanupModel::runScan() {
    // Copied before the next line overwrites it; the continuation needs it if this scan leaves no
    // report to show.
    std::optional<CategoryCleanupReport> previous = m_report;
    // An empty report, not an absent one: hasReport() is true from the start of even the first
    // scan, and the old rows disappear at once.
    setReport(CategoryCleanupReport{});
    m_lastReceipt.reset();
    m_progress = scan::ScanProgress::idle();
    Q_EMIT changed();

    // The body captures this copy and not the model, so the context stays alive for it even if the
    // model is destroyed meanwhile.
    auto context = m_context;
    TaskSpec spec{CategoryCleanupTexts::fixed(Fixed::ScanTaskTitle), CategoryCleanupTexts::fixed(Fixed::ScanTaskDetail),
                  true};
    // The task can outlive the model. The guarded pointer turns null then, and a late update is
    // ignored.
    QPointer<CategoryCleanupModel> self(this);
    auto task = m_context->tasks().run<EngineScanOutcome, CategoryScanUpdate>(
        std::move(spec),
        [self](const CategoryScanUpdate& update) {
            if (!self) return;
            if (update.progress) self->m_progress = *update.progress;
            // Copies the report, because the update shares it as const.
            if (update.report) self->setReport(*update.report);
            Q_EMIT self->changed();
        },
        [context](TaskHandle<CategoryScanUpdate>& handle) { return scanBody(context, handle); });
    // Naming the model as context runs this on the model's thread and drops it if the model is
    // destroyed, so capturing this needs no extra guard. The lambda is mutable because the earlier
    // report is moved out of it.
    return task.then(this, [this, previous = std::move(previous)](TaskOutcome<EngineScanOutcome> outcome) mutable {
        using Case = TaskOutcome<EngineScanOutcome>::Case;
        std::optional<CategoryCleanupReport> scanned;
        // A failed task's value is ignored, but a cancelled one may still carry the categories it
        // had finished.
        if (outcome.kind != Case::Failed && outcome.value) scanned = categoryReportOf(*outcome.value);
        // Noted now, because the next line moves the report away.
        const bool found = scanned.has_value();
        // Replaces whatever the updates published during the scan, including the empty report set
        // at its start.
        setReport(CategoryCleanupRules::reportAfterScan(std::move(scanned), std::move(previous)));
        // A cancelled scan may leave a partial report on the page, yet it keeps the earlier date:
        // the date stands for scans that ran to their end.
        if (found && outcome.kind == Case::Finished) {
            m_lastScanDate = secondsNow();
            m_context->settings().set(lastScanDateKey, m_lastScanDate);
        }
        Q_EMIT changed();
    });
}

// Static and built from its arguments alone, so the request depends on no model state beyond what
// the caller passes in.
pluginkit::TrashRequest CategoryCleanupModel::removalRequest(const std::optional<CategoryCleanupReport>& report,
                                                             CategoryCleanupKind kind, std::vector<std::string> paths,
                                                             scan::CleanupDestination method) {
    // As a set, a path given twice counts once in the estimate; the request itself keeps the list
    // as it was passed.
    const std::set<std::string> chosen(paths.begin(), paths.end());
    // The host's route keeps every path outside the category's allowed locations back
    // ("outside allowed scope") and removes the rest on its guarded road.
    pluginkit::TrashRequest request;
    // Without a report the sizes are unknown, so the estimate is unavailable and not an exact
    // zero.
    request.estimatedBytes =
        report ? report->capacity(chosen, method).reclaimable : scan::AggregateReclaimable::unavailable();
    request.scope = cleanup::CleanupPlanScope::CategoryClean;
    request.source = scan::ScanItemSource::category(previews::rawValue(kind));
    request.rationale = scan::DeletionRationale::UserSelected;
    // What the scan saw of the chosen entries: the host skips one that was replaced since.
    if (report) request.knownItems = CategoryCleanupRules::knownItems(*report, kind, paths, previews::destination(kind, method));
    // Moved only now, because the known items above are looked up from the same list.
    request.paths = std::move(paths);
    request.route = CategoryCleanupPlugin::removalRoute;
    request.carry(kind);
    return request;
}

QFuture<void> CategoryCleanupModel::runRemoval(std::vector<std::string> paths, CategoryCleanupKind kind) {
    // No task, no receipt and no signal: the report and the last receipt stay as they are.
    if (paths.empty()) return QtFuture::makeReadyFuture();
    // Fixed on the main thread before the task starts. The title, the request and the deletion
    // thus agree, and a change of the setting during the removal does not redirect it.
    const scan::CleanupDestination target = destination(kind);
    auto context = m_context;
    TaskSpec spec{CategoryCleanupTexts::removalTaskTitle(target), CategoryCleanupTexts::fixed(Fixed::RemovalTaskDetail),
                  false};
    // The request is built while the lambda is created, so the body works on its own copy and
    // never reads the model's report.
    auto task = m_context->tasks().run<cleanup::CleanupExecutionReceipt>(
        std::move(spec),
        [context, request = removalRequest(m_report, kind, std::move(paths), method()), target](
            TaskHandle<pluginkit::PluginTasks::NoItem>&) -> PluginResult<cleanup::CleanupExecutionReceipt> {
            // The body waits here for the deletion service, so the task lasts as long as the
            // removal and an error becomes the task's own failure.
            auto removal = pluginkit::awaitResult(context->deletion().remove(request, target));
            if (!removal.ok()) return removal.error();
            return removal.value();
        });
    return task.then(this, [this](TaskOutcome<cleanup::CleanupExecutionReceipt> outcome) {
        // A failed or cancelled removal leaves the report and the previous receipt untouched.
        if (outcome.kind != TaskOutcome<cleanup::CleanupExecutionReceipt>::Case::Finished || !outcome.value) return;
        m_lastReceipt = *outcome.value;
        // What went and what was found already gone leave the list; what stayed keeps its row.
        const std::set<std::string> gone = cleanup::ReceiptRows::gonePaths(*outcome.value);
        // The revision moves only when something is gone. If two of three chosen paths went and
        // one was refused, two rows leave and the third stays; if none went, only the receipt
        // changes.
        if (!gone.empty() && m_report) setReport(m_report->removing(gone));
        Q_EMIT changed();
    });
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void CategoryCleanupModel::scan() { (void)runScan(); }

// One call covers one category, because a request carries a single kind and goes to a single
// destination.
void CategoryCleanupModel::remove(const QStringList& paths, int category) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) list.push_back(path.toStdString());
    (void)runRemoval(std::move(list), categoryAt(category));
}

// Addresses the plugin's tasks as a whole, so it serves scans and removals alike. What stays on
// the page is decided by the continuation of the run concerned.
void CategoryCleanupModel::cancelTask() { m_context->tasks().cancel(); }

// An empty id opens nothing.
void CategoryCleanupModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

void CategoryCleanupModel::setEnglish(bool english) {
    // Setting the same language again stays silent, since one changed() makes the page read every
    // text and row anew.
    if (english == m_english) return;
    m_english = english;
    Q_EMIT changed();
}

scan::AppResolvedLanguage CategoryCleanupModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

// Null before the first report and for a category that has no summary yet. The pointer comes from
// the stored report, so use it within the call and do not keep it past the next setReport.
const previews::CategoryCleanupSummary* CategoryCleanupModel::summaryAt(int category) const {
    return m_report ? m_report->summary(categoryAt(category)) : nullptr;
}

// True for a removal as well as a scan, so the texts that take this flag see both.
bool CategoryCleanupModel::running() const { return m_context->tasks().status().isRunning(); }

QString CategoryCleanupModel::title(int category) const {
    return textOf(CategoryCleanupTexts::title(categoryAt(category)).in(language()));
}

QString CategoryCleanupModel::description(int category) const {
    return textOf(CategoryCleanupTexts::description(categoryAt(category)).in(language()));
}

QString CategoryCleanupModel::symbol(int category) const {
    return textOf(std::string(CategoryCleanupTexts::symbol(categoryAt(category))));
}

QString CategoryCleanupModel::tint(int category) const {
    return textOf(std::string(CategoryCleanupTexts::tint(categoryAt(category))));
}

// A null summary is passed on as it is; the wording is chosen from it together with the running
// flag.
QString CategoryCleanupModel::tabStatus(int category) const {
    return textOf(CategoryCleanupTexts::tabStatus(summaryAt(category), running(), language()));
}

// The returned words are a contract with the page. The list case leaves the switch for the final
// return, so there is no default label and a compiler can warn when a new area is not handled.
QString CategoryCleanupModel::reviewArea(int category) const {
    switch (CategoryCleanupTexts::reviewArea(summaryAt(category), running())) {
        case CategoryReviewArea::ChooseCategory: return QStringLiteral("choose");
        case CategoryReviewArea::Waiting: return QStringLiteral("waiting");
        case CategoryReviewArea::Empty: return QStringLiteral("empty");
        case CategoryReviewArea::List: break;
    }
    return QStringLiteral("list");
}

QString CategoryCleanupModel::emptyText(int category) const {
    const auto* summary = summaryAt(category);
    // Without a summary the message is the category's general one; with a summary the text depends
    // on what the scan found.
    if (summary == nullptr) return textOf(CategoryCleanupTexts::emptyMessage(categoryAt(category)).in(language()));
    return textOf(CategoryCleanupTexts::emptyStateText(*summary, language()));
}

QString CategoryCleanupModel::summaryLine(int category) const {
    const auto* summary = summaryAt(category);
    return summary ? textOf(CategoryCleanupTexts::summaryLine(*summary, method(), language())) : QString();
}

// The rows keep the order of the summary's entries; nothing is sorted here, so the order promised
// to the page is the report's.
QVariantList CategoryCleanupModel::entryRows(int category) const {
    QVariantList rows;
    const auto* summary = summaryAt(category);
    if (summary == nullptr) return rows;
    const CategoryCleanupKind kind = categoryAt(category);
    // The locks of the road the kind takes under the method chosen now.
    const scan::CleanupDestination road = destination(kind);
    for (const auto& entry : summary->entries) {
        // Built for the kind and its road, and used here only for the risk.
        const scan::ScanItem item = entry.reviewScanItem(kind, road);
        // The path doubles as the row's id, so the ids the page selects can go straight back into
        // remove() and narrowed().
        QVariantMap row{{QStringLiteral("id"), textOf(entry.path)},
                        {QStringLiteral("path"), textOf(entry.path)},
                        {QStringLiteral("name"), textOf(entry.name())},
                        {QStringLiteral("kind"), entry.isDirectory ? QStringLiteral("directory") : QStringLiteral("file")},
                        {QStringLiteral("disposition"), entry.removalRefusal(road) ? QStringLiteral("blocked") : QStringLiteral("allowed")},
                        {QStringLiteral("rationale"), QStringLiteral("userSelected")},
                        {QStringLiteral("risk"), textOf(std::string(scan::rawValue(item.risk())))}};
        // A row its road refuses: locked, with the refusal's reason.
        if (const auto refusal = entry.removalRefusal(road))
            row.insert(QStringLiteral("blockedRationale"), textOf(std::string(scan::rawValue(*refusal))));
        // An unknown size leaves its key out and is not shown as 0. An entry with 4096 logical
        // bytes and no known allocation gets logicalBytes alone.
        if (auto bytes = entry.capacity().logical.value()) row.insert(QStringLiteral("logicalBytes"), QVariant::fromValue<qint64>(*bytes));
        if (auto bytes = entry.capacity().allocated.value()) row.insert(QStringLiteral("allocatedBytes"), QVariant::fromValue<qint64>(*bytes));
        rows.push_back(row);
    }
    return rows;
}

// Includes the locked rows, in the same order as entryRows; offeredPaths is the list without them.
QStringList CategoryCleanupModel::entryPaths(int category) const {
    QStringList paths;
    if (const auto* summary = summaryAt(category)) {
        for (const auto& entry : summary->entries) paths.push_back(textOf(entry.path));
    }
    return paths;
}

// Depends on the cleanup method as well as the report, so the result can change without a new
// scan.
QStringList CategoryCleanupModel::offeredPaths(int category) const {
    QStringList paths;
    for (const auto& path : CategoryCleanupRules::offeredPaths(summaryAt(category), method())) paths.push_back(textOf(path));
    return paths;
}

// With A, B and C listed and C, X and A selected, the result is A, C, as long as both may still be
// selected: X is no longer listed, and the order is the list's.
QStringList CategoryCleanupModel::narrowed(int category, const QStringList& selected) const {
    std::vector<std::string> chosen;
    for (const QString& path : selected) chosen.push_back(path.toStdString());
    QStringList out;
    for (const auto& path : CategoryCleanupRules::narrowedSelection(chosen, summaryAt(category), method())) out.push_back(textOf(path));
    return out;
}

// Takes no category: the paths are looked up in the whole report, and a repeated path counts once.
QString CategoryCleanupModel::selectionDetail(const QStringList& selected) const {
    std::set<std::string> chosen;
    for (const QString& path : selected) chosen.insert(path.toStdString());
    // Without a report: every figure exact 0.
    scan::CapacitySummary capacity{scan::ByteMeasurement::exact(0), scan::ByteMeasurement::exact(0),
                                   scan::AggregateReclaimable::exact(0)};
    if (m_report) capacity = m_report->capacity(chosen, method());
    return textOf(kit::CapacityTexts::selectionDetail(capacity, language()));
}

// Whatever is not the Trash is told to the page as permanent.
QString CategoryCleanupModel::destinationName(int category) const {
    return destination(categoryAt(category)) == scan::CleanupDestination::Trash ? QStringLiteral("trash")
                                                                                 : QStringLiteral("permanent");
}

QString CategoryCleanupModel::destructiveTitle(int category) const {
    return textOf(CategoryCleanupTexts::destructiveTitle(destination(categoryAt(category))).in(language()));
}

QString CategoryCleanupModel::confirmationTitle(int category) const {
    return textOf(CategoryCleanupTexts::confirmationTitle(destination(categoryAt(category))).in(language()));
}

// The count and the sizes both come from the list passed in, so it should be the same list that
// remove() gets afterwards.
QString CategoryCleanupModel::confirmationMessage(int category, const QStringList& selected) const {
    return textOf(CategoryCleanupTexts::confirmationMessage(destination(categoryAt(category)),
                                                            static_cast<std::size_t>(selected.size()),
                                                            selectionDetail(selected).toStdString(), language()));
}

// An empty map stands for no receipt, as before the first removal and after a scan starts.
QVariantMap CategoryCleanupModel::receiptMap() const {
    return m_lastReceipt ? kit::receiptVariant(cleanup::ShownReceipt::of(*m_lastReceipt)) : QVariantMap{};
}

// The current time is passed in at each read, so the text moves on only when changed() makes the
// page read it again.
QString CategoryCleanupModel::headline() const {
    return textOf(CategoryCleanupTexts::headline(running(), m_lastScanDate, std::chrono::system_clock::now(), language()));
}

// The progress keeps its last forwarded value after a scan, so the running flag has to go along
// with it.
QString CategoryCleanupModel::detailLine() const {
    return textOf(CategoryCleanupTexts::detailLine(running(), m_progress, language()));
}

// Follows hasReport(), which already turns true when the first scan starts, not when it ends.
QString CategoryCleanupModel::scanButtonTitle() const {
    return textOf(CategoryCleanupTexts::scanButtonTitle(hasReport()).in(language()));
}

// Rebuilt at each read so that it follows the language. A text added to the struct must be filled
// here too, or the page gets an empty string.
CategoryCleanupPageTexts CategoryCleanupModel::texts() const {
    const auto in = [this](Fixed text) { return textOf(CategoryCleanupTexts::fixed(text).in(language())); };
    CategoryCleanupPageTexts out;
    out.pageTitle = in(Fixed::PageTitle);
    out.pageSubtitle = in(Fixed::PageSubtitle);
    out.blockedAction = in(Fixed::BlockedAction);
    out.progressTitle = in(Fixed::ProgressTitle);
    out.progressSubtitle = in(Fixed::ProgressSubtitle);
    out.chooseTitle = in(Fixed::ChooseTitle);
    out.chooseSubtitle = in(Fixed::ChooseSubtitle);
    out.scanFirstTitle = in(Fixed::ScanFirstTitle);
    out.scanFirstText = in(Fixed::ScanFirstText);
    out.waitingTitle = in(Fixed::WaitingTitle);
    out.waitingText = in(Fixed::WaitingText);
    out.nothingTitle = in(Fixed::NothingTitle);
    out.cancel = in(Fixed::Cancel);
    return out;
}

// The object belongs to the context's tasks, not to the model; it is reachable as long as the
// context lives.
pluginkit::PluginTaskStatus* CategoryCleanupModel::statusObject() const { return &m_context->tasks().status(); }

}  // namespace sorvi::categorycleanup
