/*
 * Scans for cleanable items, offers them in a suggested and a review list, removes the rows chosen
 * there and reports the result to the page. Each accepted scan or removal result passes through
 * showReport, which keeps the whole report and derives from it the narrowed report, the bucket
 * plan and the two lists for the current destination. A clean takes the whole report again,
 * narrows it to its own destination, removes, then scans once more so that the list follows the
 * disk. Task bodies work on captured copies, and members change only in continuations bound to the
 * model. Page texts are computed on demand from that state, so a change of state has to emit the
 * matching signals.
 */
#include "plugins/smart-clean/SmartCleanModel.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/previews/ReviewPresentationModel.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ReceiptReason.h"
#include "platform/Paths.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "plugins/smart-clean/SmartCleanTexts.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::smartclean {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::PluginResult;
using pluginkit::PluginTasks;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using previews::CleanPreviewEntry;
using previews::CleanPreviewReport;
using previews::SmartCleanReviewBucket;
using previews::SmartCleanReviewPlan;

// Gives nullopt both when the outcome holds no result and when the result is another kind of
// report, so callers handle the two alike.
std::optional<CleanPreviewReport> smartCleanReportOf(const EngineScanOutcome& outcome) {
    if (!outcome.result) return std::nullopt;
    if (const auto* report = std::get_if<CleanPreviewReport>(&*outcome.result)) return *report;
    return std::nullopt;
}

// Stands for "no preview yet" inside the cleanup task. Having no entries is what makes runClean
// scan before it builds the request.
CleanPreviewReport emptyCleanReport() {
    return CleanPreviewReport({}, CleanPreviewReport::Clock::now(), std::nullopt, scan::AggregateReclaimable::unavailable(),
                              std::nullopt, false);
}

QString textOf(const std::string& text) { return QString::fromStdString(text); }

// Turns the page's bucket index into the enum: 1 is NeedsReview, 2 is Excluded, and 0 or any other
// number falls back to Suggested. bucketPaths and bucketOptions keep the same order.
SmartCleanReviewBucket bucketOf(int bucket) {
    switch (bucket) {
        case 1: return SmartCleanReviewBucket::NeedsReview;
        case 2: return SmartCleanReviewBucket::Excluded;
        default: return SmartCleanReviewBucket::Suggested;
    }
}

// Sums through the same scan items that the review lists hold, so a request's estimate and the
// page's selection figure come from one way of counting.
scan::AggregateReclaimable reclaimableOf(const std::vector<CleanPreviewEntry>& entries) {
    std::vector<scan::ScanItem> items;
    items.reserve(entries.size());
    for (const auto& entry : entries) items.push_back(entry.reviewScanItem());
    return scan::CapacitySummary::aggregate(items).reclaimable;
}

// The review list of `entries` with the rows of `selected` paths selected.
previews::ReviewPresentationModel reviewListOf(const std::vector<CleanPreviewEntry>& entries,
                                              const std::set<std::string>& selected) {
    previews::ReviewPresentationModel list;
    for (const auto& entry : entries) {
        list.items.push_back(entry.reviewScanItem());
        // Selection is asked for by path but stored by item ID. The ID is read from the item just
        // added, so it matches a row of this list; if two entries share a selected path, both rows
        // are selected.
        if (selected.contains(entry.path())) list.selectedIDs.insert(list.items.back().id());
    }
    return list;
}

// The last-clean figures, written where the host records the removal (TrashRequest::afterRecord):
// a clean the application quits during still leaves them beside its history event, where a
// continuation on the main thread would never run. The count is the receipt's succeeded figure, so
// the line and the receipt below it never disagree.
std::function<void(const cleanup::CleanupExecutionReceipt&)> lastCleanRecord(std::shared_ptr<pluginkit::PluginSettings> settings) {
    // The closure owns the settings object and nothing of the model, so it can still write after
    // the model is gone.
    return [settings = std::move(settings)](const cleanup::CleanupExecutionReceipt& receipt) {
        // Seconds since the epoch, with fractions, as a double to fit the key's type.
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        settings->set(SmartCleanModel::lastCleanDateKey, now);
        settings->set(SmartCleanModel::lastCleanCountKey, receipt.succeededCount);
    };
}

// What the cleanup task hands back to the main thread.
struct SmartCleanRun {
    cleanup::CleanupExecutionReceipt receipt;
    // Empty when the closing scan gave no clean report. The receipt stands regardless, and the
    // shown list is then pruned from it.
    std::optional<CleanPreviewReport> refreshed;
};

}  // namespace

