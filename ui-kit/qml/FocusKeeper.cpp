#include "ui-kit/qml/FocusKeeper.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>
#include <utility>

#include "ui-kit/qml/FlickableReveal.h"
#include "ui-kit/qml/ShownItem.h"

namespace sorvi::kit {

namespace {

// Whether the item takes the focus from Tab where it stands: shown, enabled and a Tab stop.
bool isUsableStop(const QQuickItem& item) { return item.activeFocusOnTab() && item.isVisible() && item.isEnabled(); }

// Whether focus that fell may land on the control: not on one that declares it undoes what the
// person just did.
bool receivesFallenFocus(const QQuickItem& item) {
    const QVariant receives = item.property("receivesFallenFocus");
    return !receives.isValid() || receives.toBool();
}

// Whether the item shows its ring for the focus it holds now: a control for focus from the
// keyboard (its visualFocus), a plain item (a card, a row) for any.
bool showsRing(const QQuickItem& item) {
    const QVariant visual = item.property("visualFocus");
    return visual.isValid() ? visual.toBool() : item.hasActiveFocus();
}

bool isWithin(const QQuickItem* item, const QQuickItem* area) {
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        if (at == area) {
            return true;
        }
    }
    return false;
}

// The nearest focus scope above the item (a loader, a page, a list, a popup), or null.
QQuickItem* enclosingScope(const QQuickItem& item) {
    for (QQuickItem* at = item.parentItem(); at != nullptr; at = at->parentItem()) {
        if (at->flags().testFlag(QQuickItem::ItemIsFocusScope)) {
            return at;
        }
    }
    return nullptr;
}

// The first Tab stop inside `area` that Tab reaches after `from` and that focus that fell may
// land on, going once round the chain (which wraps inside a popup): the next control of the
// area after `from`, or from the area itself its first control; null when the area has none.
QQuickItem* nextStopWithin(QQuickItem& from, const QQuickItem& area) {
    // A chain that starts on an item that is no Tab stop never comes back to it.
    constexpr int stepLimit = 10000;
    QQuickItem* first = nullptr;
    QQuickItem* at = &from;
    for (int step = 0; step < stepLimit; ++step) {
        at = at->nextItemInFocusChain(true);
        if (at == nullptr || at == &from || at == first) {
            return nullptr;
        }
        if (first == nullptr) {
            first = at;
        }
        if (isWithin(at, &area) && isUsableStop(*at) && receivesFallenFocus(*at)) {
            return at;
        }
    }
    return nullptr;
}

bool hidesRing(const QVariant& reason) {
    return reason.isValid() && (reason.toInt() == Qt::PopupFocusReason || reason.toInt() == Qt::ActiveWindowFocusReason);
}

bool isItemView(const QQuickItem& item) { return item.inherits("QQuickItemView"); }

// The delegate at `index` of a list or grid (a Qt Quick item view) or of a repeater, or null
// when it is not made.
QQuickItem* rowItem(QQuickItem& rows, int index) {
    QQuickItem* delegate = nullptr;
    QMetaObject::invokeMethod(&rows, isItemView(rows) ? "itemAtIndex" : "itemAt", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, index));
    return delegate;
}

// The row that the item lies in, innermost first: the list or grid (a Qt Quick item view) or
// the repeater that made it, and the row's index; null outside every row (a view's header is
// no row).
std::pair<QQuickItem*, int> rowOf(QQuickItem& item) {
    for (QQuickItem* at = &item; at != nullptr; at = at->parentItem()) {
        QQuickItem* content = at->parentItem();
        if (content == nullptr) {
            break;
        }
        QQuickItem* view = content->parentItem();
        if (view != nullptr && isItemView(*view) && view->property("contentItem").value<QQuickItem*>() == content) {
            int row = -1;
            // A row's position is in the content's coordinates, as the view asks.
            QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, at->x() + at->width() / 2),
                                      Q_ARG(qreal, at->y() + at->height() / 2));
            if (row >= 0) {
                return {view, row};
            }
            continue;
        }
        // A repeater puts its delegates beside itself.
        const auto siblings = content->childItems();
        for (QQuickItem* sibling : siblings) {
            if (!sibling->inherits("QQuickRepeater")) {
                continue;
            }
            const int count = sibling->property("count").toInt();
            for (int row = 0; row < count; ++row) {
                if (rowItem(*sibling, row) == at) {
                    return {sibling, row};
                }
            }
        }
    }
    return {nullptr, -1};
}

