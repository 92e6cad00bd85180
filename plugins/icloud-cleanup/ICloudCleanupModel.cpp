/*
 * Keeps one allowed iCloud folder, the listing of its last scan and the receipt of the last
 * removal, and turns them into the texts, rows and paths a page shows. Choosing a folder leads
 * through the grant check into a scan; the scan's listing is what a removal may draw on, and the
 * removal's receipt in turn shortens that listing. Slow work runs in the background or as a plugin
 * task, and its result comes back through continuations bound to the model, which change the
 * members and then emit changed(). A revision count on the folder keeps a late look from bringing
 * back a folder that has been replaced or removed.
 */
#include "plugins/icloud-cleanup/ICloudCleanupModel.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <set>

#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/scan-model/CapacitySummary.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/ICloudFolderGrants.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::icloudcleanup {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::PluginResult;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using Fixed = ICloudCleanupTexts::Fixed;

QString textOf(const std::string& text) { return QString::fromStdString(text); }

// Empty in three cases: the task delivered no value, the scan ended without a result, or the
// result is the report of another kind of scan.
std::optional<ICloudCleanupReport> iCloudReportOf(const std::optional<EngineScanOutcome>& outcome) {
    if (!outcome || !outcome->result) return std::nullopt;
    if (const auto* report = std::get_if<ICloudCleanupReport>(&*outcome->result)) return *report;
    return std::nullopt;
}

// Seconds since the Unix epoch with their fraction, the form in which runScan stores the date of
// the last listing.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A set, so a path selected twice counts once when sizes are added up.
std::set<std::string> pathSet(const QStringList& paths) {
    std::set<std::string> out;
    for (const QString& path : paths) out.insert(path.toStdString());
    return out;
}

}  // namespace

const pluginkit::PluginSettingKey<double> ICloudCleanupModel::lastScanDateKey{"lastScanDate", 0.0, {}};

// Clamps an index that comes from the page instead of failing on it: -1 gives the first filter,
// and with three filters 7 gives the last. The clamp is done on int, before the cast, because a
// negative index cast to size_t would become huge.
ICloudFileFilter filterAt(int index) noexcept {
    return allICloudFileFilters[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(allICloudFileFilters.size()) - 1))];
}

