/*
 * Holds what the view shows of one chat database: conversations, sizes, marks, the selected
 * conversation's messages and the state of a deletion. load() reads the overview, then checks for
 * an interrupted deletion, then takes sizes from the cache file or measures them. Database work
 * runs in the background on copied inputs, and its results are applied by continuations on the
 * model's thread; progress reports get there through the relay. A deletion waits for the model's
 * own readers, writes a record to disk, runs as a plugin task and ends with a fresh load.
 */
#include "plugins/editor-chats/CursorChatsModel.h"

#include <QMetaObject>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>
#include <variant>

#include <unistd.h>

#include "core/scan-model/ScanCancellationToken.h"
#include "platform/AtomicFile.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugins/editor-chats/CursorChatsTexts.h"

namespace sorvi::editorchats {

namespace {

using codingagents::CursorChatDeletionFailure;
using pluginkit::PluginError;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;

// What a deletion task gives back: the deletion's result or one of its own failures. Any other
// error fails the task with its description.
using DeletionOutcome = std::variant<CursorChatDeletionResult, CursorChatDeletionFailure>;

// Besides serving the early returns, this gives m_measurement and m_messageLoad a finished start
// value, so runDeletion can chain on them even if neither has run.
QFuture<void> ready() { return QtFuture::makeReadyFuture(); }

}  // namespace

// Hands work from any thread to the model's thread for as long as the model lives: the model
// detaches it before it goes, under the same lock every post takes.
class CursorChatsRelay {
public:
    explicit CursorChatsRelay(QObject* receiver) : m_receiver(receiver) {}

