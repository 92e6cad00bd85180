#include "plugins/smart-clean/SmartCleanModel.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_set>

#include "core/previews/LocalCleanPreview.h"
#include "core/scan-model/CapacitySummary.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "plugins/smart-clean/SmartCleanTexts.h"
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

std::optional<CleanPreviewReport> smartCleanReportOf(const EngineScanOutcome& outcome) {
    if (!outcome.result) return std::nullopt;
    if (const auto* report = std::get_if<CleanPreviewReport>(&*outcome.result)) return *report;
    return std::nullopt;
}

CleanPreviewReport emptyCleanReport() {
    return CleanPreviewReport({}, CleanPreviewReport::Clock::now(), std::nullopt, scan::AggregateReclaimable::unavailable(),
                              std::nullopt, false);
}

QString textOf(const std::string& text) { return QString::fromStdString(text); }

SmartCleanReviewBucket bucketOf(int bucket) {
    switch (bucket) {
        case 1: return SmartCleanReviewBucket::NeedsReview;
        case 2: return SmartCleanReviewBucket::Excluded;
        default: return SmartCleanReviewBucket::Suggested;
    }
}

scan::AggregateReclaimable reclaimableOf(const std::vector<CleanPreviewEntry>& entries) {
    std::vector<scan::ScanItem> items;
    items.reserve(entries.size());
    for (const auto& entry : entries) items.push_back(entry.reviewScanItem());
    return scan::CapacitySummary::aggregate(items).reclaimable;
}

QString reclaimableKind(const scan::AggregateReclaimable& value) {
    switch (value.kind()) {
        case scan::AggregateReclaimable::Kind::Exact: return QStringLiteral("exact");
        case scan::AggregateReclaimable::Kind::UpperBound: return QStringLiteral("upperBound");
        default: return QStringLiteral("unavailable");
    }
}

// What the cleanup task hands back to the main thread.
struct SmartCleanRun {
    cleanup::CleanupExecutionReceipt receipt;
    std::optional<CleanPreviewReport> refreshed;
};

}  // namespace

const pluginkit::PluginSettingKey<double> SmartCleanModel::lastCleanDateKey{"lastCleanDate", 0.0, {}};
const pluginkit::PluginSettingKey<std::int64_t> SmartCleanModel::lastCleanCountKey{"lastCleanCount", 0, {}};

SmartCleanModel::SmartCleanModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_home(QDir::homePath()) {
    m_lastCleanDate = m_context->settings().get(lastCleanDateKey);
    m_lastCleanCount = m_context->settings().get(lastCleanCountKey);
    m_destination = m_context->deletion().preferredDestination();
    connect(&m_context->tasks().status(), &pluginkit::PluginTaskStatus::currentChanged, this,
            &SmartCleanModel::refreshDestination);
}

SmartCleanModel::~SmartCleanModel() = default;

QFuture<void> SmartCleanModel::runPreview() {
    m_lastReceipt.reset();
    Q_EMIT changed();
    auto context = m_context;
    TaskSpec spec{{"正在预览清理项", "Previewing Cleanup Items"},
                  scan::LocalizedText{"扫描进行中，可随时取消。", "Scan in progress. You can cancel anytime."}, true};
    auto task = m_context->tasks().run<EngineScanOutcome>(
        std::move(spec), [context](TaskHandle<PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            return context->engine().scan(engine::ScanKind::smartClean(), handle.control()).result();
        });
    return task.then(this, [this](TaskOutcome<EngineScanOutcome> outcome) {
        if (outcome.kind == TaskOutcome<EngineScanOutcome>::Case::Failed || !outcome.value) return;
        std::optional<CleanPreviewReport> fresh = smartCleanReportOf(*outcome.value);
        if (!fresh) return;
        const bool cancelled = outcome.kind == TaskOutcome<EngineScanOutcome>::Case::Cancelled;
        if (cancelled && fresh->entries().empty() && m_report) return;
        m_plan = SmartCleanReviewPlan::make(*fresh);
        m_report = std::move(fresh);
        Q_EMIT changed();
    });
}

