#include "app/window/rules/MenuKeys.h"

namespace sorvi::window {

MenuKeys::Result MenuKeys::press(const Press& press, BarState state) {
    if (press.key == Key::Alt) {
        // Alt with Ctrl, Shift or Meta is a chord of its own, never a tap.
        m_altAlone = !press.otherModifiers;
        return {};
    }
    m_altAlone = false;
    const bool plain = !press.alt && !press.otherModifiers;
    if (plain && (state.barFocused || state.menuOpen) && (press.key == Key::Left || press.key == Key::Right)) {
        return {Action::Step, press.key == Key::Left ? -1 : 1, true};
    }
    if (plain && state.barFocused && !state.menuOpen) {
        switch (press.key) {
            case Key::Down:
            case Key::Return:
            case Key::Space: return {Action::OpenCurrent, -1, true};
            case Key::Escape: return {Action::LeaveBar, -1, true};
            default: break;
        }
    }
    if (press.key != Key::Letter || !press.alt || press.otherModifiers) return {};
    const auto at = m_letters.find(press.letter);
    if (at == std::string::npos) return {};
    return {Action::OpenMenu, static_cast<int>(at), true};
}

MenuKeys::Result MenuKeys::release(Key key, BarState state) {
    if (key != Key::Alt) return {};
    const bool tapped = m_altAlone;
    m_altAlone = false;
    if (!tapped) return {};
    // A second tap takes the keyboard off the bar again, closing an open menu.
    return {state.barFocused || state.menuOpen ? Action::LeaveBar : Action::FocusBar, -1, true};
}

MenuKeys::Result MenuKeys::press(const Press& press) { return this->press(press, BarState{}); }

MenuKeys::Result MenuKeys::release(Key key) { return release(key, BarState{}); }

}  // namespace sorvi::window