ICloudCleanupModel::ICloudCleanupModel(std::shared_ptr<pluginkit::PluginContext> context,
                                       std::shared_ptr<ICloudFolderGrants> grants, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_grants(std::move(grants)), m_home(QDir::homePath()) {
    // A folder allowed in an earlier run is back once looked at; a grant that no longer holds is not.
    (void)lookAgain();
    // running() and blocked() read this status afresh on each call, so its signals are passed on
    // as changed(); otherwise the page would keep showing the old answers.
    auto& status = m_context->tasks().status();
    connect(&status, &pluginkit::PluginTaskStatus::currentChanged, this, &ICloudCleanupModel::changed);
    connect(&status, &pluginkit::PluginTaskStatus::blockingPluginChanged, this, &ICloudCleanupModel::changed);
}

ICloudCleanupModel::~ICloudCleanupModel() = default;

// Looks up the iCloud Drive folder and, while no folder is set, the grant kept from before. A call
// made during a look gets that look's future, so two looks never run side by side.
QFuture<void> ICloudCleanupModel::lookAgain() {
    if (m_looking) return m_look;
    m_looking = true;
    struct Look {
        std::optional<std::string> drive;
        std::optional<std::string> granted;
    };
    // The worker captures the grants by shared pointer and not the model, so it can outlast the
    // model; the continuation is bound to `this` and does not run once the model is gone. m_folder
    // is read here, on the caller's side, and not in the worker.
    m_look = pluginkit::runInBackground([grants = m_grants, takeGrant = !m_folder] {
                 Look look;
                 look.drive = grants->driveFolder();
                 if (takeGrant) look.granted = grants->resolve();
                 return look;
             })
                 .then(this, [this, revision = m_folderRevision](Look look) {
                     m_looking = false;
                     m_drive = std::move(look.drive);
                     m_driveKnown = true;
                     // The revision catches what the empty m_folder alone would miss. Say a look
                     // starts at revision 0, then a folder is allowed (1) and removed again (2):
                     // m_folder is empty once more, but 0 is not 2, so the grant read earlier is
                     // dropped.
                     if (look.granted && !m_folder && revision == m_folderRevision) m_folder = std::move(look.granted);
                     Q_EMIT changed();
                 });
    return m_look;
}

// Each change of the listing goes through here so that the revision moves with it, also when the
// listing is cleared. It does not emit changed(); callers do that once their other members are up
// to date.
void ICloudCleanupModel::setReport(std::optional<ICloudCleanupReport> report) {
    m_report = std::move(report);
    ++m_reportRevision;
}

// Does nothing while a task runs or the tasks are blocked, because an accepted folder starts a
// scan at once. The future it returns ends only after that scan: each continuation returns a
// future of its own, and unwrap() flattens them into one.
QFuture<void> ICloudCleanupModel::runAuthorize() {
    if (m_context->tasks().current() || m_context->tasks().isBlocked()) return QtFuture::makeReadyFuture();
    // The panel starts at iCloud Drive as last looked at; the look again answers whenever its
    // place does, and never holds up the panel.
    (void)lookAgain();
    auto chosen = m_context->files().chooseFolder(ICloudCleanupTexts::fixed(Fixed::ChooserMessage), m_drive);
    return chosen
        .then(this,
              [this](std::optional<std::string> folder) -> QFuture<void> {
                  // A chooser closed without a choice leaves the folder, the listing and the error
                  // as they were.
                  if (!folder) return QtFuture::makeReadyFuture();
                  // The folder is checked against the location rule off the window's thread.
                  return pluginkit::runInBackground([grants = m_grants, folder = *folder] { return grants->authorize(folder); })
                      .then(this, [this](ICloudGrantResult granted) { return tookGrant(std::move(granted)); })
                      .unwrap();
              })
        .unwrap();
}

// Takes the answer of the grant check back on the model's side. A refusal only sets the error
// text; an accepted folder replaces the old one and is scanned right away.
QFuture<void> ICloudCleanupModel::tookGrant(ICloudGrantResult granted) {
    if (const auto* refusal = std::get_if<ICloudGrantRefusal>(&granted)) {
        // The folder allowed before, and its listing, stay.
        if (refusal->kind != ICloudGrantRefusal::Case::OutsideICloudDrive) {
            // A refusal for any reason but the location carries its own message, which is shown as
            // the cause.
            m_error = ICloudCleanupTexts::notSavedMessage(refusal->message, language());
        } else {
            // A folder outside iCloud Drive gets one of two texts, depending on whether the last
            // look found a Drive at all.
            m_error = ICloudCleanupTexts::fixed(hasICloudDrive() ? Fixed::OutsideICloudDrive
                                                                 : Fixed::NoICloudDrive)
                          .in(language());
        }
        Q_EMIT changed();
        return QtFuture::makeReadyFuture();
    }
    m_folder = std::get<std::string>(granted);
    // Makes a look that is still under way drop the grant it read before this choice.
    ++m_folderRevision;
    // No listing of the previous folder stays on screen.
    setReport(std::nullopt);
    Q_EMIT changed();
    return runScan();
}

// Scans the allowed folder as a plugin task. The receipt of the last removal goes at the start,
// while the previous listing stays until a new one arrives, so a failed scan leaves it on screen.
QFuture<void> ICloudCleanupModel::runScan() {
    const auto folder = m_folder;
    if (!folder) return QtFuture::makeReadyFuture();
    m_lastReceipt.reset();
    Q_EMIT changed();

    // The task body works on copies of the context pointer and the path and never touches the
    // model, which may change or go away meanwhile.
    auto context = m_context;
    TaskSpec spec{ICloudCleanupTexts::fixed(Fixed::ScanTaskTitle), ICloudCleanupTexts::fixed(Fixed::ScanTaskDetail), true};
    auto task = m_context->tasks().run<EngineScanOutcome, pluginkit::PluginTasks::NoItem>(
        std::move(spec), nullptr,
        [context, path = *folder](TaskHandle<pluginkit::PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            // Blocks the task's worker until the engine is done. The task's control is handed on,
            // which ties the engine's scan to this task.
            return pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::iCloud(path), handle.control()));
        });
    return task.then(this, [this](TaskOutcome<EngineScanOutcome> outcome) {
        // A cancelled scan that still delivered a listing shows it.
        if (outcome.kind == TaskOutcome<EngineScanOutcome>::Case::Failed) return;
        auto listed = iCloudReportOf(outcome.value);
        // A scan cancelled before it had a listing ends here, and both the earlier listing and the
        // stored date stay.
        if (!listed) return;
        setReport(std::move(listed));
        m_context->settings().set(lastScanDateKey, secondsNow());
        Q_EMIT changed();
    });
}