    // The lock covers both the null test and the queueing, so the receiver cannot be detached
    // between them. The call is queued, so the work runs later on the receiver's thread and not
    // inside post; after detach it is dropped.
    void post(std::function<void()> work) {
        const std::lock_guard lock(m_lock);
        if (m_receiver != nullptr) QMetaObject::invokeMethod(m_receiver, std::move(work), Qt::QueuedConnection);
    }
    void detach() {
        const std::lock_guard lock(m_lock);
        m_receiver = nullptr;
    }

private:
    std::mutex m_lock;
    QObject* m_receiver;
};

CursorChatsModel::CursorChatsModel(CursorChatsInputs inputs, std::shared_ptr<pluginkit::PluginContext> context, QObject* parent)
    : QObject(parent),
      m_inputs(std::move(inputs)),
      m_context(std::move(context)),
      m_measurement(ready()),
      m_messageLoad(ready()),
      m_relay(std::make_shared<CursorChatsRelay>(this)) {}

// Detaching comes first, so a worker still running cannot queue a report to a model being
// destroyed. Cancelling only asks the measuring to stop and does not wait: the worker holds its
// own share of the token and of the access functions.
CursorChatsModel::~CursorChatsModel() {
    m_relay->detach();
    if (m_cancellation) m_cancellation->cancel();
}

void CursorChatsModel::setFailure(std::optional<std::string> failure) {
    if (failure == m_failure) return;
    m_failure = std::move(failure);
    Q_EMIT failureChanged();
}

// No value means that nothing is being measured, while 0.0 means that a measuring has just begun;
// measure() relies on the difference.
void CursorChatsModel::setMeasuring(std::optional<double> measuring) {
    if (measuring == m_measuring) return;
    m_measuring = measuring;
    Q_EMIT measuringChanged();
}

// Stage and run change together, and two empty values end the run. While a stage is set, no second
// deletion starts and no messages are loaded.
void CursorChatsModel::setDeletion(std::optional<CursorChatDeletionStage> stage, std::optional<ChatRun> run) {
    m_deleting = stage;
    m_run = run;
    Q_EMIT deletionChanged();
}

void CursorChatsModel::setUnfinished(std::optional<UnfinishedDeletion> unfinished) {
    if (unfinished == m_unfinished) return;
    m_unfinished = std::move(unfinished);
    Q_EMIT unfinishedChanged();
}

// Callers during a load share its future, and once an overview is held there is nothing to do. A
// failed read leaves m_overview empty, so the next call tries again. The generation keeps the
// continuation of an older load from clearing the future of a newer one.
QFuture<void> CursorChatsModel::load() {
    if (m_overview) return ready();
    if (m_loading) return *m_loading;
    const std::uint64_t generation = ++m_loadGeneration;
    QFuture<void> loading = loadOverview().then(this, [this, generation] {
        if (generation == m_loadGeneration) m_loading.reset();
    });
    // A load that ended at once (no thread was needed) is not in flight.
    if (!loading.isFinished()) m_loading = loading;
    return loading;
}

QFuture<void> CursorChatsModel::loadOverview() {
    setFailure(std::nullopt);
    // The worker gets copies and no pointer to the model, which may be gone before the read ends.
    auto access = m_inputs.access;
    const std::string database = m_inputs.database;
    const std::string workspaces = m_inputs.workspaces;
    return pluginkit::runInBackground([access, database, workspaces] { return access->overview(database, workspaces); })
        .then(this,
              [this](platform::Result<CursorChatOverview, CursorChatFailure> read) -> QFuture<void> {
                  if (!read) {
                      setFailure(read.error().errorDescription());
                      return ready();
                  }
                  m_overview = std::move(*read);
                  Q_EMIT overviewChanged();
                  setMarked(marksStillHeld(m_marked, *m_overview));
                  // A selection survives the reload if its id is still listed. Otherwise the first
                  // row under the current filter, order and search takes its place, or none if no
                  // row is shown; setSelectedID then loads the messages.
                  const bool selectionHeld =
                      m_selectedID && std::any_of(m_overview->conversations.begin(), m_overview->conversations.end(),
                                                  [this](const CursorChatConversation& c) { return c.id == *m_selectedID; });
                  if (!selectionHeld) {
                      const auto list = shown();
                      setSelectedID(list.empty() ? std::nullopt : std::optional<std::string>(list.front().id));
                  }
                  // The returned future waits for the check of the record, but not for a measuring
                  // that the last step may start; that one is tracked in m_measurement.
                  return restoreUnfinished().then(this, [this] { applySizesFromCacheOrMeasure(); });
              })
        .unwrap();
}

// The cache counts only if it can be read, decodes and names this very database; anything else
// leads to a new measuring. m_measuredAt keeps the time of the saved measuring, not of this load.
void CursorChatsModel::applySizesFromCacheOrMeasure() {
    if (const auto text = readOwnFile(m_inputs.cacheFile)) {
        auto saved = decodeSavedSizes(*text);
        if (saved && saved->databasePath == m_inputs.database) {
            m_sizes = std::move(saved->sizes);
            m_measuredAt = saved->measuredAt;
            Q_EMIT sizesChanged();
            return;
        }
    }
    measure();
}

// Does nothing without an overview or while a measuring is under way, so there is one token and
// one future to cancel and await.
void CursorChatsModel::measure() {
    if (!m_overview || m_measuring) return;
    auto token = std::make_shared<scan::ScanCancellationToken>();
    m_cancellation = token;
    setMeasuring(0.0);
    auto access = m_inputs.access;
    const std::string database = m_inputs.database;
    // A copy, since m_overview may be reset or replaced on the model's thread while the worker
    // still reads it.
    const CursorChatOverview overview = *m_overview;
    // Progress is reported off the model's thread, so the callback only locks the relay and posts;
    // self is tested inside the posted work, on the thread where the model is destroyed.
    std::weak_ptr<CursorChatsRelay> relay = m_relay;
    QPointer<CursorChatsModel> self(this);
    const std::function<void(double)> onProgress = [relay, self](double fraction) {
        if (auto target = relay.lock()) {
            target->post([self, fraction] {
                // A report may still be queued when the measuring has ended. Without the
                // m_measuring test it would set a fraction again, and measure() would then refuse
                // to start.
                if (self && self->m_measuring) self->setMeasuring(fraction);
            });
        }
    };
    // Utility work at a lower priority, which the workers it starts inherit: it yields to
    // everything the user is doing.
    m_measurement =
        pluginkit::runInBackground(
            [access, database, overview, token, onProgress] {
                return access->sizes(database, overview, measuringWorkers, token.get(), onProgress);
            },
            pluginkit::BackgroundPriority::Low)
            .then(this, [this](platform::Result<CursorChatSizes, CursorChatFailure> measured) {
                // The measuring state is cleared whatever the result. A cancelled run arrives as a
                // failure too, but it shows no message and leaves the earlier sizes in place.
                setMeasuring(std::nullopt);
                m_cancellation.reset();
                if (measured) {
                    m_sizes = std::move(*measured);
                    m_measuredAt = std::chrono::system_clock::now();
                    Q_EMIT sizesChanged();
                    saveSizes(*m_sizes);
                } else if (measured.error().kind() != CursorChatFailure::Kind::Cancelled) {
                    setFailure(measured.error().errorDescription());
                }
            });
}

// Only a request: m_measuring stays set until the worker returns and its continuation runs, so a
// measure() called right after this does nothing.
void CursorChatsModel::stopMeasuring() {
    if (m_cancellation) m_cancellation->cancel();
}

void CursorChatsModel::saveSizes(const CursorChatSizes& sizes) {
    const std::string text =
        encodeSavedSizes({m_inputs.database, m_measuredAt.value_or(std::chrono::system_clock::now()), sizes});
    // Nothing is written for an empty text, so a cache file from before stays as it is.
    if (text.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_inputs.cacheFile).parent_path(), ignored);
    // A cache of measured sizes: unsaved, they are measured again next time.
    (void)platform::writeFileAtomically(m_inputs.cacheFile, text);
}

