/*
 * Checks how launch agent and autostart records become search keys, and how an index built from
 * such records finds the ones that belong to an application. One test compares bare key sets, the
 * other asks a built index for states and compares their labels in the order returned. The records
 * are made in memory, so their paths need not exist on disk.
 */
#include "core/app-previews/LaunchAgentIndex.h"

#include <gtest/gtest.h>

#include "core/app-previews/UninstallHomeLayout.h"

namespace sorvi::apppreviews {
namespace {

constexpr auto kPropertyList = LaunchAgentFormat::PropertyList;

// The label comes first in the search values and the program after it, the same order the manager
// gives for a file it has read.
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
    const auto keys = [](const LaunchAgentIndexRecord& record) { return LaunchAgentIndex::searchKeys(record, kPropertyList); };
    // Four label parts also yield the first three as a key, while the two-part label below yields
    // no shorter one, so "example" alone ties nothing.
    EXPECT_EQ(keys(launchAgentTestRecord("com.example.foo.agent")),
              (std::set<std::string>{"com.example.foo.agent", "com.example.foo"}));
    EXPECT_EQ(keys(launchAgentTestRecord("example.foo")), (std::set<std::string>{"example.foo"}));
    // Of two nested bundles only the outer one, foo.app, becomes a key; the inner one shows up
    // just through the full path and the file name.
    EXPECT_EQ(keys(launchAgentTestRecord("l", "/Applications/Foo.app/Contents/Library/LoginItems/FooLauncher.app/Contents/MacOS/FooLauncher")),
              (std::set<std::string>{"l",
                                     "/applications/foo.app/contents/library/loginitems/foolauncher.app/contents/macos/foolauncher",
                                     "foolauncher", "/applications/foo.app"}));
    EXPECT_EQ(keys(launchAgentTestRecord("l", "/usr/local/bin/foo")), (std::set<std::string>{"l", "/usr/local/bin/foo", "foo"}));
    // An autostart entry: its file name as written and its programs' absolute paths.
    EXPECT_EQ(LaunchAgentIndex::searchKeys(launchAgentTestRecord("Org.Example.Foo", "/opt//foo/./run"),
                                           LaunchAgentFormat::AutostartEntry),
              (std::set<std::string>{"Org.Example.Foo", "/opt/foo/run"}));
}

TEST(LaunchAgentIndexTest, WholeKeysTieAgentsAndAPartOfANameTiesNone) {
    const LaunchAgentIndex index({launchAgentTestRecord("com.example.foo.agent"),
                                  launchAgentTestRecord("b.agent", "/Applications/Foo.app/Contents/MacOS/helper"),
                                  launchAgentTestRecord("A.agent", "/usr/local/bin/foo"), launchAgentTestRecord("com.example.barhelper")},
                                 kPropertyList);
    // An identifier, a bundle path and a name each match exactly; the union comes back by label.
    EXPECT_EQ(launchAgentLabels(index.states({" Foo ", "com.example.foo", "/Applications/Foo.app"})),
              (std::vector<std::string>{"A.agent", "b.agent", "com.example.foo.agent"}));
    // "bar" lies inside the helper's label but is not one of its keys.
    EXPECT_TRUE(index.states({"Bar", std::nullopt, "/Applications/Bar.app"}).empty());
    // A single letter found inside several labels must not match, nor may an empty path act as a
    // wildcard.
    EXPECT_TRUE(index.states({"o", std::nullopt, ""}).empty());
    EXPECT_TRUE(index.states({}).empty());
    EXPECT_TRUE(index.states({" ", "\n", ""}).empty());
}

}  // namespace
}  // namespace sorvi::apppreviews