const pluginkit::PluginSettingKey<double> SmartCleanModel::lastCleanDateKey{"lastCleanDate", 0.0, {}};
const pluginkit::PluginSettingKey<std::int64_t> SmartCleanModel::lastCleanCountKey{"lastCleanCount", 0, {}};

SmartCleanModel::SmartCleanModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_suggested(std::make_unique<kit::ReviewListModel>()),
      m_review(std::make_unique<kit::ReviewListModel>()),
      m_protectionList(std::make_unique<kit::ProtectionListService>(m_context->protectionList())),
      m_home(QDir::homePath()) {
    m_lastCleanDate = m_context->settings().get(lastCleanDateKey);
    m_lastCleanCount = m_context->settings().get(lastCleanCountKey);
    m_destination = m_context->deletion().preferredDestination();
    // Both lists are set up alike and forward to one signal, because the selected paths, their
    // count and the texts about them are read across the two lists together.
    for (kit::ReviewListModel* rows : {m_suggested.get(), m_review.get()}) {
        rows->setOwnsSelection(true);
        rows->setHomePath(m_home);
        connect(rows, &kit::ReviewListModel::selectionChanged, this, [this] {
            Q_EMIT selectionChanged();
            Q_EMIT textsChanged();
        });
    }
    const auto& status = m_context->tasks().status();
    // The preferred destination is read again whenever the running task changes, so a setting
    // altered in the meantime reaches the page at the next start or end of a task.
    connect(&status, &pluginkit::PluginTaskStatus::currentChanged, this, &SmartCleanModel::refreshDestination);
    // The task line follows whether the running task can be cancelled.
    connect(&status, &pluginkit::PluginTaskStatus::currentChanged, this, &SmartCleanModel::textsChanged);
}

SmartCleanModel::~SmartCleanModel() = default;

// The old receipt and its partial rows go as soon as a preview is asked for, and stay gone even if
// the scan then fails. The list itself stays until a new report is accepted.
QFuture<void> SmartCleanModel::runPreview() {
    m_lastReceipt.reset();
    m_partialRows.clear();
    Q_EMIT receiptChanged();
    Q_EMIT textsChanged();
    // The task captures the shared context instead of `this`, which keeps the context alive for
    // the scan even if the model is destroyed meanwhile.
    auto context = m_context;
    TaskSpec spec{{"正在预览清理项", "Previewing Cleanup Items"},
                  scan::LocalizedText{"扫描进行中，可随时取消。", "Scan in progress. You can cancel anytime."}, true};
    auto task = m_context->tasks().run<EngineScanOutcome>(
        std::move(spec), [context](TaskHandle<PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            return pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::smartClean(), handle.control()));
        });
    // Passing `this` as the continuation's context runs it on the model's thread and drops it if
    // the model no longer exists. A failure, a missing value or a report of another kind leaves
    // the current list untouched.
    return task.then(this, [this](TaskOutcome<EngineScanOutcome> outcome) {
        if (outcome.kind == TaskOutcome<EngineScanOutcome>::Case::Failed || !outcome.value) return;
        std::optional<CleanPreviewReport> fresh = smartCleanReportOf(*outcome.value);
        if (!fresh) return;
        const bool cancelled = outcome.kind == TaskOutcome<EngineScanOutcome>::Case::Cancelled;
        // A cancelled scan may still carry what it found so far. With 5 entries those replace the
        // list; with none, a list already shown is kept, and only a page without any report takes
        // the empty one.
        if (cancelled && fresh->entries().empty() && m_report) return;
        showReport(std::move(*fresh));
    });
}