// Choosing the same id again loads nothing, which is why refreshAfterDeletion calls
// loadSelectedMessages itself when the selection has not changed.
void CursorChatsModel::setSelectedID(std::optional<std::string> id) {
    if (id == m_selectedID) return;
    m_selectedID = std::move(id);
    Q_EMIT selectionChanged();
    loadSelectedMessages();
}

// Raising the generation makes the answer of any earlier load void. If two rows are selected
// quickly, their loads get, say, 4 and 5; when the answer for 4 arrives it no longer matches and
// is ignored. During a deletion the page is only emptied, so that no new reader opens the
// database.
void CursorChatsModel::loadSelectedMessages() {
    const std::uint64_t generation = ++m_messageGeneration;
    m_messages.clear();
    m_messageTotal = 0;
    m_isLoadingMessages = false;
    if (!m_selectedID || m_deleting) {
        Q_EMIT messagesChanged();
        return;
    }
    m_isLoadingMessages = true;
    Q_EMIT messagesChanged();
    auto access = m_inputs.access;
    const std::string database = m_inputs.database;
    const std::string id = *m_selectedID;
    m_messageLoad = pluginkit::runInBackground([access, database, id] { return access->messages(id, database, messageLimit); })
                        .then(this, [this, generation, id](platform::Result<CursorChatMessagePage, CursorChatFailure> read) {
                            if (generation != m_messageGeneration || m_selectedID != id) return;
                            // A failed read shows as an empty page with a total of 0; m_failure is
                            // not touched.
                            m_messages = read ? read->messages : std::vector<CursorChatMessage>{};
                            m_messageTotal = read ? read->total : 0;
                            m_isLoadingMessages = false;
                            Q_EMIT messagesChanged();
                        });
}

// An id that the overview does not list is ignored, so marks are toggled only for conversations
// known to exist in it.
void CursorChatsModel::toggle(const std::string& id) {
    if (!m_overview) return;
    for (const CursorChatConversation& conversation : m_overview->conversations) {
        if (conversation.id == id) {
            setMarked(toggledMark(m_marked, conversation));
            return;
        }
    }
}

void CursorChatsModel::markShown() { setMarked(markedWithShown(m_marked, shown())); }

void CursorChatsModel::setMarked(std::set<std::string> marked) {
    if (marked == m_marked) return;
    m_marked = std::move(marked);
    Q_EMIT markedChanged();
}

void CursorChatsModel::setFilter(ChatFilter filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    Q_EMIT filterChanged();
}

void CursorChatsModel::setOrder(ChatOrder order) {
    if (order == m_order) return;
    m_order = order;
    Q_EMIT orderChanged();
}

void CursorChatsModel::setSearch(std::string search) {
    if (search == m_search) return;
    m_search = std::move(search);
    Q_EMIT searchChanged();
}

// Worked out anew at each call against the present time and returned as copies; empty until an
// overview is loaded.
std::vector<CursorChatConversation> CursorChatsModel::shown() const {
    if (!m_overview) return {};
    return shownConversations(*m_overview, m_sizes, m_filter, m_order, m_search, std::chrono::system_clock::now());
}

FilterSummary CursorChatsModel::summary(ChatFilter filter) const {
    return filterSummary(m_overview ? &*m_overview : nullptr, m_sizes, filter, std::chrono::system_clock::now());
}

std::optional<CursorChatConversation> CursorChatsModel::selectedConversation() const {
    if (!m_overview || !m_selectedID) return std::nullopt;
    for (const CursorChatConversation& conversation : m_overview->conversations) {
        if (conversation.id == *m_selectedID) return conversation;
    }
    return std::nullopt;
}