// The control in row `row` of the shown rows, or in their last row when they have fewer: the
// one named `name`, else the row's first control; null when that row is not made or has none.
QQuickItem* controlInRow(QQuickItem& rows, int row, const QString& name) {
    const int count = rows.property("count").toInt();
    if (row < 0 || count <= 0 || !rows.isVisible()) {
        return nullptr;
    }
    QQuickItem* delegate = rowItem(rows, std::min(row, count - 1));
    if (delegate == nullptr || !delegate->isVisible()) {
        return nullptr;
    }
    if (!name.isEmpty()) {
        if (QQuickItem* named = findShownItem(delegate, name, isUsableStop)) {
            return named;
        }
    }
    return isUsableStop(*delegate) ? delegate : nextStopWithin(*delegate, *delegate);
}

}  // namespace

FocusKeeper::FocusKeeper(QQuickWindow& window) : QObject(&window), m_window(window) {
    connect(&window, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focusMoved);
}

void FocusKeeper::setHome(QQuickItem* home) { m_home = home; }

void FocusKeeper::focusMoved() {
    QQuickItem* item = m_window.activeFocusItem();
    if (item != nullptr && item != m_window.contentItem()) {
        revealInFlickables(*item);
    }
    if (item != nullptr && isUsableStop(*item)) {
        taken(*item);
    } else {
        settleLater();
    }
}

void FocusKeeper::controlChanged() {
    QQuickItem* control = m_control.item;
    if (m_state == State::LeftOnPurpose) {
        return;
    }
    if (control == nullptr || control->window() != &m_window || !isUsableStop(*control)) {
        m_state = State::WentAway;
    }
    if (control != nullptr && control->window() == &m_window) {
        // Rows above it may have gone since it took the focus.
        std::tie(m_control.rows, m_control.row) = rowOf(*control);
    }
    settleLater();
}

void FocusKeeper::originChanged() { settleLater(); }

void FocusKeeper::reasonChanged() {
    // The focus that leaves for a popup or another window changes the reason too: the ring
    // the control showed as it held the focus is kept. So is it when Qt hands the focus back to
    // a control that went away (enabled again while its scope has the keyboard).
    QQuickItem* control = m_control.item;
    if (control == nullptr || sender() != control || !control->hasActiveFocus()) {
        return;
    }
    const QVariant reason = control->property("focusReason");
    if (hidesRing(reason) || (m_state == State::WentAway && reason.toInt() == Qt::OtherFocusReason)) {
        return;
    }
    m_control.ring = showsRing(*control);
    if (Held* known = recent(*control)) {
        known->ring = m_control.ring;
    }
}

FocusKeeper::Held* FocusKeeper::recent(const QQuickItem& control) {
    const auto found = std::find_if(m_recent.begin(), m_recent.end(), [&control](const Held& held) { return held.item == &control; });
    return found == m_recent.end() ? nullptr : &*found;
}

void FocusKeeper::taken(QQuickItem& control) {
    // Back from a popup or another window, or by itself once enabled again (Qt gives a control
    // that was disabled with the focus its focus back, for no reason that shows a ring).
    const Held* known = recent(control);
    const QVariant reason = control.property("focusReason");
    const bool returning =
        &control == m_control.item && m_state == State::WentAway && reason.isValid() && reason.toInt() == Qt::OtherFocusReason;
    if (known != nullptr && known->ring && (hidesRing(reason) || returning)) {
        control.setProperty("focusReason", static_cast<int>(Qt::TabFocusReason));
    }
    if (&control != m_standIn) {
        // Moved by the person (or back where it was): nothing stands in any more.
        forgetOrigin();
    }
    for (const auto& watch : m_controlWatch) {
        QObject::disconnect(watch);
    }
    m_controlWatch.clear();
    const auto [rows, row] = rowOf(control);
    m_control = Held{&control, control.objectName(), showsRing(control), rows, row};
    m_state = State::Holding;
    stopRetrying();
    std::erase_if(m_recent, [&control](const Held& held) { return held.item.isNull() || held.item == &control; });
    m_recent.insert(m_recent.begin(), m_control);
    if (m_recent.size() > recentLimit) {
        m_recent.resize(recentLimit);
    }
    // What the control does may destroy it, hide it (the focus stays on it), disable it (the
    // focus falls to its scope) or take it out of the window.
    m_controlWatch.push_back(connect(&control, &QObject::destroyed, this, &FocusKeeper::controlChanged));
    m_controlWatch.push_back(connect(&control, &QQuickItem::visibleChanged, this, &FocusKeeper::controlChanged));
    m_controlWatch.push_back(connect(&control, &QQuickItem::enabledChanged, this, &FocusKeeper::controlChanged));
    m_controlWatch.push_back(connect(&control, &QQuickItem::windowChanged, this, &FocusKeeper::controlChanged));
    if (control.metaObject()->indexOfSignal("focusReasonChanged()") >= 0) {
        m_controlWatch.push_back(connect(&control, SIGNAL(focusReasonChanged()), this, SLOT(reasonChanged())));
    }
}

