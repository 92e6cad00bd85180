#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <vector>

#include "ui-kit/qml/FocusStandIn.h"
#include "ui-kit/qml/HeldControl.h"

class QQuickItem;
class QQuickWindow;

namespace sorvi::kit {

// Keeps one window's keyboard focus on a control that shows its ring: reveals each item that
// takes the focus, and when the control holding it goes away by what it did, lands the focus on
// a control of the scope it fell to (a stand-in, FocusStandIn, until the one that went is back).
// Made by KeyboardFocus::follow and owned by the window; main thread only. What it promises is
// in ui-kit/README.md (Where the focus lands).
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
    void standInTouched();
    void retry();

private:
    // Where the last control that held the focus stands.
    enum class State {
        // No control has held the focus yet.
        NoControl,
        // The control holds the focus, or lost it a moment ago (the settle check tells why).
        Holding,
        // The control is a stand-in the keeper put the focus on, untouched since.
        StandingIn,
        // The control went away (destroyed, hidden, disabled, out of the window) since it took
        // the focus.
        WentAway,
        // The focus left the control while it was still usable: kept where it went.
        LeftOnPurpose,
    };

    // Where the focus lands, and whether it stands in there for the control that went.
    struct Landing {
        QQuickItem* item = nullptr;
        bool standsIn = false;
    };

    // How many controls are remembered for their ring.
    static constexpr std::size_t recentLimit = 8;

    void taken(QQuickItem& control);
    void settleLater();
    void settle();
    void stopRetrying();
    void standIn(QQuickItem& target);
    [[nodiscard]] Landing landing(QQuickItem& scope) const;
    [[nodiscard]] Landing placeOf(const HeldControl& held, QQuickItem& scope, bool wentBefore) const;
    [[nodiscard]] HeldControl* recent(const QQuickItem& control);

    QQuickWindow& m_window;
    QPointer<QQuickItem> m_home;
    State m_state = State::NoControl;
    // The last control that held the focus.
    HeldControl m_control;
    // The controls that held the focus lately, latest first, for their ring.
    std::vector<HeldControl> m_recent;
    // The control's signals that tell it went away, and its reason's.
    std::vector<QMetaObject::Connection> m_controlWatch;
    FocusStandIn m_standIn;
    // While the focus has fallen where no control is yet: each frame tries again.
    QMetaObject::Connection m_retry;
    QElapsedTimer m_lastTry;
};

}  // namespace sorvi::kit