std::optional<DeletionPlan> CursorChatsModel::deletionPlan() const {
    auto marked = markedGroups(m_overview ? &*m_overview : nullptr, m_sizes, m_marked);
    if (!marked) return std::nullopt;
    return plan(std::move(marked->groups), marked->bytes);
}

// Asks for the current state at each call instead of keeping it. A missing provider gives the
// cautious answer: 0 bytes free, the editor running, the database protected.
DeletionPlan CursorChatsModel::plan(ChatGroups groups, std::int64_t bytes) const {
    DeletionPlan result;
    result.groups = std::move(groups);
    result.bytes = bytes;
    result.availableBytes = m_inputs.availableBytes ? m_inputs.availableBytes() : 0;
    result.cursorIsRunning = !m_inputs.isCursorRunning || m_inputs.isCursorRunning();
    result.isProtected = !m_inputs.isProtected || m_inputs.isProtected();
    return result;
}

// True means that the deletion must not start. A blocker leaves its text as the failure, while a
// plan without groups is refused silently.
bool CursorChatsModel::refuses(const DeletionPlan& plan) {
    if (auto blocker = plan.blocker()) {
        setFailure(std::move(*blocker));
        return true;
    }
    return plan.groups.empty();
}

// There is one record file and runDeletion writes it anew, so the groups of an interrupted run are
// merged in; otherwise they would drop out of the record. The bytes stay those of the marked
// groups: 3 marked with 500 bytes and 2 other unfinished ones make 5 groups and still 500 bytes.
QFuture<void> CursorChatsModel::deleteMarked() {
    const auto planned = deletionPlan();
    if (!planned || refuses(*planned)) return ready();
    ChatGroups groups = planned->groups;
    if (m_unfinished) groups = mergedGroups(std::move(groups), m_unfinished->groups);
    return runDeletion(m_inputs.database, std::move(groups), planned->bytes);
}

// The record holds groups but no sizes, hence 0 bytes. Its path equals m_inputs.database, because
// restoreUnfinished accepts no other record.
QFuture<void> CursorChatsModel::continueDeletion() {
    if (!m_unfinished) return ready();
    const UnfinishedDeletion record = *m_unfinished;
    if (refuses(plan(record.groups, 0))) return ready();
    return runDeletion(record.databasePath, record.groups, 0);
}

// Called from the deletion task as well, so it works on its arguments alone. A missing probe
// counts as in use. SQLite may keep data in side files, so for state.vscdb the paths
// state.vscdb-wal and state.vscdb-shm are asked about too.
bool CursorChatsModel::isDatabaseInUse(const std::string& database, const std::function<bool()>& isCursorRunning,
                                       const std::function<bool(const std::vector<std::string>&)>& hasOpen) {
    if (!isCursorRunning || isCursorRunning()) return true;
    if (!hasOpen) return true;
    return hasOpen({database, database + "-wal", database + "-shm"});
}

