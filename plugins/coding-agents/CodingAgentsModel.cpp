/*
 * Runs scans and cleans of coding agent data as tasks and holds what the page shows from them: the
 * report, the receipts, the retention period and the last clean's figures. A scan fills m_report,
 * which cleans and lookInside need and do nothing without. A clean goes through cleanWith, which
 * hands the task copies of what it needs, and ends in applyClean, which updates the model's state.
 * trashSessions takes the same path for single sessions. Signals go out after the state has
 * changed, so a reader finds the new value.
 */
#include "plugins/coding-agents/CodingAgentsModel.h"

#include <QPointer>
#include <QFuture>

#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <variant>

#include "core/cleanup/ReceiptRows.h"
#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/coding-agents/CodingAgentsTexts.h"
#include "plugins/editor-chats/CursorChatsModel.h"

namespace sorvi::codingagentsfeature {

namespace {

using pluginkit::EngineScanOutcome;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The last-clean figures of one clean of `entries`, written where the host records each of its
// removals (TrashRequest::afterRecord): every removal adds its receipt and the figures of what
// the clean removed so far are written, so a clean the application quits during still leaves
// them beside its history events, where a continuation on the main thread would never run.
std::function<void(const CleanupExecutionReceipt&)> lastCleanRecord(std::shared_ptr<pluginkit::PluginSettings> settings,
                                                                    std::vector<CodingAgentEntry> entries) {
    // Copies of the returned function share one Recorded, so the deletion and the Trash step of a
    // clean add to the same list. If the deletion frees 100 bytes and the Trash step 50, the first
    // call writes 100 and the second 150.
    struct Recorded {
        std::mutex lock;
        std::vector<CleanupExecutionReceipt> receipts;
    };
    return [settings = std::move(settings), entries = std::move(entries),
            recorded = std::make_shared<Recorded>()](const CleanupExecutionReceipt& receipt) {
        std::optional<CleanResult> result;
        {
            const std::lock_guard guard(recorded->lock);
            recorded->receipts.push_back(receipt);
            result = cleanResult(entries, recorded->receipts);
        }
        // A clean that removed nothing, or only met paths already gone, leaves the figures of the
        // earlier clean in place.
        if (!result || result->removed.empty()) return;
        settings->set(CodingAgentsModel::lastCleanDateKey, secondsNow());
        settings->set(CodingAgentsModel::lastCleanedBytesKey, result->freedBytes);
    };
}

}  // namespace

const pluginkit::PluginSettingKey<std::int64_t> CodingAgentsModel::retentionDaysKey{"retentionDays",
                                                                                    kDefaultRetentionDays, {}};
const pluginkit::PluginSettingKey<double> CodingAgentsModel::lastCleanDateKey{"lastCleanDate", 0.0, {}};
const pluginkit::PluginSettingKey<std::int64_t> CodingAgentsModel::lastCleanedBytesKey{"lastCleanedBytes", 0, {}};

CodingAgentsModel::CodingAgentsModel(std::shared_ptr<pluginkit::PluginContext> context, CleanChecks checks,
                                     QObject* parent)
    : QObject(parent),
      m_context(std::move(context)),
      m_protectionList(m_context->protectionList()),
      m_checks(std::move(checks)) {
    pluginkit::PluginSettings& settings = m_context->settings();
    m_retentionDays = acceptedRetention(settings.get(retentionDaysKey));
    m_figures.lastCleanDate = settings.get(lastCleanDateKey);
    m_figures.lastCleanedBytes = settings.get(lastCleanedBytesKey);
}

CodingAgentsModel::~CodingAgentsModel() = default;

pluginkit::PluginTaskStatus* CodingAgentsModel::statusObject() const { return &m_context->tasks().status(); }

// The page shows what is stored: a choice the store refused (the host tells why) leaves the
// earlier one, and the choice row goes back to it.
void CodingAgentsModel::setRetentionDays(std::int64_t days) {
    pluginkit::PluginSettings& settings = m_context->settings();
    settings.set(retentionDaysKey, days);
    const std::int64_t stored = settings.get(retentionDaysKey);
    const std::int64_t shown = stored == days ? days : acceptedRetention(stored);
    const bool changed = shown != m_retentionDays;
    m_retentionDays = shown;
    // With 30 shown and a refused 90, shown stays 30 and changed is false, yet the signal has to
    // go out: without it the choice row would stay on 90.
    if (changed || shown != days) Q_EMIT retentionDaysChanged();
}

void CodingAgentsModel::setReceipts(std::vector<CleanupExecutionReceipt> receipts) {
    const bool changed = receipts != m_receipts;
    m_receipts = std::move(receipts);
    if (changed) Q_EMIT receiptsChanged();
}

// Old receipts go first, then the scan runs in a task. Only a finished, uncancelled scan with a
// result replaces the report; after a failure or a cancellation the earlier report stays and
// reportChanged is not emitted.
QFuture<void> CodingAgentsModel::runScan() {
    setReceipts({});
    // The task body holds the context by shared pointer and does not touch this, so it does not
    // need the model to stay alive.
    auto context = m_context;
    TaskSpec spec{CodingAgentsTexts::scanTaskTitle(), CodingAgentsTexts::scanTaskDetail(), true};
    auto task = m_context->tasks().run<EngineScanOutcome>(
        std::move(spec), [context](TaskHandle<pluginkit::PluginTasks::NoItem>& handle) -> PluginResult<EngineScanOutcome> {
            return pluginkit::awaitOutcome(context->engine().scan(engine::ScanKind::codingAgents(), handle.control()));
        });
    // Passing this as the context makes the continuation run in the model's thread, and not at all
    // once the model is gone.
    return task.then(this, [this](TaskOutcome<EngineScanOutcome> outcome) {
        if (outcome.kind != TaskOutcome<EngineScanOutcome>::Case::Finished || !outcome.value) return;
        const EngineScanOutcome& scanned = *outcome.value;
        if (scanned.cancelled || !scanned.result) return;
        const auto* found = std::get_if<CodingAgentReport>(&*scanned.result);
        if (found == nullptr) return;
        m_report = *found;
        Q_EMIT reportChanged();
    });
}

// Follows the report's order, and ids the report does not hold are ignored. If none match,
// cleanWith returns a finished future without starting a task.
QFuture<void> CodingAgentsModel::runClean(const std::set<std::string>& selection) {
    if (!m_report) return QtFuture::makeReadyFuture();
    std::vector<CodingAgentEntry> chosen;
    for (const CodingAgentEntry& entry : m_report->entries()) {
        if (selection.contains(entry.id())) chosen.push_back(entry);
    }
    return runClean(std::move(chosen), m_retentionDays);
}

QFuture<void> CodingAgentsModel::runClean(std::vector<CodingAgentEntry> entries, std::int64_t retentionDays) {
    return cleanWith(std::move(entries), retentionDays, false);
}

// What the task needs from the report is read here and handed over by value, so the body does not
// read m_report, which may be replaced while it runs. The returned future finishes after
// applyClean has run.
QFuture<void> CodingAgentsModel::cleanWith(std::vector<CodingAgentEntry> entries, std::int64_t retentionDays,
                                           bool accountForEveryMember) {
    if (!m_report || entries.empty()) return QtFuture::makeReadyFuture();
    // Read once: the same method decides which members are refused and is later passed to the
    // removal.
    const CleanupDestination destination = m_context->deletion().preferredDestination();
    // What the road chosen now refuses is never asked for: a clean of the rest, which tells the
    // refused members only when it tells every member it was given.
    OfferedEntries offered = offeredEntries(entries, destination);
    entries = std::move(offered.entries);
    std::vector<CleanupItemReceipt> locked = accountForEveryMember ? std::move(offered.locked)
                                                                   : std::vector<CleanupItemReceipt>{};
    // If every member was refused but each has to be accounted for, the task still runs: with no
    // entries the plan stays empty, and the refused members come back as skipped receipts.
    if (entries.empty() && locked.empty()) return QtFuture::makeReadyFuture();
    setReceipts({});
    ItemIndex items = itemIndex(*m_report, retentionDays);
    const Date now = m_report->generatedAt();
    CleanServices services;
    // Wraps the given check to add the refused members to its skipped list. They were taken out of
    // the entries, so heldBackByRoad finds no entry for them and puts them on the Trash's road,
    // where the review entry of trashSessions belongs too.
    services.plan = [plan = m_checks.plan, locked = std::move(locked)](const std::vector<CodingAgentEntry>& chosen,
                                                                       std::int64_t days, Date at, const CleanStop& stop) {
        CleanPlan checked = chosen.empty() ? CleanPlan{} : plan(chosen, days, at, stop);
        checked.skipped.insert(checked.skipped.end(), locked.begin(), locked.end());
        return checked;
    };
    auto context = m_context;
    const auto record = lastCleanRecord(m_context->settingsObject(), entries);
    services.remove = [context, record](const TrashRequest& request, CleanupDestination target) {
        TrashRequest recorded = request;
        recorded.afterRecord = record;
        return pluginkit::awaitResult(context->deletion().remove(recorded, target));
    };
    services.moveToTrash = [context, record](const TrashRequest& request) {
        TrashRequest recorded = request;
        recorded.afterRecord = record;
        return pluginkit::awaitResult(context->trash().moveToTrash(recorded));
    };
    // The clean may be cancelled: a member waiting on a disk that stopped answering stops waiting,
    // the members not begun stay, and what was done is shown and recorded.
    TaskSpec spec{CodingAgentsTexts::cleanTaskTitle(), CodingAgentsTexts::cleanTaskDetail(), true};
    // entries is copied into the body because the continuation below needs it as well; the body is
    // mutable so that it can fill in services.forget and services.stop.
    auto task = m_context->tasks().run<CleanRun>(
        std::move(spec),
        [entries, retentionDays, now, items = std::move(items), destination, services = std::move(services),
         accountForEveryMember, forgetter = m_checks.forgetter](
            TaskHandle<pluginkit::PluginTasks::NoItem>& handle) mutable -> PluginResult<CleanRun> {
            // Git is looked for off the main thread, once per clean.
            if (forgetter) services.forget = forgetter();
            // The task's control outlives its body, which the removals it asks end within.
            services.stop = [&control = handle.control()] { return control.isCancelled(); };
            // The qualified name is needed: inside the class a plain runClean finds the member
            // functions, which hide the free one.
            return codingagentsfeature::runClean(entries, retentionDays, now, items, destination, services, accountForEveryMember);
        });
    return task.then(this, [this, entries = std::move(entries)](TaskOutcome<CleanRun> outcome) mutable {
        // A cancelled clean still tells what it did before it stopped.
        if (outcome.kind == TaskOutcome<CleanRun>::Case::Failed || !outcome.value) return;
        applyClean(entries, std::move(*outcome.value));
    });
}

void CodingAgentsModel::applyClean(const std::vector<CodingAgentEntry>& entries, CleanRun run) {
    // Set before the receipts, since shownReceipts, which a listener to receiptsChanged may call,
    // pairs the two.
    m_receiptEntries = entries;
    setReceipts(run.receipts);
    if (const std::optional<CleanResult> result = cleanResult(entries, m_receipts)) {
        // What was removed and what the removal found already gone leave the report.
        if (m_report) {
            m_report = m_report->removing(result->gone);
            Q_EMIT reportChanged();
        }
        if (!result->removed.empty()) {
            const CleanFigures previous = m_figures;
            // The removals wrote the figures (lastCleanRecord); the page shows what was written.
            m_figures = {m_context->settings().get(lastCleanDateKey), m_context->settings().get(lastCleanedBytesKey)};
            // Both figures are set before either is announced: a reader sees a consistent pair.
            if (previous.lastCleanDate != m_figures.lastCleanDate) Q_EMIT lastCleanDateChanged();
            if (previous.lastCleanedBytes != m_figures.lastCleanedBytes) Q_EMIT lastCleanedBytesChanged();
        }
    }
    // A step that failed after another removed data: what was removed is shown, then the error.
    if (run.error) m_context->tasks().status().setProblem(CodingAgentsTexts::cleanFailure(run.error->description()));
}

// Counts against m_receiptEntries, the entries as they were cleaned, because m_report has already
// lost the removed members and could not place their paths in rows.
std::vector<cleanup::ShownReceipt> CodingAgentsModel::shownReceipts() const {
    std::vector<cleanup::ShownReceipt> out;
    for (const CleanupExecutionReceipt& receipt : m_receipts) out.push_back(countedByRow(receipt, m_receiptEntries));
    return out;
}

// Moves chosen sessions of one history entry to the Trash and sorts them by comparing the report's
// paths before and after the clean. An unknown id, an entry of another kind or a choice matching
// no member gives an empty outcome at once, without a task.
QFuture<SessionTrashOutcome> CodingAgentsModel::trashSessions(std::set<std::string> paths, std::string entryID) {
    if (!m_report) return QtFuture::makeReadyFuture(SessionTrashOutcome{});
    const CodingAgentEntry* found = nullptr;
    for (const CodingAgentEntry& entry : m_report->entries()) {
        if (entry.id() == entryID) found = &entry;
    }
    if (found == nullptr || found->kind() != CodingAgentEntry::Kind::History) {
        return QtFuture::makeReadyFuture(SessionTrashOutcome{});
    }
    if (found->handling().isKept()) {
        return QtFuture::makeReadyFuture(SessionTrashOutcome{{}, keptRefusal(*found, paths)});
    }
    std::optional<CodingAgentEntry> chosen = sessionTrashEntry(*found, paths);
    if (!chosen) return QtFuture::makeReadyFuture(SessionTrashOutcome{});
    // Taken over all entries, not just this one, as is the set after the clean: a path has left
    // the report only when no entry lists it any more.
    std::set<std::string> before;
    for (const CodingAgentEntry& entry : m_report->entries()) {
        for (const auto& member : entry.members()) before.insert(member.path());
    }
    QPointer<CodingAgentsModel> self(this);
    // The continuation is chained to the clean's own, so applyClean has already updated m_report
    // and m_receipts when it runs. The last argument makes sessions the plan leaves out come back
    // with a reason, and 0 days is passed in place of the page's retention period.
    return cleanWith({std::move(*chosen)}, 0, true)
        .then(this, [self, paths = std::move(paths), before = std::move(before)] {
            SessionTrashOutcome outcome;
            std::set<std::string> after;
            if (self && self->m_report) {
                for (const CodingAgentEntry& entry : self->m_report->entries()) {
                    for (const auto& member : entry.members()) after.insert(member.path());
                }
            }
            std::set<std::string> foundGone;
            if (self) {
                for (const CleanupExecutionReceipt& receipt : self->m_receipts) {
                    for (const CleanupItemReceipt& item : receipt.itemReceipts) {
                        if (!paths.contains(item.path)) continue;
                        outcome.receipts.push_back(item);
                        if (item.result != cleanup::CleanupItemResult::Succeeded && cleanup::ReceiptRows::isGone(item))
                            foundGone.insert(item.path);
                    }
                }
            }
            // Of chosen A, B and C, say A was moved, B had already vanished and C was refused. A
            // and B are missing from after and B is in foundGone, so moved is {A} and gone is {B};
            // C appears only among the receipts.
            for (const std::string& path : before) {
                if (!paths.contains(path) || after.contains(path)) continue;
                (foundGone.contains(path) ? outcome.gone : outcome.moved).insert(path);
            }
            return outcome;
        });
}

std::optional<std::string> CodingAgentsModel::chatDatabase(const CodingAgentEntry& entry) {
    if (entry.agentID() != "cursor" || entry.kind() != CodingAgentEntry::Kind::Database) return std::nullopt;
    for (const auto& member : entry.members()) {
        if (member.path().ends_with("/User/globalStorage/state.vscdb")) return member.path();
    }
    return std::nullopt;
}

// Keeps one model per database path, created on first use and returned again later, so work still
// going on in it is found when the chats are reopened. The model is a child of this object; the
// map only points to it.
editorchats::CursorChatsModel* CodingAgentsModel::chatsModel(const CodingAgentEntry& entry) {
    const std::optional<std::string> database = chatDatabase(entry);
    if (!database || !m_checks.chats) return nullptr;
    if (const auto found = m_chatModels.find(*database); found != m_chatModels.end()) return found->second;
    auto* model = new editorchats::CursorChatsModel(m_checks.chats(*database, m_context->storage().directory()), m_context, this);
    m_chatModels.emplace(*database, model);
    return model;
}

std::unique_ptr<CodingAgentSessionsModel> CodingAgentsModel::sessionsModel(const CodingAgentEntry& entry) {
    if (entry.kind() != CodingAgentEntry::Kind::History || !m_report) return nullptr;
    std::string agentName = entry.agentID();
    for (const auto& agent : m_report->agents()) {
        if (agent.id() == entry.agentID()) agentName = scan::AppLocalization::currentText(agent.name().zh, agent.name().en);
    }
    // The sessions model belongs to the caller and can outlive this one, so the callback checks a
    // QPointer and answers with an empty outcome once this model is gone.
    QPointer<CodingAgentsModel> self(this);
    auto trash = [self, entryID = entry.id()](std::set<std::string> paths) {
        if (!self) return QtFuture::makeReadyFuture(SessionTrashOutcome{});
        return self->trashSessions(std::move(paths), entryID);
    };
    return std::make_unique<CodingAgentSessionsModel>(entry, std::move(agentName), m_retentionDays,
                                                      m_report->generatedAt(), std::move(trash), m_checks.sessions);
}

bool CodingAgentsModel::hasSessions(const QString& entryID) const {
    if (!m_report) return false;
    for (const CodingAgentEntry& entry : m_report->entries()) {
        if (entry.id() == entryID.toStdString()) {
            return entry.kind() == CodingAgentEntry::Kind::History && !entry.members().empty();
        }
    }
    return false;
}

// Asks chatDatabase rather than chatsModel, so the question alone creates no chats model. An entry
// without chats qualifies only as a history entry with members.
bool CodingAgentsModel::canLookInside(const QString& entryID) const {
    if (!m_report) return false;
    for (const CodingAgentEntry& entry : m_report->entries()) {
        if (entry.id() == entryID.toStdString() && m_checks.chats && chatDatabase(entry)) return true;
    }
    return hasSessions(entryID);
}

// Chats come before sessions: an entry with a chat database opens its chats model, and asking
// again for the one already shown emits nothing. For a history entry a new sessions model is made
// each time, even if that entry is already open.
void CodingAgentsModel::lookInside(const QString& entryID) {
    if (!m_report) return;
    for (const CodingAgentEntry& entry : m_report->entries()) {
        if (entry.id() != entryID.toStdString()) continue;
        if (editorchats::CursorChatsModel* chats = chatsModel(entry)) {
            if (m_chats == chats) return;
            m_chats = chats;
            Q_EMIT chatsChanged();
            return;
        }
        if (entry.members().empty()) continue;
        std::unique_ptr<CodingAgentSessionsModel> made = sessionsModel(entry);
        if (!made) return;
        if (m_sessions) m_sessions.release()->deleteLater();
        m_sessions = std::move(made);
        Q_EMIT sessionsChanged();
        return;
    }
}

void CodingAgentsModel::closeSessions() {
    if (!m_sessions) return;
    // Stopped before it is handed to deleteLater; m_sessions is null by the time the signal goes
    // out.
    m_sessions->stop();
    // The sheet may still be drawing from it: released once control returns to the event loop.
    m_sessions.release()->deleteLater();
    Q_EMIT sessionsChanged();
}

QObject* CodingAgentsModel::openChatsObject() const { return m_chats; }

void CodingAgentsModel::closeChats() {
    if (m_chats == nullptr) return;
    // Closing stops nothing: a measuring or a deletion goes on in the model, which stays.
    m_chats = nullptr;
    Q_EMIT chatsChanged();
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void CodingAgentsModel::scan() { (void)runScan(); }

// The set drops repeated ids, and its order has no effect, as runClean follows the report.
void CodingAgentsModel::clean(const QStringList& entryIDs) {
    std::set<std::string> selection;
    for (const QString& id : entryIDs) selection.insert(id.toStdString());
    (void)runClean(selection);
}

}  // namespace sorvi::codingagentsfeature