QFuture<void> SmartCleanModel::runClean(std::vector<std::string> paths, scan::CleanupDestination destination) {
    // Nothing chosen starts no task and leaves the last receipt in place; the caller gets a future
    // that is already finished.
    if (paths.empty()) return QtFuture::makeReadyFuture();
    auto context = m_context;
    // The report the executor gets offers only what the road of this removal takes.
    std::optional<CleanPreviewReport> captured;
    // Copied before the task starts, since the task must not read members. It is taken from
    // m_preview rather than m_report, which is already narrowed to m_destination and may not fit
    // the destination asked for here.
    if (m_preview) captured = m_preview->onRoad(destination);
    const bool toTrash = destination == scan::CleanupDestination::Trash;
    TaskSpec spec{toTrash ? scan::LocalizedText{"正在移到回收站", "Moving to Trash"}
                          : scan::LocalizedText{"正在清理", "Cleaning"},
                  scan::LocalizedText{"正在处理选中的项目，请稍等。", "Processing the selected items, please wait."},
                  false};
    auto task = m_context->tasks().run<SmartCleanRun>(
        std::move(spec),
        [context, captured, paths, destination](TaskHandle<PluginTasks::NoItem>& handle) -> PluginResult<SmartCleanRun> {
            CleanPreviewReport report = captured ? *captured : emptyCleanReport();
            // Without a preview, or when its road leaves no entries, a scan comes first so that
            // the request can have estimates and known identities. If that scan gives no report
            // either, the removal goes on with the bare paths.
            if (report.entries().empty()) {
                const auto first = pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::smartClean(), handle.control()));
                if (auto fresh = smartCleanReportOf(first)) report = fresh->onRoad(destination);
            }
            pluginkit::TrashRequest request = cleanupRequest(paths, report);
            // Has to be set before remove() is called, since the request is what carries the
            // callback to the host.
            request.afterRecord = lastCleanRecord(context->settingsObject());
            const auto removal = pluginkit::awaitResult(context->deletion().remove(request, destination));
            // A failed removal ends the task here, without a closing scan. The continuation then
            // finds no finished value and leaves the list, receipt and figures as they were.
            if (!removal.ok()) return removal.error();
            // Runs after the removal, so it sees what is left on disk. If it fails, only the
            // refreshed report is missing; the receipt is still handed back.
            const auto closing = pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::smartClean(), handle.control()));
            return SmartCleanRun{removal.value(), smartCleanReportOf(closing)};
        });
    return task.then(this, [this, paths](TaskOutcome<SmartCleanRun> outcome) {
        if (outcome.kind != TaskOutcome<SmartCleanRun>::Case::Finished || !outcome.value) return;
        SmartCleanRun& run = *outcome.value;
        // The receipt and partial rows are set before showReport, whose signals can already make
        // the page read them.
        m_lastReceipt = run.receipt;
        // The requested paths are passed along because the receipt lists rows and entries inside
        // rows in one sequence, and only the request tells them apart.
        m_partialRows = partialRowsOf(run.receipt, paths);
        // Without a closing report the removed rows must not stay listed and selected.
        if (run.refreshed) {
            // A fresh scan can still list a folder that this removal has just emptied, so such
            // rows are dropped before the report is shown.
            showReport(withoutEmptied(*run.refreshed, run.receipt));
        } else if (m_preview) {
            // Prunes the whole preview, not the narrowed m_report, so that a later change of
            // destination can still offer rows locked on the present one.
            showReport(pruned(*m_preview, run.receipt));
        }
        // The removal wrote the figures; the page shows what was written.
        m_lastCleanDate = m_context->settings().get(lastCleanDateKey);
        m_lastCleanCount = m_context->settings().get(lastCleanCountKey);
        Q_EMIT receiptChanged();
        Q_EMIT textsChanged();
    });
}

pluginkit::TrashRequest SmartCleanModel::cleanupRequest(const std::vector<std::string>& paths,
                                                       const CleanPreviewReport& report) {
    const std::unordered_set<std::string> wanted(paths.begin(), paths.end());
    std::vector<CleanPreviewEntry> selected;
    std::unordered_set<std::string> counted;
    // The insert comes last in the condition on purpose: an entry that may not be removed never
    // claims its path. If /a is listed first as excluded and then as removable, the first fails
    // the status test and the second is still counted.
    for (const auto& entry : report.entries()) {
        // One estimate per path, and only of rows the executor may remove.
        if (previews::isRemovableStatus(entry.status()) && wanted.contains(entry.path()) &&
            counted.insert(entry.path()).second) {
            selected.push_back(entry);
        }
    }
    pluginkit::TrashRequest request;
    // All requested paths go in, even those that no removable entry matches. Only the estimate and
    // the known items are limited to `selected`.
    request.paths = paths;
    request.estimatedBytes = reclaimableOf(selected);
    // Each selected row's location as the preview read it: a folder replaced since is left alone.
    for (const auto& entry : selected) {
        // An entry read without an identity gives no known item, so nothing is recorded to compare
        // its location with; its path stays in the request.
        if (!entry.identity()) continue;
        // The ID is derived from the source and the path alone, so the same row gets the same ID
        // in each request.
        request.knownItems.push_back(std::make_shared<const scan::ScanItem>(scan::ScanItemFields{
            .id = scan::ScanItemID::deterministic(scan::ScanItemSource::smartCleanup().stableID, entry.path()),
            .path = entry.path(),
            .source = scan::ScanItemSource::smartCleanup(),
            .kind = entry.identity()->kind,
            .objectIdentity = entry.identity()}));
    }
    request.scope = cleanup::CleanupPlanScope::SmartClean;
    request.source = scan::ScanItemSource::smartCleanup();
    request.rationale = scan::DeletionRationale::RegenerableData;
    request.route = SmartCleanPlugin::removalRoute;
    request.carry(report);
    return request;
}

