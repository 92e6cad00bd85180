/*
 * Translates a window's raw Qt events into requests for the menu bar. An event filter on the
 * watched window reduces key events to presses and releases, hands them to one MenuKeys object
 * together with the bar state set through the properties, and emits the signal that matches the
 * action returned. The result also decides whether the event goes on to the window. Pointer
 * presses are reported to the same object but are not consumed here.
 */
#include "MenuKeyWatcher.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include "app/window/rules/MenuKeys.h"

namespace sorvi::window {

namespace {

MenuKeys::Press pressOf(const QKeyEvent& event) {
    MenuKeys::Press press;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    press.alt = modifiers.testFlag(Qt::AltModifier);
    press.otherModifiers = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier)) != 0;
    const int key = event.key();
    switch (key) {
        case Qt::Key_Alt: press.key = MenuKeys::Key::Alt; return press;
        case Qt::Key_Left: press.key = MenuKeys::Key::Left; return press;
        case Qt::Key_Right: press.key = MenuKeys::Key::Right; return press;
        case Qt::Key_Down: press.key = MenuKeys::Key::Down; return press;
        case Qt::Key_Return:
        case Qt::Key_Enter: press.key = MenuKeys::Key::Return; return press;
        case Qt::Key_Space: press.key = MenuKeys::Key::Space; return press;
        case Qt::Key_Escape: press.key = MenuKeys::Key::Escape; return press;
        default: break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        press.key = MenuKeys::Key::Letter;
        // Qt's letter key codes run from A to Z without gaps and ignore Shift, so Key_V is 21 past
        // Key_A and gives 'V', upper case every time.
        press.letter = static_cast<char>('A' + (key - Qt::Key_A));
    }
    return press;
}

}  // namespace

MenuKeyWatcher::MenuKeyWatcher(QObject* parent) : QObject(parent), m_keys(std::make_unique<MenuKeys>("")) {}

MenuKeyWatcher::~MenuKeyWatcher() {
    // The pointer is a QPointer, so it is already null if the window was destroyed first.
    if (m_window) m_window->removeEventFilter(this);
}

void MenuKeyWatcher::setWindow(QQuickWindow* window) {
    if (window == m_window) return;
    // Only one window is watched at a time; left in place, the old window's filter would keep
    // driving this bar.
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
    Q_EMIT windowChanged();
}

void MenuKeyWatcher::setLetters(const QString& letters) {
    if (letters == m_letters) return;
    m_letters = letters;
    // Upper case matches the letters pressOf() produces. The rules object is replaced whole, so
    // nothing the previous one held carries over.
    m_keys = std::make_unique<MenuKeys>(letters.toUpper().toStdString());
    Q_EMIT lettersChanged();
}

bool MenuKeyWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            const MenuKeys::Result result = m_keys->press(pressOf(key), {m_barFocused, m_menuOpen});
            switch (result.action) {
                case MenuKeys::Action::OpenMenu: Q_EMIT menuRequested(result.menu); break;
                case MenuKeys::Action::OpenCurrent: Q_EMIT currentMenuRequested(); break;
                case MenuKeys::Action::Step: Q_EMIT stepRequested(result.menu); break;
                case MenuKeys::Action::LeaveBar: Q_EMIT barLeaveRequested(); break;
                // The bar's focus is asked for on a key release only, so this action from a press
                // emits nothing.
                case MenuKeys::Action::FocusBar:
                case MenuKeys::Action::None: break;
            }
            return result.consumed;
        }
        case QEvent::KeyRelease: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            // A held key can send repeated releases; counting them would make a held Alt look let
            // go.
            if (key.isAutoRepeat()) break;
            const MenuKeys::Result result = m_keys->release(
                key.key() == Qt::Key_Alt ? MenuKeys::Key::Alt : MenuKeys::Key::Other, {m_barFocused, m_menuOpen});
            if (result.action == MenuKeys::Action::FocusBar) Q_EMIT barFocusRequested();
            if (result.action == MenuKeys::Action::LeaveBar) Q_EMIT barLeaveRequested();
            return result.consumed;
        }
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            m_keys->pointerPressed();
            Q_EMIT pointerPressed();
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace sorvi::window
