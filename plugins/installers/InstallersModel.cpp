/*
 * Drives a page that scans for installer files and moves chosen ones to the Trash. Scans and moves
 * run as tasks of the plugin context; their continuations store the report, the receipt and the
 * last-cleaned figures on the model's thread and then emit `changed`. The getters build their
 * texts and lists from that state in the current language when read, so a change of state or
 * language needs only that signal. The scan contract, which names the places and file types, loads
 * separately in the background from a source shared by the whole process.
 */
#include "plugins/installers/InstallersModel.h"

#include <QDir>
#include <QPointer>

#include <chrono>
#include <functional>
#include <set>

#include "core/cleanup/GuardedTrashCleanup.h"
#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/RemovalPreCheck.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/scan-model/CapacitySummary.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/installers/InstallersRules.h"
#include "plugins/installers/InstallersTexts.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::installers {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::PluginResult;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using Fixed = InstallersTexts::Fixed;

QString textOf(const std::string& text) { return QString::fromStdString(text); }

// Holds the one source every model shares. As a static inside a function it exists from the first
// call on, so a setter running early never meets an unconstructed object; it is empty until
// `setScanContract` fills it.
InstallersModel::ScanContractSource& scanContractSource() {
    static InstallersModel::ScanContractSource source;
    return source;
}

// Runs on a background thread, called from `reloadScanContract`. Without a source it gives a
// default-constructed contract, so the model needs no separate case for it.
InstallersModel::ScanContract scanContract() {
    return scanContractSource() ? scanContractSource()() : InstallersModel::ScanContract{};
}

// Gives a copy of the report, or nothing when the scan was cancelled, brought no result, or its
// result holds another kind of report.
std::optional<InstallerPreviewReport> installerReportOf(const EngineScanOutcome& outcome) {
    if (outcome.cancelled || !outcome.result) return std::nullopt;
    if (const auto* report = std::get_if<InstallerPreviewReport>(&*outcome.result)) return *report;
    return std::nullopt;
}

// The last-cleaned figures of a move that took anything, written where the host records the
// removal (TrashRequest::afterRecord): a move the application quits during still leaves them
// beside its history event, where a continuation on the main thread would never run.
std::function<void(const cleanup::CleanupExecutionReceipt&)> lastCleanRecord(
    std::shared_ptr<pluginkit::PluginSettings> settings, std::vector<apppreviews::InstallerPreviewEntry> chosen) {
    // Owns the chosen entries and shares the settings, so it can run after the model is gone or
    // its report has been replaced.
    return [settings = std::move(settings), chosen = std::move(chosen)](const cleanup::CleanupExecutionReceipt& receipt) {
        const std::set<std::string> succeeded = cleanup::ReceiptRows::succeededPaths(receipt);
        // A move that took nothing leaves the figures of the previous clean standing.
        if (succeeded.empty()) return;
        std::vector<const apppreviews::InstallerPreviewEntry*> removed;
        // Collects pointers into the lambda's own `chosen`, which stays put for the whole call.
        for (const auto& entry : chosen) {
            if (succeeded.contains(entry.path)) removed.push_back(&entry);
        }
        // Seconds since the epoch, with their fraction. The date is written here, after a move;
        // `runScan` does not write it.
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        settings->set(InstallersModel::lastScanDateKey, now);
        // The count is of distinct succeeded paths from the receipt, while the bytes come from the
        // matching entries: a succeeded path without an entry would count as one file and add no
        // bytes.
        settings->set(InstallersModel::lastCleanedCountKey, static_cast<std::int64_t>(succeeded.size()));
        settings->set(InstallersModel::lastCleanedBytesKey, InstallersRules::cleanedBytes(removed));
    };
}

// Paths given twice collapse into one, so counts and sizes built on the set take each file once.
std::set<std::string> pathSet(const QStringList& paths) {
    std::set<std::string> out;
    for (const QString& path : paths) out.insert(path.toStdString());
    return out;
}

}  // namespace

