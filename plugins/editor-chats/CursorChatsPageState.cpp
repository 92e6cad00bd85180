/*
 * Turns the state of one chat model into the texts, flags and rows a QML sheet binds to. Nothing
 * from the model is cached: a getter reads it when called, so a refresh is just a signal that
 * makes QML read again. Model signals arrive in modelStateChanged, which announces both notify
 * signals and lets followRun start or stop the ticker. The elapsed time has its own signal,
 * clockChanged, so a tick does not reevaluate the other properties. The operations at the end go
 * the other way: they start work in the model, whose effects return through its signals.
 */
#include "plugins/editor-chats/CursorChatsPageState.h"

#include <QDir>

#include "plugins/editor-chats/CursorChatsModel.h"
#include "plugins/editor-chats/CursorChatsPageTexts.h"
#include "plugins/editor-chats/CursorChatsTexts.h"

namespace sorvi::editorchats {

namespace texts = CursorChatsPageTexts;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// These words are the values the sheet compares in a step's "state" entry, so changing one changes
// that contract. The switch has no default, which lets compilers warn when an enumerator is added
// without a word here.
QString stateName(texts::StepState state) {
    switch (state) {
    case texts::StepState::Done: return QStringLiteral("done");
    case texts::StepState::Current: return QStringLiteral("current");
    case texts::StepState::Pending: return QStringLiteral("pending");
    }
    return {};
}

}  // namespace

CursorChatsPageState::CursorChatsPageState(QObject* parent)
    : QObject(parent), m_home(QDir::homePath()), m_clock([] { return std::chrono::system_clock::now(); }) {
    // Single shot because followRun computes a fresh delay for each tick; a repeating interval
    // would drift away from the run's whole seconds.
    m_ticker.setSingleShot(true);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        Q_EMIT clockChanged();
        followRun();
    });
}

CursorChatsPageState::~CursorChatsPageState() = default;

// The model is not owned: the QPointer turns null when it is destroyed, and the getters' null
// tests then give their empty values.
void CursorChatsPageState::setModel(CursorChatsModel* model) {
    if (m_model == model) return;
    // Without this the previous model would go on triggering refreshes of a page that shows
    // another one.
    for (const auto& connection : m_connections) disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (m_model) {
        // The list works because these signals share one member pointer type, without parameters.
        // Measuring progress, selection and messages are left out since no property here reads
        // them; a new property that does needs its signal added.
        for (auto signal : {&CursorChatsModel::overviewChanged, &CursorChatsModel::sizesChanged,
                            &CursorChatsModel::failureChanged, &CursorChatsModel::markedChanged,
                            &CursorChatsModel::deletionChanged, &CursorChatsModel::unfinishedChanged,
                            &CursorChatsModel::filterChanged, &CursorChatsModel::searchChanged,
                            &CursorChatsModel::orderChanged}) {
            m_connections.append(connect(m_model, signal, this, &CursorChatsPageState::modelStateChanged));
        }
    }
    Q_EMIT modelChanged();
    // Covers a model that is already deleting when it is set, whose ticker must start at once, and
    // a null model, for which followRun stops the ticker.
    modelStateChanged();
}

void CursorChatsPageState::setEnglish(bool english) {
    if (m_english == english) return;
    m_english = english;
    Q_EMIT changed();
    // The size and time line also depends on the language but is notified by clockChanged, so
    // changed alone would leave it in the old language.
    Q_EMIT clockChanged();
}

void CursorChatsPageState::setHome(const QString& home) {
    if (m_home == home) return;
    m_home = home;
    Q_EMIT changed();
}

// The function must not be empty: followRun and sizeAndTime call it without a test. It has to be
// on the same time base as the run's startedAt, which is subtracted from it.
void CursorChatsPageState::setClock(std::function<std::chrono::system_clock::time_point()> clock) {
    m_clock = std::move(clock);
    Q_EMIT clockChanged();
}

void CursorChatsPageState::modelStateChanged() {
    Q_EMIT changed();
    Q_EMIT clockChanged();
    followRun();
}