QFuture<void> SmartCleanModel::runClean(std::vector<std::string> paths, scan::CleanupDestination destination) {
    if (paths.empty()) return QtFuture::makeReadyFuture();
    auto context = m_context;
    std::optional<CleanPreviewReport> captured = m_report;
    const bool toTrash = destination == scan::CleanupDestination::Trash;
    TaskSpec spec{toTrash ? scan::LocalizedText{"正在移到废纸篓", "Moving to Trash"}
                          : scan::LocalizedText{"正在清理", "Cleaning"},
                  scan::LocalizedText{"正在处理选中的项目，请稍等。", "Processing the selected items, please wait."},
                  false};
    auto task = m_context->tasks().run<SmartCleanRun>(
        std::move(spec),
        [context, captured, paths, destination](TaskHandle<PluginTasks::NoItem>& handle) -> PluginResult<SmartCleanRun> {
            CleanPreviewReport report = captured ? *captured : emptyCleanReport();
            if (report.entries().empty()) {
                const auto first = context->engine().scan(engine::ScanKind::smartClean(), handle.control()).result();
                if (auto fresh = smartCleanReportOf(first)) report = std::move(*fresh);
            }
            const auto removal = context->deletion().remove(cleanupRequest(paths, report), destination).result();
            if (!removal.ok()) return removal.error();
            const auto closing = context->engine().scan(engine::ScanKind::smartClean(), handle.control()).result();
            return SmartCleanRun{removal.value(), smartCleanReportOf(closing)};
        });
    return task.then(this, [this](TaskOutcome<SmartCleanRun> outcome) {
        if (outcome.kind != TaskOutcome<SmartCleanRun>::Case::Finished || !outcome.value) return;
        SmartCleanRun& run = *outcome.value;
        m_lastReceipt = run.receipt;
        // Without a closing report the removed rows must not stay listed and selected.
        if (run.refreshed) {
            m_report = std::move(run.refreshed);
        } else if (m_report) {
            m_report = pruned(*m_report, run.receipt);
        }
        if (m_report) m_plan = SmartCleanReviewPlan::make(*m_report);
        m_lastCleanDate = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        m_lastCleanCount = run.receipt.succeededCount;
        m_context->settings().set(lastCleanDateKey, m_lastCleanDate);
        m_context->settings().set(lastCleanCountKey, static_cast<std::int64_t>(m_lastCleanCount));
        Q_EMIT changed();
    });
}

pluginkit::TrashRequest SmartCleanModel::cleanupRequest(const std::vector<std::string>& paths,
                                                       const CleanPreviewReport& report) {
    const std::unordered_set<std::string> wanted(paths.begin(), paths.end());
    std::vector<CleanPreviewEntry> selected;
    std::unordered_set<std::string> counted;
    for (const auto& entry : report.entries()) {
        // One estimate per path, and only of rows the executor may remove.
        if (previews::isRemovableStatus(entry.status()) && wanted.contains(entry.path()) &&
            counted.insert(entry.path()).second) {
            selected.push_back(entry);
        }
    }
    pluginkit::TrashRequest request;
    request.paths = paths;
    request.estimatedBytes = reclaimableOf(selected);
    request.scope = cleanup::CleanupPlanScope::SmartClean;
    request.source = scan::ScanItemSource::smartCleanup();
    request.rationale = scan::DeletionRationale::RegenerableData;
    request.route = SmartCleanPlugin::removalRoute;
    request.carry(report);
    return request;
}

CleanPreviewReport SmartCleanModel::pruned(const CleanPreviewReport& report,
                                           const cleanup::CleanupExecutionReceipt& receipt) {
    std::unordered_set<std::string> removed;
    for (const auto& item : receipt.itemReceipts) {
        if (item.result == cleanup::CleanupItemResult::Succeeded) removed.insert(item.path);
    }
    std::vector<CleanPreviewEntry> kept;
    std::vector<CleanPreviewEntry> removable;
    for (const auto& entry : report.entries()) {
        if (removed.contains(entry.path())) continue;
        kept.push_back(entry);
        if (previews::isRemovableStatus(entry.status())) removable.push_back(entry);
    }
    const auto estimate = reclaimableOf(removable);
    return CleanPreviewReport(std::move(kept), CleanPreviewReport::Clock::now(), report.summary(), estimate,
                              std::nullopt, false);
}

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

void SmartCleanModel::refreshDestination() {
    const auto now = m_context->deletion().preferredDestination();
    if (now == m_destination) return;
    m_destination = now;
    Q_EMIT changed();
}

void SmartCleanModel::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    Q_EMIT changed();
}

scan::AppResolvedLanguage SmartCleanModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