// These keys link the write in `lastCleanRecord` with the reads in the constructor and after a
// move. Values already stored lie under these strings, so a renamed key would no longer find them.
const pluginkit::PluginSettingKey<double> InstallersModel::lastScanDateKey{"lastScanDate", 0.0, {}};
const pluginkit::PluginSettingKey<std::int64_t> InstallersModel::lastCleanedCountKey{"lastCleanedCount", 0, {}};
const pluginkit::PluginSettingKey<std::int64_t> InstallersModel::lastCleanedBytesKey{"lastCleanedBytes", 0, {}};

// A model that already exists keeps its contract until its next reload, which comes at the end of
// a finished scan.
void InstallersModel::setScanContract(ScanContractSource source) { scanContractSource() = std::move(source); }

InstallersModel::InstallersModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent)
    : QObject(parent), m_context(std::move(context)) {
    // Brings back the figures of an earlier session, so the headline can tell of the last clean
    // before anything has run in this one.
    m_lastScanDate = m_context->settings().get(lastScanDateKey);
    m_lastCleanedCount = m_context->settings().get(lastCleanedCountKey);
    m_lastCleanedBytes = m_context->settings().get(lastCleanedBytesKey);
    // Task progress is passed on as the model's own `changed`, so readers of `running()` need to
    // follow one signal only.
    connect(&m_context->tasks().status(), &pluginkit::PluginTaskStatus::currentChanged, this,
            &InstallersModel::changed);
    // Returns at once: until the contract arrives, the place labels and file types come from the
    // member's initial value.
    reloadScanContract();
}

InstallersModel::~InstallersModel() = default;

void InstallersModel::reloadScanContract() {
    // The background step captures nothing and so touches no field of the model; only the second
    // step, which receives the finished contract, writes `m_scanContract`.
    pluginkit::runInBackground(
        this, [] { return scanContract(); },
        [this](ScanContract contract) {
            m_scanContract = std::move(contract);
            Q_EMIT changed();
        },
        pluginkit::BackgroundPriority::Low);
}

// Every replacement of the report must come through here, so that the revision rises with it. It
// does not emit `changed`; the callers do so once the rest of their state is set.
void InstallersModel::setReport(std::optional<InstallerPreviewReport> report) {
    m_report = std::move(report);
    ++m_reportRevision;
}

QFuture<void> InstallersModel::runScan() {
    // The old receipt goes before the task starts, so it stays gone even when the scan is
    // cancelled or fails.
    m_lastReceipt.reset();
    Q_EMIT changed();
    // The task holds its own share of the context and never the model, which may be destroyed
    // while the scan runs.
    auto context = m_context;
    TaskSpec spec{InstallersTexts::fixed(Fixed::ScanTaskTitle), InstallersTexts::fixed(Fixed::ScanTaskDetail), true};
    auto task = m_context->tasks().run<EngineScanOutcome>(
        std::move(spec), [context](TaskHandle<pluginkit::PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            // Waits inside the task for the engine, so the task lasts as long as the scan; the
            // handle's control goes along to the engine.
            return pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::installers(), handle.control()));
        });
    // With `this` as the context object, the continuation runs on the model's thread and is not
    // run once the model is destroyed.
    return task.then(this, [this](TaskOutcome<EngineScanOutcome> outcome) {
        // Only a scan that finished normally replaces the report; anything else keeps the old one.
        if (outcome.kind != TaskOutcome<EngineScanOutcome>::Case::Finished || !outcome.value) return;
        // A task can finish normally and still carry a cancelled outcome or none of this report's
        // type; the old report then stays, but the contract is reloaded all the same.
        if (auto report = installerReportOf(*outcome.value)) {
            setReport(std::move(*report));
            Q_EMIT changed();
        }
        // A place may have appeared or gone since.
        reloadScanContract();
    });
}

// Reads the split's entries, listed paths and known items, but not `skipped`. The entries are
// pointers, so it must be called while what they point to still lives.
pluginkit::TrashRequest InstallersModel::trashRequest(const InstallerRemovalSplit& split) {
    std::vector<scan::ScanItem> knownValues;
    for (const auto* entry : split.entries) knownValues.push_back(entry->scanItem);
    pluginkit::TrashRequest request;
    request.paths = split.listed;
    // The estimate adds up only the paths that have an entry, and takes their reclaimable part.
    request.estimatedBytes = scan::CapacitySummary::aggregate(knownValues).reclaimable;
    request.scope = cleanup::CleanupPlanScope::Installers;
    request.source = scan::ScanItemSource::installerCleanup();
    request.rationale = scan::DeletionRationale::InstallerArtifact;
    request.knownItems = split.knownItems;
    return request;
}

