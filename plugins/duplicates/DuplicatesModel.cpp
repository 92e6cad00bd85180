/*
 * Backs the duplicates page: it scans a folder for groups of equal files, lets the user change
 * which copy stays, and moves chosen copies to the Trash. Scans and moves run as plugin tasks;
 * their continuations come back to this object, replace the report through setReport and then emit
 * changed. The report and the last receipt are the state those steps share, and a scan or a new
 * folder clears both. The selection is not kept here: the page passes its list of paths in and
 * receives the new list back. The other methods format the report in the current language.
 */
#include "plugins/duplicates/DuplicatesModel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <set>

#include "core/cleanup/ReceiptRows.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/scan-model/SizeText.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/duplicates/DuplicatesPlugin.h"
#include "plugins/duplicates/DuplicatesRules.h"
#include "plugins/duplicates/DuplicatesTexts.h"
#include "ui-kit/qml/ReceiptVariant.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::duplicates {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::PluginResult;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using Fixed = DuplicatesTexts::Fixed;

QString textOf(const std::string& text) { return QString::fromStdString(text); }

// A path listed twice counts once from here on, which the counts in the confirmation texts rely
// on.
Selection selectionOf(const QStringList& paths) {
    Selection out;
    for (const QString& path : paths) out.insert(path.toStdString());
    return out;
}

// The order is the one Selection iterates in, not the order in which the page listed the paths.
QStringList listOf(const Selection& paths) {
    QStringList out;
    for (const auto& path : paths) out.push_back(textOf(path));
    return out;
}

// Moves the report out of the outcome: a report of many groups is costly to copy.
std::optional<DuplicateScanReport> duplicateReportOf(std::optional<EngineScanOutcome>&& outcome) {
    // Three cases end in nothing: no outcome, an outcome without a result, and a result of another
    // kind of scan. runScan treats them alike.
    if (!outcome || !outcome->result) return std::nullopt;
    if (auto* report = std::get_if<DuplicateScanReport>(&*outcome->result)) return std::move(*report);
    return std::nullopt;
}

}  // namespace

// Goes from the most specific answer to the least: the user's own Downloads folder, then
// "Downloads" under the home folder, then the same under a home taken from the environment alone,
// and "/" when no home is known. With the home /home/you the second step gives
// /home/you/Downloads. Nothing here checks that the folder exists.
std::string DuplicatesModel::defaultScanPath() {
    const auto environment = platform::processEnvironment();
    if (auto layout = platform::HomeLayout::forThisMachine(environment)) {
        if (auto downloads = layout->userFolder(platform::UserFolder::Downloads)) return *downloads;
        return platform::appendComponent(layout->home(), "Downloads");
    }
    const auto folders = platform::UserFolders::fromEnvironment(environment);
    return folders ? platform::appendComponent(folders->home, "Downloads") : std::string("/");
}

