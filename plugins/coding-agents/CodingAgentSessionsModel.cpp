/*
 * Holds the state behind a coding agent's sessions sheet and turns it into Qt maps, lists and
 * strings for the view. Changes to the filter, order, search, selection or marks end in publish(),
 * which raises the revision and emits the signals; the getters then compute their values afresh
 * from the members. start() reads titles group by group, a new selection loads messages, and
 * runTrash() hands the marked sessions' paths to the injected trash function. Their results return
 * through continuations on this object, where a cancel flag and a generation counter drop results
 * that are no longer wanted.
 */
#include "plugins/coding-agents/CodingAgentSessionsModel.h"

#include <QDir>
#include <QPointer>
#include <QPromise>

#include <chrono>
#include <map>
#include <utility>

#include "core/scan-model/SizeText.h"
#include "platform/Paths.h"
#include "plugin-kit/Background.h"
#include "plugins/coding-agents/AgentSessionsTexts.h"
#include "plugins/coding-agents/WeeklyTimeline.h"
#include "ui-kit/rules/KitTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::codingagentsfeature {

namespace {

// Asked for on every call, so a text follows the application's current language and not the value
// stored by setLanguage().
AppResolvedLanguage sheetLanguage() { return scan::AppLocalization::currentLanguage(); }

QString sheetText(const std::string& text) { return QString::fromStdString(text); }

QString sheetFixedText(const char* key) { return sheetText(AgentSessionsTexts::fixed(key).in(sheetLanguage())); }

QString sheetSize(std::int64_t bytes) { return sheetText(scan::SizeText::bytes(bytes)); }

// The full height that timeline() passes to weeklyBar() for each bin.
constexpr double kSessionBarsHeight = 52;

// Gives callers something to wait on when there is no work. It is started and then finished
// because a default-constructed QFuture counts as cancelled, and a continuation attached to it
// would not run normally.
QFuture<void> sheetReadyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

}  // namespace

// Groups the entry's members into sessions but reads no titles or messages; that waits for start()
// or a selection. Both futures begin finished, so waiting on them before then returns at once.
CodingAgentSessionsModel::CodingAgentSessionsModel(const CodingAgentEntry& entry, std::string agentName,
                                                   std::int64_t retentionDays, Date scannedAt, Trash trash,
                                                   SessionReaders readers, QObject* parent)
    : QObject(parent),
      m_id(entry.id()),
      m_agentName(std::move(agentName)),
      m_entryTitle(entry.title()),
      m_revealPath(entry.revealPath()),
      m_retentionDays(retentionDays),
      m_scannedAt(scannedAt),
      m_sessions(groupSessions(entry.members())),
      m_trash(std::move(trash)),
      m_readers(std::move(readers)),
      m_home(QDir::homePath().toStdString()),
      m_titlesRead(sheetReadyFuture()),
      m_messagesLoaded(sheetReadyFuture()) {}

CodingAgentSessionsModel::~CodingAgentSessionsModel() = default;

// Call this after the members are consistent, since handlers may read any getter while the signals
// are being emitted. stateChanged goes out on every call, the other two signals only when their
// data differs from what was last announced, so marking a session does not announce a new list.
void CodingAgentSessionsModel::publish() {
    ++m_revision;
    Q_EMIT stateChanged();
    QStringList ids = listedIDs();
    // The comparison includes order, so sorting the same sessions differently also counts as a
    // change.
    if (ids != m_publishedIDs) {
        // Stored before the signal is emitted, so a handler that leads back into publish() does
        // not announce the same list twice.
        m_publishedIDs = std::move(ids);
        Q_EMIT listedIDsChanged();
    }
    if (m_messagesVersion != m_publishedMessages) {
        m_publishedMessages = m_messagesVersion;
        Q_EMIT messagesChanged();
    }
}

// The values fill SessionQuery by position, so their order has to match its fields.
SessionQuery CodingAgentSessionsModel::query() const {
    return {m_filter, m_order, m_search, m_retentionDays, m_scannedAt};
}

bool CodingAgentSessionsModel::isOld(const AgentSession& session) const {
    return isOlder(session, m_retentionDays, m_scannedAt);
}

// Applies filter, order and search anew on each call and returns copies; changing an element does
// not change the model.
std::vector<AgentSession> CodingAgentSessionsModel::listed() const { return listedSessions(m_sessions, query()); }

