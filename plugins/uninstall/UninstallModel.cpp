/*
 * Drives the uninstall page, turning preview reports and removal receipts into rows, texts and
 * signals. Previews, removals and autostart changes run as tasks of the plugin context, and their
 * outcomes return through continuations tied to this object, where showReport() replaces the
 * report and its search index together. Rows and summary are computed on each read from report,
 * search text, sort and selection, so whoever changes that state must emit the matching signals.
 * Confirming copies the chosen entries before the selection is cleared. The last-uninstall figures
 * travel through the settings: the removal's record writes them and the model reads them back.
 */
#include "plugins/uninstall/UninstallModel.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/RemovalPreCheck.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/UnicodeTrim.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/uninstall/UninstallSystemCalls.h"
#include "plugins/uninstall/UninstallTexts.h"
#include "platform/LinuxApplications.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::uninstall {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::PluginResult;
using pluginkit::PluginTasks;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;

QString textOf(const std::string& text) { return QString::fromStdString(text); }

// Gives nothing both when the outcome has no result and when the result is of another kind.
// Callers then leave the report on the page alone.
std::optional<UninstallPreviewReport> uninstallReportOf(const EngineScanOutcome& outcome) {
    if (!outcome.result) return std::nullopt;
    if (const auto* report = std::get_if<UninstallPreviewReport>(&*outcome.result)) return *report;
    return std::nullopt;
}

using cleanup::ReceiptRows;

// The last-uninstall figures, written where the host records the removal
// (TrashRequest::afterRecord): an uninstall the application quits during still leaves them beside
// its history event, where a continuation on the main thread would never run. Applications and
// orphan leftover groups are counted apart (a group is not an application); an entry whose own
// path stayed was not removed. What the run meant to remove and is still there (a root-owned
// leftover, an item changed since the preview, the application itself) is counted as stayed,
// so the header says the run was not whole. A run that removed neither leaves the figures.
std::function<void(const cleanup::CleanupExecutionReceipt&)> lastUninstallRecord(
    std::shared_ptr<pluginkit::PluginSettings> settings, std::vector<UninstallPreviewEntry> entries) {
    // The callback owns a settings handle and its own copy of the entries and holds no pointer to
    // the model, so it can still run after the model is gone.
    return [settings = std::move(settings), entries = std::move(entries)](const cleanup::CleanupExecutionReceipt& receipt) {
        const std::set<std::string> succeeded = ReceiptRows::succeededPaths(receipt);
        const auto uninstalled = std::count_if(entries.begin(), entries.end(), [&](const UninstallPreviewEntry& entry) {
            return !entry.isOrphanLeftover && succeeded.contains(entry.path);
        });
        const auto groups = std::count_if(entries.begin(), entries.end(), [&](const UninstallPreviewEntry& entry) {
            return entry.isOrphanLeftover && succeeded.contains(entry.path);
        });
        if (uninstalled == 0 && groups == 0) return;
        const std::set<std::string> gone = ReceiptRows::gonePaths(receipt);
        // A set, so a target shared by two entries counts once. For one application with its own
        // path and two leftovers as targets, of which one leftover is refused, the figures are 1
        // application, 0 groups and 1 stayed. Targets found already gone are in `gone` and do not
        // count as stayed.
        std::set<std::string> stayed;
        for (const UninstallPreviewEntry& entry : entries) {
            for (const std::string& target : entry.targetPaths()) {
                if (!gone.contains(target)) stayed.insert(target);
            }
        }
        // Seconds since the Unix epoch, fraction included, to fit the double that the date key
        // holds.
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // The four figures describe one run and are written together. A count of 0 is stored as
        // well, or the value of an earlier run would remain beside the new date.
        settings->set(UninstallModel::lastUninstallDateKey, now);
        settings->set(UninstallModel::lastUninstallCountKey, static_cast<std::int64_t>(uninstalled));
        settings->set(UninstallModel::lastUninstallGroupCountKey, static_cast<std::int64_t>(groups));
        settings->set(UninstallModel::lastUninstallStayedCountKey, static_cast<std::int64_t>(stayed.size()));
    };
}

// `path` is the component's own (for its reveal button); `pathText` is how it reads, from the
// home folder on. A part that stays when its application goes shows why instead of a size.
// The refusal of the item at `path` of `entry` that its removal road refuses, none for any other.
std::optional<cleanup::RemovalRefusal> refusalOfPart(const UninstallPreviewEntry& entry, const std::string& path) {
    // Paths are compared as exact strings. When none matches, componentRow() treats the part as
    // one that goes and shows its size.
    for (const auto& item : entry.refusedItems()) {
        if (item.path() == path) return cleanup::RemovalRefusal::of(item);
    }
    return std::nullopt;
}

// What of `entry` stays because its removal road refuses it, said under the row.
std::string stayingNoteOf(const UninstallPreviewEntry& entry, const std::string& home, scan::AppResolvedLanguage language) {
    std::vector<UninstallTexts::StayingPart> parts;
    // An item for which no refusal can be derived is left out of the note.
    for (const auto& item : entry.refusedItems()) {
        if (const auto refusal = cleanup::RemovalRefusal::of(item))
            parts.push_back({kit::ReviewRowRules::abbreviatedPath(item.path(), home), refusal->text()});
    }
    return UninstallTexts::stayingNote(parts, language);
}