DuplicatesModel::DuplicatesModel(std::shared_ptr<pluginkit::PluginContext> context, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_scanPath(defaultScanPath()) {
    // Passes each change of the task status on as changed, so that what the page reads through
    // running() is refreshed along with the rest.
    connect(&m_context->tasks().status(), &pluginkit::PluginTaskStatus::currentChanged, this,
            &DuplicatesModel::changed);
}

DuplicatesModel::~DuplicatesModel() = default;

// Replaces the report and counts the change, but does not emit changed: callers do that once their
// other fields are settled, so the page never sees a half-made state.
void DuplicatesModel::setReport(std::optional<DuplicateScanReport> report) {
    m_report = std::move(report);
    ++m_reportRevision;
    auto identities = DuplicatesRules::groupIdentities(m_report ? &*m_report : nullptr);
    // The first counter rises on every call, this one only when the groups' identities differ from
    // the last ones. A reader can thus tell a new set of groups from a change within the same
    // groups. No report is compared too, through the null pointer above.
    if (identities != m_identities) {
        m_identities = std::move(identities);
        ++m_identityRevision;
    }
}

QFuture<void> DuplicatesModel::runChooseFolder() {
    auto answer = m_context->files().chooseFolder(DuplicatesTexts::fixed(Fixed::FolderMessage), m_scanPath);
    // With this object as context the continuation runs in its thread, and Qt cancels it if the
    // model is destroyed first.
    return answer.then(this, [this](std::optional<std::string> chosen) {
        // A dismissed dialog leaves folder, report and receipt as they were.
        if (!chosen) return;
        m_scanPath = std::move(*chosen);
        // Report, receipt and problem all speak of the folder before, so they go together.
        // Choosing the same folder again clears them as well.
        setReport(std::nullopt);
        m_lastReceipt.reset();
        m_context->tasks().clearProblem();
        Q_EMIT changed();
    });
}

QFuture<void> DuplicatesModel::runScan() {
    m_lastReceipt.reset();
    // Put aside for the case that the scan fails. Moving out of an optional leaves it engaged with
    // an emptied value, so the setReport below is needed to make it truly empty.
    std::optional<DuplicateScanReport> previous = std::move(m_report);
    setReport(std::nullopt);
    Q_EMIT changed();
    // The work gets its own copies of the context and the folder and never touches the model,
    // which may change or be gone while the scan runs.
    auto context = m_context;
    const std::string folder = m_scanPath;
    TaskSpec spec{DuplicatesTexts::fixed(Fixed::ScanTaskTitle), DuplicatesTexts::fixed(Fixed::ScanTaskDetail), true};
    auto task = m_context->tasks().run<EngineScanOutcome>(
        std::move(spec),
        [context, folder](TaskHandle<pluginkit::PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            return pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::duplicateFiles(folder), handle.control()));
        });
    // Mutable because the report put aside is moved out again when it is needed.
    return task.then(this, [this, previous = std::move(previous)](TaskOutcome<EngineScanOutcome> outcome) mutable {
        // A cancelled scan still publishes the groups it confirmed; a failure brings back the
        // report from before.
        std::optional<EngineScanOutcome> scanned;
        if (outcome.kind != TaskOutcome<EngineScanOutcome>::Case::Failed) scanned = std::move(outcome.value);
        auto report = duplicateReportOf(std::move(scanned));
        // A result that held no duplicates report falls back just as a failure does. After a
        // failed first scan the fallback is empty too, and the page stays without a report.
        setReport(report ? std::move(report) : std::move(previous));
        Q_EMIT changed();
    });
}

// Changes the kept copy of one group in the report and returns the group as it is afterwards, or
// nothing when there is no report or no group with that id.
std::optional<DuplicateGroup> DuplicatesModel::keep(const std::string& path, const std::string& groupId) {
    if (!m_report) return std::nullopt;
    auto found = std::find_if(m_report->groups.begin(), m_report->groups.end(),
                              [&](const DuplicateGroup& group) { return group.id == groupId; });
    if (found == m_report->groups.end()) return std::nullopt;
    DuplicateGroup updated = found->keeping(path);
    // The edit is made on a copy, so that the change goes through setReport and its counters. The
    // iterator still points into the old report, hence the index: a match in the third group gives
    // 2.
    DuplicateScanReport next = *m_report;
    next.groups[static_cast<std::size_t>(found - m_report->groups.begin())] = updated;
    setReport(std::move(next));
    Q_EMIT changed();
    return updated;
}

// Turns the chosen paths and the groups they came from into one request that carries everything
// the removal needs, so the work can run without the model.
pluginkit::TrashRequest DuplicatesModel::trashRequest(std::vector<std::string> paths, std::vector<DuplicateGroup> groups) {
    // The host's duplicates route checks every path against these groups right before removal
    // and answers the refused ones itself.
    pluginkit::TrashRequest request;
    // Has to come before the paths and groups are moved into the request at the end.
    request.estimatedBytes = DuplicatesRules::estimate(groups, Selection(paths.begin(), paths.end()));
    request.scope = cleanup::CleanupPlanScope::Duplicates;
    request.source = scan::ScanItemSource::duplicateCleanup();
    request.rationale = scan::DeletionRationale::DuplicateContent;
    request.route = DuplicatesPlugin::removalRoute;
    // A set, because each member of each group is looked up in it.
    const std::set<std::string> chosen(paths.begin(), paths.end());
    for (const auto& group : groups) {
        for (const auto& member : group.members) {
            // Only paths found in a group get a known item. A path in no group still travels in
            // the request's paths, for the route to judge.
            if (chosen.contains(member.path))
                request.knownItems.push_back(std::make_shared<const scan::ScanItem>(group.memberScanItem(member)));
        }
    }
    request.paths = std::move(paths);
    request.carry(std::move(groups));
    return request;
}