std::vector<CleanPreviewEntry> SmartCleanModel::selectableEntries() const {
    if (!m_plan) return {};
    std::vector<CleanPreviewEntry> entries = m_plan->suggested;
    entries.insert(entries.end(), m_plan->needsReview.begin(), m_plan->needsReview.end());
    return entries;
}

int SmartCleanModel::bucketCount(int bucket) const {
    return m_plan ? static_cast<int>(m_plan->entries(bucketOf(bucket)).size()) : 0;
}

QString SmartCleanModel::bucketLabel(int bucket) const {
    return textOf(SmartCleanTexts::bucketLabel(bucketOf(bucket), static_cast<std::size_t>(bucketCount(bucket)), language()));
}

QString SmartCleanModel::emptyTitle(int bucket) const {
    return textOf(SmartCleanTexts::emptyTitle(bucketOf(bucket)).in(language()));
}

QString SmartCleanModel::emptySubtitle(int bucket) const {
    return textOf(SmartCleanTexts::emptySubtitle(bucketOf(bucket)).in(language()));
}

QVariantList SmartCleanModel::bucketRows(int bucket) const {
    QVariantList rows;
    if (!m_plan || bucketOf(bucket) == SmartCleanReviewBucket::Excluded) return rows;
    for (const auto& entry : m_plan->entries(bucketOf(bucket))) {
        const scan::ScanItem item = entry.reviewScanItem();
        QVariantMap row{{QStringLiteral("id"), textOf(item.id().rawValue())},
                        {QStringLiteral("path"), textOf(entry.path())},
                        {QStringLiteral("kind"), QStringLiteral("directory")},
                        {QStringLiteral("disposition"), QStringLiteral("allowed")},
                        {QStringLiteral("rationale"), QStringLiteral("regenerableData")},
                        {QStringLiteral("risk"), textOf(std::string(scan::rawValue(item.risk())))}};
        if (auto bytes = item.logicalBytes().value()) row.insert(QStringLiteral("logicalBytes"), QVariant::fromValue<qint64>(*bytes));
        if (auto bytes = item.allocatedBytes().value()) row.insert(QStringLiteral("allocatedBytes"), QVariant::fromValue<qint64>(*bytes));
        rows.push_back(row);
    }
    return rows;
}

QStringList SmartCleanModel::bucketPaths(int bucket) const {
    QStringList paths;
    if (!m_plan) return paths;
    for (const auto& entry : m_plan->entries(bucketOf(bucket))) paths.push_back(textOf(entry.path()));
    return paths;
}

QVariantList SmartCleanModel::excludedRows() const {
    QVariantList rows;
    if (!m_plan) return rows;
    const std::string home = m_home.toStdString();
    for (const auto& entry : m_plan->excluded) {
        rows.push_back(QVariantMap{{QStringLiteral("id"), textOf(entry.id())},
                                   {QStringLiteral("name"), textOf(kit::ReviewRowRules::displayName(entry.path()))},
                                   {QStringLiteral("detail"), textOf(SmartCleanTexts::excludedDetail(entry, home))}});
    }
    return rows;
}

QStringList SmartCleanModel::defaultSelectedPaths() const {
    QStringList paths;
    if (!m_plan) return paths;
    for (const auto& path : m_plan->defaultSelectedPaths()) paths.push_back(textOf(path));
    return paths;
}

QStringList SmartCleanModel::carriedSelection(const QStringList& previousDefaults,
                                              const QStringList& previousSelection) const {
    const QSet<QString> selected(previousSelection.begin(), previousSelection.end());
    const QSet<QString> offered(previousDefaults.begin(), previousDefaults.end());
    const QStringList defaults = defaultSelectedPaths();
    const QSet<QString> byDefault(defaults.begin(), defaults.end());
    QStringList carried;
    for (const auto& entry : selectableEntries()) {
        const QString path = textOf(entry.path());
        const bool unticked = offered.contains(path) && !selected.contains(path);
        if (selected.contains(path) || (byDefault.contains(path) && !unticked)) carried.push_back(path);
    }
    return carried;
}

int SmartCleanModel::selectableCount() const {
    if (!m_plan) return 0;
    return static_cast<int>(m_plan->suggested.size() + m_plan->needsReview.size());
}

int SmartCleanModel::selectedSelectableCount(const QStringList& selected) const {
    const QSet<QString> chosen(selected.begin(), selected.end());
    int count = 0;
    for (const auto& entry : selectableEntries()) count += chosen.contains(textOf(entry.path())) ? 1 : 0;
    return count;
}