// While the progress panel shows, the elapsed time advances on each whole second since the start.
void CursorChatsPageState::followRun() {
    if (!showsProgress()) {
        m_ticker.stop();
        return;
    }
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - m_model->run()->startedAt).count();
    // At 2350 ms since the start the delay is 1000 - 350 = 650 ms, which lands on second 3. At
    // exactly 3000 ms it is 1000, so the delay is never 0 and the timer cannot spin. A start in
    // the future, as after the system clock is set back, is handled apart because % keeps the
    // sign: -300 would give 1300.
    const auto rest = since < 0 ? 1000 : 1000 - since % 1000;
    m_ticker.start(static_cast<int>(rest));
}

CursorChatsSheetTexts CursorChatsPageState::texts() const {
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    const auto in = [language](std::string_view key) { return q(texts::fixed(key).in(language)); };
    CursorChatsSheetTexts out;
    out.title = in("title");
    out.done = in("done");
    out.readOnlyNote = in("readOnlyNote");
    out.couldNotRead = in("couldNotRead");
    out.loading = in("loading");
    out.deleteTitle = in("deleteTitle");
    out.cancel = in("cancel");
    out.deleteButton = in("delete");
    out.finishTitle = in("finishTitle");
    out.continueButton = in("continue");
    out.unfinishedTitle = in("unfinishedTitle");
    out.dismiss = in("dismiss");
    out.continueEllipsis = in("continueEllipsis");
    out.ok = in("ok");
    out.deletingNotice = in("deletingNotice");
    return out;
}

QString CursorChatsPageState::subtitle() const {
    if (!m_model) return {};
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    const auto& overview = m_model->overview();
    // Size and count are passed as nullopt until the list is read, which keeps "not known yet"
    // distinct from a database with 0 conversations.
    return q(texts::subtitle(m_model->id(), m_home.toStdString(),
                             overview ? std::optional<std::int64_t>(overview->fileBytes) : std::nullopt,
                             overview ? std::optional<std::int64_t>(static_cast<std::int64_t>(overview->conversations.size()))
                                      : std::nullopt,
                             language));
}

QString CursorChatsPageState::content() const {
    // The overview is tested before the failure, so a failure that comes after the list was read,
    // such as a refused deletion, leaves the main view in place and appears through showsNotice.
    if (m_model && m_model->overview()) return QStringLiteral("main");
    if (m_model && m_model->failure()) return QStringLiteral("failure");
    return QStringLiteral("loading");
}

QString CursorChatsPageState::failure() const { return m_model ? q(m_model->failure().value_or(std::string())) : QString(); }

bool CursorChatsPageState::isDeleting() const { return m_model && m_model->deleting().has_value(); }

// Both the stage and the run are required. deletingTitle, sizeAndTime, percent, fraction and
// followRun dereference them, and the model itself, relying on this test alone.
bool CursorChatsPageState::showsProgress() const { return isDeleting() && m_model->run().has_value(); }

bool CursorChatsPageState::showsDeletionBar() const {
    return m_model && !m_model->marked().empty() && !isDeleting() && m_model->overview().has_value();
}

bool CursorChatsPageState::showsUnfinished() const { return !showsProgress() && m_model && m_model->unfinished(); }

bool CursorChatsPageState::showsOutcome() const { return !showsProgress() && m_model && m_model->lastDeletion(); }

bool CursorChatsPageState::showsNotice() const { return !showsProgress() && m_model && m_model->failure(); }

QString CursorChatsPageState::deletionMessage() const {
    if (!m_model) return {};
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    const auto plan = m_model->deletionPlan();
    const auto& unfinished = m_model->unfinished();
    // Without a plan the count is nullopt and the bytes are 0. The unfinished record's count goes
    // along separately because deleting the marked conversations also takes in those of the
    // record.
    return q(texts::deletionMessage(plan ? std::optional<std::int64_t>(static_cast<std::int64_t>(plan->groups.size())) : std::nullopt,
                                    plan ? plan->bytes : 0,
                                    unfinished ? std::optional<std::int64_t>(static_cast<std::int64_t>(unfinished->groups.size()))
                                               : std::nullopt,
                                    language));
}

QString CursorChatsPageState::finishMessage() const {
    if (!m_model) return {};
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    const auto& unfinished = m_model->unfinished();
    return q(texts::finishMessage(
        unfinished ? std::optional<std::int64_t>(static_cast<std::int64_t>(unfinished->groups.size())) : std::nullopt,
        language));
}