namespace {

// Rows removed only in part count here too, since their receipts also say Succeeded. pruned()
// tells those apart and must not use this list as its set of vanished rows.
std::vector<std::string> removedPaths(const cleanup::CleanupExecutionReceipt& receipt) {
    std::vector<std::string> removed;
    for (const auto& item : receipt.itemReceipts) {
        if (item.result == cleanup::CleanupItemResult::Succeeded) removed.push_back(item.path);
    }
    return removed;
}

// The entries of `report` that `drop` leaves, with the estimate of the removable ones among them.
template <typename Drop>
std::pair<std::vector<CleanPreviewEntry>, scan::AggregateReclaimable> entriesLeft(const CleanPreviewReport& report, Drop drop) {
    // Two lists are built because excluded entries stay visible but must not add to the estimate.
    // Of three entries with one dropped and one excluded, two are kept and the estimate covers
    // one.
    std::vector<CleanPreviewEntry> kept;
    std::vector<CleanPreviewEntry> removable;
    for (const auto& entry : report.entries()) {
        if (drop(entry)) continue;
        kept.push_back(entry);
        if (previews::isRemovableStatus(entry.status())) removable.push_back(entry);
    }
    return {std::move(kept), reclaimableOf(removable)};
}

}  // namespace

// Rebuilds the list from the receipt alone when no closing scan is at hand. It works in two steps:
// rows removed in part are shrunk first, then rows that are gone are dropped and the estimate is
// summed from what remains.
CleanPreviewReport SmartCleanModel::pruned(const CleanPreviewReport& report,
                                           const cleanup::CleanupExecutionReceipt& receipt) {
    // Gone: removed whole, or found missing. A row removed in part keeps what stayed of it.
    std::unordered_set<std::string> gone;
    std::map<std::string, std::int64_t> removedBytes;
    for (const auto& item : receipt.itemReceipts) {
        // Tested before isGone, so that the receipt of a partly removed row lowers the row's size
        // instead of dropping the row.
        if (item.result == cleanup::CleanupItemResult::Succeeded && item.removedPart) {
            // Added up rather than assigned, so several receipts for one path all count.
            removedBytes[item.path] += item.removedPart->bytes;
        } else if (cleanup::ReceiptRows::isGone(item)) {
            gone.insert(item.path);
        }
    }
    CleanPreviewReport left = report;
    if (!removedBytes.empty()) {
        std::vector<CleanPreviewEntry> entries;
        entries.reserve(report.entries().size());
        for (const auto& entry : report.entries()) {
            const auto part = removedBytes.find(entry.path());
            // An entry without a removed part is copied as it is, and so is one whose size was
            // never measured, since there is nothing to subtract from.
            if (part == removedBytes.end() || !entry.allocatedBytes()) {
                entries.push_back(entry);
                continue;
            }
            // What stayed is measured again by the next preview; until then it counts at most
            // the row's size less what went, and no more than it is known to hold.
            const std::int64_t stayed = std::max<std::int64_t>(0, *entry.allocatedBytes() - part->second);
            // Entries are rebuilt, not edited, so the chained calls have to bring over what the
            // constructor does not take. Without the identity, cleanupRequest could no longer add
            // a known item for this row; without the road locks, onRoad would lose them.
            entries.push_back(CleanPreviewEntry(entry.id(), entry.section(), entry.path(), entry.note(), entry.status(),
                                                stayed, std::nullopt, true, entry.excludedDescendantPaths())
                                  .withTexts(entry.texts())
                                  .withRoadLocks(entry.roadLocks())
                                  .withIdentity(entry.identity()));
        }
        // Only the entries of this intermediate report are used further on. The return below takes
        // the other values from `report` or sets them anew, including the estimate, which has to
        // follow the reduced sizes.
        left = CleanPreviewReport(std::move(entries), report.generatedAt(), report.summary(),
                                  report.estimatedReclaimable(), report.observedAllocatedBytes(),
                                  report.hasPartialCapacityEvidence(), report.isProtectionListUnreadable());
    }
    auto [kept, estimate] = entriesLeft(left, [&gone](const CleanPreviewEntry& entry) { return gone.contains(entry.path()); });
    // The new time gives the pruned list its own reportStamp. The observed total is left empty,
    // because the old one was read before the removal.
    return CleanPreviewReport(std::move(kept), CleanPreviewReport::Clock::now(), report.summary(), estimate,
                              std::nullopt, false, report.isProtectionListUnreadable());
}

