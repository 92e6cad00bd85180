/*
 * Feeds presses and releases by hand to the rules that turn Alt, letters and arrow keys into menu
 * bar actions. An Alt tap spans two calls, so the object under test remembers what came between
 * press and release, while the focus of the bar is handed in with the call as a BarState. The
 * answer carries an action, a menu number and a consumed flag, and the tables tie the flag to the
 * action: a key is consumed exactly when it leads to one.
 */
#include "app/window/rules/MenuKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorvi::window {
namespace {

using Key = MenuKeys::Key;
using Action = MenuKeys::Action;

// Alt's own press has false in the third field, which says for other keys that Alt is held down
// with them.
MenuKeys::Press alt() { return {Key::Alt, 0, false, false}; }
MenuKeys::Press letter(char c, bool withAlt, bool others = false) { return {Key::Letter, c, withAlt, others}; }
MenuKeys::Press other(bool withAlt = false) { return {Key::Other, 0, withAlt, false}; }

TEST(MenuKeysTest, AltAloneFocusesTheBarAndAnyKeyBetweenMakesItAChord) {
    MenuKeys keys("SVA");
    (void)keys.press(alt());
    // The bar gets its focus on release, since only then is it known that nothing else was pressed
    // while Alt was down.
    const auto tap = keys.release(Key::Alt);
    EXPECT_EQ(tap.action, Action::FocusBar);
    EXPECT_TRUE(tap.consumed);

    struct Case {
        const char* name;
        std::vector<MenuKeys::Press> between;
        bool pointer;
    };
    const std::vector<Case> chords = {
        {"Alt+digit", {other(true)}, false},
        {"Alt+unknown letter", {letter('Q', true)}, false},
        {"Alt+menu letter", {letter('V', true)}, false},
        {"pointer press", {}, true},
    };
    for (const auto& c : chords) {
        (void)keys.press(alt());
        // Alt+V opens a menu at this point, yet the release of Alt that follows must still do
        // nothing, or the focus would jump from the menu to the bar.
        for (const auto& press : c.between) (void)keys.press(press);
        if (c.pointer) keys.pointerPressed();
        EXPECT_EQ(keys.release(Key::Alt).action, Action::None) << c.name;
    }
    // Ctrl+Alt, and a release of another key, are no taps.
    MenuKeys::Press ctrlAlt = alt();
    ctrlAlt.otherModifiers = true;
    (void)keys.press(ctrlAlt);
    EXPECT_EQ(keys.release(Key::Alt).action, Action::None);
    EXPECT_EQ(keys.release(Key::Other).action, Action::None);
    // A release without a press before is no tap either.
    EXPECT_EQ(keys.release(Key::Alt).action, Action::None);
}

TEST(MenuKeysTest, AltLetterOpensThatMenuOnly) {
    MenuKeys keys("SVA");
    struct Case {
        MenuKeys::Press press;
        Action action;
        int menu;
    };
    // The menu number is the letter's place in the string given to the constructor, so with "SVA"
    // the V gives 1, and -1 goes with no menu. No Alt press comes first: the held Alt is read from
    // the letter's press itself.
    const std::vector<Case> cases = {
        {letter('S', true), Action::OpenMenu, 0},
        {letter('V', true), Action::OpenMenu, 1},
        {letter('A', true), Action::OpenMenu, 2},
        {letter('Q', true), Action::None, -1},
        {letter('V', false), Action::None, -1},
        {letter('V', true, true), Action::None, -1},
        {other(true), Action::None, -1},
    };
    for (const auto& c : cases) {
        const auto result = keys.press(c.press);
        EXPECT_EQ(result.action, c.action) << c.press.letter;
        EXPECT_EQ(result.menu, c.menu) << c.press.letter;
        EXPECT_EQ(result.consumed, c.action != Action::None) << c.press.letter;
    }
}

TEST(MenuKeysTest, ArrowsWalkTheBarAndTheOpenMenusAndAltTapLeaves) {
    MenuKeys keys("SVA");
    const MenuKeys::BarState idle{};
    const MenuKeys::BarState onBar{true, false};
    const MenuKeys::BarState inMenu{false, true};
    const auto plain = [](Key key) { return MenuKeys::Press{key, 0, false, false}; };
    struct Case {
        const char* name;
        MenuKeys::Press press;
        MenuKeys::BarState state;
        Action action;
        // For a Step this is a direction, 1 for right and -1 for left, not a place in the letters.
        // As -1 also stands for no menu, the action has to be read first.
        int menu;
    };
    const std::vector<Case> cases = {
        {"Right on the bar", plain(Key::Right), onBar, Action::Step, 1},
        {"Left on the bar", plain(Key::Left), onBar, Action::Step, -1},
        {"Right in a menu", plain(Key::Right), inMenu, Action::Step, 1},
        {"Left in a menu", plain(Key::Left), inMenu, Action::Step, -1},
        {"Down on the bar", plain(Key::Down), onBar, Action::OpenCurrent, -1},
        {"Return on the bar", plain(Key::Return), onBar, Action::OpenCurrent, -1},
        {"Space on the bar", plain(Key::Space), onBar, Action::OpenCurrent, -1},
        {"Escape on the bar", plain(Key::Escape), onBar, Action::LeaveBar, -1},
        // The menu's own keys stay the menu's; the page's stay the page's.
        {"Down in a menu", plain(Key::Down), inMenu, Action::None, -1},
        {"Escape in a menu", plain(Key::Escape), inMenu, Action::None, -1},
        {"Right on the page", plain(Key::Right), idle, Action::None, -1},
        {"Escape on the page", plain(Key::Escape), idle, Action::None, -1},
    };
    for (const auto& c : cases) {
        const auto result = keys.press(c.press, c.state);
        EXPECT_EQ(result.action, c.action) << c.name;
        EXPECT_EQ(result.menu, c.menu) << c.name;
        EXPECT_EQ(result.consumed, c.action != Action::None) << c.name;
    }
    // The tap that focuses an idle bar leaves it once the bar or a menu is active. The state goes
    // to the release as well, where the tap is decided.
    for (const auto& state : {onBar, inMenu}) {
        (void)keys.press(alt(), state);
        EXPECT_EQ(keys.release(Key::Alt, state).action, Action::LeaveBar);
    }
}

}  // namespace
}  // namespace sorvi::window
