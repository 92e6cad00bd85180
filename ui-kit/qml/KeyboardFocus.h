#pragma once

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace sorvi::kit {

// The kit's keyboard-focus helpers for QML (main thread only).
// - A window that `follow`s its focus scrolls every list and page that holds the item taking
//   the keyboard focus so that the item shows, innermost first: Tab or an arrow key never moves
//   the focus out of sight. Pages and sheets ask for it; asking again changes nothing.
// - Such a window also keeps the focus on a control that shows its ring when the control holding
//   it goes away by what it did, and gives it back to that control once it returns (FocusKeeper
//   and its FocusStandIn; ui-kit/README.md says where the focus lands).
// - Return in a dialog or sheet presses the focused button as Space would (`pressButton`).
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyboardFocus(QObject* parent = nullptr);

    // Whether the item is a button, switch or other pressable control (a Qt Quick Controls
    // AbstractButton).
    Q_INVOKABLE [[nodiscard]] bool isButton(QObject* item) const;
    // A button that acts when pressed: not checkable, and not a tick box or choice drawn as a
    // button (its accessible role is Button).
    Q_INVOKABLE [[nodiscard]] bool isPushButton(QObject* item) const;
    // Presses an enabled, visible push button as Space does (pressed, then released) and
    // reports whether it was one.
    Q_INVOKABLE bool pressButton(QQuickItem* item) const;
    // Takes the focus from every item inside the scope (not from the scope), so that the scope
    // itself holds the keyboard and a later forceActiveFocus starts afresh.
    Q_INVOKABLE void clearFocusWithin(QQuickItem* scope) const;
    // Scrolls every Flickable (list, grid, scrolling page) around the item, innermost first, by
    // as little as shows the item with a margin of 12.
    Q_INVOKABLE void reveal(QQuickItem* item) const;
    // The first item below `root` (in tree order) named `name` that is shown and takes the focus
    // from Tab, or null: a control that a list or grid made again, found by its name.
    Q_INVOKABLE [[nodiscard]] QQuickItem* shownControlNamed(QQuickItem* root, const QString& name) const;
    // From now on the window reveals each item that takes its keyboard focus and keeps the focus
    // on a control it shows (see above). `home` (kept once given) is the window's page area: the
    // focus that falls where no control is, outside any page or sheet, goes to its first control.
    Q_INVOKABLE void follow(QQuickWindow* window, QQuickItem* home = nullptr) const;
    // Presses Escape in every open sheet of the window (its cancel, never its confirm), so that
    // quitting leaves no question answered (cancelOpenSheets in ModalSheets.h).
    Q_INVOKABLE int cancelSheets(QQuickWindow* window) const;
};

}  // namespace sorvi::kit