// The pointer refers into m_sessions and must not be kept across a trash run, which replaces that
// vector. The search covers all sessions, so a selection hidden by the current filter is still
// found.
const AgentSession* CodingAgentSessionsModel::selected() const {
    if (!m_selectedID) return nullptr;
    for (const AgentSession& session : m_sessions) {
        if (session.id == *m_selectedID) return &session;
    }
    return nullptr;
}

// Takes the filter as an argument instead of using m_filter, so tiles() can count for filters that
// are not current. The namespace is spelled out because this method's name hides the free
// function.
SessionFigures CodingAgentSessionsModel::figures(SessionFilter filter) const {
    return codingagentsfeature::figures(m_sessions, filter, m_retentionDays, m_scannedAt);
}

std::int64_t CodingAgentSessionsModel::totalBytes() const { return figures(SessionFilter::All).bytes; }

std::int64_t CodingAgentSessionsModel::markedBytes() const {
    return codingagentsfeature::markedBytes(m_sessions, m_marked);
}

void CodingAgentSessionsModel::setFilter(SessionFilter filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    publish();
}

void CodingAgentSessionsModel::setOrder(SessionOrder order) {
    if (order == m_order) return;
    m_order = order;
    publish();
}

void CodingAgentSessionsModel::setSearch(std::string search) {
    if (search == m_search) return;
    m_search = std::move(search);
    publish();
}

void CodingAgentSessionsModel::setSelectedID(std::optional<std::string> id) {
    if (id == m_selectedID) return;
    m_selectedID = std::move(id);
    // Runs before publish() so that the emptied message list, the loading state and the new
    // selection are announced together.
    loadSelectedMessages();
    publish();
}

void CodingAgentSessionsModel::setMarked(std::set<std::string> marked) {
    // A session the Trash refuses is never marked, however the marks are asked for.
    for (const AgentSession& session : m_sessions) {
        if (session.lock()) marked.erase(session.id);
    }
    // Compared after locked sessions are removed: with a marked and b locked, asking for {a, b}
    // leaves {a}, which equals the present marks, so nothing is announced.
    if (marked == m_marked) return;
    m_marked = std::move(marked);
    publish();
}

// Works once per model; later calls return at once. Sessions are selected and their messages
// requested before title reading begins, so the detail does not wait for the titles.
void CodingAgentSessionsModel::start() {
    if (m_summariesStarted) return;
    m_summariesStarted = true;
    if (!m_selectedID) {
        const std::vector<AgentSession> first = listed();
        if (!first.empty()) setSelectedID(first.front().id);
    }
    // Shared ownership keeps the groups alive across the chain of background jobs and
    // continuations.
    auto groups = std::make_shared<std::vector<TitleGroup>>(titleGroups(m_sessions));
    // Having a value at all means reading is under way, so 0.0 already makes overview() report
    // progress.
    m_summarizing = 0.0;
    publish();
    readTitleGroup(std::move(groups), 0, 0);
}

// Reads one group in the background, applies it, then calls itself for the next, so groups run one
// after another. done is the number of sessions in the groups before index. m_titlesRead is
// replaced for each group, so a future taken from it covers that group and not the whole chain.
void CodingAgentSessionsModel::readTitleGroup(std::shared_ptr<std::vector<TitleGroup>> groups, std::size_t index,
                                              std::size_t done) {
    // Past the last group, or with no groups at all, clearing the progress ends the summarizing
    // state.
    if (index >= groups->size()) {
        m_summarizing.reset();
        publish();
        return;
    }
    const TitleGroup group = (*groups)[index];
    // The job captures the group and the reader by value and not this, so it never touches the
    // model's members from the background.
    auto read = pluginkit::runInBackground([group, summary = m_readers.summary] {
        std::map<std::string, CodingAgentSessions::Summary> summaries;
        for (const auto& [id, path] : group) {
            // Without a reader each id still gets an empty summary, so the chain and its progress
            // run to the end.
            summaries[id] = summary ? summary(path) : CodingAgentSessions::Summary{};
        }
        return summaries;
    });
    // A continuation on this object runs only while it exists.
    m_titlesRead = read.then(this, [this, groups, index, done, size = group.size()](
                                        std::map<std::string, CodingAgentSessions::Summary> summaries) {
        // After stop() the result is dropped and no further group is started.
        if (m_summariesCancelled) return;
        // Matched by id, not by position, because a trash run may have replaced m_sessions while
        // the group was being read. Sessions that have gone are simply not found.
        for (AgentSession& session : m_sessions) {
            const auto found = summaries.find(session.id);
            if (found != summaries.end()) session.summary = found->second;
        }
        const std::size_t now = done + size;
        std::size_t total = 0;
        for (const TitleGroup& each : *groups) total += each.size();
        // Progress counts sessions, not groups: with groups of 2 and 3, the first one finishing
        // gives 2 / 5 = 0.4. The lower bound of 1 avoids dividing by zero.
        m_summarizing = static_cast<double>(now) / static_cast<double>(std::max<std::size_t>(total, 1));
        publish();
        readTitleGroup(groups, index + 1, now);
    });
}