QFuture<void> InstallersModel::runMoveToTrash(std::vector<std::string> paths) {
    // Nothing chosen starts no task and leaves the receipt shown so far; the caller still gets a
    // finished future.
    if (paths.empty()) return QtFuture::makeReadyFuture();
    const InstallerPreviewReport* current = m_report ? &*m_report : nullptr;
    // The split's entries are pointers and are used only before this method returns. The task
    // receives copies, since a new report may take the old one's place while the move runs.
    InstallerRemovalSplit split = InstallersRules::split(current, paths);
    // The entries as they were chosen: what leaves the list is measured from these.
    std::vector<apppreviews::InstallerPreviewEntry> chosen;
    for (const auto* entry : split.entries) chosen.push_back(*entry);
    // Counts the paths as asked for, the ones the split skips included; the receipt needs that
    // total at the end.
    const auto requested = static_cast<std::int64_t>(paths.size());

    auto context = m_context;
    TaskSpec spec{InstallersTexts::fixed(Fixed::TrashTaskTitle), InstallersTexts::fixed(Fixed::TrashTaskDetail), false};
    // `skipped` is moved out of the same split that `trashRequest` reads. That works in either
    // order, because the request takes nothing from `skipped`.
    auto task = m_context->tasks().run<cleanup::CleanupExecutionReceipt>(
        std::move(spec),
        [context, request = trashRequest(split), skipped = std::move(split.skipped), requested,
         record = lastCleanRecord(m_context->settingsObject(), chosen)](
            TaskHandle<pluginkit::PluginTasks::NoItem>&) mutable -> PluginResult<cleanup::CleanupExecutionReceipt> {
            // This receipt stands when every path was skipped: no move is made, yet the page still
            // gets a receipt naming the Trash and the skipped paths.
            cleanup::CleanupExecutionReceipt receipt;
            receipt.destination = scan::CleanupDestination::Trash;
            receipt.estimatedBytesBefore = request.estimatedBytes;
            if (!request.paths.empty()) {
                // Must be set before the request is handed over, since the figures are written
                // during the move and not by the continuation below.
                request.afterRecord = record;
                auto moved = pluginkit::awaitResult(context->trash().moveToTrash(request));
                // An error leaves the task without a receipt, so the continuation below changes
                // neither the list nor the figures.
                if (!moved.ok()) return moved.error();
                // Replaces the whole prepared receipt, its destination and estimate included.
                receipt = moved.value();
            }
            // If the split lists three paths and skips two, the move covers three; here the two
            // are added and five is passed as the number requested.
            return receipt.addingSkipped(skipped, requested);
        });
    return task.then(this, [this](TaskOutcome<cleanup::CleanupExecutionReceipt> outcome) {
        if (outcome.kind != TaskOutcome<cleanup::CleanupExecutionReceipt>::Case::Finished || !outcome.value) return;
        m_lastReceipt = *outcome.value;
        // A file found already gone leaves the list as one that went; only what went counts as cleaned.
        const std::set<std::string> gone = cleanup::ReceiptRows::gonePaths(*outcome.value);
        if (!gone.empty()) {
            // Works on the report as it is now, not as it was when the move began. The new report
            // is complete before `setReport` overwrites the one it is made from.
            setReport(InstallersRules::afterCleanup(m_report ? &*m_report : nullptr, gone, std::chrono::system_clock::now()));
        }
        if (!cleanup::ReceiptRows::succeededPaths(*outcome.value).empty()) {
            // The removal wrote the figures; the page shows what was written.
            m_lastScanDate = m_context->settings().get(lastScanDateKey);
            m_lastCleanedCount = m_context->settings().get(lastCleanedCountKey);
            m_lastCleanedBytes = m_context->settings().get(lastCleanedBytesKey);
        }
        // Emitted even when no file went, because the receipt is new in any case.
        Q_EMIT changed();
    });
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void InstallersModel::scan() { (void)runScan(); }

void InstallersModel::moveToTrash(const QStringList& paths) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) list.push_back(path.toStdString());
    (void)runMoveToTrash(std::move(list));
}

