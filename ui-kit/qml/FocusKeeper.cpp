#include "ui-kit/qml/FocusKeeper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>

#include "ui-kit/qml/KeyboardFocus.h"
#include "ui-kit/rules/FocusNavigation.h"

namespace sorvi::kit {

namespace {

constexpr double revealMargin = 12;

bool isFlickable(const QQuickItem& item) { return item.inherits("QQuickFlickable"); }

// Scrolls one flickable along one axis so that [start, start + length) (in the flickable's own
// coordinates) shows; the offset is kept within the content.
void revealAlong(QQuickItem& flickable, const char* offsetName, const char* originName, const char* contentName,
                 double viewport, double start, double length) {
    const double offset = flickable.property(offsetName).toDouble();
    const double origin = flickable.property(originName).toDouble();
    const double content = flickable.property(contentName).toDouble();
    if (content <= viewport) {
        return;
    }
    // The offset rule counts from the content's start; a list's content may start elsewhere.
    const double wanted =
        offsetRevealing(offset - origin, viewport, content, offset - origin + start, length, revealMargin) + origin;
    if (wanted != offset) {
        flickable.setProperty(offsetName, wanted);
    }
}

// Whether the item takes the focus from Tab where it stands: shown, enabled and a Tab stop.
bool isUsableStop(const QQuickItem& item) { return item.activeFocusOnTab() && item.isVisible() && item.isEnabled(); }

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

// The first Tab stop inside `area` that Tab reaches after `from`, going once round the chain
// (which wraps inside a popup): the next control of the area after `from`, or from the area
// itself its first control; null when the area has none.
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
        if (isWithin(at, &area) && isUsableStop(*at)) {
            return at;
        }
    }
    return nullptr;
}

bool hidesRing(const QVariant& reason) {
    return reason.isValid() && (reason.toInt() == Qt::PopupFocusReason || reason.toInt() == Qt::ActiveWindowFocusReason);
}

}  // namespace

void revealInFlickables(QQuickItem& item) {
    for (QQuickItem* around = item.parentItem(); around != nullptr; around = around->parentItem()) {
        if (!isFlickable(*around)) {
            continue;
        }
        // Mapped again for each flickable: scrolling an inner one moved the item.
        const QRectF shown = item.mapRectToItem(around, QRectF(0, 0, item.width(), item.height()));
        revealAlong(*around, "contentY", "originY", "contentHeight", around->height(), shown.y(), shown.height());
        revealAlong(*around, "contentX", "originX", "contentWidth", around->width(), shown.x(), shown.width());
    }
}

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
    if (m_leftOnPurpose) {
        return;
    }
    if (control == nullptr || control->window() != &m_window || !isUsableStop(*control)) {
        m_wentAway = true;
    }
    settleLater();
}

void FocusKeeper::reasonChanged() {
    // The focus that leaves for a popup or another window changes the reason too: the ring
    // the control showed as it held the focus is kept.
    QQuickItem* control = m_control.item;
    if (control == nullptr || sender() != control || !control->hasActiveFocus() ||
        hidesRing(control->property("focusReason"))) {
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
    const bool returning = &control == m_control.item && m_wentAway && reason.isValid() && reason.toInt() == Qt::OtherFocusReason;
    if (known != nullptr && known->ring && (hidesRing(reason) || returning)) {
        control.setProperty("focusReason", static_cast<int>(Qt::TabFocusReason));
    }
    for (const auto& watch : m_controlWatch) {
        QObject::disconnect(watch);
    }
    m_controlWatch.clear();
    m_control = Held{&control, control.objectName(), showsRing(control)};
    m_hasControl = true;
    m_wentAway = false;
    m_leftOnPurpose = false;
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
    // sheet puts the focus where it wants it.
    if (!m_settling) {
        m_settling = true;
        QMetaObject::invokeMethod(this, &FocusKeeper::settle, Qt::QueuedConnection);
    }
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

void FocusKeeper::settle() {
    m_settling = false;
    QQuickItem* focused = m_window.activeFocusItem();
    if (focused == nullptr) {
        // The window does not have the keyboard; it gets it back where it was.
        return;
    }
    if (!m_hasControl || m_leftOnPurpose || isUsableStop(*focused) || focused->property("keepsKeyboard").toBool()) {
        stopRetrying();
        return;
    }
    QQuickItem* control = m_control.item;
    const bool usable = control != nullptr && control->window() == &m_window && isUsableStop(*control);
    if (!m_wentAway && usable) {
        // The focus left a control that is still there: moved on purpose (a menu bar, a page's
        // own key handler).
        m_leftOnPurpose = true;
        stopRetrying();
        return;
    }
    // Fallen to a scope (a loader, a page, a list): moved on for the keyboard's user, who saw
    // the ring; for the pointer's the scope may keep it, as nothing there acts on a key.
    if (focused != control && !m_control.ring) {
        m_leftOnPurpose = true;
        stopRetrying();
        return;
    }
    // Hidden while it holds the focus (Space would still press it), or fallen to a scope.
    QQuickItem* scope = focused == control ? enclosingScope(*focused) : focused;
    QQuickItem* target = scope == nullptr ? nullptr : landing(*scope);
    if (target == nullptr) {
        // Nothing to land on yet (a task disabled the page's controls): tried again as the
        // window draws what changes.
        if (!m_retry) {
            m_retry = connect(&m_window, &QQuickWindow::afterAnimating, this, &FocusKeeper::retry);
        }
        m_lastTry.start();
        return;
    }
    stopRetrying();
    target->forceActiveFocus(m_control.ring ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

QQuickItem* FocusKeeper::landing(QQuickItem& scope) const {
    QQuickItem* gone = m_control.item;
    const bool destroyed = gone == nullptr || gone->window() != &m_window;
    if (!destroyed && isUsableStop(*gone)) {
        // Back already (disabled for a moment).
        return gone;
    }
    for (QQuickItem* area = &scope; area != nullptr; area = enclosingScope(*area)) {
        if (m_home != nullptr && area != m_home && isWithin(m_home, area)) {
            area = m_home;
        }
        if (destroyed && !m_control.name.isEmpty()) {
            if (QQuickItem* again = findShownItem(area, m_control.name, isUsableStop)) {
                return again;
            }
        }
        if (!destroyed) {
            if (QQuickItem* next = nextStopWithin(*gone, *area)) {
                return next;
            }
        }
        if (QQuickItem* first = nextStopWithin(*area, *area)) {
            return first;
        }
        if (area == m_home || area->inherits("QQuickPopupItem")) {
            break;
        }
    }
    return nullptr;
}

}  // namespace sorvi::kit