// Does not interrupt a job already running; it makes the continuations discard what that job
// brings. The flag is not reset here, so title reading stays ended, whereas a later selection
// takes a new generation and can still load messages.
void CodingAgentSessionsModel::stop() {
    m_summariesCancelled = true;
    ++m_messageGeneration;
}

// Resets the message state and starts loading for the current selection. It does not publish, so
// the caller does that afterwards.
void CodingAgentSessionsModel::loadSelectedMessages() {
    // Raised even when nothing is selected, so a load still running for the previous selection
    // cannot fill the emptied list.
    ++m_messageGeneration;
    ++m_messagesVersion;
    m_messages.clear();
    m_hasMoreMessages = false;
    m_isLoadingMessages = false;
    const AgentSession* session = selected();
    if (session == nullptr) {
        m_messagesLoaded = sheetReadyFuture();
        return;
    }
    m_isLoadingMessages = true;
    const std::uint64_t generation = m_messageGeneration;
    // The id is copied because the session pointer may no longer be valid when the result arrives.
    const std::string remembered = session->id;
    auto load = pluginkit::runInBackground([path = session->primaryPath(), messages = m_readers.messages] {
        return messages ? messages(path, kMessageLimit) : CodingAgentSessions::MessagePage{};
    });
    m_messagesLoaded = load.then(this, [this, generation, remembered](CodingAgentSessions::MessagePage page) {
        // The id alone is not enough: selecting A, then B, then A again leaves two loads for A,
        // and only the generation tells the older one apart.
        if (generation != m_messageGeneration || m_selectedID != remembered) return;
        m_messages = std::move(page.messages);
        // A second raise, after the one for clearing, so that publish() announces the loaded
        // messages too.
        ++m_messagesVersion;
        m_hasMoreMessages = page.hasMore;
        m_isLoadingMessages = false;
        publish();
    });
}

void CodingAgentSessionsModel::toggleMark(const QString& id) {
    std::set<std::string> marked = m_marked;
    const std::string key = id.toStdString();
    // erase() returns 0 when the id was not marked, which turns the toggle into an insert.
    // setMarked() then takes out a locked session, so toggling one has no effect.
    if (!marked.erase(key)) marked.insert(key);
    setMarked(std::move(marked));
}

// Adds to the existing marks, so sessions marked earlier but hidden by the filter or search now
// stay marked.
void CodingAgentSessionsModel::markAllListed() {
    std::set<std::string> marked = m_marked;
    for (const AgentSession& session : listed()) {
        if (!session.lock()) marked.insert(session.id);
    }
    setMarked(std::move(marked));
}

void CodingAgentSessionsModel::clearMarks() { setMarked({}); }

void CodingAgentSessionsModel::dismissResult() {
    if (!m_lastResult) return;
    m_lastResult.reset();
    publish();
}

// The runs' futures are dropped here and below: each run tells its outcome, failures with
// their cause, on the page itself; the futures are for tests to wait on.
void CodingAgentSessionsModel::trashMarked() { (void)runTrash(); }