// Builds the map for one part of an expanded application. A part that stays, by its own
// `keptReason` or by a refusal of its removal road, has an empty size and a filled `keptNote`; a
// part that goes has the reverse. `keptReason` wins when both apply, because the refusal is looked
// up only without it. Both returns must offer the same keys, as the page reads either map the same
// way.
QVariantMap componentRow(const UninstallPreviewEntry& entry, const apppreviews::AppLifecycleComponent& component,
                         const std::string& home, scan::AppResolvedLanguage language) {
    const auto& kept = component.keptReason;
    // A part its removal road refuses stays too, and says why.
    if (!kept) {
        if (const auto refusal = refusalOfPart(entry, component.path)) {
            return {{QStringLiteral("id"), textOf(component.id)},
                    {QStringLiteral("symbol"), textOf(UninstallTexts::componentSymbol(component))},
                    {QStringLiteral("title"), textOf(UninstallTexts::componentTitle(component, language))},
                    {QStringLiteral("path"), textOf(component.path)},
                    {QStringLiteral("pathText"), textOf(kit::ReviewRowRules::abbreviatedPath(component.path, home))},
                    {QStringLiteral("size"), QString()},
                    {QStringLiteral("keptNote"), textOf(refusal->text().in(language))}};
        }
    }
    return {{QStringLiteral("id"), textOf(component.id)},
            {QStringLiteral("symbol"), textOf(UninstallTexts::componentSymbol(component))},
            {QStringLiteral("title"), textOf(UninstallTexts::componentTitle(component, language))},
            {QStringLiteral("path"), textOf(component.path)},
            {QStringLiteral("pathText"), textOf(kit::ReviewRowRules::abbreviatedPath(component.path, home))},
            {QStringLiteral("size"), kept ? QString() : textOf(scan::SizeText::bytes(component.byteCount))},
            {QStringLiteral("keptNote"), kept ? textOf(UninstallTexts::keptPartReason(*kept).in(language)) : QString()}};
}

// Chooses the one action a login item offers. An enabled item gives "disable" with its
// `plistPath`; a disabled one with an archive gives "restore" with the archive's path. A disabled
// item without an archive leaves action, title and argument empty, since there is nothing to
// restore from.
QVariantMap agentRow(const apppreviews::AppLoginItemState& agent, scan::AppResolvedLanguage language) {
    const auto& page = UninstallTexts::page();
    QString action;
    QString argument;
    QString actionTitle;
    if (!agent.isDisabled) {
        action = QStringLiteral("disable");
        argument = textOf(agent.plistPath);
        actionTitle = textOf(page.disable.in(language));
    } else if (agent.disabledArchivePath) {
        action = QStringLiteral("restore");
        argument = textOf(*agent.disabledArchivePath);
        actionTitle = textOf(page.restore.in(language));
    }
    return {{QStringLiteral("label"), textOf(agent.label)},
            {QStringLiteral("disabled"), agent.isDisabled},
            {QStringLiteral("state"), textOf((agent.isDisabled ? page.agentDisabled : page.agentEnabled).in(language))},
            {QStringLiteral("action"), action},
            {QStringLiteral("actionTitle"), actionTitle},
            {QStringLiteral("argument"), argument}};
}

// The icon the application's own integration installed (an AppImage's icon file), if any. An
// icon that is a link is never shown: what it leads to may be anything, anywhere.
QString iconFileOf(const UninstallPreviewEntry& entry) {
    const auto isLink = [&entry](const std::string& path) {
        return std::any_of(entry.scanItems.begin(), entry.scanItems.end(), [&path](const scan::ScanItem& item) {
            return item.path() == path && item.kind() == scan::ScanItemKind::SymbolicLink;
        });
    };
    // The first leftover that qualifies wins, in the order of `leftoverPaths`; an entry with none
    // gets an empty string. The link test reads the kind recorded in the entry's scan items.
    for (const auto& path : entry.leftoverPaths) {
        if (platform::linuxApplicationFileKind(path) == platform::LinuxApplicationFileKind::Icon && !isLink(path)) {
            return textOf(path);
        }
    }
    return {};
}

}  // namespace

// These strings name the stored values: renaming one detaches the figure already saved under it.
const pluginkit::PluginSettingKey<double> UninstallModel::lastUninstallDateKey{"lastUninstallDate", 0.0, {}};
const pluginkit::PluginSettingKey<std::int64_t> UninstallModel::lastUninstallCountKey{"lastUninstallCount", 0, {}};
const pluginkit::PluginSettingKey<std::int64_t> UninstallModel::lastUninstallStayedCountKey{"lastUninstallStayedCount", 0,
                                                                                           {}};
const pluginkit::PluginSettingKey<std::int64_t> UninstallModel::lastUninstallGroupCountKey{"lastUninstallGroupCount", 0,
                                                                                             {}};