// Ignored while a task runs, since a scan or removal may be working in the folder. The folder and
// its listing are dropped only after clear() reports no failure.
void ICloudCleanupModel::removeAuthorization() {
    if (m_context->tasks().current()) return;
    if (const std::optional<std::string> cause = m_grants->clear()) {
        // The grant still holds: the folder stays shown, and the page says why.
        m_error = ICloudCleanupTexts::forgetFailedMessage(*cause, language());
        Q_EMIT changed();
        return;
    }
    m_folder.reset();
    // Without this step a look begun before the removal could put the forgotten folder back.
    ++m_folderRevision;
    setReport(std::nullopt);
    Q_EMIT changed();
}

// Builds the request for files picked from `report`; `sent` should hold only paths that the report
// lists, which runRemoval sees to.
pluginkit::TrashRequest ICloudCleanupModel::trashRequest(const ICloudCleanupReport& report, std::vector<std::string> sent,
                                                         const std::string& folder) {
    // Copied before `sent` is moved into the request below. Being a set, it also keeps a repeated
    // path from counting twice in the estimate.
    const std::set<std::string> chosen(sent.begin(), sent.end());
    // What the scan saw of each chosen file: the host skips one replaced since.
    std::vector<std::shared_ptr<const scan::ScanItem>> known;
    for (const auto& entry : report.entries()) {
        if (!chosen.contains(entry.path)) continue;
        const auto objects = entry.allAccountingObjects();
        // An entry without accounting objects adds no known item, but its path is still sent.
        if (!objects.empty()) known.push_back(std::make_shared<const scan::ScanItem>(objects.front().scanItem));
    }
    pluginkit::TrashRequest request;
    request.paths = std::move(sent);
    request.estimatedBytes = report.capacity(chosen).reclaimable;
    request.scope = cleanup::CleanupPlanScope::ICloud;
    request.source = scan::ScanItemSource::iCloudCleanup();
    request.rationale = scan::DeletionRationale::CloudUserSelected;
    request.knownItems = std::move(known);
    request.route = ICloudCleanupPlugin::removalRoute;
    request.carry(folder);
    return request;
}