// Does nothing if no session is marked, a run is under way or there is no trash function.
// Otherwise the returned future finishes after the outcome has been applied and published.
QFuture<void> CodingAgentSessionsModel::runTrash() {
    if (m_marked.empty() || m_isTrashing || !m_trash) return sheetReadyFuture();
    // Set before the trash function is called, so a second request during the run is turned away.
    m_isTrashing = true;
    m_lastResult.reset();
    std::vector<AgentSession> chosen;
    // A set, so a path shared by several chosen sessions is handed over once.
    std::set<std::string> paths;
    for (const AgentSession& session : m_sessions) {
        if (!m_marked.contains(session.id)) continue;
        // Copies are kept for the continuation, which needs the sessions as they were when the run
        // began.
        chosen.push_back(session);
        for (const std::string& path : session.paths()) paths.insert(path);
    }
    // Shows the moving state and the cleared old result before the work starts.
    publish();
    return m_trash(std::move(paths)).then(this, [this, chosen = std::move(chosen)](SessionTrashOutcome outcome) {
        m_isTrashing = false;
        TrashApplied applied = applyTrash(m_sessions, chosen, outcome, m_readers, sheetLanguage());
        m_lastResult = applied.result;
        m_sessions = std::move(applied.sessions);
        // Only moved sessions lose their mark; those that stayed remain marked and can be tried
        // again.
        for (const std::string& id : applied.movedIDs) m_marked.erase(id);
        // If the selected session was moved, the first listed one takes its place. m_sessions must
        // already hold the new list here, or listed() could offer a session that is gone.
        if (m_selectedID && applied.movedIDs.contains(*m_selectedID)) {
            const std::vector<AgentSession> first = listed();
            std::optional<std::string> next;
            if (!first.empty()) next = first.front().id;
            // The selection reaction runs even when the next id is none.
            m_selectedID = std::move(next);
            loadSelectedMessages();
        }
        publish();
    });
}

// ---- what the sheet shows -----------------------------------------------------------------

void CodingAgentSessionsModel::setLanguage(const QString& language) {
    // The stored value only detects a change; the texts themselves come from sheetLanguage(), so
    // the application language has to be switched before this call.
    if (language == m_language) return;
    m_language = language;
    publish();
    Q_EMIT messagesChanged();  // the speaker of the user's messages
}

QString CodingAgentSessionsModel::pageTitle() const {
    return sheetText(AgentSessionsTexts::pageTitle(m_agentName, m_entryTitle, sheetLanguage()));
}

QString CodingAgentSessionsModel::revealPathText() const {
    return sheetText(kit::ReviewRowRules::abbreviatedPath(m_revealPath, m_home));
}

// Leaves out "all" and "you", which tiles() and messageRows() look up themselves. A key added here
// also needs an entry in the fixed table, or its text is empty.
QVariantMap CodingAgentSessionsModel::texts() const {
    QVariantMap map;
    for (const char* key :
         {"done", "notice", "confirmTitle", "cancel", "moveToTrash", "usage", "sessions", "selected", "afterwards",
          "byLastUse", "others", "filtered", "sixMonths", "threeMonths", "now", "search", "checkListed", "bySize",
          "byDate", "noSuchSessions", "tryAnother", "chooseSession", "chooseSessionDetail", "readingMessages",
          "noMessages", "noMessagesDetail", "clear", "trashButton", "moving", "ok"}) {
        map.insert(QString::fromLatin1(key), sheetFixedText(key));
    }
    return map;
}

void CodingAgentSessionsModel::setFilterValue(int value) {
    // Checked before the cast, which would accept any integer: -1 or 3 leaves the current filter
    // as it is.
    if (value < 0 || value > 2) return;
    setFilter(static_cast<SessionFilter>(value));
}

void CodingAgentSessionsModel::setOrderValue(int value) {
    // Only 0 and 1 are turned into an order; other values are ignored.
    if (value < 0 || value > 1) return;
    setOrder(static_cast<SessionOrder>(value));
}

QString CodingAgentSessionsModel::selectedIDText() const { return m_selectedID ? sheetText(*m_selectedID) : QString(); }

// An empty string stands for no selection, matching what selectedIDText() returns in that case.
void CodingAgentSessionsModel::setSelectedIDText(const QString& value) {
    setSelectedID(value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString()));
}

QVariantList CodingAgentSessionsModel::tiles() const {
    const AppResolvedLanguage lang = sheetLanguage();
    struct Tile {
        SessionFilter filter;
        std::string title;
        const char* icon;
    } tiles[] = {
        {SessionFilter::All, AgentSessionsTexts::fixed("all").in(lang), "tray.full"},
        {SessionFilter::Older, AgentSessionsTexts::olderThan(m_retentionDays, lang), "calendar.badge.clock"},
        {SessionFilter::Recent, AgentSessionsTexts::lastDays(m_retentionDays, lang), "clock"},
    };
    QVariantList list;
    for (const Tile& tile : tiles) {
        // Counted over all sessions under the tile's own filter, so the search text does not
        // change the tiles. The filter number sent along is the one setFilterValue() accepts.
        const SessionFigures counted = figures(tile.filter);
        list.append(QVariantMap{{"filter", static_cast<int>(tile.filter)},
                                {"title", sheetText(tile.title)},
                                {"icon", QString::fromLatin1(tile.icon)},
                                {"count", static_cast<qlonglong>(counted.count)},
                                {"bytesText", sheetSize(counted.bytes)},
                                {"isCurrent", tile.filter == m_filter}});
    }
    return list;
}

