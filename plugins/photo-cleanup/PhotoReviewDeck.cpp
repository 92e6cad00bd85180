/*
 * Presents the model's running review to a Qt interface and passes the user's decisions back.
 * Nothing about the review is cached: each getter reads the model's state afresh, and the model's
 * change signal is forwarded as the single notification for the changing properties. The model is
 * held by a QPointer, which turns null when the model is destroyed, so getters fall back to empty
 * values without a model or a review. A drag is first classified by release(), and commit() later
 * applies the decision if the review has not moved on.
 */
#include "plugins/photo-cleanup/PhotoReviewDeck.h"

#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoContentTexts.h"
#include "plugins/photo-cleanup/PhotoReviewRules.h"

namespace sorvi::photocleanup {
namespace {

QString deckText(const std::string& text) { return QString::fromStdString(text); }

// The pointer leads into the model's own state, so callers use it within one call and never keep
// it across a model operation.
const ReviewSession* deckSession(const PhotoCleanupModel* model) {
    return model && model->state().review ? &*model->state().review : nullptr;
}

// Null for a position past the end, which is how the end screen and a last photo without a
// successor show up as empty ids.
const PhotoItem* deckItem(const ReviewSession* session, std::size_t position) {
    return session && position < session->items.size() ? &session->items[position] : nullptr;
}

}  // namespace

PhotoReviewDeck::PhotoReviewDeck(QObject* parent) : QObject(parent) {}

void PhotoReviewDeck::setModel(PhotoCleanupModel* model) {
    // Setting the same model again must stop here, or a second connection would emit every change
    // twice.
    if (m_model == model) return;
    // Without this the former model would go on triggering updates for a deck that no longer shows
    // it.
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    // Signal to signal: a change in the model makes the bound properties read again.
    if (m_model) connect(m_model, &PhotoCleanupModel::changed, this, &PhotoReviewDeck::changed);
    Q_EMIT changed();
}

bool PhotoReviewDeck::active() const { return deckSession(m_model) != nullptr; }

int PhotoReviewDeck::reviewNumber() const { return m_model ? static_cast<int>(m_model->reviewNumber()) : 0; }

int PhotoReviewDeck::index() const {
    const auto* session = deckSession(m_model);
    return session ? static_cast<int>(session->index) : 0;
}

int PhotoReviewDeck::count() const {
    const auto* session = deckSession(m_model);
    return session ? static_cast<int>(session->items.size()) : 0;
}

QString PhotoReviewDeck::position() const {
    const auto* session = deckSession(m_model);
    return session ? deckText(PhotoContentTexts::reviewPosition(session->index, session->items.size())) : QString();
}

QString PhotoReviewDeck::categoryTitle() const {
    const auto* session = deckSession(m_model);
    if (!session) return {};
    // A session exists only with a model, so `m_model` needs no check of its own past the return
    // above.
    return deckText(photoCategoryTitle(session->category).in(m_model->english() ? AppResolvedLanguage::English
                                                                              : AppResolvedLanguage::Chinese));
}

QString PhotoReviewDeck::categorySymbol() const {
    const auto* session = deckSession(m_model);
    return session ? deckText(std::string(photoCategorySymbol(session->category))) : QString();
}

QString PhotoReviewDeck::currentId() const {
    const auto* session = deckSession(m_model);
    const auto* item = session ? deckItem(session, session->index) : nullptr;
    return item ? deckText(item->id()) : QString();
}

QString PhotoReviewDeck::nextId() const {
    const auto* session = deckSession(m_model);
    // At index 4 of 5 photos this asks for position 5 and gets null, so the last card has nothing
    // behind it.
    const auto* item = session ? deckItem(session, session->index + 1) : nullptr;
    return item ? deckText(item->id()) : QString();
}

bool PhotoReviewDeck::currentMarked() const {
    const auto id = currentId();
    // A non-empty id proves there is a model, so the id test has to come before the dereference.
    // nextMarked() and currentBest() rely on the same order.
    return !id.isEmpty() && m_model->state().selection.contains(id.toStdString());
}

bool PhotoReviewDeck::nextMarked() const {
    const auto id = nextId();
    return !id.isEmpty() && m_model->state().selection.contains(id.toStdString());
}

bool PhotoReviewDeck::currentLocked() const {
    const auto* session = deckSession(m_model);
    const auto* item = session ? deckItem(session, session->index) : nullptr;
    return item != nullptr && item->isLocked();
}

bool PhotoReviewDeck::currentBest() const {
    const auto id = currentId();
    // The report is optional and is tested before it is dereferenced; without one no photo counts
    // as best.
    return !id.isEmpty() && m_model->state().report && isBestOfGroup(*m_model->state().report, id.toStdString());
}

bool PhotoReviewDeck::canUndo() const {
    const auto* session = deckSession(m_model);
    return session && !session->history.empty();
}

QString PhotoReviewDeck::hint() const {
    const auto* session = deckSession(m_model);
    if (!session) return {};
    const auto language = m_model->english() ? AppResolvedLanguage::English : AppResolvedLanguage::Chinese;
    // The refusal comes first, so a locked photo explains itself even when the last decision left
    // a notice.
    if (const auto* item = deckItem(session, session->index); item && item->removalRefusal)
        return deckText(item->removalRefusal->text().in(language));
    const auto notice = PhotoContentTexts::outcomeNotice(session->lastOutcome);
    return deckText((notice ? *notice : PhotoContentTexts::dragHint()).in(language));
}

bool PhotoReviewDeck::hintIsNotice() const {
    const auto* session = deckSession(m_model);
    // Has to follow the same cases as hint(): true for a refusal or an outcome notice, false when
    // hint() falls back to the drag hint.
    return session && (currentLocked() || PhotoContentTexts::outcomeNotice(session->lastOutcome).has_value());
}

QString PhotoReviewDeck::summary() const {
    const auto* session = deckSession(m_model);
    if (!session) return {};
    // Counts marks among this review's photos only; the selection may also hold photos marked
    // elsewhere.
    const auto marked = markedAmong(session->items, m_model->state().selection);
    return deckText(PhotoContentTexts::reviewSummary(marked.count, marked.bytes)
                      .in(m_model->english() ? AppResolvedLanguage::English : AppResolvedLanguage::Chinese));
}

QVariantMap PhotoReviewDeck::texts() const {
    // Falls back to English without a model, so the labels are filled even before one is set. The
    // other getters return an empty text in that case.
    const auto language = m_model && !m_model->english() ? AppResolvedLanguage::Chinese : AppResolvedLanguage::English;
    const auto in = [&](const LocalizedText& text) { return deckText(text.in(language)); };
    using T = PhotoContentTexts;
    // The keys are what the interface looks texts up by, so renaming one here means renaming it
    // there too.
    return {{QStringLiteral("done"), in(T::done())},
            {QStringLiteral("remove"), in(T::removeButton())},
            {QStringLiteral("keep"), in(T::keepButton())},
            {QStringLiteral("undo"), in(T::undoButton())},
            {QStringLiteral("removeLabel"), in(T::withKey(T::removeButton(), T::removeKey))},
            {QStringLiteral("keepLabel"), in(T::withKey(T::keepButton(), T::keepKey))},
            {QStringLiteral("undoLabel"), in(T::withKey(T::undoButton(), T::undoKey))},
            {QStringLiteral("keepStamp"), in(T::keepStamp())},
            {QStringLiteral("removeStamp"), in(T::removeStamp())},
            {QStringLiteral("bestChip"), in(T::bestChip())},
            {QStringLiteral("markedChip"), in(T::markedChip())},
            {QStringLiteral("allReviewed"), in(T::allReviewed())},
            {QStringLiteral("undoLast"), in(T::undoLast())},
            {QStringLiteral("backToList"), in(T::backToList())}};
}

double PhotoReviewDeck::decisionDistance() noexcept { return PhotoReviewMotion::decisionDistance; }
double PhotoReviewDeck::flyOutDistance() noexcept { return PhotoReviewMotion::flyOutDistance; }
int PhotoReviewDeck::flyOutMilliseconds() noexcept { return PhotoReviewMotion::flyOutMilliseconds; }
double PhotoReviewDeck::minimumDrag() noexcept { return PhotoReviewMotion::minimumDrag; }

double PhotoReviewDeck::keepStampOpacity(double offset) const { return PhotoReviewMotion::keepStampOpacity(offset); }
double PhotoReviewDeck::removeStampOpacity(double offset) const { return PhotoReviewMotion::removeStampOpacity(offset); }
double PhotoReviewDeck::rotation(double offset, bool reduceMotion) const {
    return PhotoReviewMotion::rotation(offset, reduceMotion);
}
double PhotoReviewDeck::drop(double offset) const { return PhotoReviewMotion::drop(offset); }

// Only classifies the drag and changes nothing; the decision takes effect through commit(). A
// removing drag on a locked photo gives the same empty text as one that was too short, so the card
// springs back.
QString PhotoReviewDeck::release(double dx) const {
    switch (PhotoReviewMotion::release(dx)) {
        case PhotoReviewMotion::Release::Keep: return QStringLiteral("keep");
        case PhotoReviewMotion::Release::Remove: return currentLocked() ? QString() : QStringLiteral("remove");
        case PhotoReviewMotion::Release::SpringBack: break;
    }
    return {};
}

// The caller passes the review number and index it noted when the decision was made. If review 2
// has given way to review 3 in the meantime, a late commit(2, 4, true) returns false and marks
// nothing in the new review.
bool PhotoReviewDeck::commit(int review, int index, bool remove) {
    // Negative numbers are refused before the casts below, which would turn -1 into a huge
    // unsigned value.
    if (!m_model || review < 0 || index < 0) return false;
    const PendingReviewDecision pending{static_cast<std::uint64_t>(review), static_cast<std::size_t>(index), remove};
    // This check must stay ahead of decideReview(), which is given no photo, only the choice.
    if (!pending.appliesTo(m_model->reviewNumber(), m_model->state().review)) return false;
    m_model->decideReview(remove);
    return true;
}

void PhotoReviewDeck::undo() {
    // Does nothing once the model is gone; close() behaves alike.
    if (m_model) m_model->undoReview();
}

void PhotoReviewDeck::close() {
    if (m_model) m_model->endReview();
}

}  // namespace sorvi::photocleanup
