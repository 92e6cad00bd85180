#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace sorvi::kit {

// Scrolls every Flickable (list, grid, scrolling page) around the item, innermost first, by as
// little as shows the item with a margin of 12. Main thread only.
void revealInFlickables(QQuickItem& item);

// Keeps one window's keyboard focus on a control the person sees; made by KeyboardFocus::follow,
// owned by the window, main thread only.
// - Each item that takes the focus is revealed (revealInFlickables).
// - When the control holding the focus goes away by what it did (destroyed, hidden or disabled),
//   the focus is not left on a loader, a page or the hidden control, where it shows no ring (and
//   Space would still press a hidden button) and Tab starts over at the window's first control.
//   Once the change has settled (a queued check), it lands inside the scope it fell to, widening
//   to the enclosing scopes but never beyond a popup, on: the control itself when it is back,
//   the control of its name that a list or grid made in its place, the next Tab stop after it,
//   or the scope's first Tab stop. A scope above the `home` item (the window's page area) stands
//   for the home: focus that falls outside any page or sheet lands on the page's first control.
//   With nothing usable yet (a task turned the page's controls off), each frame tries again.
//   Focus that a click or code left (no ring) on a control that was destroyed stays where it
//   fell; so does focus that moved on purpose (the control it left is still usable) and focus
//   on a scope that declares `property bool keepsKeyboard: true` (a sheet that puts it back on
//   its own controls).
// - A control that gets the focus back from a popup or another window, or by itself once enabled
//   again, shows the ring it showed when it lost it: those reasons would hide it.
// The control that lands shows its ring when the one that went showed one.
class FocusKeeper : public QObject {
    Q_OBJECT

public:
    explicit FocusKeeper(QQuickWindow& window);

    // The window's page area; null for none.
    void setHome(QQuickItem* home);

private Q_SLOTS:
    void focusMoved();
    void controlChanged();
    void reasonChanged();
    void retry();

private:
    // A control that held the focus: its name (a list may make it again) and whether it showed
    // its ring while it held the focus.
    struct Held {
        QPointer<QQuickItem> item;
        QString name;
        bool ring = false;
    };

    // How many controls are remembered for their ring.
    static constexpr std::size_t recentLimit = 8;

    void taken(QQuickItem& control);
    void settleLater();
    void settle();
    void stopRetrying();
    [[nodiscard]] QQuickItem* landing(QQuickItem& scope) const;
    [[nodiscard]] Held* recent(const QQuickItem& control);

    QQuickWindow& m_window;
    QPointer<QQuickItem> m_home;
    // The last control that held the focus.
    Held m_control;
    // The controls that held the focus lately, latest first, for their ring.
    std::vector<Held> m_recent;
    // The control's signals that tell it went away, and its reason's.
    std::vector<QMetaObject::Connection> m_controlWatch;
    // While the focus has fallen where no control is yet: each frame tries again.
    QMetaObject::Connection m_retry;
    QElapsedTimer m_lastTry;
    bool m_hasControl = false;
    // The control went away (destroyed, hidden, disabled, out of the window) since it took the
    // focus.
    bool m_wentAway = false;
    // The focus left the control while it was still usable.
    bool m_leftOnPurpose = false;
    bool m_settling = false;
};

}  // namespace sorvi::kit