QFuture<void> CursorChatsModel::runDeletion(std::string databasePath, ChatGroups groups, std::int64_t bytes) {
    if (!m_context || m_deleting) return ready();
    // Set before the first wait, so that a second call returns at once and selecting another row
    // meanwhile starts no read.
    setDeletion(CursorChatDeletionStage::deleting(0.0),
                ChatRun{static_cast<int>(groups.size()), bytes, std::chrono::system_clock::now()});
    setFailure(std::nullopt);
    m_lastDeletion.reset();
    // Our own readers of the database stop first: the message load is dropped, the measuring
    // cancelled, and both are awaited.
    ++m_messageGeneration;
    // The dropped load's continuation returns early because of the new generation and will not
    // clear this flag, so it is cleared here.
    if (m_isLoadingMessages) {
        m_isLoadingMessages = false;
        Q_EMIT messagesChanged();
    }
    if (m_measuring && m_cancellation) m_cancellation->cancel();
    QFuture<void> messages = m_messageLoad;
    // m_measurement is read only after the message load has ended, so the wait is for the
    // measuring that is current by then.
    return messages
        .then(this, [this] { return m_measurement; })
        .unwrap()
        .then(this,
              [this, databasePath = std::move(databasePath), groups = std::move(groups)]() -> QFuture<void> {
                  // Written before anything in the database changes: without it an interrupted
                  // run could never be offered for finishing, so nothing starts.
                  if (const platform::Status saved = saveUnfinished(databasePath, groups); !saved.ok()) {
                      // The run ends before any task exists; the marks are kept, so the user can
                      // try again.
                      setDeletion(std::nullopt, std::nullopt);
                      setFailure(CursorChatsTexts::recordNotSaved(saved.error().describe()));
                      return ready();
                  }
                  auto access = m_inputs.access;
                  const std::string database = m_inputs.database;
                  const std::function<bool()> isCursorRunning = m_inputs.isCursorRunning;
                  const std::set<std::string> ids = allIDs(groups);
                  std::weak_ptr<CursorChatsRelay> relay = m_relay;
                  QPointer<CursorChatsModel> self(this);
                  pluginkit::TaskSpec spec{CursorChatsTexts::deletionTaskTitle(), CursorChatsTexts::deletionTaskDetail(), false};
                  // The task's function captures values, a weak relay and a guarded pointer, but
                  // not the model itself, so it can go on if the model is destroyed.
                  auto task = m_context->tasks().run<DeletionOutcome>(
                      std::move(spec),
                      [access, database, isCursorRunning, ids, relay, self](
                          TaskHandle<pluginkit::PluginTasks::NoItem>& handle) -> pluginkit::PluginResult<DeletionOutcome> {
                          CursorChatDeletionHooks hooks;
                          // Passed as a function and not as one answer, so the state can be asked
                          // again while the deletion runs: the editor may be started in the middle
                          // of it.
                          hooks.isInUse = [database, isCursorRunning, hasOpen = access->hasOpen] {
                              return isDatabaseInUse(database, isCursorRunning, hasOpen);
                          };
                          hooks.freeSpace = access->freeSpace;
                          // The handle is captured by reference and lives as long as the task's
                          // function, so this hook must not be called after deleteConversations
                          // returns.
                          hooks.onProgress = [&handle, relay, self](CursorChatDeletionStage stage) {
                              handle.progress(stageProgress(stage), 1000);
                              if (auto target = relay.lock()) {
                                  target->post([self, stage] {
                                      if (self) self->applyStage(stage);
                                  });
                              }
                          };
                          auto deleted = access->deleteConversations(database, ids, hooks);
                          if (deleted) return DeletionOutcome(*deleted);
                          // The deletion's own failures travel as a value, because a failed task
                          // carries only a message and the continuation below needs the failure's
                          // kind.
                          if (const auto* failure = std::get_if<CursorChatDeletionFailure>(&deleted.error())) {
                              return DeletionOutcome(*failure);
                          }
                          return PluginError::failed(codingagents::errorDescription(deleted.error()));
                      });
                  const int conversations = static_cast<int>(groups.size());
                  return task
                      .then(this,
                            [this, conversations](TaskOutcome<DeletionOutcome> outcome) -> QFuture<void> {
                                // Cleared before the reload, since loadSelectedMessages would load
                                // nothing while a stage is set.
                                setDeletion(std::nullopt, std::nullopt);
                                using Case = TaskOutcome<DeletionOutcome>::Case;
                                // The record stays on disk after a cancelled task, so the reload
                                // can offer what is left; no failure is shown.
                                if (outcome.kind == Case::Cancelled) return refreshAfterDeletion(std::nullopt, false);
                                if (outcome.kind == Case::Failed || !outcome.value) {
                                    const std::string message = outcome.failure ? outcome.failure->message : std::string();
                                    return refreshAfterDeletion(message, true);
                                }
                                if (const auto* result = std::get_if<CursorChatDeletionResult>(&*outcome.value)) {
                                    // The record must go before the reload, which would otherwise
                                    // read it again through restoreUnfinished.
                                    clearUnfinished();
                                    m_lastDeletion = ChatDeletion{conversations, result->freedBytes};
                                    Q_EMIT deletionChanged();
                                    setMarked({});
                                    return refreshAfterDeletion(std::nullopt, false);
                                }
                                const auto& failure = std::get<CursorChatDeletionFailure>(*outcome.value);
                                // This kind drops the record as a success does, so nothing is
                                // offered for continuing, but its message is still shown. The
                                // other kinds keep the record.
                                if (failure.kind() == CursorChatDeletionFailure::Kind::NotReleased) {
                                    clearUnfinished();
                                    return refreshAfterDeletion(failure.errorDescription(), false);
                                }
                                return refreshAfterDeletion(failure.errorDescription(), true);
                            })
                      .unwrap();
              })
        .unwrap();
}

