#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "core/worker-client/LocalAnalysis.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/TempDir.h"

namespace sorvi::workerclient {
namespace {

// Whether the report lists the folder `name` among its entries (with `size`, when given).
bool listsFolder(const std::optional<AnalysisReport>& report, const std::string& name,
                 std::optional<std::int64_t> size = std::nullopt) {
    return report && std::any_of(report->entries.begin(), report->entries.end(), [&](const auto& entry) {
               return entry.name == name && entry.isDirectory == true && (!size || entry.size == size);
           });
}

TEST(LocalAnalysisIndexingTest, WalkWithoutAnIndexSessionStillReplacesTheLiveViewsRoot) {
    sorvi::testing::TempDir tree;
    sorvi::testing::TempDir cache;
    tree.writeFile("inner/file", "data");
    // The store's folder is a symbolic link: begin refuses it before it touches the live view.
    cache.makeDir("real");
    cache.makeSymlink(cache / "real", "AnalysisIndex");
    AnalysisIndexStore store(cache / "AnalysisIndex");
    store.resetLive("/earlier/root");
    store.ingest({AnalysisIndexRecord::make("old", "/earlier/root/old", "/earlier/root", 5, true, 1, {})});

    (void)LocalAnalysis::snapshot(tree.path(), false, store, "");

    EXPECT_FALSE(store.snapshot("/earlier/root").has_value());
    const auto answer = store.snapshot(tree.path());
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(listsFolder(answer, "inner"));
    EXPECT_EQ(answer->totalFiles, 1);
}

TEST(LocalAnalysisIndexingTest, RootThatIsALinkToNothingGivesTheEmptyReportAndKeepsTheIndex) {
    sorvi::testing::TempDir tree;
    sorvi::testing::TempDir cache;
    tree.writeFile("kept/file", "data");
    AnalysisIndexStore store(cache / "AnalysisIndex");
    (void)LocalAnalysis::snapshot(tree / "kept", false, store, "");
    ASSERT_TRUE(store.snapshot(tree / "kept").has_value());

    tree.makeSymlink(tree / "missing", "dangling");
    const std::string given = tree / "dangling";
    EXPECT_EQ(LocalAnalysis::snapshot(given, false, store, ""), (AnalysisReport{given, false, {}, {}, 0, 0}));
    const auto kept = store.snapshot(tree / "kept");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->totalFiles, 1);
}

// /dev holds folders mounted from other file systems (pts, shm, mqueue …) on most systems.
TEST(LocalAnalysisIndexingTest, FoldersMountedFromAnotherDeviceAreNeitherListedNorIndexed) {
    struct stat root {};
    ASSERT_EQ(::stat("/dev", &root), 0);
    std::set<std::string> mounted;
    for (const char* name : {"pts", "shm", "mqueue", "hugepages"}) {
        struct stat child {};
        if (::lstat((std::string("/dev/") + name).c_str(), &child) == 0 && S_ISDIR(child.st_mode) &&
            child.st_dev != root.st_dev) {
            mounted.insert(name);
        }
    }
    if (mounted.empty()) GTEST_SKIP() << "no folder below /dev is mounted from another device here";
    sorvi::testing::TempDir cache;
    AnalysisIndexStore store(cache / "AnalysisIndex");
    const AnalysisReport report = LocalAnalysis::snapshot("/dev", false, store, "");
    for (const auto& entry : report.entries) EXPECT_EQ(mounted.count(*entry.name), 0u) << *entry.name;
    for (const std::string& name : mounted) EXPECT_FALSE(store.snapshot("/dev/" + name).has_value()) << name;
}

// A folder the walk cannot open is still a folder of the tree: it keeps its index row, with
// nothing counted in it, and the index is marked partial. Run by an unprivileged user, for
// whom a mode of 000 really refuses the opening.
TEST(LocalAnalysisIndexingTest, FolderThatCannotBeOpenedKeepsAnEmptyRow) {
    sorvi::testing::TempDir tree;
    sorvi::testing::TempDir cache;
    tree.writeFile("outer/locked/secret", std::string(4096, 's'));
    tree.writeFile("outer/open/file", "x");
    ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tree / "outer").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tree / "outer/open").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tree / "outer/open/file").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((tree / "outer/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod(cache.path().c_str(), 0777), 0);
    const std::string storeFolder = cache / "AnalysisIndex";
    const std::string outer = tree / "outer";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!sorvi::testing::dropToUnprivilegedUser().empty()) ::_exit(10);
        AnalysisIndexStore store(storeFolder);
        (void)LocalAnalysis::snapshot(tree.path(), false, store, "");
        if (::access(store.currentIndexPath().c_str(), F_OK) != 0) ::_exit(11);
        const auto fromFile = store.snapshot(outer);
        if (!listsFolder(fromFile, "locked", 0)) ::_exit(12);
        if (!listsFolder(fromFile, "open")) ::_exit(13);
        // Partial: not offered as a recent complete analysis.
        if (store.recentSnapshot(tree.path(), std::chrono::seconds(600), std::chrono::system_clock::now())) ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    (void)::chmod((tree / "outer/locked").c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no privilege drop, 11 no index, 12 locked folder missing, "
                                         "13 open folder missing, 14 not partial";
}

}  // namespace
}  // namespace sorvi::workerclient