void FocusKeeper::settleLater() {
    // Checked once the change is over: a list makes its items again, a loader its page, and a
    // sheet puts the focus where it wants it. A burst of changes queues a check each; the first
    // settles, the others find nothing left to do.
    QMetaObject::invokeMethod(this, &FocusKeeper::settle, Qt::QueuedConnection);
}

void FocusKeeper::retry() {
    // A running task may draw every frame: a few tries a second are enough.
    constexpr qint64 retryInterval = 200;
    if (!m_lastTry.isValid() || m_lastTry.elapsed() >= retryInterval) {
        settleLater();
    }
}

void FocusKeeper::stopRetrying() {
    QObject::disconnect(m_retry);
    m_retry = {};
}

void FocusKeeper::land(QQuickItem& target, bool ring) { target.forceActiveFocus(ring ? Qt::TabFocusReason : Qt::OtherFocusReason); }

void FocusKeeper::standIn(QQuickItem& target) {
    if (!m_origin) {
        m_origin = m_control;
        // The control that went, or the list it lay in, is back: the focus returns to it.
        if (QQuickItem* origin = m_origin->item) {
            m_originWatch.push_back(connect(origin, &QObject::destroyed, this, &FocusKeeper::originChanged));
            m_originWatch.push_back(connect(origin, &QQuickItem::visibleChanged, this, &FocusKeeper::originChanged));
            m_originWatch.push_back(connect(origin, &QQuickItem::enabledChanged, this, &FocusKeeper::originChanged));
        }
        if (QQuickItem* rows = m_origin->rows) {
            m_originWatch.push_back(connect(rows, &QQuickItem::visibleChanged, this, &FocusKeeper::originChanged));
            m_originWatch.push_back(connect(rows, SIGNAL(countChanged()), this, SLOT(originChanged())));
        }
    }
    if (m_standIn != nullptr) {
        m_standIn->removeEventFilter(this);
    }
    m_standIn = &target;
    target.installEventFilter(this);
    land(target, m_control.ring);
    if (m_window.activeFocusItem() == &target) {
        m_state = State::StandingIn;
    }
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    // A key or a press on the stand-in makes it the person's: the focus no longer goes back
    // while it rests there.
    const QEvent::Type type = event->type();
    if (watched == m_standIn && m_state == State::StandingIn &&
        (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::TouchBegin)) {
        m_state = State::Holding;
    }
    return QObject::eventFilter(watched, event);
}

void FocusKeeper::forgetOrigin() {
    for (const auto& watch : m_originWatch) {
        QObject::disconnect(watch);
    }
    m_originWatch.clear();
    m_origin.reset();
    if (m_standIn != nullptr) {
        m_standIn->removeEventFilter(this);
    }
    m_standIn = nullptr;
}

bool FocusKeeper::isGone(const Held& held) const { return held.item == nullptr || held.item->window() != &m_window; }

QQuickItem* FocusKeeper::returned(const Held& held) const {
    if (!isGone(held)) {
        return isUsableStop(*held.item) && receivesFallenFocus(*held.item) ? held.item.data() : nullptr;
    }
    return held.rows != nullptr && held.rows->window() == &m_window ? controlInRow(*held.rows, held.row, held.name) : nullptr;
}