// Relies on the receipt's order: a row's own receipt comes first, then those of the entries inside
// it. With /a and /b requested and receipts /a (in part), /a/x, /b (whole), /b/y, the result is
// one partial row, /a, with /a/x as what stayed.
std::vector<SmartCleanPartialRow> SmartCleanModel::partialRowsOf(const cleanup::CleanupExecutionReceipt& receipt,
                                                                 const std::vector<std::string>& requested) {
    const std::unordered_set<std::string> rows(requested.begin(), requested.end());
    std::vector<SmartCleanPartialRow> partial;
    // The row whose entries' receipts follow, while they do.
    std::optional<std::size_t> open;
    for (const auto& item : receipt.itemReceipts) {
        if (rows.contains(item.path)) {
            // Closed for each requested row before looking at its result, so entries that follow a
            // whole or failed row are not credited to the partial row before it.
            open.reset();
            if (item.result != cleanup::CleanupItemResult::Succeeded || !item.removedPart) continue;
            const bool emptiedTrash = item.reason == cleanup::kTrashEmptiedReason;
            // Emptying the Trash removes for good, so such a row is marked permanent even when the
            // run's destination was the Trash.
            partial.push_back({item.path, *item.removedPart,
                               receipt.destination == scan::CleanupDestination::Permanent || emptiedTrash, {}});
            // An index is kept instead of a pointer, because a later push_back may move the
            // vector's elements.
            open = partial.size() - 1;
            continue;
        }
        // Receipts outside the open row, or arriving while none is open, are passed over.
        if (open && platform::isStrictlyWithin(item.path, partial[*open].path)) partial[*open].stayed.push_back(item);
    }
    return partial;
}

// Drops a row only if it has no bytes left and this removal took the row itself or something
// inside it. After removing /c/a, a row /c at 0 bytes goes, /c at 40 bytes stays, and an unrelated
// /d at 0 bytes stays too.
CleanPreviewReport SmartCleanModel::withoutEmptied(const CleanPreviewReport& report,
                                                   const cleanup::CleanupExecutionReceipt& receipt) {
    const std::vector<std::string> removed = removedPaths(receipt);
    auto [kept, estimate] = entriesLeft(report, [&removed](const CleanPreviewEntry& entry) {
        // A row without a measured size counts as 0 here, so it too is dropped when a removed path
        // lies within it.
        return entry.allocatedBytes().value_or(0) <= 0 &&
               std::any_of(removed.begin(), removed.end(),
                           [&entry](const std::string& path) { return platform::isWithin(path, entry.path()); });
    });
    // With nothing dropped the scan's report is returned as it came, keeping its own estimate
    // instead of a recomputed one.
    if (kept.size() == report.entries().size()) return report;
    return CleanPreviewReport(std::move(kept), report.generatedAt(), report.summary(), estimate,
                              report.observedAllocatedBytes(), report.hasPartialCapacityEvidence());
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void SmartCleanModel::preview() { (void)runPreview(); }

void SmartCleanModel::clean(const QStringList& paths, const QString& destination) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) list.push_back(path.toStdString());
    (void)runClean(std::move(list), scan::resolveCleanupDestination(destination.toStdString()));
}

void SmartCleanModel::cancelTask() { m_context->tasks().cancel(); }

void SmartCleanModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