QString SmartCleanModel::selectionDetail(const QStringList& selected) const {
    const QSet<QString> chosen(selected.begin(), selected.end());
    std::vector<scan::ScanItem> items;
    for (const auto& entry : selectableEntries()) {
        if (chosen.contains(textOf(entry.path()))) items.push_back(entry.reviewScanItem());
    }
    if (items.empty()) return {};
    return textOf(kit::CapacityTexts::selectionDetail(scan::CapacitySummary::aggregate(items), language()));
}

QStringList SmartCleanModel::selectingAll(const QStringList& selected) const {
    QStringList out = selected;
    for (const auto& entry : selectableEntries()) {
        const QString path = textOf(entry.path());
        if (!out.contains(path)) out.push_back(path);
    }
    return out;
}

QStringList SmartCleanModel::clearingSelection(const QStringList& selected) const {
    QSet<QString> selectable;
    for (const auto& entry : selectableEntries()) selectable.insert(textOf(entry.path()));
    QStringList out;
    for (const QString& path : selected) {
        if (!selectable.contains(path)) out.push_back(path);
    }
    return out;
}

QStringList SmartCleanModel::toggling(const QStringList& selected, const QString& path) const {
    QStringList out = selected;
    if (out.contains(path)) {
        out.removeAll(path);
    } else {
        out.push_back(path);
    }
    return out;
}

QString SmartCleanModel::confirmationMessage(const QStringList& selected) const {
    const QSet<QString> chosen(selected.begin(), selected.end());
    const auto entries = selectableEntries();
    const bool trashRow = std::any_of(entries.begin(), entries.end(), [&](const CleanPreviewEntry& entry) {
        return previews::LocalCleanPreview::isTrashSection(entry.section()) && chosen.contains(textOf(entry.path()));
    });
    return textOf(SmartCleanTexts::confirmationMessage(
        m_destination, static_cast<std::size_t>(selected.size()),
        trashRow ? SmartCleanTexts::TrashRow::Selected : SmartCleanTexts::TrashRow::NotSelected, language()));
}

QString SmartCleanModel::taskSubtitle(bool canCancel) const {
    return textOf(SmartCleanTexts::taskSubtitle(canCancel).in(language()));
}

qint64 SmartCleanModel::reportStamp() const {
    if (!m_report) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_report->generatedAt().time_since_epoch()).count();
}

QVariantMap SmartCleanModel::receiptMap() const {
    if (!m_lastReceipt) return {};
    const auto& receipt = *m_lastReceipt;
    QVariantList items;
    for (const auto& item : receipt.itemReceipts) {
        QVariantMap entry{{QStringLiteral("path"), textOf(item.path)},
                          {QStringLiteral("result"), textOf(std::string(scan::rawValue(item.result)))}};
        if (item.reason) entry.insert(QStringLiteral("reason"), textOf(*item.reason));
        items.push_back(entry);
    }
    return {{QStringLiteral("requestedCount"), QVariant::fromValue<qint64>(receipt.requestedCount)},
            {QStringLiteral("succeededCount"), QVariant::fromValue<qint64>(receipt.succeededCount)},
            {QStringLiteral("skippedCount"), QVariant::fromValue<qint64>(receipt.skippedCount)},
            {QStringLiteral("failedCount"), QVariant::fromValue<qint64>(receipt.failedCount)},
            {QStringLiteral("estimatedBytesBefore"),
             QVariantMap{{QStringLiteral("kind"), reclaimableKind(receipt.estimatedBytesBefore)},
                         {QStringLiteral("bytes"), QVariant::fromValue<qint64>(receipt.estimatedBytesBefore.bytes().value_or(0))}}},
            {QStringLiteral("destination"), textOf(std::string(scan::rawValue(receipt.destination)))},
            {QStringLiteral("itemReceipts"), items}};
}

QString SmartCleanModel::lastCleanText() const {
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

QString SmartCleanModel::destination() const {
    return m_destination == scan::CleanupDestination::Trash ? QStringLiteral("trash") : QStringLiteral("permanent");
}

QString SmartCleanModel::destructiveTitle() const {
    return textOf(SmartCleanTexts::destructiveTitle(m_destination).in(language()));
}

QString SmartCleanModel::confirmationTitle() const {
    return textOf(SmartCleanTexts::confirmationTitle(m_destination).in(language()));
}

QObject* SmartCleanModel::statusObject() const { return &m_context->tasks().status(); }

}  // namespace sorvi::smartclean