// Loads the figures saved by earlier runs at once, so the last-uninstall line can be told before
// any preview. The home folder is read here a single time and then serves both to shorten paths
// and to build the search index, which keeps the two consistent.
UninstallModel::UninstallModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_home(QDir::homePath().toStdString()) {
    m_lastUninstallDate = m_context->settings().get(lastUninstallDateKey);
    m_lastUninstallCount = m_context->settings().get(lastUninstallCountKey);
    m_lastUninstallGroupCount = m_context->settings().get(lastUninstallGroupCountKey);
    m_lastUninstallStayedCount = m_context->settings().get(lastUninstallStayedCountKey);
}

UninstallModel::~UninstallModel() = default;

QFuture<void> UninstallModel::runPreview() {
    // The old receipt goes when the preview starts, so it is gone even if the scan is cancelled or
    // fails. The old report, in contrast, stays until a fresh one arrives.
    m_lastReceipt.reset();
    Q_EMIT receiptChanged();
    // The task's function holds the shared context instead of the model, so it does not depend on
    // the model's lifetime. The continuation below touches members and is therefore tied to
    // `this`.
    auto context = m_context;
    TaskSpec spec{{"预览卸载项目", "Preview Uninstall Items"}, scan::LocalizedText{"正在处理，请稍等。", "Working, please wait."},
                  true};
    auto task = m_context->tasks().run<EngineScanOutcome>(
        std::move(spec), [context](TaskHandle<PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            return pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::uninstall(), handle.control()));
        });
    return task.then(this, [this](TaskOutcome<EngineScanOutcome> outcome) {
        if (outcome.kind != TaskOutcome<EngineScanOutcome>::Case::Finished || !outcome.value) return;
        // A cancelled scan can arrive as a finished task with this flag set, hence the second
        // check. Its result must not replace the report on the page.
        if (outcome.value->cancelled) return;
        if (auto fresh = uninstallReportOf(*outcome.value)) showReport(std::move(*fresh));
    });
}

// Joins the chosen entries into one removal request. The request carries the same targets twice:
// as a flat list of unique paths, and grouped by application in UninstallRemoval, because the flat
// list no longer tells which part belongs to which application.
pluginkit::TrashRequest UninstallModel::uninstallRequest(const std::vector<UninstallPreviewEntry>& entries) {
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<const scan::ScanItem>> known;
    UninstallRemoval removal;
    for (const auto& entry : entries) {
        const auto targets = entry.targetPaths();
        paths.insert(paths.end(), targets.begin(), targets.end());
        // An application with the targets /a/App, /a/icon and /a/menu becomes a record of /a/App
        // with two parts. An orphan leftover group has no application to record and contributes
        // only its paths and scan items.
        if (!entry.isOrphanLeftover) {
            UninstallRemoval::App app{entry.path, {}};
            for (const auto& target : targets) {
                if (target != entry.path) app.parts.push_back(target);
            }
            removal.apps.push_back(std::move(app));
        }
        for (const auto& item : entry.scanItems) known.push_back(std::make_shared<const scan::ScanItem>(item));
    }
    // Entries can share a target, and std::unique drops only neighbouring duplicates, so the sort
    // must come first: {b, a, b} becomes {a, b, b} and then {a, b}.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    pluginkit::TrashRequest request;
    request.paths = std::move(paths);
    // A temporary report of just the chosen entries lets capacity() work out the reclaimable
    // amount, so the request needs no sum of its own.
    request.estimatedBytes = UninstallPreviewReport{entries}.capacity().reclaimable;
    request.scope = cleanup::CleanupPlanScope::Uninstall;
    request.source = scan::ScanItemSource::uninstall();
    request.rationale = scan::DeletionRationale::ApplicationLeftover;
    request.knownItems = std::move(known);
    request.route = UninstallPlugin::removalRoute;
    request.carry(std::move(removal));
    return request;
}

