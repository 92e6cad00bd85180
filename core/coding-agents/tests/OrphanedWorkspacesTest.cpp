/*
 * Checks when an editor's stored workspace state may be treated as belonging to a deleted project.
 * Each case writes a workspace.json into its own storage folder and asks pointsToMissingProject
 * about it; folders must then list exactly the storage folders that passed. A missing path is not
 * enough by itself, since the disk or cloud folder holding it may just be unavailable.
 */
#include "core/coding-agents/OrphanedWorkspaces.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;

TEST(OrphanedWorkspacesTest, StateOfSurelyDeletedProjectsOnly) {
    TempDir dir("workspaces");
    dir.makeDir("projects/alive");
    dir.makeDir("projects/My App");
    const std::string base = "file://" + dir.path();
    struct Case {
        const char* folder;
        std::string json;
        bool candidate;
    };
    // The project URL is percent-decoded before the lookup: My%20App finds the existing "My App"
    // and is kept, while Old%20App finds nothing. A folder key shuts out the workspace key even
    // when its value is a number. Paths that are not file URLs, lie on an absent volume or sit in
    // a cloud folder are no candidates, although nothing exists there.
    const std::vector<Case> cases = {
        {"gone", R"({"folder": ")" + base + R"(/projects/old-app"})", true},
        {"alive", R"({"folder": ")" + base + R"(/projects/alive"})", false},
        {"escaped", R"({"folder": ")" + base + R"(/projects/My%20App"})", false},
        {"escaped-gone", R"({"folder": ")" + base + R"(/projects/Old%20App"})", true},
        {"workspace", R"({"workspace": ")" + base + R"(/team.code-workspace"})", true},
        {"folder-wins", R"({"folder": ")" + base + R"(/projects/alive", "workspace": ")" + base + R"(/gone.code-workspace"})", false},
        {"numeric-folder", R"({"folder": 3, "workspace": ")" + base + R"(/gone.code-workspace"})", false},
        {"remote", R"({"folder": "vscode-remote://ssh-remote+box/home/u/app"})", false},
        {"bare-path", R"({"folder": "/definitely/not/here"})", false},
        {"empty", R"({"folder": ""})", false},
        {"array", R"([1, 2])", false},
        {"invalid", "{not json", false},
        {"unplugged", R"({"folder": "file:///Volumes/SorviNoSuchDisk/app"})", false},
        {"unplugged-linux", R"({"folder": "file:///media/nobody/SorviNoSuchDisk/app"})", false},
        {"cloud", R"({"folder": ")" + base + R"(/Library/Mobile Documents/com~apple~CloudDocs/app"})", false},
        {"cloud-storage", R"({"folder": ")" + base + R"(/Library/CloudStorage/Drive/app"})", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        dir.writeFile(std::string("storage/") + c.folder + "/workspace.json", c.json);
        EXPECT_EQ(OrphanedWorkspaces::pointsToMissingProject(dir / (std::string("storage/") + c.folder)), c.candidate)
            << c.folder;
        if (c.candidate) expected.push_back(dir / (std::string("storage/") + c.folder));
    }
    // A storage folder without a workspace.json says nothing about its project, so it must not be
    // listed.
    dir.makeDir("storage/no-record");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(OrphanedWorkspaces::folders(dir / "storage"), expected);
}

TEST(OrphanedWorkspacesTest, AMountedVolumeWithoutTheProjectCountsAsGone) {
    TempDir dir("workspaces-volume");
    // The volume folder exists (a disk that is plugged in) but the project on it does not.
    EXPECT_TRUE(OrphanedWorkspaces::isGone(dir / "project"));
    EXPECT_FALSE(OrphanedWorkspaces::isGone(dir.path()));
    // The mount folder itself is absent here, so the project may still exist on a disk that is not
    // connected.
    EXPECT_FALSE(OrphanedWorkspaces::isGone("/mnt/SorviNoSuchDisk/app"));
}

}  // namespace
}  // namespace sorvi::codingagents