void InstallersModel::cancelTask() { m_context->tasks().cancel(); }

// An empty id is ignored rather than passed to the router.
void InstallersModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

void InstallersModel::setEnglish(bool english) {
    // Setting the same language again emits nothing, which spares the page a rebuild of every
    // text.
    if (english == m_english) return;
    m_english = english;
    Q_EMIT changed();
}

scan::AppResolvedLanguage InstallersModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

// Builds the rows afresh on each call; without a report the list is empty. `descending` affects
// only the order.
QVariantList InstallersModel::rows(bool descending) const {
    QVariantList out;
    if (!m_report) return out;
    const std::string home = QDir::homePath().toStdString();
    for (const auto* entry : InstallersRules::displayOrder(*m_report, descending)) {
        const std::string type = InstallersTexts::typeText(entry->path, language());
        // Shows the allocated size, the space taken on disk, which can differ from the file's
        // length.
        const std::string size = kit::CapacityTexts::measurementDetail(entry->capacity().allocated, language());
        // A file the Trash road would refuse is listed, not offered, with the reason.
        const auto refusal = entry->refusal ? entry->refusal : cleanup::RemovalRefusal::of(entry->scanItem);
        // `isSelectable` alone decides `removable`. The refusal above, the entry's own first and
        // otherwise one derived from its scan item, only supplies the reason, which is empty when
        // there is none.
        const bool removable = kit::ReviewRowRules::isSelectable(entry->scanItem);
        // The page finds these values by their key strings, so a key renamed here must be renamed
        // there too; the compiler does not notice a mismatch.
        out.push_back(QVariantMap{{QStringLiteral("id"), textOf(entry->id)},
                                  {QStringLiteral("removable"), removable},
                                  {QStringLiteral("notRemovable"),
                                   textOf(refusal ? refusal->text().in(language()) : std::string())},
                                  {QStringLiteral("path"), textOf(entry->path)},
                                  // The home folder written "~", as the other pages show places.
                                  {QStringLiteral("displayPath"),
                                   textOf(kit::ReviewRowRules::abbreviatedPath(entry->path, home))},
                                  {QStringLiteral("name"), textOf(entry->name)},
                                  {QStringLiteral("source"), textOf(entry->source)},
                                  {QStringLiteral("type"), textOf(type)},
                                  {QStringLiteral("size"), textOf(size)},
                                  {QStringLiteral("accessibility"),
                                   textOf(entry->name + ". " + entry->source + ". " + type + ". " + size)}});
    }
    return out;
}

// Paths in the report's own order, not the order `rows` shows them in.
QStringList InstallersModel::entryPaths() const {
    QStringList out;
    if (m_report) {
        for (const auto& entry : m_report->entries()) out.push_back(textOf(entry.path));
    }
    return out;
}

// The selection belongs to the caller: the model keeps none, so this and the two selection texts
// below work on the list handed in.
QStringList InstallersModel::narrowed(const QStringList& selected) const {
    std::vector<std::string> chosen;
    for (const QString& path : selected) chosen.push_back(path.toStdString());
    QStringList out;
    for (const auto& path : InstallersRules::narrowedSelection(chosen, m_report ? &*m_report : nullptr)) {
        out.push_back(textOf(path));
    }
    return out;
}

QString InstallersModel::listSubtitle(bool selectionMode) const {
    return m_report ? textOf(InstallersTexts::listSubtitle(*m_report, selectionMode, language())) : QString();
}

QString InstallersModel::selectionDetail(const QStringList& selected) const {
    const auto capacity = InstallersRules::selectionCapacity(m_report ? &*m_report : nullptr, pathSet(selected));
    return textOf(kit::CapacityTexts::selectionDetail(capacity, language()));
}

// Counts the same set of paths that `selectionDetail` measures: a selection of a, b and a again is
// two files in both.
QString InstallersModel::confirmationMessage(const QStringList& selected) const {
    return textOf(InstallersTexts::confirmationMessage(static_cast<std::size_t>(pathSet(selected).size()),
                                                       selectionDetail(selected).toStdString(), language()));
}

QString InstallersModel::sortValue(bool descending) const {
    return textOf(InstallersTexts::fixed(descending ? Fixed::Descending : Fixed::Ascending).in(language()));
}