// The one place where the shown state is replaced, called for previews, cleans and changes of
// destination. It carries the user's ticks across by path, since the rows themselves are rebuilt.
void SmartCleanModel::showReport(CleanPreviewReport report) {
    // Has to be read before the lists get their new rows below, as the selection lives in those
    // lists.
    const QStringList before = selectedPaths();
    const std::set<std::string> selected = [&] {
        std::set<std::string> paths;
        for (const QString& path : before) paths.insert(path.toStdString());
        return paths;
    }();
    // The whole report is kept beside the narrowed one so that refreshDestination can derive the
    // locks again without a new scan.
    m_preview = std::move(report);
    CleanPreviewReport shown = m_preview->onRoad(m_destination);
    m_plan = SmartCleanReviewPlan::make(shown);
    m_report = std::move(shown);
    const std::set<std::string> defaults = m_plan->defaultSelectedPaths();
    std::set<std::string> carried;
    for (const auto* bucket : {&m_plan->suggested, &m_plan->needsReview}) {
        for (const auto& entry : *bucket) {
            const std::string& path = entry.path();
            // A path offered ticked last time but not selected now was unticked by the user, and
            // stays so. With earlier defaults /a and /b, /b unticked and /r ticked by hand, new
            // defaults /a, /b and /c give /a, /c and, if still listed, /r.
            const bool unticked = m_offeredDefaults.contains(path) && !selected.contains(path);
            if (selected.contains(path) || (defaults.contains(path) && !unticked)) carried.insert(path);
        }
    }
    // Replaced only after the loop, which needs the previous defaults to recognise rows the user
    // unticked.
    m_offeredDefaults = defaults;
    m_suggested->setPresentation(reviewListOf(m_plan->suggested, carried));
    m_review->setPresentation(reviewListOf(m_plan->needsReview, carried));
    // Every new report brings the page back to the suggested bucket, also when only the
    // destination changed.
    m_bucket = 0;
    Q_EMIT reportChanged();
    Q_EMIT bucketChanged();
    Q_EMIT textsChanged();
}

void SmartCleanModel::refreshDestination() {
    const auto now = m_context->deletion().preferredDestination();
    // This slot runs at each change of the current task. Without the early return, each one would
    // rebuild the lists and throw the page back to the first bucket.
    if (now == m_destination) return;
    // Set before showReport, which narrows the report by this member.
    m_destination = now;
    // The locks follow the method: the rows its road refuses are shown locked, the others offered.
    if (m_preview) showReport(*m_preview);
    Q_EMIT textsChanged();
}

void SmartCleanModel::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    // The lists hold their own language setting and must be told; the texts of this class read
    // m_english when asked.
    m_suggested->setEnglish(english);
    m_review->setEnglish(english);
    Q_EMIT textsChanged();
}

scan::AppResolvedLanguage SmartCleanModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

// Milliseconds since the epoch, or -1 while there is no report. A double holds such counts
// exactly, so two reports made in different milliseconds get different stamps.
double SmartCleanModel::reportStamp() const {
    if (!m_report) return -1;
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_report->generatedAt().time_since_epoch()).count());
}

// Gives three lists in index order, even without a plan, when all three are empty, so the page can
// index by bucket without a check.
QVariantList SmartCleanModel::bucketPaths() const {
    QVariantList buckets;
    for (const auto bucket : {SmartCleanReviewBucket::Suggested, SmartCleanReviewBucket::NeedsReview,
                              SmartCleanReviewBucket::Excluded}) {
        QStringList paths;
        if (m_plan) {
            for (const auto& entry : m_plan->entries(bucket)) paths.push_back(textOf(entry.path()));
        }
        buckets.push_back(paths);
    }
    return buckets;
}

QVariantList SmartCleanModel::suggestedSizes() const {
    QVariantList rows;
    for (const scan::ScanItem& item : m_suggested->items()) {
        QVariantMap row{{QStringLiteral("path"), textOf(item.path())}};
        // An item without a known size gets no "bytes" key, which keeps "unknown" apart from a
        // measured 0.
        if (auto bytes = item.allocatedBytes().value()) row.insert(QStringLiteral("bytes"), QVariant::fromValue<qint64>(*bytes));
        rows.push_back(row);
    }
    return rows;
}

QVariantList SmartCleanModel::excludedRows() const {
    QVariantList rows;
    if (!m_plan) return rows;
    const std::string home = m_home.toStdString();
    for (const auto& entry : m_plan->excluded) {
        rows.push_back(QVariantMap{{QStringLiteral("id"), textOf(entry.id())},
                                   {QStringLiteral("name"), textOf(kit::ReviewRowRules::displayName(entry.pathIn(language())))},
                                   {QStringLiteral("detail"), textOf(SmartCleanTexts::excludedDetail(entry, home, language()))}});
    }
    return rows;
}