// Does nothing, and returns a finished future, when no path is given or there is no report to
// check the paths against.
QFuture<void> DuplicatesModel::runMoveToTrash(std::vector<std::string> paths) {
    if (paths.empty() || !m_report) return QtFuture::makeReadyFuture();
    auto context = m_context;
    TaskSpec spec{DuplicatesTexts::fixed(Fixed::TrashTaskTitle), DuplicatesTexts::fixed(Fixed::TrashTaskDetail), false};
    auto task = m_context->tasks().run<cleanup::CleanupExecutionReceipt>(
        std::move(spec),
        [context, request = trashRequest(std::move(paths), m_report->groups)](
            TaskHandle<pluginkit::PluginTasks::NoItem>&) -> PluginResult<cleanup::CleanupExecutionReceipt> {
            auto moved = pluginkit::awaitResult(context->trash().moveToTrash(request));
            // Returned as the task's error, so the continuation below finds an outcome that is not
            // Finished.
            if (!moved.ok()) return moved.error();
            return moved.value();
        });
    return task.then(this, [this](TaskOutcome<cleanup::CleanupExecutionReceipt> outcome) {
        // Any other end leaves the report and the earlier receipt untouched; the receipt is not
        // cleared when a move starts, unlike in a scan.
        if (outcome.kind != TaskOutcome<cleanup::CleanupExecutionReceipt>::Case::Finished || !outcome.value) return;
        m_lastReceipt = *outcome.value;
        // A copy found already gone leaves its group as one that went: a group left with one
        // copy is no group of duplicates any more, and that copy is nothing to reclaim.
        const std::set<std::string> gone = cleanup::ReceiptRows::gonePaths(*outcome.value);
        // The report of now, not the captured one: a keep change made meanwhile survives.
        if (m_report && !gone.empty()) {
            // With three copies of which one went, the group stays with two; with two gone it is
            // dropped.
            setReport(DuplicatesRules::withGroups(*m_report, DuplicatesRules::remainingGroups(m_report->groups, gone)));
        }
        // Emitted even when no file went, since the receipt is new either way.
        Q_EMIT changed();
    });
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void DuplicatesModel::scan() { (void)runScan(); }

void DuplicatesModel::chooseFolder() { (void)runChooseFolder(); }

void DuplicatesModel::moveToTrash(const QStringList& paths) {
    std::vector<std::string> list;
    for (const QString& path : paths) list.push_back(path.toStdString());
    (void)runMoveToTrash(std::move(list));
}

void DuplicatesModel::cancelTask() { m_context->tasks().cancel(); }

void DuplicatesModel::openPlugin(const QString& pluginId) {
    // An empty id is ignored, so the page may pass one on without checking.
    if (!pluginId.isEmpty()) m_context->router().open(pluginkit::PluginID(pluginId.toStdString()), std::nullopt);
}

QStringList DuplicatesModel::defaultSelection() const {
    QStringList out;
    // Here and in the methods below the rules take a pointer, and null stands for having no
    // report.
    for (const auto& path : DuplicatesRules::defaultTrashSelection(m_report ? &*m_report : nullptr)) out.push_back(textOf(path));
    return out;
}

// Changes nothing in the model: the page has to store the returned list as its new selection.
QStringList DuplicatesModel::toggled(const QString& path, const QStringList& selected) const {
    return listOf(DuplicatesRules::toggleInReport(m_report ? &*m_report : nullptr, path.toStdString(), selectionOf(selected)));
}

// Makes another copy the kept one and returns the selection adjusted to it. Without a report, or
// with a group id the report does not hold, the selection comes back as it was.
QStringList DuplicatesModel::keepCopy(const QString& path, const QString& groupId, const QStringList& selected) {
    if (!m_report) return selected;
    const auto shown = std::find_if(m_report->groups.begin(), m_report->groups.end(),
                                    [&](const DuplicateGroup& g) { return g.id == groupId.toStdString(); });
    if (shown == m_report->groups.end()) return selected;
    // Copied because keep() replaces the report, after which the iterator no longer points at
    // anything. The rules need the group from both before and after the change to adjust the
    // selection.
    const DuplicateGroup before = *shown;
    const auto updated = keep(path.toStdString(), groupId.toStdString());
    if (!updated) return selected;
    return listOf(DuplicatesRules::afterKeep(before, *updated, selectionOf(selected)));
}

QStringList DuplicatesModel::narrowed(const QStringList& selected) const {
    return listOf(DuplicatesRules::narrowedToMembers(m_report ? &*m_report : nullptr, selectionOf(selected)));
}

// Builds what the page shows of one group under the given selection. The rows depend on that
// selection, so they have to be asked for again whenever it changes.
QVariantMap DuplicatesModel::group(int index, const QStringList& selected) const {
    // An index left over from a longer report gives an empty map instead of reading past the end.
    if (!m_report || index < 0 || index >= groupCount()) return {};
    const DuplicateGroup& g = m_report->groups[static_cast<std::size_t>(index)];
    const Selection selection = selectionOf(selected);
    const auto lang = language();
    const std::string home = homePath().toStdString();
    QVariantList rows;
    for (const auto& member : g.members) {
        const bool kept = DuplicatesRules::isKeptCopy(g, member.path);
        // Depends on the selection as well as on the copy: a row is selectable exactly when there
        // is no reason against it, and the reason's text is empty then.
        const auto reason = DuplicatesRules::unselectableReason(g, member.path, selection);
        // For display alone. The "path" value stays complete, since selection, keepCopy and
        // moveToTrash compare full paths.
        const std::string shownPath = kit::ReviewRowRules::abbreviatedPath(member.path, home);
        QVariantMap row{{QStringLiteral("id"), textOf(member.id)},
                        {QStringLiteral("path"), textOf(member.path)},
                        {QStringLiteral("shownPath"), textOf(shownPath)},
                        {QStringLiteral("name"), textOf(member.name())},
                        {QStringLiteral("size"), textOf(scan::SizeText::bytes(member.byteCount))},
                        {QStringLiteral("modified"),
                         member.modificationDate ? textOf(DuplicatesTexts::modified(*member.modificationDate, lang)) : QString()},
                        {QStringLiteral("kept"), kept},
                        {QStringLiteral("selected"), selection.contains(member.path)},
                        {QStringLiteral("selectable"), !reason.has_value()},
                        // Locked: its removal road refuses it, so it stays whatever is chosen.
                        {QStringLiteral("locked"), member.removalRefusal.has_value()},
                        {QStringLiteral("reason"), reason ? textOf(reason->in(lang)) : QString()},
                        {QStringLiteral("tooltip"), textOf(DuplicatesTexts::markTooltip(kept).in(lang))},
                        {QStringLiteral("label"), textOf(DuplicatesTexts::rowLabel(member, kept, shownPath, lang))}};
        rows.push_back(row);
    }
    // The keys here and in the rows are read by name from QML, where a key that is missing yields
    // undefined and not an error at build time.
    return {{QStringLiteral("id"), textOf(g.id)},
            {QStringLiteral("copies"), textOf(DuplicatesTexts::copies(g.copyCount(), lang))},
            {QStringLiteral("space"), textOf(DuplicatesTexts::space(g.reclaimableBytes, g.uniqueIdentityCount(), lang))},
            {QStringLiteral("keepReason"), textOf(DuplicatesTexts::keepReason(g, lang))},
            {QStringLiteral("ambiguous"), g.isAmbiguous()},
            {QStringLiteral("clones"), g.hasPartiallySharedCopies()},
            {QStringLiteral("rows"), rows}};
}

// Lists the paths of the first groups, up to the limit, as one flat run in the order of the
// report: a limit of 2 over groups of 3, 2 and 4 copies gives five paths.
QStringList DuplicatesModel::keyboardIds(int limit) const {
    QStringList out;
    if (!m_report) return out;
    // Negative limits become 0 before the cast, since -1 as an unsigned size would mean every
    // group. The minimum keeps a limit beyond the last group from reading past it.
    const auto shown = std::min<std::size_t>(static_cast<std::size_t>(std::max(limit, 0)), m_report->groups.size());
    for (std::size_t i = 0; i < shown; ++i) {
        for (const auto& member : m_report->groups[i].members) out.push_back(textOf(member.path));
    }
    return out;
}

// Gives the position of the first group that holds the path, counted from 0, or -1 for an empty
// path, an unknown one or no report.
int DuplicatesModel::groupIndexOf(const QString& path) const {
    if (!m_report || path.isEmpty()) return -1;
    const std::string wanted = path.toStdString();
    for (std::size_t i = 0; i < m_report->groups.size(); ++i) {
        for (const auto& member : m_report->groups[i].members) {
            if (member.path == wanted) return static_cast<int>(i);
        }
    }
    return -1;
}

// Works on the number of groups, not of files. Negative limits count as 0, as in keyboardIds.
int DuplicatesModel::shownAfterMore(int limit) const {
    return static_cast<int>(DuplicatesRules::shownAfterMore(static_cast<std::size_t>(std::max(limit, 0)),
                                                            static_cast<std::size_t>(groupCount())));
}

int DuplicatesModel::moreOffered(int limit) const {
    return static_cast<int>(DuplicatesRules::moreOffered(static_cast<std::size_t>(std::max(limit, 0)),
                                                         static_cast<std::size_t>(groupCount())));
}

QString DuplicatesModel::showMoreText(int limit) const {
    // Takes its number from moreOffered, so the text and the value the page can read separately
    // agree.
    return textOf(DuplicatesTexts::showMore(static_cast<std::size_t>(moreOffered(limit)), language()));
}

QVariant DuplicatesModel::selectionDetail(const QStringList& selected) const {
    const auto detail = DuplicatesTexts::selectionDetail(selectionOf(selected).size(), language());
    // No detail is an invalid variant, which QML sees as undefined and can tell from an empty
    // text.
    return detail ? QVariant(textOf(*detail)) : QVariant();
}

QString DuplicatesModel::confirmationMessage(const QStringList& selected) const {
    return textOf(DuplicatesTexts::confirmationMessage(selectionOf(selected).size(), language()));
}

void DuplicatesModel::setEnglish(bool english) {
    // Without this check, setting the same language again would make the page read all its values
    // anew.
    if (english == m_english) return;
    m_english = english;
    Q_EMIT changed();
}

scan::AppResolvedLanguage DuplicatesModel::language() const noexcept {
    return m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

QVariantMap DuplicatesModel::receiptMap() const {
    // An empty map means there is no receipt: before the first move, and after a scan has started
    // or a folder was chosen.
    return m_lastReceipt ? kit::receiptVariant(cleanup::ShownReceipt::of(*m_lastReceipt)) : QVariantMap{};
}

bool DuplicatesModel::running() const { return m_context->tasks().status().isRunning(); }

QString DuplicatesModel::scanButtonTitle() const {
    return textOf(DuplicatesTexts::scanButtonTitle(hasReport()).in(language()));
}

// Filled afresh on each call, in the language of that moment. A field added to DuplicatesPageTexts
// needs its own line here, or it stays empty on the page.
DuplicatesPageTexts DuplicatesModel::texts() const {
    const auto in = [this](Fixed text) { return textOf(DuplicatesTexts::fixed(text).in(language())); };
    DuplicatesPageTexts out;
    out.pageTitle = in(Fixed::PageTitle);
    out.pageSubtitle = in(Fixed::PageSubtitle);
    out.headerTitle = in(Fixed::HeaderTitle);
    out.headerNote = in(Fixed::HeaderNote);
    out.chooseFolder = in(Fixed::ChooseFolder);
    out.blockedAction = in(Fixed::BlockedAction);
    out.progressTitle = in(Fixed::ProgressTitle);
    out.progressSubtitle = in(Fixed::ProgressSubtitle);
    out.contractTitle = in(Fixed::ContractTitle);
    out.contractSubtitle = in(Fixed::ContractSubtitle);
    out.tagUserFolder = in(Fixed::TagUserFolder);
    out.tagExcludes = in(Fixed::TagExcludes);
    out.tagStages = in(Fixed::TagStages);
    out.tagKeepOne = in(Fixed::TagKeepOne);
    out.defaultKeepNote = in(Fixed::DefaultKeepNote);
    out.groupsTile = in(Fixed::GroupsTile);
    out.reclaimableTile = in(Fixed::ReclaimableTile);
    out.reclaimableDetail = in(Fixed::ReclaimableDetail);
    out.filesCheckedTile = in(Fixed::FilesCheckedTile);
    out.groupsTitle = in(Fixed::GroupsTitle);
    out.moveToTrash = in(Fixed::MoveToTrash);
    out.confirmTitle = in(Fixed::ConfirmTitle);
    out.cancel = in(Fixed::Cancel);
    out.keepBadge = in(Fixed::KeepBadge);
    out.keepThis = in(Fixed::KeepThis);
    out.keepThisHelp = in(Fixed::KeepThisHelp);
    out.cloneNotice = in(Fixed::CloneNotice);
    out.quickLook = in(Fixed::QuickLook);
    return out;
}

QString DuplicatesModel::extraCopies() const {
    return m_report ? textOf(DuplicatesTexts::extraCopies(m_report->duplicateFileCount(), language())) : QString();
}

QString DuplicatesModel::reclaimableText() const {
    // The total over all groups, whatever the page has selected.
    return m_report ? textOf(scan::SizeText::bytes(m_report->totalReclaimableBytes())) : QString();
}

QString DuplicatesModel::scopeDetail() const {
    return m_report ? textOf(DuplicatesTexts::scopeDetail(*m_report, language())) : QString();
}

QString DuplicatesModel::groupsSubtitle() const {
    return m_report ? textOf(DuplicatesTexts::groupsSubtitle(m_report->groups.size(), m_report->totalReclaimableBytes(), language()))
                    : QString();
}

QString DuplicatesModel::emptyTitle() const {
    // Title, subtitle and symbol each ask for the same empty state and take one part of it, so
    // they match as long as all three pass the same report. Without a report an empty one stands
    // in for it.
    return textOf(DuplicatesTexts::emptyState(m_report ? *m_report : DuplicateScanReport{}, language()).title);
}

QString DuplicatesModel::emptySubtitle() const {
    return textOf(DuplicatesTexts::emptyState(m_report ? *m_report : DuplicateScanReport{}, language()).subtitle);
}

QString DuplicatesModel::emptySymbol() const {
    return textOf(DuplicatesTexts::emptyState(m_report ? *m_report : DuplicateScanReport{}, language()).symbol);
}

// Writes the groups as an array of arrays of full paths on one line, such as
// [["/a/x","/b/x"],["/a/y","/c/y"]]. Without a report it is []. Which copy is kept is not part of
// it.
QString DuplicatesModel::groupsJson() const {
    QJsonArray groups;
    if (m_report) {
        for (const auto& group : m_report->groups) {
            QJsonArray members;
            for (const auto& member : group.members) members.push_back(textOf(member.path));
            groups.push_back(members);
        }
    }
    return QString::fromUtf8(QJsonDocument(groups).toJson(QJsonDocument::Compact));
}

// The status belongs to the context, which the model keeps alive through its shared pointer; the
// caller must not delete it.
pluginkit::PluginTaskStatus* DuplicatesModel::statusObject() const { return &m_context->tasks().status(); }

// The prefix that group() shortens its shown paths by. The default scan folder finds its home by
// another way, through the platform layer.
QString DuplicatesModel::homePath() const { return QDir::homePath(); }

}  // namespace sorvi::duplicates
