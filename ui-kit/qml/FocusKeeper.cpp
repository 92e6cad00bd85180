#include "ui-kit/qml/FocusKeeper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>
#include <tuple>

#include "ui-kit/qml/FlickableReveal.h"
#include "ui-kit/qml/ShownItem.h"

namespace sorvi::kit {

namespace {

// The nearest focus scope above the item (a loader, a page, a list, a popup), or null.
QQuickItem* enclosingScope(const QQuickItem& item) {
    for (QQuickItem* at = item.parentItem(); at != nullptr; at = at->parentItem()) {
        if (at->flags().testFlag(QQuickItem::ItemIsFocusScope)) {
            return at;
        }
    }
    return nullptr;
}

bool hidesRing(const QVariant& reason) {
    return reason.isValid() && (reason.toInt() == Qt::PopupFocusReason || reason.toInt() == Qt::ActiveWindowFocusReason);
}

}  // namespace

FocusKeeper::FocusKeeper(QQuickWindow& window) : QObject(&window), m_window(window), m_standIn(window, this) {
    connect(&window, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focusMoved);
    connect(&m_standIn, &FocusStandIn::wentChanged, this, &FocusKeeper::settleLater);
    connect(&m_standIn, &FocusStandIn::touched, this, &FocusKeeper::standInTouched);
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
    if (HeldControl* known = recent(*control)) {
        known->ring = m_control.ring;
    }
}

void FocusKeeper::standInTouched() {
    // A key or a press on the stand-in makes it the person's: the focus no longer goes back
    // while it rests there.
    if (m_state == State::StandingIn) {
        m_state = State::Holding;
    }
}

HeldControl* FocusKeeper::recent(const QQuickItem& control) {
    const auto found =
        std::find_if(m_recent.begin(), m_recent.end(), [&control](const HeldControl& held) { return held.item == &control; });
    return found == m_recent.end() ? nullptr : &*found;
}

void FocusKeeper::taken(QQuickItem& control) {
    // Back from a popup or another window, or by itself once enabled again (Qt gives a control
    // that was disabled with the focus its focus back, for no reason that shows a ring).
    const HeldControl* known = recent(control);
    const QVariant reason = control.property("focusReason");
    const bool returning =
        &control == m_control.item && m_state == State::WentAway && reason.isValid() && reason.toInt() == Qt::OtherFocusReason;
    if (known != nullptr && known->ring && (hidesRing(reason) || returning)) {
        control.setProperty("focusReason", static_cast<int>(Qt::TabFocusReason));
    }
    if (!m_standIn.isStandIn(&control)) {
        // Moved by the person (or back where it was): nothing stands in any more.
        m_standIn.forget();
    }
    for (const auto& watch : m_controlWatch) {
        QObject::disconnect(watch);
    }
    m_controlWatch.clear();
    m_control = HeldControl::of(control);
    m_state = State::Holding;
    stopRetrying();
    std::erase_if(m_recent, [&control](const HeldControl& held) { return held.item.isNull() || held.item == &control; });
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

void FocusKeeper::standIn(QQuickItem& target) {
    m_standIn.standFor(m_control, target);
    landFocus(target, m_control.ring);
    if (m_window.activeFocusItem() == &target) {
        m_state = State::StandingIn;
    }
}

void FocusKeeper::settle() {
    QQuickItem* focused = m_window.activeFocusItem();
    if (focused == nullptr) {
        // The window does not have the keyboard; it gets it back where it was.
        return;
    }
    if (m_state == State::StandingIn && m_standIn.went() != nullptr && m_standIn.isStandIn(focused) && isUsableStop(*focused)) {
        // Resting on a stand-in: back on the control that went once it is back.
        stopRetrying();
        m_standIn.giveBack();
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
    const HeldControl* went = m_standIn.went();
    const bool ring = went != nullptr ? went->ring : m_control.ring;
    m_standIn.forget();
    landFocus(*target.item, ring);
}

FocusKeeper::Landing FocusKeeper::landing(QQuickItem& scope) const {
    // Where the control that a stand-in stands for would have landed comes first.
    const HeldControl* went = m_standIn.went();
    if (went != nullptr) {
        if (const Landing place = placeOf(*went, scope, true); place.item != nullptr) {
            return place;
        }
    }
    Landing place = placeOf(m_control, scope, false);
    place.standsIn = place.standsIn || went != nullptr;
    return place;
}

FocusKeeper::Landing FocusKeeper::placeOf(const HeldControl& held, QQuickItem& scope, bool wentBefore) const {
    QQuickItem* gone = held.item;
    const bool destroyed = held.isGoneFrom(m_window);
    // The control that had the focus takes it back; one that had it before the stand-in only
    // when it may take focus that fell.
    if (!destroyed && isUsableStop(*gone) && (!wentBefore || receivesFallenFocus(*gone))) {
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
        if (!wentBefore) {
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