// Checks the chosen entries, runs the removal as a task and brings the page up to date from its
// receipt. The early exits return a future that is already finished, so a caller can wait on the
// result in every case.
QFuture<void> UninstallModel::runUninstall(std::vector<UninstallPreviewEntry> entries) {
    if (entries.empty()) return QtFuture::makeReadyFuture();
    // One system app refuses the whole run, and the other chosen entries stay as well. The check
    // is needed here because setSelectedPaths() accepts any reported entry, including those the
    // rows do not let the user choose.
    if (std::any_of(entries.begin(), entries.end(), [](const UninstallPreviewEntry& e) { return e.isSystemApp; })) {
        setAlert(textOf(UninstallTexts::refusal().in(language())));
        return QtFuture::makeReadyFuture();
    }
    // Tested second, so a selection with both kinds of obstacle shows the system app refusal
    // alone.
    if (std::any_of(entries.begin(), entries.end(), [](const UninstallPreviewEntry& e) { return !e.canUninstall; })) {
        setAlert(textOf(UninstallTexts::flatpakMissingRefusal().in(language())));
        return QtFuture::makeReadyFuture();
    }
    auto context = m_context;
    pluginkit::TrashRequest request = uninstallRequest(entries);
    // The record gets its own copy of the entries here, before the continuation below moves them
    // away.
    request.afterRecord = lastUninstallRecord(m_context->settingsObject(), entries);
    TaskSpec spec{{"正在卸载", "Uninstalling"},
                  scan::LocalizedText{"正在处理选中的应用，请稍等。", "Processing the selected apps, please wait."}, false};
    auto task = m_context->tasks().run<cleanup::CleanupExecutionReceipt>(
        std::move(spec),
        [context, request](TaskHandle<PluginTasks::NoItem>&) -> PluginResult<cleanup::CleanupExecutionReceipt> {
            return pluginkit::awaitResult(context->trash().moveToTrash(request));
        });
    // Tied to the model: if it is destroyed first, this part does not run. The last-uninstall
    // figures do not depend on it, as the request's record writes them.
    return task.then(this, [this, entries = std::move(entries)](TaskOutcome<cleanup::CleanupExecutionReceipt> outcome) {
        if (outcome.kind != TaskOutcome<cleanup::CleanupExecutionReceipt>::Case::Finished || !outcome.value) return;
        m_lastReceipt = *outcome.value;
        const std::set<std::string> succeeded = ReceiptRows::succeededPaths(*m_lastReceipt);
        // Both lists describe the latest receipt alone and are refilled before receiptChanged is
        // emitted: receiptMap() sets the paths apart, showsReceiptBanner() subtracts their number
        // and flatpakReceiptText() names the applications.
        m_flatpakUninstalledPaths.clear();
        m_flatpakUninstalledNames.clear();
        for (const auto& entry : entries) {
            if (entry.isFlatpak && !entry.isOrphanLeftover && succeeded.contains(entry.path)) {
                m_flatpakUninstalledPaths.insert(entry.path);
                m_flatpakUninstalledNames.push_back(entry.name);
            }
        }
        // Emitted before the early return below, so a run in which everything stayed still shows
        // its receipt and the reasons.
        Q_EMIT receiptChanged();
        // What moved and what was found already gone leave the report; what stayed keeps its row.
        const std::set<std::string> gone = ReceiptRows::gonePaths(*m_lastReceipt);
        if (gone.empty()) return;
        // The removal route drops the preview's cache; the report here loses what is gone.
        if (m_report) showReport(m_report->removingSuccessfullyProcessed(gone));
        // `succeeded` also holds leftover paths, so it can be filled although no chosen entry's
        // own path went. The record then wrote nothing, and these reads return the figures of the
        // earlier run.
        if (!succeeded.empty()) {
            // The removal wrote the header's figures (lastUninstallRecord); the page shows them.
            m_lastUninstallDate = m_context->settings().get(lastUninstallDateKey);
            m_lastUninstallCount = m_context->settings().get(lastUninstallCountKey);
            m_lastUninstallGroupCount = m_context->settings().get(lastUninstallGroupCountKey);
            m_lastUninstallStayedCount = m_context->settings().get(lastUninstallStayedCountKey);
        }
        Q_EMIT receiptChanged();
        // showReport() emits textsChanged before the figures are read back, so the signal is
        // repeated once they are current.
        Q_EMIT textsChanged();
    });
}

// Shared by disabling and restoring. The operation and a new uninstall scan run inside one task,
// so the page learns the item's state from a fresh report instead of editing the old one.
QFuture<void> UninstallModel::runLoginAgentTask(
    scan::LocalizedText title, std::function<PluginResult<AppLoginItemState>()> operation) {
    auto context = m_context;
    TaskSpec spec{std::move(title), std::nullopt, false};
    auto task = m_context->tasks().run<EngineScanOutcome>(
        std::move(spec),
        [context, operation = std::move(operation)](TaskHandle<PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            const auto changed = operation();
            // A failed change ends the task with its error and skips the scan; the report on the
            // page stays.
            if (!changed.ok()) return changed.error();
            // The host's system service dropped the preview's cache with the change.
            return pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::uninstall(), handle.control()));
        });
    return task.then(this, [this](TaskOutcome<EngineScanOutcome> outcome) {
        if (outcome.kind == TaskOutcome<EngineScanOutcome>::Case::Failed) {
            // An alert is raised for a failure of kind Failed only, with the message it carries.
            // Other kinds end here without one.
            if (outcome.failure && outcome.failure->kind.value == pluginkit::TaskFailure::Kind::Case::Failed) {
                setAlert(textOf(outcome.failure->message));
            }
            return;
        }
        if (outcome.kind != TaskOutcome<EngineScanOutcome>::Case::Finished || !outcome.value) return;
        if (auto fresh = uninstallReportOf(*outcome.value)) showReport(std::move(*fresh));
    });
}

QFuture<void> UninstallModel::runDisableLoginAgent(std::string label, std::string plistPath) {
    auto context = m_context;
    // Label and path are captured by value, because the operation runs inside the task, when this
    // function may already have returned.
    return runLoginAgentTask({"正在停用自启动项", "Disabling Autostart Entry"}, [context, label, plistPath] {
        return pluginkit::awaitAnswer<AppLoginItemState>(
            context->system().perform(loginItemCall(kDisableLoginItem, label, plistPath)));
    });
}