// The size afterwards is the total less the marked bytes, held at 0 or above: 500 in total with
// 120 marked leaves 380.
QVariantMap CodingAgentSessionsModel::overview() const {
    const AppResolvedLanguage lang = sheetLanguage();
    const std::int64_t total = totalBytes();
    const std::int64_t marked = markedBytes();
    QVariantMap map{{"usage", sheetSize(total)},
                    {"sessions", sheetText(AgentSessionsTexts::sessionCount(static_cast<std::int64_t>(m_sessions.size()), lang))},
                    {"selected", sheetSize(marked)},
                    {"afterwards", sheetSize(std::max<std::int64_t>(total - marked, 0))},
                    {"isSummarizing", m_summarizing.has_value()},
                    {"progress", m_summarizing.value_or(0.0)},
                    {"progressText", m_summarizing ? sheetText(AgentSessionsTexts::readingTitles(*m_summarizing, lang)) : QString()}};
    return map;
}

// The horizontal places use a width of 1.0, so the view can multiply them by its real width. The
// three-month label sits at 13 weeks, or 91 days.
QVariantMap CodingAgentSessionsModel::timeline() const {
    const WeeklyBins bins = sessionTimeline(m_sessions, m_marked, m_filter, m_retentionDays, m_scannedAt);
    // One scale for all bins keeps the bar heights comparable with each other.
    const std::int64_t scale = weeklyScale(bins);
    QVariantList bars;
    for (const WeeklyBin& bin : bins) {
        const WeeklyBar bar = weeklyBar(bin, scale, kSessionBarsHeight);
        bars.append(QVariantMap{{"rest", bar.rest}, {"shown", bar.shown}, {"marked", bar.marked}});
    }
    // Horizontal places as shares of the width: the retention marker and the "3 months" label.
    return QVariantMap{{"bars", bars},
                       {"markerShare", weeklyDaysX(1.0, static_cast<double>(m_retentionDays))},
                       {"threeMonthsShare", weeklyDaysX(1.0, 13 * 7)},
                       {"markerLabel", sheetText(AgentSessionsTexts::daysAgo(m_retentionDays, sheetLanguage()))}};
}

// Builds the map shared by rows() and row(). The subtitle takes up to three parts: the project's
// last path component, the relative last-use time and, only when a title has been read, the
// primary file's name.
QVariantMap CodingAgentSessionsModel::rowOf(const AgentSession& session) const {
    std::vector<std::string> parts;
    if (session.summary && session.summary->project) {
        parts.emplace_back(platform::lastPathComponent(*session.summary->project));
    }
    if (const std::optional<Date> modified = session.modified()) {
        parts.push_back(kit::relativeTime(*modified, std::chrono::system_clock::now()));
    }
    if (session.summary && session.summary->title) {
        parts.emplace_back(platform::lastPathComponent(session.primaryPath()));
    }
    std::string subtitle;
    // The separator goes before each part but the first, so a missing part leaves no stray dot:
    // "app" and "notes" give "app · notes".
    for (const std::string& part : parts) subtitle += (subtitle.empty() ? "" : " · ") + part;
    const std::optional<cleanup::RemovalRefusal> lock = session.lock();
    return QVariantMap{{"id", sheetText(session.id)},
                       {"locked", lock.has_value()},
                       {"lockedReason", lock ? sheetText(lock->text().in(sheetLanguage())) : QString()},
                       {"title", sheetText(session.title())},
                       {"subtitle", sheetText(subtitle)},
                       {"sizeText", sheetSize(session.bytes())},
                       {"isOld", isOld(session)},
                       {"isSelected", m_selectedID == session.id},
                       {"isMarked", m_marked.contains(session.id)}};
}

QVariantList CodingAgentSessionsModel::rows() const {
    QVariantList list;
    for (const AgentSession& session : listed()) list.append(rowOf(session));
    return list;
}

QStringList CodingAgentSessionsModel::listedIDs() const {
    QStringList ids;
    for (const AgentSession& session : listed()) ids.append(sheetText(session.id));
    return ids;
}