void CursorChatsModel::applyStage(CursorChatDeletionStage stage) {
    if (!m_deleting) return;  // a report that arrives after the run ended
    m_deleting = stage;
    Q_EMIT deletionChanged();
}

// Everything known about the database is thrown away. The cache file has to be removed, or the
// reload would take the old sizes from it, and m_overview has to be reset, or load() would return
// at once.
QFuture<void> CursorChatsModel::refreshAfterDeletion(std::optional<std::string> failure, bool prefixWhenUnfinished) {
    const std::optional<std::string> remembered = m_selectedID;
    (void)std::remove(m_inputs.cacheFile.c_str());
    m_overview.reset();
    m_sizes.reset();
    m_measuredAt.reset();
    Q_EMIT overviewChanged();
    Q_EMIT sizesChanged();
    return load().then(this, [this, remembered, failure = std::move(failure), prefixWhenUnfinished] {
        // If the selection changed during the reload, setSelectedID has already loaded the new
        // messages.
        if (m_selectedID == remembered) loadSelectedMessages();
        // Set last, because loadOverview clears the failure when it starts and m_unfinished is
        // known only after the reload.
        if (failure) setFailure(prefixWhenUnfinished && m_unfinished ? CursorChatsTexts::unfinishedFailure(*failure) : *failure);
    });
}

QFuture<void> CursorChatsModel::restoreUnfinished() {
    const auto text = readOwnFile(m_inputs.unfinishedFile);
    // A missing file is turned into a failed result, so one test covers no record, an unreadable
    // one and one of another database. The file itself is left alone in these cases.
    auto record = text ? decodeUnfinished(*text) : platform::Result<UnfinishedDeletion, std::string>(std::string());
    if (!record || record->databasePath != m_inputs.database) {
        setUnfinished(std::nullopt);
        return ready();
    }
    auto access = m_inputs.access;
    const std::string database = m_inputs.database;
    const std::set<std::string> ids = allIDs(record->groups);
    return pluginkit::runInBackground([access, ids, database] { return access->listed(ids, database); })
        .then(this, [this, record = std::move(*record)](platform::Result<std::set<std::string>, CursorChatFailure> listed) {
            // Looked up again here, because the overview may have been reset while the query ran.
            const CursorChatOverview* overview = m_overview ? &*m_overview : nullptr;
            // Without an answer the record stays on disk as it is; only what the list shows
            // still alive is left out.
            const ChatGroups remaining = narrowedGroups(record.groups, listed ? *listed : std::set<std::string>{}, overview);
            if (!listed) {
                setUnfinished(remaining.empty() ? std::nullopt
                                                : std::optional<UnfinishedDeletion>({record.databasePath, remaining}));
                return;
            }
            // With nothing left to delete, the interrupted run counts as finished and its file is
            // removed.
            if (remaining.empty()) {
                clearUnfinished();
                return;
            }
            // Unsaved, the larger record on disk stays: it only names conversations already gone.
            if (remaining != record.groups) (void)saveUnfinished(record.databasePath, remaining);
            setUnfinished(UnfinishedDeletion{record.databasePath, remaining});
        });
}

// The status matters to runDeletion, which starts nothing unless the record is on disk. An empty
// text is reported as an error, so no empty record is written.
platform::Status CursorChatsModel::saveUnfinished(const std::string& databasePath, const ChatGroups& groups) {
    const std::string text = encodeUnfinished({databasePath, groups});
    if (text.empty()) return platform::Error::make("encode", "the record could not be encoded", m_inputs.unfinishedFile);
    // A folder that cannot be made fails the write below with its own cause.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_inputs.unfinishedFile).parent_path(), ignored);
    return platform::writeFileAtomically(m_inputs.unfinishedFile, text);
}

// The result of unlink is ignored: a file that stays is read at the next load and checked against
// the database again.
void CursorChatsModel::clearUnfinished() {
    (void)::unlink(m_inputs.unfinishedFile.c_str());
    setUnfinished(std::nullopt);
}

// The result of the last run is announced through deletionChanged too, so that one signal covers
// stage, run and result.
void CursorChatsModel::dismissLastDeletion() {
    if (!m_lastDeletion) return;
    m_lastDeletion.reset();
    Q_EMIT deletionChanged();
}

}  // namespace sorvi::editorchats