void FocusKeeper::settle() {
    QQuickItem* focused = m_window.activeFocusItem();
    if (focused == nullptr) {
        // The window does not have the keyboard; it gets it back where it was.
        return;
    }
    if (m_state == State::StandingIn && m_origin && focused == m_standIn && isUsableStop(*focused)) {
        // Resting on a stand-in: back on the control that went once it is back.
        stopRetrying();
        if (QQuickItem* back = returned(*m_origin)) {
            const bool ring = m_origin->ring;
            forgetOrigin();
            land(*back, ring);
        }
        return;
    }
    if (m_state == State::NoControl || m_state == State::LeftOnPurpose || isUsableStop(*focused) ||
        focused->property("keepsKeyboard").toBool()) {
        stopRetrying();
        return;
    }
    QQuickItem* control = m_control.item;
    const bool usable = control != nullptr && control->window() == &m_window && isUsableStop(*control);
    if (m_state != State::WentAway && usable) {
        // The focus left a control that is still there: moved on purpose (a menu bar, a page's
        // own key handler).
        m_state = State::LeftOnPurpose;
        stopRetrying();
        return;
    }
    // Fallen to a scope (a loader, a page, a list): moved on for the keyboard's user, who saw
    // the ring; for the pointer's the scope may keep it, as nothing there acts on a key.
    if (focused != control && !m_control.ring) {
        m_state = State::LeftOnPurpose;
        stopRetrying();
        return;
    }
    // Hidden while it holds the focus (Space would still press it), or fallen to a scope.
    QQuickItem* scope = focused == control ? enclosingScope(*focused) : focused;
    const Landing target = scope == nullptr ? Landing{} : landing(*scope);
    if (target.item == nullptr) {
        // Nothing to land on yet (a task disabled the page's controls): tried again as the
        // window draws what changes.
        if (!m_retry) {
            m_retry = connect(&m_window, &QQuickWindow::afterAnimating, this, &FocusKeeper::retry);
        }
        m_lastTry.start();
        return;
    }
    stopRetrying();
    if (target.standsIn) {
        standIn(*target.item);
        return;
    }
    const bool ring = m_origin ? m_origin->ring : m_control.ring;
    forgetOrigin();
    land(*target.item, ring);
}

FocusKeeper::Landing FocusKeeper::landing(QQuickItem& scope) const {
    // Where the control that a stand-in stood for would have landed comes first.
    if (m_origin) {
        if (const Landing place = placeOf(*m_origin, scope, true); place.item != nullptr) {
            return place;
        }
    }
    Landing place = placeOf(m_control, scope, false);
    place.standsIn = place.standsIn || m_origin.has_value();
    return place;
}

FocusKeeper::Landing FocusKeeper::placeOf(const Held& held, QQuickItem& scope, bool isOrigin) const {
    QQuickItem* gone = held.item;
    const bool destroyed = isGone(held);
    // The control that had the focus takes it back; one that had it before the stand-in only
    // when it may take focus that fell.
    if (!destroyed && isUsableStop(*gone) && (!isOrigin || receivesFallenFocus(*gone))) {
        // Back already (disabled for a moment).
        return {gone, false};
    }
    if (destroyed && held.rows != nullptr && held.rows->window() == &m_window) {
        // The list made its rows again (the focus may have fallen to one of its rows).
        if (QQuickItem* inPlace = controlInRow(*held.rows, held.row, held.name)) {
            return {inPlace, false};
        }
    }
    for (QQuickItem* area = &scope; area != nullptr; area = enclosingScope(*area)) {
        if (m_home != nullptr && area != m_home && isWithin(m_home, area)) {
            area = m_home;
        }
        if (destroyed && !held.name.isEmpty()) {
            if (QQuickItem* again = findShownItem(area, held.name, isUsableStop)) {
                return {again, false};
            }
        }
        if (!destroyed) {
            if (QQuickItem* next = nextStopWithin(*gone, *area)) {
                return {next, true};
            }
        }
        if (!isOrigin) {
            if (QQuickItem* first = nextStopWithin(*area, *area)) {
                return {first, true};
            }
        }
        if (area == m_home || area->inherits("QQuickPopupItem")) {
            break;
        }
    }
    return {};
}

}  // namespace sorvi::kit