// Splits the wanted paths into listed and unlisted ones, sends the listed ones to the Trash as a
// task, and reports both in one receipt. With a and b listed, the paths a, b and x give two sent,
// one skipped and 3 requested.
QFuture<void> ICloudCleanupModel::runRemoval(std::vector<std::string> paths) {
    if (paths.empty()) return QtFuture::makeReadyFuture();
    const auto folder = m_folder;
    if (!folder) return QtFuture::makeReadyFuture();
    // Only listed files are sent on; any other path is answered here as skipped.
    std::set<std::string> listed;
    if (m_report) {
        for (const auto& entry : m_report->entries()) listed.insert(entry.path);
    }
    std::vector<std::string> sent;
    std::vector<cleanup::CleanupItemReceipt> unlisted;
    for (auto& path : paths) {
        if (listed.contains(path)) {
            sent.push_back(std::move(path));
        } else {
            unlisted.push_back({std::move(path), cleanup::CleanupItemResult::Skipped, std::string(notListedReason)});
        }
    }
    // Counted now because both vectors are moved away further down, `sent` into the request and
    // `unlisted` into the continuation.
    const auto requested = static_cast<std::int64_t>(sent.size() + unlisted.size());
    // With nothing listed no task starts; an otherwise empty receipt takes the skipped paths, so
    // the page still shows an answer.
    if (sent.empty()) {
        cleanup::CleanupExecutionReceipt receipt;
        receipt.destination = scan::CleanupDestination::Trash;
        m_lastReceipt = receipt.addingSkipped(unlisted, requested);
        Q_EMIT changed();
        return QtFuture::makeReadyFuture();
    }
    // m_report holds a value here: `sent` can only be non-empty if its paths were found in the
    // report's entries.
    pluginkit::TrashRequest request = trashRequest(*m_report, std::move(sent), *folder);

    auto context = m_context;
    TaskSpec spec{ICloudCleanupTexts::fixed(Fixed::RemovalTaskTitle), ICloudCleanupTexts::fixed(Fixed::RemovalTaskDetail),
                  false};
    auto task = m_context->tasks().run<cleanup::CleanupExecutionReceipt, pluginkit::PluginTasks::NoItem>(
        std::move(spec), nullptr,
        [context, request = std::move(request)](
            TaskHandle<pluginkit::PluginTasks::NoItem>&) -> PluginResult<cleanup::CleanupExecutionReceipt> {
            auto removal = pluginkit::awaitResult(context->trash().moveToTrash(request));
            // Returning the error makes the task end as failed, so the continuation below leaves
            // the listing and the receipt alone.
            if (!removal.ok()) return removal.error();
            return removal.value();
        });
    return task.then(this, [this, unlisted = std::move(unlisted), requested](
                               TaskOutcome<cleanup::CleanupExecutionReceipt> outcome) {
        if (outcome.kind != TaskOutcome<cleanup::CleanupExecutionReceipt>::Case::Finished || !outcome.value) return;
        m_lastReceipt = unlisted.empty() ? *outcome.value : outcome.value->addingSkipped(unlisted, requested);
        // What went and what the removal found already gone leave the list.
        const std::set<std::string> gone = cleanup::ReceiptRows::gonePaths(*outcome.value);
        // Only the host's receipt is consulted, as the unlisted paths were not in the listing to
        // begin with. The listing is checked again because the task ran in between.
        if (!gone.empty() && m_report) setReport(m_report->removing(gone));
        Q_EMIT changed();
    });
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void ICloudCleanupModel::authorize() { (void)runAuthorize(); }

void ICloudCleanupModel::scan() { (void)runScan(); }

void ICloudCleanupModel::moveToTrash(const QStringList& paths) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) list.push_back(path.toStdString());
    (void)runRemoval(std::move(list));
}

// Emits only if an error was set, so dismissing twice causes no needless refresh.
void ICloudCleanupModel::clearAuthorizationError() {
    if (!m_error) return;
    m_error.reset();
    Q_EMIT changed();
}

void ICloudCleanupModel::cancelTask() { m_context->tasks().cancel(); }