// Takes the path of the archived entry, not the original `plistPath`. agentRow() puts the right
// one in `argument` beside the action it offers.
QFuture<void> UninstallModel::runRestoreLoginAgent(std::string label, std::string disabledArchivePath) {
    auto context = m_context;
    return runLoginAgentTask({"正在恢复自启动项", "Restoring Autostart Entry"}, [context, label, disabledArchivePath] {
        return pluginkit::awaitAnswer<AppLoginItemState>(
            context->system().perform(loginItemCall(kRestoreLoginItem, label, disabledArchivePath)));
    });
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void UninstallModel::preview() { (void)runPreview(); }

void UninstallModel::confirmUninstall() {
    // Copied first, because the selection is emptied below while the run still needs its entries.
    // The selection is emptied even when runUninstall() refuses the run.
    std::vector<UninstallPreviewEntry> entries = selectedEntries();
    (void)runUninstall(std::move(entries));
    // Set before setSelection(), whose signals make readers look at the mode and the selection
    // together.
    m_selecting = false;
    setSelection({});
}

void UninstallModel::disableLoginAgent(const QString& label, const QString& plistPath) {
    (void)runDisableLoginAgent(label.toStdString(), plistPath.toStdString());
}

void UninstallModel::restoreLoginAgent(const QString& label, const QString& disabledArchivePath) {
    (void)runRestoreLoginAgent(label.toStdString(), disabledArchivePath.toStdString());
}

void UninstallModel::clearAlert() { setAlert(std::nullopt); }

void UninstallModel::cancelTask() { m_context->tasks().cancel(); }

void UninstallModel::openPlugin(const QString& pluginId) {
    // An empty id is ignored instead of being handed to the router.
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

// Starts over with selection and panel state only: the report, the last receipt and an open alert
// are left as they are.
void UninstallModel::resetPage() {
    m_selecting = false;
    setSelection({});
    resetPanel();
}

void UninstallModel::resetPanel() {
    m_searchText.clear();
    // The defaults of UninstallSort: last opened, ascending. Selection mode and the chosen paths
    // are not touched here.
    m_sort = {};
    m_expanded.clear();
    Q_EMIT rowsChanged();
    Q_EMIT textsChanged();
}

void UninstallModel::toggleSelecting() {
    m_selecting = !m_selecting;
    if (!m_selecting) {
        // Leaving the mode drops the selection, and setSelection() emits the three signals that
        // the other branch has to emit itself. The rows change on entering too, since rows() gives
        // `unselectableReason` in selection mode only.
        setSelection({});
    } else {
        Q_EMIT selectionChanged();
        Q_EMIT rowsChanged();
        Q_EMIT textsChanged();
    }
}

void UninstallModel::setSelected(const QString& path, bool selected) {
    if (!m_report) return;
    const std::string raw = path.toStdString();
    const auto found = std::find_if(m_report->entries.begin(), m_report->entries.end(),
                                    [&](const UninstallPreviewEntry& entry) { return entry.path == raw; });
    // An unknown path or an entry not selectable by default is ignored in both directions, so such
    // an entry cannot be unticked here either. Unlike the keyboard toggle, this method does not
    // ask for selection mode.
    if (found == m_report->entries.end() || !found->selectableByDefault()) return;
    std::set<std::string> next = m_selected;
    if (selected) {
        next.insert(raw);
    } else {
        next.erase(raw);
    }
    setSelection(std::move(next));
}

void UninstallModel::toggleFromKeyboard(const QString& path) {
    if (!m_report) return;
    // A refused toggle returns the same set, and the selection signals are emitted all the same.
    setSelection(togglingForKeyboard(m_selected, *m_report, path.toStdString(), m_selecting));
}

void UninstallModel::selectAll() { setSelection(selectingAllVisible(m_selected, visibleEntries())); }

void UninstallModel::clearSelection() { setSelection({}); }

void UninstallModel::toggleExpanded(const QString& path) {
    const std::string raw = path.toStdString();
    // erase() returns 0 for a row that was closed, which is then opened. The path is not checked
    // against the report, and showReport() leaves this set alone, so an entry that is still there
    // after a new preview stays open.
    if (!m_expanded.erase(raw)) m_expanded.insert(raw);
    Q_EMIT rowsChanged();
}

void UninstallModel::toggleLastOpenedSort() {
    m_sort.toggleLastOpened();
    Q_EMIT rowsChanged();
}

void UninstallModel::toggleSizeSort() {
    m_sort.toggleSize();
    Q_EMIT rowsChanged();
}

// Localized texts are made when they are read, so the switch needs no rebuilding, only the
// signals. The rows may also change order, because visibleEntries() compares names by the current
// language.
void UninstallModel::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    Q_EMIT textsChanged();
    Q_EMIT rowsChanged();
    Q_EMIT receiptChanged();  // its reasons and Flatpak line are in the page's language
}

scan::AppResolvedLanguage UninstallModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

// Replaces index and report as a pair before any signal. The index holds positions into the
// entries, so a handler that read rows() between the two steps would apply positions of one report
// to the other. The index is built first because the move takes the contents of `report`.
void UninstallModel::showReport(UninstallPreviewReport report) {
    m_index = UninstallSearchIndex(report, m_home);
    m_report = std::move(report);
    Q_EMIT reportChanged();
    // Chosen paths that left the report leave the selection, in selection mode only.
    if (m_selecting) {
        setSelection(keepingReported(m_selected, *m_report));
    }
    Q_EMIT rowsChanged();
    Q_EMIT textsChanged();
}

// The other methods here change the selection through this one, so the signals cannot be
// forgotten. It does not compare old and new; setSelectedPaths() does that itself to avoid
// needless signals.
void UninstallModel::setSelection(std::set<std::string> selected) {
    m_selected = std::move(selected);
    Q_EMIT selectionChanged();
    Q_EMIT rowsChanged();
    Q_EMIT textsChanged();
}

void UninstallModel::setAlert(std::optional<QString> message) {
    // The same message set again emits nothing, so an alert has to be cleared before an equal one
    // can be announced.
    if (message == m_alertMessage) return;
    m_alertMessage = std::move(message);
    Q_EMIT alertChanged();
}

// Filters and sorts anew on each call, with a collator made for the current language. The pointers
// lead into m_report and become invalid with the next showReport(), so callers use them at once
// and do not store them.
std::vector<const UninstallPreviewEntry*> UninstallModel::visibleEntries() const {
    if (!m_report) return {};
    const UninstallNameOrder names(language());
    return visibleUninstallEntries(*m_report, m_index, m_searchText.toStdString(), m_sort, names);
}

int UninstallModel::entryCount() const { return m_report ? static_cast<int>(m_report->entries.size()) : 0; }

QStringList UninstallModel::entryPaths() const {
    QStringList paths;
    if (m_report) {
        for (const auto& entry : m_report->entries) paths.push_back(textOf(entry.path));
    }
    return paths;
}

QVariantList UninstallModel::rows() const {
    const auto lang = language();
    const auto& page = UninstallTexts::page();
    // Taken once, so all rows of one call measure their last opening against the same moment.
    const auto now = std::chrono::system_clock::now();
    QVariantList out;
    for (const auto* entry : visibleEntries()) {
        const bool expanded = m_expanded.contains(entry->path);
        const auto badge = UninstallTexts::badge(*entry, lang);
        QVariantList components;
        QVariantList agents;
        // A closed row carries two empty lists, which spares building the maps of parts nobody
        // sees. toggleExpanded() emits rowsChanged so that they are built on the next read.
        if (expanded) {
            for (const auto& component : entry->components) components.push_back(componentRow(*entry, component, m_home, lang));
            for (const auto& agent : entry->loginItems) agents.push_back(agentRow(agent, lang));
        }
        // `unselectableReason` stays empty outside selection mode and for entries that can be
        // chosen. Otherwise the first case that fits is told: system app, then a Flatpak that
        // cannot be uninstalled, then the parts that stay. A system app gets its reason there and
        // an empty `blockedNote`.
        out.push_back(QVariantMap{
            {QStringLiteral("path"), textOf(entry->path)},
            {QStringLiteral("pathText"), textOf(kit::ReviewRowRules::abbreviatedPath(entry->path, m_home))},
            {QStringLiteral("name"), textOf(entry->name)},
            {QStringLiteral("badge"), textOf(badge.text)},
            {QStringLiteral("badgeAmber"), badge.amber},
            {QStringLiteral("lastOpened"), textOf(UninstallTexts::lastOpened(*entry, now, lang))},
            {QStringLiteral("source"), textOf(UninstallTexts::sourceLine(*entry, lang))},
            {QStringLiteral("sizeText"), textOf(UninstallTexts::sizeColumn(*entry, lang))},
            {QStringLiteral("sizeTooltip"), textOf(UninstallTexts::sizeTooltip(*entry, lang))},
            {QStringLiteral("iconFile"), iconFileOf(*entry)},
            {QStringLiteral("isSystem"), entry->isSystemApp},
            {QStringLiteral("canChoose"), entry->selectableByDefault()},
            {QStringLiteral("selected"), m_selected.contains(entry->path)},
            {QStringLiteral("expanded"), expanded},
            {QStringLiteral("accessibleLabel"), textOf(UninstallTexts::accessibilityLabel(*entry, now, lang))},
            {QStringLiteral("unselectableReason"),
             !m_selecting || entry->selectableByDefault() ? QString()
             : entry->isSystemApp                         ? textOf(page.systemViewOnly.in(lang))
             : !entry->canUninstall                       ? textOf(page.flatpakMissing.in(lang))
                                                          : textOf(stayingNoteOf(*entry, m_home, lang))},
            // Why an application that is no system app cannot be chosen (its Flatpak cannot be
            // uninstalled here), or what of it stays because its removal road refuses it, shown
            // under its path at all times.
            {QStringLiteral("blockedNote"), entry->isSystemApp ? QString()
                                            : !entry->canUninstall ? textOf(page.flatpakMissing.in(lang))
                                                                   : textOf(stayingNoteOf(*entry, m_home, lang))},
            {QStringLiteral("expandActionName"), textOf((expanded ? page.hideComponents : page.showComponents).in(lang))},
            {QStringLiteral("components"), components},
            {QStringLiteral("agents"), agents},
            {QStringLiteral("note"), textOf(UninstallTexts::lifecycleNote(*entry, lang))},
        });
    }
    return out;
}

// Follows the filter and order of rows(), whereas entryPaths() lists the whole report in its own
// order.
QStringList UninstallModel::visiblePaths() const {
    QStringList paths;
    for (const auto* entry : visibleEntries()) paths.push_back(textOf(entry->path));
    return paths;
}

void UninstallModel::setSearchText(const QString& text) {
    if (text == m_searchText) return;
    // Stored as typed, outer spaces included; matching() and summaryText() each trim it for their
    // own use.
    m_searchText = text;
    Q_EMIT rowsChanged();
    Q_EMIT textsChanged();
}

QString UninstallModel::sortKey() const {
    return m_sort.key == UninstallSortKey::Size ? QStringLiteral("size") : QStringLiteral("lastOpened");
}

bool UninstallModel::sortDescending() const { return m_sort.direction == UninstallSortDirection::Descending; }

// The paths come in the byte order of the std::set, which need not be the order of the rows.
QStringList UninstallModel::selectedPaths() const {
    QStringList paths;
    for (const auto& path : m_selected) paths.push_back(textOf(path));
    return paths;
}

void UninstallModel::setSelectedPaths(const QStringList& paths) {
    std::set<std::string> next;
    for (const QString& path : paths) next.insert(path.toStdString());
    // Compared as given, before unknown paths are dropped. With A selected, writing {A, X} where X
    // is not in the report passes this check and emits, although the selection ends up as {A}
    // again. Without a report the result is empty.
    if (next == m_selected) return;
    // Any reported entry may be written here (the automation chooses this way); a system app
    // among them is refused by the uninstall itself.
    setSelection(m_report ? keepingReported(next, *m_report) : std::set<std::string>{});
}

// Counts over the whole report, so the total does not shrink while a search hides rows.
int UninstallModel::selectableTotal() const {
    if (!m_report) return 0;
    return static_cast<int>(std::count_if(m_report->entries.begin(), m_report->entries.end(),
                                          [](const UninstallPreviewEntry& entry) { return entry.selectableByDefault(); }));
}

QVariantMap UninstallModel::receiptMap() const {
    if (!m_lastReceipt) return {};
    // What went to the Trash or stayed, every reason in the page's language; what Flatpak
    // uninstalled is told apart (flatpakReceiptText), as it cannot come back from the Trash.
    cleanup::ShownReceipt::Options options;
    options.toldApart = m_flatpakUninstalledPaths;
    // A reason of the guarded road stays as stored: the banner groups it by its kind and gives
    // the kind's title and explanation in the page's language. The page's own reasons it writes
    // out here.
    options.ownReasonText = [language = language()](const std::string& reason) -> std::optional<std::string> {
        if (cleanup::CleanupSkipClassifier::kind(reason, {}) != cleanup::CleanupSkipKind::Unknown) return std::nullopt;
        return UninstallTexts::receiptReason(reason, language);
    };
    const cleanup::ShownReceipt shown = cleanup::ShownReceipt::of(*m_lastReceipt, options);
    return kit::receiptVariant(shown);
}

bool UninstallModel::showsReceiptBanner() const {
    // Flatpak applications have a line of their own, so the banner needs something beyond them.
    // With 3 paths requested and 3 Flatpak applications uninstalled, 3 > 3 is false and no banner
    // shows; with 5 requested it does.
    return m_lastReceipt && m_lastReceipt->requestedCount > static_cast<std::int64_t>(m_flatpakUninstalledPaths.size());
}

QString UninstallModel::flatpakReceiptText() const {
    return textOf(UninstallTexts::flatpakReceiptLine(m_flatpakUninstalledNames, language()));
}

QString UninstallModel::confirmationTitle() const {
    return textOf(UninstallTexts::confirmationTitle(selectionHoldsFlatpak()).in(language()));
}

QString UninstallModel::confirmButtonTitle() const {
    return textOf(UninstallTexts::confirmButtonTitle(selectionHoldsFlatpak()).in(language()));
}

// A leftover group does not count even if it stems from a Flatpak, since it is no application to
// uninstall. runUninstall() applies the same two conditions when it collects names for the receipt
// line.
bool UninstallModel::selectionHoldsFlatpak() const {
    const auto chosen = selectedEntries();
    return std::any_of(chosen.begin(), chosen.end(),
                       [](const UninstallPreviewEntry& entry) { return entry.isFlatpak && !entry.isOrphanLeftover; });
}

// One removed item is enough, even when others of the same run stayed.
bool UninstallModel::showsPermissionsHint() const { return m_lastReceipt && m_lastReceipt->succeededCount >= 1; }

// The status belongs to the context's tasks; the caller gets a plain pointer and must not delete
// it.
pluginkit::PluginTaskStatus* UninstallModel::statusObject() const { return &m_context->tasks().status(); }

// Resolves the fixed page texts in the current language at each call. A field of
// UninstallPageTexts that is not assigned here keeps its default, so a new text needs a line below
// as well.
UninstallPageTexts UninstallModel::texts() const {
    const auto& p = UninstallTexts::page();
    const auto in = [this](const scan::LocalizedText& text) { return textOf(text.in(language())); };
    UninstallPageTexts t;
    t.title = in(p.title);
    t.subtitle = in(p.subtitle);
    t.headerNote = in(p.headerNote);
    t.blockedAction = in(p.blockedAction);
    t.resultsTitle = in(p.resultsTitle);
    t.emptyTitle = in(p.emptyTitle);
    t.emptySubtitle = in(p.emptySubtitle);
    t.noMatchTitle = in(p.noMatchTitle);
    t.noMatchSubtitle = in(p.noMatchSubtitle);
    t.searchPlaceholder = in(p.searchPlaceholder);
    t.clearSearch = in(p.clearSearch);
    t.nameColumn = in(p.nameColumn);
    t.lastOpenedColumn = in(p.lastOpenedColumn);
    t.sourceColumn = in(p.sourceColumn);
    t.sizeColumn = in(p.sizeColumn);
    // The fixed title; the method confirmationTitle() picks one by whether the selection holds a
    // Flatpak application.
    t.confirmationTitle = in(p.confirmationTitle);
    t.cancel = in(p.cancel);
    t.moveToTrash = in(p.moveToTrash);
    t.ok = in(p.ok);
    t.permissionsHint = in(p.permissionsHint);
    t.contractTitle = in(p.contractTitle);
    t.contractSubtitle = in(p.contractSubtitle);
    t.contractNote = in(p.contractNote);
    t.lifecycleHeading = in(p.lifecycleHeading);
    t.agentsHeading = in(p.agentsHeading);
    t.reveal = in(p.reveal);
    return t;
}

QVariantList UninstallModel::checkedPlaces() const {
    QVariantList out;
    for (const auto& place : UninstallTexts::checkedPlaces()) {
        out.push_back(QVariantMap{{QStringLiteral("text"), textOf(place.text.in(language()))},
                                  {QStringLiteral("symbol"), textOf(place.symbol)}});
    }
    return out;
}

QVariantList UninstallModel::safeguards() const {
    QVariantList out;
    for (const auto& label : UninstallTexts::safeguards()) {
        out.push_back(QVariantMap{{QStringLiteral("text"), textOf(label.text.in(language()))},
                                  {QStringLiteral("symbol"), textOf(label.symbol)}});
    }
    return out;
}

QString UninstallModel::lastUninstallText() const {
    const auto line = UninstallTexts::lastUninstallLine(m_lastUninstallDate, m_lastUninstallCount,
                                                        std::chrono::system_clock::now(), language(),
                                                        m_lastUninstallGroupCount, m_lastUninstallStayedCount);
    // When the stored figures yield no line, the text for no uninstalls yet takes its place.
    return textOf(line ? *line : UninstallTexts::page().noUninstallsYet.in(language()));
}

QString UninstallModel::previewButtonTitle() const {
    return textOf(UninstallTexts::previewButtonTitle(hasReport()).in(language()));
}

QString UninstallModel::selectButtonTitle() const {
    const auto& page = UninstallTexts::page();
    return textOf((m_selecting ? page.doneSelecting : page.chooseApps).in(language()));
}

QString UninstallModel::summaryText() const {
    if (!m_report) return {};
    // Trimmed the way matching() trims it, so a search of spaces alone counts as no query here,
    // just as it filters nothing out of the rows.
    const std::string query = scan::trimUnicode(m_searchText.toStdString());
    return textOf(UninstallTexts::summaryLine(*m_report, visibleEntries(), query, language()));
}

QString UninstallModel::selectionDetail() const {
    if (!m_report) return {};
    return textOf(UninstallTexts::selectionDetail(*m_report, m_selected, language()));
}

QString UninstallModel::confirmationMessage() const {
    // Stands in when there is no report, so the calls below need no case of their own. It has to
    // live as long as the reference bound to it, hence a local and not a temporary.
    const UninstallPreviewReport empty;
    const UninstallPreviewReport& report = m_report ? *m_report : empty;
    // Entries, capacity and the partial-evidence flag are all taken for m_selected, so the
    // message's figures describe the entries it speaks of.
    return textOf(UninstallTexts::confirmationMessage(selectedEntries(), report.capacity(m_selected),
                                                      report.hasPartialCapacityEvidence(m_selected), language()));
}

// Returns copies in report order, not pointers: runUninstall() keeps them while its task runs, and
// a new report may replace m_report in the meantime. A selected path without an entry in the
// report is passed over.
std::vector<UninstallPreviewEntry> UninstallModel::selectedEntries() const {
    std::vector<UninstallPreviewEntry> out;
    if (!m_report) return out;
    for (const auto& entry : m_report->entries) {
        if (m_selected.contains(entry.path)) out.push_back(entry);
    }
    return out;
}

}  // namespace sorvi::uninstall
