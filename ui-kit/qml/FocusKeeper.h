#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace sorvi::kit {

// Keeps one window's keyboard focus on a control the person sees; made by KeyboardFocus::follow,
// owned by the window, main thread only.
// - Each item that takes the focus is revealed (revealInFlickables).
// - When the control holding the focus goes away by what it did (destroyed, hidden or disabled),
//   the focus is not left on a loader, a page or the hidden control, where it shows no ring (and
//   Space would still press a hidden button) and Tab starts over at the window's first control.
//   Once the change has settled (a queued check), it lands inside the scope it fell to,
//   widening to the enclosing scopes but never beyond a popup, on: the control itself when it
//   is back, the control in the same place of the list, grid or repeater that made its rows
//   again (the next row's control of that name, the previous row's when it was the last; else
//   the row's first control), the control of its name that a list or grid made in its place,
//   the next Tab stop after it, or the scope's first Tab stop. A scope above the `home` item
//   (the window's page area) stands for the home: focus that falls outside any page or sheet
//   lands on the page's first control. With nothing usable yet (a task turned the page's
//   controls off), each frame tries again. Focus that a click or code left (no ring) on a
//   control that was destroyed stays where it fell; so does focus that moved on purpose (the
//   control it left is still usable) and focus on a scope that declares
//   `property bool keepsKeyboard: true` (a sheet that puts it back on its own controls).
// - A control that undoes what the person just did (Forget Folder beside Change Folder) declares
//   `property bool receivesFallenFocus: false`: the focus that falls never lands on it (Tab still
//   reaches it), so a Space pressed after the action does not undo it.
// - The control the focus lands on stands in for the one that went until the person moves the
//   focus: while nothing touched it (no key, no press) and the one that went is back (enabled or
//   shown again, or its list shows its rows again), the focus returns to it (to the control in
//   its place of the list); when the stand-in goes in its turn, the focus lands where it would
//   have for the one that went (on it only when it may take focus that fell), and only then
//   where it would for the stand-in. A task's Cancel that takes the focus while the control that
//   started the task is off gives it back once the task is over.
// - A control that gets the focus back from a popup or another window, or by itself once enabled
//   again, shows the ring it showed when it lost it: those reasons would hide it (a window that
//   gets the keyboard back while the control is still off hands it over for no reason that shows
//   a ring).
// The control that lands shows its ring when the one that went showed one.
class FocusKeeper : public QObject {
    Q_OBJECT

public:
    explicit FocusKeeper(QQuickWindow& window);

    // The window's page area; null for none.
    void setHome(QQuickItem* home);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void focusMoved();
    void controlChanged();
    void originChanged();
    void reasonChanged();
    void retry();

private:
    // Where the last control that held the focus stands.
    enum class State {
        // No control has held the focus yet.
        NoControl,
        // The control holds the focus, or lost it a moment ago (the settle check tells why).
        Holding,
        // The control is a stand-in the keeper put the focus on, untouched since: the focus goes
        // back to the control it stands for once that is back.
        StandingIn,
        // The control went away (destroyed, hidden, disabled, out of the window) since it took
        // the focus.
        WentAway,
        // The focus left the control while it was still usable: kept where it went.
        LeftOnPurpose,
    };

    // A control that held the focus: its name (a list may make it again), whether it showed its
    // ring while it held the focus, and the row it lay in: the list or grid (a Qt Quick item
    // view) or the repeater that made the row, and its index (null and -1 outside one).
    struct Held {
        QPointer<QQuickItem> item;
        QString name;
        bool ring = false;
        QPointer<QQuickItem> rows;
        int row = -1;
    };

    // How many controls are remembered for their ring.
    static constexpr std::size_t recentLimit = 8;

    void taken(QQuickItem& control);
    void settleLater();
    void settle();
    void stopRetrying();
    void land(QQuickItem& target, bool ring);
    void standIn(QQuickItem& target);
    void forgetOrigin();
    [[nodiscard]] bool isGone(const Held& held) const;
    // Where the focus lands: on the control that went (itself, or its list's control in its
    // place) or on a stand-in for it.
    struct Landing {
        QQuickItem* item = nullptr;
        bool standsIn = false;
    };
    [[nodiscard]] Landing landing(QQuickItem& scope) const;
    [[nodiscard]] Landing placeOf(const Held& held, QQuickItem& scope, bool isOrigin) const;
    [[nodiscard]] QQuickItem* returned(const Held& held) const;
    [[nodiscard]] Held* recent(const QQuickItem& control);

    QQuickWindow& m_window;
    QPointer<QQuickItem> m_home;
    State m_state = State::NoControl;
    // The last control that held the focus.
    Held m_control;
    // The controls that held the focus lately, latest first, for their ring.
    std::vector<Held> m_recent;
    // The control's signals that tell it went away, and its reason's.
    std::vector<QMetaObject::Connection> m_controlWatch;
    // The control that went away while the focus rests on the stand-in the keeper put it on, and
    // the signals that tell it (or its list) is back.
    std::optional<Held> m_origin;
    QPointer<QQuickItem> m_standIn;
    std::vector<QMetaObject::Connection> m_originWatch;
    // While the focus has fallen where no control is yet: each frame tries again.
    QMetaObject::Connection m_retry;
    QElapsedTimer m_lastTry;
};

}  // namespace sorvi::kit