void SmartCleanModel::setBucket(int bucket) {
    // Out-of-range input is pulled to the nearest bucket: 7 becomes 2 and -3 becomes 0.
    bucket = std::clamp(bucket, 0, 2);
    if (bucket == m_bucket) return;
    m_bucket = bucket;
    Q_EMIT bucketChanged();
    // The title and subtitle of an empty list depend on the bucket, so the texts change with it.
    Q_EMIT textsChanged();
}

int SmartCleanModel::bucketCount() const {
    return m_plan ? static_cast<int>(m_plan->entries(bucketOf(m_bucket)).size()) : 0;
}

// Joins both lists, suggested rows first. A path present in both appears once, so the count and
// the confirmation message do not count it twice.
QStringList SmartCleanModel::selectedPaths() const {
    QStringList paths = m_suggested->committedPaths();
    for (const QString& path : m_review->committedPaths()) {
        if (!paths.contains(path)) paths.push_back(path);
    }
    return paths;
}

void SmartCleanModel::setSelectedPaths(const QStringList& paths) {
    // Both lists get the full set of paths, since the caller does not say which list a path
    // belongs to.
    m_suggested->setSelectedPaths(paths);
    m_review->setSelectedPaths(paths);
}

void SmartCleanModel::selectAll() {
    m_suggested->selectAll();
    m_review->selectAll();
}

void SmartCleanModel::clearSelection() {
    m_suggested->clearSelection();
    m_review->clearSelection();
}

int SmartCleanModel::selectedCount() const { return static_cast<int>(selectedPaths().size()); }

int SmartCleanModel::selectableCount() const { return m_suggested->selectableCount() + m_review->selectableCount(); }

std::vector<scan::ScanItem> SmartCleanModel::selectedItems() const {
    std::vector<scan::ScanItem> items = m_suggested->committedItems();
    for (auto& item : m_review->committedItems()) items.push_back(std::move(item));
    return items;
}

QVariantMap SmartCleanModel::receiptMap() const {
    if (!m_lastReceipt) return {};
    // The removal counts the rows chosen, each row's entries that stayed with it.
    cleanup::ShownReceipt::Options asCounted;
    // Set explicitly so that the shown receipt keeps the removal's own count, in which entries
    // that stayed inside a row are not rows of their own.
    asCounted.counting = cleanup::ShownReceipt::Counting::AsCounted;
    return kit::receiptVariant(cleanup::ShownReceipt::of(*m_lastReceipt, asCounted));
}

QVariantList SmartCleanModel::partialRows() const {
    // At most three kept entries are named per row. Five kept give three lines and a closing line
    // for the other 2; exactly three give no closing line. The title receives the full number
    // either way.
    constexpr std::size_t listed = 3;
    const std::string home = m_home.toStdString();
    QVariantList rows;
    for (const SmartCleanPartialRow& row : m_partialRows) {
        QStringList stayed;
        for (std::size_t i = 0; i < row.stayed.size() && i < listed; ++i) {
            stayed.push_back(textOf(SmartCleanTexts::stayedLine(row.stayed[i].path, home, row.stayed[i].reason, language())));
        }
        if (row.stayed.size() > listed) stayed.push_back(textOf(SmartCleanTexts::moreStayedLine(row.stayed.size() - listed, language())));
        rows.push_back(QVariantMap{
            {QStringLiteral("path"), textOf(row.path)},
            {QStringLiteral("title"), textOf(SmartCleanTexts::partialRowTitle(row.path, home, row.removed.count, row.removed.bytes,
                                                                              row.stayed.size(), row.permanent, language()))},
            {QStringLiteral("stayed"), stayed}});
    }
    return rows;
}

QString SmartCleanModel::destination() const {
    return m_destination == scan::CleanupDestination::Trash ? QStringLiteral("trash") : QStringLiteral("permanent");
}

pluginkit::PluginTaskStatus* SmartCleanModel::statusObject() const { return &m_context->tasks().status(); }

