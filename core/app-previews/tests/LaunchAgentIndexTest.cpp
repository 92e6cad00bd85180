#include "core/app-previews/LaunchAgentIndex.h"

#include <gtest/gtest.h>

namespace sorvi::apppreviews {
namespace {

LaunchAgentIndexRecord launchAgentTestRecord(const std::string& label, std::optional<std::string> program = std::nullopt) {
    LaunchAgentIndexRecord record;
    record.state = AppLoginItemState::make(label, "/Users/u/Library/LaunchAgents/" + label + ".plist", false);
    record.searchValues.push_back(label);
    if (program) record.searchValues.push_back(*program);
    return record;
}

std::vector<std::string> launchAgentLabels(const std::vector<AppLoginItemState>& states) {
    std::vector<std::string> result;
    for (const auto& state : states) result.push_back(state.label);
    return result;
}

TEST(LaunchAgentIndexTest, SearchKeysComeFromLabelPrefixesAndProgramPaths) {
    const auto keys = [](const LaunchAgentIndexRecord& record) { return LaunchAgentIndex::searchKeys(record); };
    EXPECT_EQ(keys(launchAgentTestRecord("com.example.foo.agent")),
              (std::set<std::string>{"com.example.foo.agent", "com.example.foo"}));
    EXPECT_EQ(keys(launchAgentTestRecord("example.foo")), (std::set<std::string>{"example.foo"}));
    EXPECT_EQ(keys(launchAgentTestRecord("l", "/Applications/Foo.app/Contents/Library/LoginItems/FooLauncher.app/Contents/MacOS/FooLauncher")),
              (std::set<std::string>{"l",
                                     "/applications/foo.app/contents/library/loginitems/foolauncher.app/contents/macos/foolauncher",
                                     "foolauncher", "/applications/foo.app"}));
    EXPECT_EQ(keys(launchAgentTestRecord("l", "/usr/local/bin/foo")), (std::set<std::string>{"l", "/usr/local/bin/foo", "foo"}));
}

TEST(LaunchAgentIndexTest, ExactKeysWinOverSubstringsAndResultsAreOrderedByLabel) {
    const LaunchAgentIndex index({launchAgentTestRecord("com.example.foo.agent"),
                                  launchAgentTestRecord("b.agent", "/Applications/Foo.app/Contents/MacOS/helper"),
                                  launchAgentTestRecord("A.agent", "/usr/local/bin/foo"), launchAgentTestRecord("com.example.barhelper")});
    // An identifier, a bundle path and a name each match exactly; the union comes back by label.
    EXPECT_EQ(launchAgentLabels(index.states({"com.example.foo", "/Applications/Foo.app", " Foo "})),
              (std::vector<std::string>{"A.agent", "b.agent", "com.example.foo.agent"}));
    // "bar" matches nothing exactly, so the substring test finds the helper.
    EXPECT_EQ(launchAgentLabels(index.states({"Bar"})), (std::vector<std::string>{"com.example.barhelper"}));
    EXPECT_TRUE(index.states({}).empty());
    EXPECT_TRUE(index.states({" ", "\n"}).empty());
}

// Autostart entries of AppImages run programs that all lie in ~/Applications: an AppImage named
// after a folder of that path ties none of them; the loose test looks at the program's file name.
TEST(LaunchAgentIndexTest, AProgramsFoldersTieNoEntryToAnApplication) {
    const std::string apps = "/home/u/Applications/";
    const LaunchAgentIndex index({launchAgentTestRecord("appimagekit_1-Foo", apps + "Foo-1.2-x86_64.AppImage"),
                                  launchAgentTestRecord("bar", apps + "Bar.AppImage"),
                                  launchAgentTestRecord("tray", "/usr/bin/tray-helper")});
    for (const std::string name : {"Applications", "home", "u", "usr", "bin"}) {
        EXPECT_TRUE(index.states({name, apps + name + ".AppImage"}).empty()) << name;
    }
    // The program's file name still ties an entry loosely: a newer Foo finds the entry that runs
    // the older file.
    EXPECT_EQ(launchAgentLabels(index.states({"Foo", apps + "Foo-2.0-x86_64.AppImage"})),
              (std::vector<std::string>{"appimagekit_1-Foo"}));
    EXPECT_EQ(launchAgentLabels(index.states({"Tray", apps + "Tray.AppImage"})), (std::vector<std::string>{"tray"}));
}

}  // namespace
}  // namespace sorvi::apppreviews