void ICloudCleanupModel::openPlugin(const QString& pluginId) {
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

// The texts are built on request in the current language, so changed() is enough to make the page
// read them again.
void ICloudCleanupModel::setEnglish(bool english) {
    if (english == m_english) return;
    m_english = english;
    Q_EMIT changed();
}

scan::AppResolvedLanguage ICloudCleanupModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

QString ICloudCleanupModel::folderPath() const { return m_folder ? textOf(*m_folder) : QString(); }

// Shortens the home folder to "~". With the home /home/you, /home/you/Docs becomes ~/Docs, while
// /home/yours/Docs stays whole because the slash is part of the comparison. A dash stands for no
// folder.
QString ICloudCleanupModel::folderText() const {
    if (!m_folder) return QStringLiteral("—");
    const QString path = textOf(*m_folder);
    if (path == m_home) return QStringLiteral("~");
    if (path.startsWith(m_home + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(m_home.size());
    return path;
}

int ICloudCleanupModel::entryCount() const noexcept {
    return m_report ? static_cast<int>(m_report->entries().size()) : 0;
}

QString ICloudCleanupModel::filterLabel(int filter) const {
    const auto kind = filterAt(filter);
    return textOf(ICloudCleanupTexts::filterLabel(kind, visibleEntries(m_report ? &*m_report : nullptr, kind).size(), language()));
}

// The value of each option is the index that filterAt() understands, so the page can hand it back
// to the other methods here. The 3 has to grow along with the list of filters.
QVariantList ICloudCleanupModel::filterOptions() const {
    QVariantList options;
    for (int filter = 0; filter < 3; ++filter) {
        options.push_back(QVariantMap{{QStringLiteral("value"), filter}, {QStringLiteral("title"), filterLabel(filter)}});
    }
    return options;
}

QVariantList ICloudCleanupModel::entryRows(int filter) const {
    QVariantList rows;
    for (const auto* entry : visibleEntries(m_report ? &*m_report : nullptr, filterAt(filter))) {
        // Needed only for the risk; the other values of the row come from the entry itself.
        const scan::ScanItem item = entry->reviewScanItem();
        QVariantMap row{{QStringLiteral("id"), textOf(entry->path)},
                        {QStringLiteral("path"), textOf(entry->path)},
                        {QStringLiteral("name"), textOf(entry->name())},
                        {QStringLiteral("kind"), QStringLiteral("file")},
                        {QStringLiteral("disposition"), entry->removalRefusal(scan::CleanupDestination::Trash) ? QStringLiteral("blocked") : QStringLiteral("allowed")},
                        {QStringLiteral("rationale"), QStringLiteral("cloudUserSelected")},
                        {QStringLiteral("risk"), textOf(std::string(scan::rawValue(item.risk())))}};
        // A file its road refuses: locked, with the refusal's reason.
        if (const auto refusal = entry->removalRefusal(scan::CleanupDestination::Trash))
            row.insert(QStringLiteral("blockedRationale"), textOf(std::string(scan::rawValue(*refusal))));
        // A size that could not be measured leaves its key out, so the page can tell an unknown
        // size from zero bytes.
        if (auto bytes = entry->capacity().logical.value()) row.insert(QStringLiteral("logicalBytes"), QVariant::fromValue<qint64>(*bytes));
        if (auto bytes = entry->capacity().allocated.value()) row.insert(QStringLiteral("allocatedBytes"), QVariant::fromValue<qint64>(*bytes));
        rows.push_back(row);
    }
    return rows;
}

// Includes the files that can't be moved to the Trash; offeredPaths() gives the same list without
// them.
QStringList ICloudCleanupModel::entryPaths(int filter) const {
    QStringList paths;
    for (const auto* entry : visibleEntries(m_report ? &*m_report : nullptr, filterAt(filter))) paths.push_back(textOf(entry->path));
    return paths;
}

QStringList ICloudCleanupModel::offeredPaths(int filter) const {
    QStringList paths;
    for (const auto* entry : visibleEntries(m_report ? &*m_report : nullptr, filterAt(filter)))
        if (!entry->removalRefusal(scan::CleanupDestination::Trash)) paths.push_back(textOf(entry->path));
    return paths;
}

QString ICloudCleanupModel::listSubtitle(int filter) const {
    if (!m_report) return {};
    return textOf(ICloudCleanupTexts::listSubtitle(*m_report, visibleEntries(&*m_report, filterAt(filter)).size(), language()));
}

// Cuts a selection down to what can still be removed, in the order of the listing and whatever the
// filter. If a, b and c are selected, a has left the listing and c is refused, only b remains.
QStringList ICloudCleanupModel::narrowed(const QStringList& selected) const {
    const std::set<std::string> chosen = pathSet(selected);
    QStringList out;
    if (!m_report) return out;
    for (const auto& entry : m_report->entries()) {
        if (chosen.contains(entry.path) && !entry.removalRefusal(scan::CleanupDestination::Trash)) out.push_back(textOf(entry.path));
    }
    return out;
}

// Without a listing the totals are an exact zero rather than unknown.
QString ICloudCleanupModel::selectionDetail(const QStringList& selected) const {
    scan::CapacitySummary capacity{scan::ByteMeasurement::exact(0), scan::ByteMeasurement::exact(0),
                                   scan::AggregateReclaimable::exact(0)};
    if (m_report) capacity = m_report->capacity(pathSet(selected));
    return textOf(ICloudCleanupTexts::selectionDetail(capacity, language()));
}

// The count is the length of the list as passed, whereas the sizes are worked out from a set of
// its paths. The two agree when the list has been through narrowed().
QString ICloudCleanupModel::confirmationMessage(const QStringList& selected) const {
    return textOf(ICloudCleanupTexts::confirmationMessage(static_cast<std::size_t>(selected.size()),
                                                          selectionDetail(selected).toStdString(), language()));
}

QVariantMap ICloudCleanupModel::receiptMap() const {
    return m_lastReceipt ? kit::receiptVariant(cleanup::ShownReceipt::of(*m_lastReceipt)) : QVariantMap{};
}

QString ICloudCleanupModel::authorizationError() const { return m_error ? textOf(*m_error) : QString(); }

bool ICloudCleanupModel::running() const { return m_context->tasks().status().isRunning(); }

bool ICloudCleanupModel::blocked() const { return m_context->tasks().status().isBlocked(); }

QString ICloudCleanupModel::scanTitle() const { return textOf(ICloudCleanupTexts::scanTitle(hasReport()).in(language())); }

QVariantList ICloudCleanupModel::metrics() const {
    QVariantList out;
    if (!m_report) return out;
    for (const auto& metric : ICloudCleanupTexts::metrics(*m_report, language())) {
        out.push_back(QVariantMap{{QStringLiteral("title"), textOf(metric.title)},
                                  {QStringLiteral("value"), textOf(metric.value)},
                                  {QStringLiteral("detail"), textOf(metric.detail)},
                                  {QStringLiteral("systemImage"), textOf(metric.systemImage)}});
    }
    return out;
}

QString ICloudCleanupModel::emptyListSubtitle() const {
    return m_report ? textOf(ICloudCleanupTexts::emptyListSubtitle(*m_report).in(language())) : QString();
}

// Filled anew on each call in the current language. A field added to ICloudCleanupPageTexts needs
// its line here, or the page gets it empty.
ICloudCleanupPageTexts ICloudCleanupModel::texts() const {
    const auto in = [this](Fixed text) { return textOf(ICloudCleanupTexts::fixed(text).in(language())); };
    ICloudCleanupPageTexts out;
    out.pageTitle = in(Fixed::PageTitle);
    out.pageSubtitle = in(Fixed::PageSubtitle);
    out.inviteTitle = in(Fixed::InviteTitle);
    out.inviteText = in(Fixed::InviteText);
    out.accessRemovable = in(Fixed::AccessRemovable);
    out.confirmDeletion = in(Fixed::ConfirmDeletion);
    out.chooseFolder = in(Fixed::ChooseFolder);
    out.changeFolder = in(Fixed::ChangeFolder);
    out.removeAccess = in(Fixed::RemoveAccess);
    out.scanning = in(Fixed::Scanning);
    out.allowedFolder = in(Fixed::AllowedFolder);
    out.blockedAction = in(Fixed::BlockedAction);
    out.progressTitle = in(Fixed::ProgressTitle);
    out.progressSubtitle = in(Fixed::ProgressSubtitle);
    out.savedTitle = in(Fixed::SavedTitle);
    out.savedText = in(Fixed::SavedText);
    out.nothingTitle = in(Fixed::NothingTitle);
    out.filterEmptyTitle = in(Fixed::FilterEmptyTitle);
    out.filterEmptyText = in(Fixed::FilterEmptyText);
    out.listTitle = in(Fixed::ListTitle);
    out.moveToTrash = in(Fixed::MoveToTrash);
    out.confirmationTitle = in(Fixed::ConfirmationTitle);
    out.cancel = in(Fixed::Cancel);
    out.alertTitle = in(Fixed::AlertTitle);
    out.ok = in(Fixed::OK);
    out.noICloudDrive = in(Fixed::NoICloudDrive);
    out.noICloudDriveTitle = in(Fixed::NoICloudDriveTitle);
    out.noICloudDriveText = in(Fixed::NoICloudDriveText);
    return out;
}

// True until the first look has ended, so the page does not say that iCloud Drive is missing
// before anyone has checked.
bool ICloudCleanupModel::hasICloudDrive() const { return !m_driveKnown || m_drive.has_value(); }

// Asks the whole listing through the CloudOnly filter, so the answer does not depend on the filter
// the page shows.
bool ICloudCleanupModel::hasCloudOnlyFiles() const {
    return !visibleEntries(m_report ? &*m_report : nullptr, ICloudFileFilter::CloudOnly).empty();
}

// The status belongs to the context's tasks. The caller must not delete it, and the model keeps
// the context alive for as long as it lives itself.
pluginkit::PluginTaskStatus* ICloudCleanupModel::statusObject() const { return &m_context->tasks().status(); }

}  // namespace sorvi::icloudcleanup
