/*
 * Pins which installed releases of a tool must be kept when old ones are cleaned up. Version names
 * are first read as numbers and compared; keptVersions then picks the current release, either
 * through a link or as the newest, and adds releases that a running process uses. Whatever can't
 * be ranked or traced stays, so doubt leads to keeping. Releases are given as full paths and
 * returned as a set of the same paths.
 */
#include "core/coding-agents/AgentVersions.h"

#include <gtest/gtest.h>

#include "platform/HomeLayout.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;
using Link = CodingAgentRule::CurrentVersionLink;
using Newest = CodingAgentRule::CurrentVersionNewest;

// Makes each release a folder with one file named bin, and returns the folder paths in the order
// of names.
std::vector<std::string> makeVersions(const TempDir& home, const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const auto& name : names) {
        home.writeFile(folder + "/" + name + "/bin", "x");
        paths.push_back(home / (folder + "/" + name));
    }
    return paths;
}

TEST(AgentVersionsTest, ReadsVersionNames) {
    // digitRuns takes digits from anywhere, so arm64 adds a 64. numericVersion stops at the
    // suffix, which lets 2.0.14 and 2.0.14-arm64 count as the same version.
    EXPECT_EQ(AgentVersions::digitRuns("2.0.14-arm64"), (std::vector<std::int64_t>{2, 0, 14, 64}));
    EXPECT_EQ(AgentVersions::numericVersion("2.0.14-arm64"), (std::vector<std::int64_t>{2, 0, 14}));
    EXPECT_TRUE(AgentVersions::numericVersion("latest").empty());
    // The long run of nines doesn't fit into 64 bits and is dropped instead of wrapping, which
    // leaves only the 1.
    EXPECT_EQ(AgentVersions::digitRuns("v99999999999999999999.1"), (std::vector<std::int64_t>{1}));
    struct Case {
        const char* a;
        const char* b;
        bool precedes;
    };
    // Numbers are compared as numbers, so 9 comes before 10 although text order says otherwise. A
    // shorter version precedes its longer form, equal ones don't precede each other, and names
    // without digits fall back to text order.
    for (const Case c : {Case{"1.0.9", "1.0.10", true}, Case{"1.0.10", "1.0.9", false}, Case{"1.2", "1.2.0", true},
                         Case{"1.2", "1.2", false}, Case{"alpha", "beta", true}, Case{"beta", "alpha", false}}) {
        EXPECT_EQ(AgentVersions::versionPrecedes(c.a, c.b), c.precedes) << c.a << " vs " << c.b;
    }
}

TEST(AgentVersionsTest, LinkedCurrentReleaseStays) {
    TempDir home("versions-link");
    // Here each release is a single file, so the link target equals a release path.
    const auto files = [&] {
        home.writeFile("v/2.0.13", "x");
        home.writeFile("v/2.0.14", "x");
        return std::vector<std::string>{home / "v/2.0.13", home / "v/2.0.14"};
    }();
    home.makeSymlink(home / "v/2.0.14", "bin/tool");
    EXPECT_EQ(AgentVersions::keptVersions(files, Link{"bin/tool"}, platform::HomeLayout::macOS(home.path()), {}),
              (std::set<std::string>{home / "v/2.0.14"}));

    const auto folders = makeVersions(home, "w", {"1.3.0", "1.4.0"});
    // The link leads to a file inside the release folder; the release that contains the target is
    // the one kept.
    home.makeSymlink(home / "w/1.4.0/bin", "bin/other");
    EXPECT_EQ(AgentVersions::keptVersions(folders, Link{"bin/other"}, platform::HomeLayout::macOS(home.path()), {}),
              (std::set<std::string>{home / "w/1.4.0"}));

    // No link, or a link to somewhere else: nothing can be called old.
    EXPECT_EQ(AgentVersions::keptVersions(folders, Link{"bin/missing"}, platform::HomeLayout::macOS(home.path()), {}),
              (std::set<std::string>(folders.begin(), folders.end())));
}

TEST(AgentVersionsTest, NewestReleaseAndNonVersionsStay) {
    TempDir home("versions-newest");
    const auto paths = makeVersions(home, "a", {"1.0.10", "1.0.9", "latest"});
    // Only 1.0.9 can go: 1.0.10 is newer by number, and latest has no version to compare.
    EXPECT_EQ(AgentVersions::keptVersions(paths, Newest{}, platform::HomeLayout::macOS(home.path()), {}),
              (std::set<std::string>{home / "a/1.0.10", home / "a/latest"}));

    const auto arm = makeVersions(home, "b", {"2.0.13", "2.0.14", "2.0.14-arm64"});
    // Both builds of 2.0.14 tie for newest, and a tie keeps both.
    EXPECT_EQ(AgentVersions::keptVersions(arm, Newest{}, platform::HomeLayout::macOS(home.path()), {}),
              (std::set<std::string>{home / "b/2.0.14", home / "b/2.0.14-arm64"}));

    const auto names = makeVersions(home, "c", {"beta", "stable"});
    EXPECT_EQ(AgentVersions::keptVersions(names, Newest{}, platform::HomeLayout::macOS(home.path()), {}).size(), 2u);
}

TEST(AgentVersionsTest, ReleasesARunningProcessLivesInStay) {
    TempDir home("versions-running");
    const auto paths = makeVersions(home, "v", {"2.0.13", "2.0.14"});
    home.makeSymlink(home / "v/2.0.14", "bin/tool");
    // A process may be the release file itself or a program inside the release folder; both forms
    // must match.
    for (const std::string& process : {home / "v/2.0.13", home / "v/2.0.13/bin"}) {
        EXPECT_EQ(AgentVersions::keptVersions({paths[0]}, Newest{}, platform::HomeLayout::macOS(home.path()), {process}),
                  (std::set<std::string>{paths[0]}))
            << process;
        // The link alone keeps 2.0.14, so 2.0.13 is here only because of the process.
        EXPECT_EQ(AgentVersions::keptVersions(paths, Link{"bin/tool"}, platform::HomeLayout::macOS(home.path()), {process}),
                  (std::set<std::string>(paths.begin(), paths.end())))
            << process;
    }
    // 2.0.13x merely starts with the same text. A match has to end at a path separator, so 2.0.13
    // isn't held.
    EXPECT_EQ(AgentVersions::keptVersions(paths, Link{"bin/tool"}, platform::HomeLayout::macOS(home.path()), {home / "v/2.0.13x"}),
              (std::set<std::string>{paths[1]}));
    // A release reached through a linked folder is compared in its resolved form as well.
    home.makeSymlink(home / "v", "linked");
    const std::vector<std::string> linked = {home / "linked/2.0.13", home / "linked/2.0.14"};
    // The link and the process name paths under v, the candidates paths under linked. The result
    // keeps the spelling the caller passed in.
    EXPECT_EQ(AgentVersions::keptVersions(linked, Link{"bin/tool"}, platform::HomeLayout::macOS(home.path()), {}),
              (std::set<std::string>{home / "linked/2.0.14"}));
    EXPECT_EQ(AgentVersions::keptVersions(linked, Link{"bin/tool"}, platform::HomeLayout::macOS(home.path()), {home / "v/2.0.13/bin"}),
              (std::set<std::string>(linked.begin(), linked.end())));
}

}  // namespace
}  // namespace sorvi::codingagents