// An empty map means there is no receipt to show.
QVariantMap InstallersModel::receiptMap() const {
    return m_lastReceipt ? kit::receiptVariant(cleanup::ShownReceipt::of(*m_lastReceipt)) : QVariantMap{};
}

bool InstallersModel::running() const { return m_context->tasks().status().isRunning(); }

// Takes the current time at each read, so wording that depends on it moves on only when the
// headline is read again.
QString InstallersModel::headline() const {
    return textOf(InstallersTexts::headline(m_lastScanDate, m_lastCleanedCount, m_lastCleanedBytes,
                                            std::chrono::system_clock::now(), language()));
}

QString InstallersModel::headerSymbol() const {
    return textOf(std::string(InstallersTexts::headerSymbol(m_lastScanDate)));
}

QString InstallersModel::scanButtonTitle() const {
    return textOf(InstallersTexts::scanButtonTitle(hasReport()).in(language()));
}

// Each field is filled by hand, so a text added to `InstallersPageTexts` also needs its line here
// or it keeps its initial value.
InstallersPageTexts InstallersModel::texts() const {
    const auto in = [this](Fixed text) { return textOf(InstallersTexts::fixed(text).in(language())); };
    InstallersPageTexts out;
    out.pageTitle = in(Fixed::PageTitle);
    out.pageSubtitle = in(Fixed::PageSubtitle);
    out.previewNote = in(Fixed::PreviewNote);
    out.chooseFiles = in(Fixed::ChooseFiles);
    out.doneSelecting = in(Fixed::DoneSelecting);
    out.blockedAction = in(Fixed::BlockedAction);
    out.listTitle = in(Fixed::ListTitle);
    out.contractTitle = in(Fixed::ContractTitle);
    out.fileTypes = in(Fixed::FileTypes);
    out.noAutoDelete = in(Fixed::NoAutoDelete);
    out.confirmFirst = in(Fixed::ConfirmFirst);
    out.toTrashOnly = in(Fixed::ToTrashOnly);
    out.nameColumn = in(Fixed::NameColumn);
    out.sourceColumn = in(Fixed::SourceColumn);
    out.typeColumn = in(Fixed::TypeColumn);
    out.sizeColumn = in(Fixed::SizeColumn);
    out.sortBySize = in(Fixed::SortBySize);
    out.moveToTrash = in(Fixed::MoveToTrash);
    out.confirmTitle = in(Fixed::ConfirmTitle);
    out.cancel = in(Fixed::Cancel);
    return out;
}

// Only places that existed when the contract was read are named: of three places with one missing,
// two labels remain.
QStringList InstallersModel::locationLabels() const {
    QStringList out;
    for (const auto& place : m_scanContract.places) {
        if (place.exists) out.push_back(textOf(place.source.in(language())));
    }
    return out;
}

// Counts the labels and not the contract's places, so the number always agrees with the list
// shown.
QString InstallersModel::contractSubtitle() const {
    return textOf(InstallersTexts::contractSubtitle(static_cast<std::size_t>(locationLabels().size()), language()));
}

// The contract keeps extensions without the dot: "iso" becomes ".iso" here.
QStringList InstallersModel::fileTypes() const {
    QStringList out;
    for (const auto& extension : m_scanContract.extensions) out.push_back(QStringLiteral(".") + textOf(extension));
    return out;
}

// Like the two getters below, gives an empty string before there is a report, so "not scanned yet"
// and "scanned, nothing found" stay apart.
QString InstallersModel::emptyTitle() const {
    return m_report ? textOf(InstallersTexts::emptyTitle(*m_report).in(language())) : QString();
}

QString InstallersModel::emptyText() const {
    return m_report ? textOf(InstallersTexts::emptyText(*m_report).in(language())) : QString();
}

QString InstallersModel::emptySymbol() const {
    return m_report ? textOf(std::string(InstallersTexts::emptySymbol(*m_report))) : QString();
}

// The status belongs to the context's tasks; callers must not delete it or keep it beyond the
// context's life.
pluginkit::PluginTaskStatus* InstallersModel::statusObject() const { return &m_context->tasks().status(); }

}  // namespace sorvi::installers