SmartCleanPageTexts SmartCleanModel::texts() const {
    const auto& page = SmartCleanTexts::page();
    const auto in = [this](const LocalizedText& text) { return textOf(text.in(language())); };
    // Filled by position, so the order here has to follow the field order of SmartCleanPageTexts;
    // two swapped entries of the same type would compile and show the wrong text.
    return {in(page.title),         in(page.subtitle),    in(page.previewNote), in(page.protectionList),
            in(page.blockedAction), in(page.progressTitle), in(page.reviewTitle), in(page.cancel),
            in(page.contractTitle), in(page.contractSubtitle)};
}

namespace {

QVariantList symbolTexts(const std::vector<SmartCleanTexts::SymbolText>& list, scan::AppResolvedLanguage language) {
    QVariantList out;
    for (const auto& item : list) {
        out.push_back(QVariantMap{{QStringLiteral("text"), textOf(item.text.in(language))},
                                  {QStringLiteral("symbol"), textOf(item.symbol)}});
    }
    return out;
}

}  // namespace

QVariantList SmartCleanModel::checkedCategories() const {
    return symbolTexts(SmartCleanTexts::checkedCategories(), language());
}

QVariantList SmartCleanModel::safeguards() const { return symbolTexts(SmartCleanTexts::safeguards(), language()); }

QString SmartCleanModel::lastCleanText() const {
    // Uses the figures cached in the model, which are read from the settings at construction and
    // again after a finished clean.
    return textOf(SmartCleanTexts::lastCleanLine(m_lastCleanDate, m_lastCleanCount, std::chrono::system_clock::now(),
                                                 language()));
}

QString SmartCleanModel::summaryText() const {
    if (!m_report || !m_plan) return {};
    return textOf(SmartCleanTexts::summaryLine(*m_report, *m_plan, language()));
}

QString SmartCleanModel::previewButtonTitle() const {
    return textOf(SmartCleanTexts::previewButtonTitle(hasReport()).in(language()));
}

QVariantList SmartCleanModel::bucketOptions() const {
    QVariantList options;
    for (int bucket = 0; bucket < 3; ++bucket) {
        // Before the first report each option still appears, with a count of 0. Its value is the
        // index that setBucket takes.
        const std::size_t count = m_plan ? m_plan->entries(bucketOf(bucket)).size() : 0;
        options.push_back(QVariantMap{
            {QStringLiteral("value"), bucket},
            {QStringLiteral("title"), textOf(SmartCleanTexts::bucketLabel(bucketOf(bucket), count, language()))}});
    }
    return options;
}

QString SmartCleanModel::emptyTitle() const {
    return textOf(SmartCleanTexts::emptyTitle(bucketOf(m_bucket)).in(language()));
}

QString SmartCleanModel::emptySubtitle() const {
    return textOf(SmartCleanTexts::emptySubtitle(bucketOf(m_bucket)).in(language()));
}

QString SmartCleanModel::selectionDetail() const {
    const std::vector<scan::ScanItem> items = selectedItems();
    // With nothing selected the detail is left blank instead of describing a total of zero.
    if (items.empty()) return {};
    return textOf(kit::CapacityTexts::selectionDetail(scan::CapacitySummary::aggregate(items), language()));
}

QString SmartCleanModel::taskSubtitle() const {
    return textOf(SmartCleanTexts::taskSubtitle(m_context->tasks().status().canCancel()).in(language()));
}

QString SmartCleanModel::destructiveTitle() const {
    return textOf(SmartCleanTexts::destructiveTitle(m_destination).in(language()));
}

QString SmartCleanModel::confirmationTitle() const {
    return textOf(SmartCleanTexts::confirmationTitle(m_destination).in(language()));
}

QString SmartCleanModel::confirmationMessage() const {
    const QStringList selected = selectedPaths();
    // The message differs when a row of the Trash itself is among the selected ones. Only the
    // suggested and review buckets are searched, because excluded entries are in neither selection
    // list.
    bool trashRow = false;
    if (m_plan) {
        for (const auto* bucket : {&m_plan->suggested, &m_plan->needsReview}) {
            for (const auto& entry : *bucket) {
                trashRow = trashRow || (previews::LocalCleanPreview::isTrashSection(entry.section()) &&
                                        selected.contains(textOf(entry.path())));
            }
        }
    }
    return textOf(SmartCleanTexts::confirmationMessage(
        m_destination, static_cast<std::size_t>(selected.size()),
        trashRow ? SmartCleanTexts::TrashRow::Selected : SmartCleanTexts::TrashRow::NotSelected, language()));
}

}  // namespace sorvi::smartclean