// Searches all sessions, not just the listed ones, so a row can be refreshed while the filter
// hides it. An unknown id gives an empty map.
QVariantMap CodingAgentSessionsModel::row(const QString& id) const {
    const std::string key = id.toStdString();
    for (const AgentSession& session : m_sessions) {
        if (session.id == key) return rowOf(session);
    }
    return {};
}

// Sums what is listed now, with filter and search applied, so it can be smaller than the current
// tile's figures.
QString CodingAgentSessionsModel::listedLine() const {
    SessionFigures shown;
    for (const AgentSession& session : listed()) {
        ++shown.count;
        shown.bytes += session.bytes();
    }
    return sheetText(AgentSessionsTexts::listedLine(shown.count, shown.bytes, sheetLanguage()));
}

QVariantMap CodingAgentSessionsModel::detail() const {
    const AgentSession* session = selected();
    // Without a selection the other keys are absent, so the view has to test hasSelection first.
    if (session == nullptr) return QVariantMap{{"hasSelection", false}};
    const AppResolvedLanguage lang = sheetLanguage();
    QStringList tags{sheetSize(session->bytes())};
    if (const std::optional<Date> modified = session->modified()) {
        tags.append(sheetText(AgentSessionsTexts::lastUsed(kit::relativeTime(*modified, std::chrono::system_clock::now()), lang)));
    }
    if (isOld(*session)) tags.append(sheetText(AgentSessionsTexts::olderThan(m_retentionDays, lang)));
    // The project path is preferred once a summary provides one; until then the session's own
    // primary path is shown.
    const std::string path =
        session->summary && session->summary->project ? *session->summary->project : session->primaryPath();
    // Loading takes precedence, so "empty" means a selected session with no load pending and no
    // messages to show.
    QString state = QStringLiteral("empty");
    if (m_isLoadingMessages) {
        state = QStringLiteral("loading");
    } else if (!m_messages.empty()) {
        state = QStringLiteral("messages");
    }
    return QVariantMap{
        {"hasSelection", true},
        {"title", sheetText(session->title())},
        {"tags", tags},
        {"path", sheetText(kit::ReviewRowRules::abbreviatedPath(path, m_home))},
        {"state", state},
        {"showingLine",
         m_hasMoreMessages ? sheetText(AgentSessionsTexts::showingFirst(static_cast<std::int64_t>(m_messages.size()), lang))
                           : QString()}};
}

// A message with a tool name is sent with empty text, so the view shows the name in its place.
QVariantList CodingAgentSessionsModel::messageRows() const {
    const QString you = sheetFixedText("you");
    QVariantList list;
    for (const CodingAgentSessions::Message& message : m_messages) {
        list.append(QVariantMap{{"id", static_cast<qlonglong>(message.id)},
                                {"isUser", message.isUser},
                                {"speaker", message.isUser ? you : sheetText(m_agentName)},
                                {"isTool", message.toolName.has_value()},
                                {"toolName", message.toolName ? sheetText(*message.toolName) : QString()},
                                {"text", message.toolName ? QString() : sheetText(shownMessageText(message.text))}});
    }
    return list;
}

QString CodingAgentSessionsModel::chosenText() const {
    return sheetText(AgentSessionsTexts::chosen(static_cast<std::int64_t>(m_marked.size()), sheetLanguage()));
}

QString CodingAgentSessionsModel::aboutText() const { return sheetText(AgentSessionsTexts::about(markedBytes(), sheetLanguage())); }

// Counts every marked session, including those the filter hides, because runTrash() moves them as
// well.
QString CodingAgentSessionsModel::confirmationMessage() const {
    return sheetText(AgentSessionsTexts::confirmation(static_cast<std::int64_t>(m_marked.size()), markedBytes(), m_agentName,
                                              sheetLanguage()));
}

// Success means at least one session moved, the same test resultHeadline() uses, so flag and
// headline agree. Three moved and one stayed is a success with one reason line.
QVariantMap CodingAgentSessionsModel::resultMap() const {
    if (!m_lastResult) return QVariantMap{{"isShown", false}};
    const AppResolvedLanguage lang = sheetLanguage();
    QStringList lines;
    for (const StayedReason& reason : m_lastResult->stayed) {
        lines.append(sheetText(AgentSessionsTexts::stayedLine(reason.title, reason.count, lang)));
    }
    return QVariantMap{{"isShown", true},
                       {"isSuccess", m_lastResult->moved > 0},
                       {"headline", sheetText(AgentSessionsTexts::resultHeadline(*m_lastResult, lang))},
                       {"lines", lines}};
}

}  // namespace sorvi::codingagentsfeature
