#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvi::window {

// The menu bar's own keys as desktop users expect them: Alt pressed and released alone puts
// the keyboard on the menu bar (or takes it off again), Alt with a menu's letter opens that
// menu; with the keyboard on the bar Left/Right walk the titles, Down/Return/Space open the
// highlighted menu and Escape leaves; with a menu open Left/Right move to the neighbouring
// menu. Fed every key press and release the window sees (and every pointer press) in order,
// with the bar's state; Qt-free.
class MenuKeys {
public:
    enum class Key { Alt, Letter, Left, Right, Down, Return, Space, Escape, Other };
    struct Press {
        Key key = Key::Other;
        // The letter, upper case, for Key::Letter.
        char letter = 0;
        // Alt is held (for a letter); Ctrl, Shift or Meta is held.
        bool alt = false;
        bool otherModifiers = false;
    };
    enum class Action { None, FocusBar, LeaveBar, OpenMenu, OpenCurrent, Step };
    struct Result {
        Action action = Action::None;
        // The index of the menu to open, for Action::OpenMenu; -1 or +1 for Action::Step.
        int menu = -1;
        // The key is the bar's: nothing else may act on it.
        bool consumed = false;
    };

    // The menus' letters in bar order (upper case), e.g. "SVA".
    explicit MenuKeys(std::string letters) : m_letters(std::move(letters)) {}

    // Where the keyboard is: on the bar with no menu open, or in an open menu.
    struct BarState {
        bool barFocused = false;
        bool menuOpen = false;
    };

    Result press(const Press& press, BarState state);
    Result press(const Press& press);
    Result release(Key key, BarState state);
    Result release(Key key);
    // A pointer press between Alt's press and release makes it no tap.
    void pointerPressed() { m_altAlone = false; }

private:
    std::string m_letters;
    bool m_altAlone = false;
};

}  // namespace sorvi::window
