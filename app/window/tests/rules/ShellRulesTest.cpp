/*
 * Holds the window's plain rules to fixed tables: which key opens which page, what the menus show,
 * where the window is placed, which page a running task belongs to and how plugins change places.
 * The rules are called directly with values and their results compared, so the tests here need no
 * window and share no state. An empty optional is a regular answer in several of them, meaning no
 * key, no page, no move or no change to the frame.
 */
#include "app/window/rules/MenuRules.h"
#include "app/window/rules/ShellNavigation.h"
#include "app/window/rules/ShortcutTable.h"
#include "app/window/rules/WindowFrame.h"

#include <gtest/gtest.h>

namespace sorvi::window {
namespace {

TEST(ShortcutTableTest, BuiltInPluginsGetTheirKeysAfterTheFixedOnes) {
    const std::vector<PagePluginEntry> plugins = {
        {"clean", "2"},        {"categoryCleanup", "3"}, {"uninstall", "4"}, {"optimize", "5"},
        {"analyze", "6"},      {"purge", "7"},           {"installer", "8"}, {"iCloudCleanup", "9"},
        {"duplicates", "0"},   {"storageHistory", "="},  {"photoCleanup", std::nullopt},
        {"codingAgents", std::nullopt}};
    const auto table = shortcutTable(plugins);
    // Four fixed bindings and the ten plugins that have a key make 14; the two plugins without one
    // get no row. The assertion ends the test on a wrong size, before the indexes below could run
    // past the end.
    ASSERT_EQ(table.size(), 14U);
    EXPECT_EQ(table[0], (ShortcutBinding{"1", "overview"}));
    EXPECT_EQ(table[1], (ShortcutBinding{",", "settings"}));
    EXPECT_EQ(table[2], (ShortcutBinding{"R", "pageAction"}));
    EXPECT_EQ(table[3], (ShortcutBinding{".", "cancelTask"}));
    EXPECT_EQ(table[4], (ShortcutBinding{"2", "plugin:clean"}));
    // Plugins follow the fixed rows in their given order, so the tenth one with a key lands at 4 +
    // 9 = 13.
    EXPECT_EQ(table[13], (ShortcutBinding{"=", "plugin:storageHistory"}));
    EXPECT_EQ(boundKey(table, "duplicates"), "0");
    EXPECT_EQ(boundKey(table, "photoCleanup"), std::nullopt);
}

TEST(ShortcutTableTest, EveryKeyIsBoundOnce) {
    struct Case {
        const char* name;
        std::string key;
        bool bound;
    };
    // A plugin gets its key only if it is a single character, not a space, and not taken by a
    // fixed binding. Case is ignored, so "r" collides with the page action's "R". Length counts
    // characters, not bytes: "é" takes two bytes in UTF-8 and is still accepted.
    for (const Case& c : {Case{"overview key", "1", false}, Case{"settings key", ",", false},
                          Case{"page action key, other case", "r", false}, Case{"cancel key", ".", false},
                          Case{"two characters", "23", false}, Case{"empty", "", false}, Case{"space", " ", false},
                          Case{"one non-ASCII character", "é", true}, Case{"free key", "k", true}}) {
        SCOPED_TRACE(c.name);
        const auto table = shortcutTable({{"x", c.key}});
        EXPECT_EQ(boundKey(table, "x").has_value(), c.bound);
    }
    // The earlier plugin in sidebar order keeps a doubled key.
    const auto table = shortcutTable({{"a", "q"}, {"b", "Q"}});
    EXPECT_EQ(boundKey(table, "a"), "q");
    EXPECT_EQ(boundKey(table, "b"), std::nullopt);
    EXPECT_EQ(shortcutHint("2"), "Ctrl+2");
}

TEST(MenuRulesTest, ItemsFollowTheModel) {
    struct Case {
        const char* name;
        MenuInputs in;
        MenuVisibility out;
    };
    // The expected flags are positional. The first drops while a check for updates runs, the
    // second follows the download URL, the third the presence of a page action; the fourth also
    // needs that action enabled and no task running, and the fifth needs a task that can be
    // cancelled.
    const Case cases[] = {
        {"market, nothing running: no action items", {}, {true, false, false, false, false}},
        {"checking for updates", {.isCheckingForUpdates = true}, {false, false, false, false, false}},
        {"download offered", {.hasUpdateDownloadURL = true}, {true, true, false, false, false}},
        {"page action", {.hasPageAction = true, .pageActionEnabled = true}, {true, false, true, true, false}},
        {"disabled page action", {.hasPageAction = true}, {true, false, true, false, false}},
        {"a task runs: page action off everywhere, cancel offered",
         {.hasPageAction = true, .pageActionEnabled = true, .taskRunning = true, .canCancelRunningTask = true},
         {true, false, true, false, true}},
        {"a task that cannot be cancelled",
         {.hasPageAction = true, .pageActionEnabled = true, .taskRunning = true},
         {true, false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menuVisibility(c.in), c.out);
    }
}

TEST(WindowFrameTest, FirstFrameFitsTheScreen) {
    struct Case {
        double width, height, fittedWidth, fittedHeight;
    };
    // The height gives way first: 800 available yields 728, while 875 has room for the full 780.
    // It does not shrink without end, as 700 available still yields 720.
    for (const Case& c : {Case{1440, 875, 1180, 780}, Case{1280, 800, 1180, 728}, Case{1024, 700, 980, 720}}) {
        SCOPED_TRACE(c.width);
        const FrameRect available{0, 25, c.width, c.height};
        const auto frame = windowFrameForPass({}, available, WindowPass::First, WindowZoom::Normal);
        // The frame is optional, so this must hold before it is dereferenced below.
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, c.fittedWidth);
        EXPECT_EQ(frame->height, c.fittedHeight);
        EXPECT_EQ(frame->x + frame->width / 2, c.width / 2);  // centred, also when larger
        // The available area starts at 25, which shifts the centre. In the last row the frame's
        // top is 25 + 350 - 360 = 15, so it overhangs the area by 10 at both ends.
        EXPECT_EQ(frame->y + frame->height / 2, 25 + c.height / 2);
    }
}

TEST(WindowFrameTest, LaterPassesBringBackOnlyALostWindow) {
    const FrameRect available{0, 25, 1440, 875};
    // An empty result means the window stays where it is.
    const auto pass = [&](FrameRect window, WindowZoom zoom = WindowZoom::Normal) {
        return windowFrameForPass(window, available, WindowPass::Later, zoom);
    };
    EXPECT_FALSE(pass({100, 100, 1180, 780}));
    EXPECT_FALSE(pass({100, 24, 1180, 780}));  // exactly 1 point above stays
    // The top is 1.5 above the area's 25 here, past the tolerance of 1, so the window is fitted
    // anew.
    EXPECT_EQ(pass({100, 23.5, 1180, 780}), fittedWindowFrame(available));
    EXPECT_EQ(pass({3000, 100, 1180, 780}), fittedWindowFrame(available));  // wholly off screen
    // Off screen on both axes, yet left alone, because a maximized or full-screen window is not
    // moved.
    EXPECT_FALSE(pass({3000, -500, 1180, 780}, WindowZoom::MaximizedOrFullScreen));
}

TEST(ShellNavigationTest, RunningPageCoversEveryPlugin) {
    EXPECT_EQ(runningPage(std::nullopt), std::nullopt);
    EXPECT_EQ(runningPage("dashboard"), "overview");
    EXPECT_EQ(runningPage("maintenance"), "settings");
    // Ids other than the two special ones above get the "plugin:" prefix, the same form the
    // shortcut table uses for its targets.
    for (const char* id : {"clean", "photoCleanup", "codingAgents", "notchOverview"}) {
        EXPECT_EQ(runningPage(std::string(id)), "plugin:" + std::string(id));
    }
}

TEST(ShellNavigationTest, MoveUpAndDownSwapNeighboursWithinTheList) {
    const std::vector<std::string> ids{"a", "b", "c"};
    EXPECT_EQ(movedPluginOrder(ids, "b", -1), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(movedPluginOrder(ids, "b", +1), (std::vector<std::string>{"a", "c", "b"}));
    // A move past either end, or of an id not in the list, gives no order at all instead of an
    // unchanged copy.
    EXPECT_EQ(movedPluginOrder(ids, "a", -1), std::nullopt);
    EXPECT_EQ(movedPluginOrder(ids, "c", +1), std::nullopt);
    EXPECT_EQ(movedPluginOrder(ids, "z", +1), std::nullopt);
    EXPECT_EQ(movedPluginOrder({"only"}, "only", +1), std::nullopt);
}

}  // namespace
}  // namespace sorvi::window
