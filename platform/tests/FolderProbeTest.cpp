// Asking which places are folders, with a bound: a place on a share that stopped answering is no
// folder once the bound passes, and never holds up the answer about the others.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/FolderProbe.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::platform {
namespace {

using namespace std::chrono_literals;
using sorvi::testing::TempDir;

TEST(FolderProbeTest, OnlyFoldersThatAnswerAreFolders) {
    TempDir dir("folder-probe");
    dir.makeDir("folder");
    dir.writeFile("file", "f");
    dir.makeSymlink(dir / "folder", "link-to-folder");
    dir.makeSymlink(dir / "missing", "dangling");
    const std::vector<std::string> paths{dir / "folder", dir / "file", dir / "link-to-folder", dir / "dangling", dir / "missing", ""};
    EXPECT_EQ(foldersAnsweringWithin(paths, 10s), (std::vector<bool>{true, false, true, false, false, false}));
    EXPECT_TRUE(foldersAnsweringWithin({}, 10s).empty());
}

TEST(FolderProbeTest, AFolderOnAStoppedShareIsNoFolderAndHoldsUpNoOther) {
    TempDir dir("folder-probe-share");
    dir.makeDir("source/sub");
    dir.makeDir("share");
    dir.makeDir("local");
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a FUSE share");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        sorvi::testing::StoppableShare share(dir / "source", dir / "share");
        if (!share.unavailable().empty()) return "SKIP:" + share.unavailable();
        if (foldersAnsweringWithin({dir / "share", dir / "local"}, 10s) != std::vector<bool>{true, true}) {
            return "the answering share was not read";
        }
        // A folder not looked up yet, so that no answer the kernel kept stands in for the share's.
        const std::vector<std::string> paths{dir / "share/sub", dir / "local"};

        share.stop();
        auto asked = std::async(std::launch::async, [&] { return foldersAnsweringWithin(paths, 1500ms); });
        std::string failures;
        if (asked.wait_for(60s) != std::future_status::ready) {
            failures += "the question waited on the stopped share past its bound; ";
            share.resume();
        }
        const std::vector<bool> answer = asked.get();
        if (answer != std::vector<bool>{false, true}) {
            failures += std::string("the answer was {") + (answer[0] ? "true" : "false") + ", " + (answer[1] ? "true" : "false") + "}; ";
        }
        share.resume();
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

}  // namespace
}  // namespace sorvi::platform