QString CursorChatsPageState::deletingTitle() const {
    if (!showsProgress()) return {};
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    // The count comes from the run, not from the marks, which can change independently of it.
    return q(texts::deletingTitle(m_model->run()->conversations, language));
}

QString CursorChatsPageState::sizeAndTime() const {
    if (!showsProgress()) return {};
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    const auto& run = *m_model->run();
    // The cast truncates toward zero: 2350 ms shows as 2 seconds, in step with followRun, whose
    // next tick comes at 3000.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_clock() - run.startedAt).count();
    return q(texts::sizeAndTime(run.bytes, seconds, language));
}

QString CursorChatsPageState::percent() const {
    return showsProgress() ? q(CursorChatsTexts::percent(m_model->deleting()->fraction())) : QString();
}

double CursorChatsPageState::fraction() const { return showsProgress() ? m_model->deleting()->fraction() : 0.0; }

QVariantList CursorChatsPageState::steps() const {
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    // With no deletion the rows are built as for one that is just starting, at fraction 0, so the
    // list keeps its shape and there is no missing stage to dereference.
    const CursorChatDeletionStage stage = isDeleting() ? *m_model->deleting() : CursorChatDeletionStage::deleting(0.0);
    QVariantList list;
    for (const texts::DeletionStep step : texts::deletionSteps) {
        list.append(QVariantMap{{QStringLiteral("title"), q(texts::stepTitle(step).in(language))},
                                {QStringLiteral("state"), stateName(texts::stepState(step, stage))},
                                {QStringLiteral("detail"), q(texts::stepDetail(step, stage, language))},
                                {QStringLiteral("number"), static_cast<int>(step) + 1}});
    }
    return list;
}

QString CursorChatsPageState::deletedLine() const {
    if (!m_model || !m_model->lastDeletion()) return {};
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    return q(texts::deletedLine(m_model->lastDeletion()->conversations, m_model->lastDeletion()->freedBytes, language));
}

QString CursorChatsPageState::nowTakes() const {
    if (!m_model || !m_model->overview()) return {};
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    return q(texts::nowTakes(m_model->overview()->fileBytes, language));
}

QString CursorChatsPageState::unfinishedBody() const {
    if (!m_model || !m_model->unfinished()) return {};
    const auto language = m_english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
    return q(texts::unfinishedBody(static_cast<std::int64_t>(m_model->unfinished()->groups.size()), language));
}

QString CursorChatsPageState::unfinishedBlocker() const {
    if (!m_model || !m_model->unfinished()) return {};
    // The plan is made for the record's groups rather than the marked ones, with 0 as its byte
    // figure. An empty string means that nothing blocks it.
    return q(m_model->plan(m_model->unfinished()->groups, 0).blocker().value_or(std::string()));
}

bool CursorChatsPageState::canContinue() const {
    if (!m_model || !m_model->unfinished() || isDeleting()) return false;
    const DeletionPlan plan = m_model->plan(m_model->unfinished()->groups, 0);
    // Space that is exactly enough passes: 500 bytes available for 500 needed is accepted, 499 is
    // not. A record without groups cannot be continued.
    return plan.availableBytes >= plan.neededBytes && !plan.cursorIsRunning && !plan.isProtected && !plan.groups.empty();
}

QStringList CursorChatsPageState::shownIDs() const {
    QStringList ids;
    if (!m_model) return ids;
    for (const CursorChatConversation& conversation : m_model->shown()) ids << q(conversation.id);
    return ids;
}

double CursorChatsPageState::fillWidth(double width, double fraction) const { return texts::progressFillWidth(width, fraction); }

void CursorChatsPageState::load() {
    // The runs' futures are dropped here and below: each run tells its outcome, failures with
    // their cause, on the page itself; the futures are for tests to wait on.
    if (m_model) (void)m_model->load();
}

void CursorChatsPageState::deleteMarked() {
    // No check is needed before the call: the model refuses a blocked plan itself and sets its
    // failure, which reaches the page through failureChanged.
    if (m_model) (void)m_model->deleteMarked();
}

void CursorChatsPageState::continueDeletion() {
    if (m_model) (void)m_model->continueDeletion();
}

void CursorChatsPageState::clearUnfinished() {
    if (m_model) m_model->clearUnfinished();
}

void CursorChatsPageState::dismissOutcome() {
    if (m_model) m_model->dismissLastDeletion();
}

}  // namespace sorvi::editorchats
