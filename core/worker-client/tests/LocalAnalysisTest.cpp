/*
 * Runs LocalAnalysis::snapshot on real temporary trees and checks its two results together: the
 * report it returns and the index rows it leaves in the AnalysisIndexStore passed to it. The rows
 * are read back through the store's own snapshot call, so writing and reading are tested as a
 * pair. The last case sets the worker preference instead, and a stub process then supplies the
 * report.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/worker-client/LocalAnalysis.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/tests/WorkerTestSupport.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/ScopedVariable.h"
#include "platform/testing/TempDir.h"

namespace sorvi::workerclient {
namespace {

class LocalAnalysisTest : public ::testing::Test {
protected:
    sorvi::testing::TempDir m_tree;
    sorvi::testing::TempDir m_cache;
    // The store's path is built from m_cache, so m_cache has to be declared first. Keeping the
    // index outside m_tree also keeps its files out of the totals when the tree itself is
    // analysed.
    AnalysisIndexStore m_store{m_cache / "AnalysisIndex"};
};

TEST_F(LocalAnalysisTest, TheHomeFolderIsWalkedWholeWithItsPersonalFolders) {
    // Nothing guards Desktop, Documents or Downloads here: the home's own analysis counts them
    // and indexes them like any other folder.
    const std::string home = m_tree / "home";
    for (const char* personal : {"Desktop/a", "Documents/b", "Downloads/c"}) {
        m_tree.writeFile(std::string("home/") + personal, std::string(2 << 20, 'p'));
    }
    m_tree.writeFile("home/Music/f", "music");

    // The last argument is the home folder; passing the analysed root itself makes this the home's
    // own analysis.
    const AnalysisReport report = LocalAnalysis::snapshot(home, false, m_store, home);
    std::set<std::string> names;
    for (const auto& entry : report.entries) names.insert(*entry.name);
    EXPECT_EQ(names, (std::set<std::string>{"Desktop", "Documents", "Downloads", "Music"}));
    EXPECT_EQ(report.totalFiles, 4);
    // Three files of 2097152 bytes plus the 5 bytes of "music" give 6291461.
    EXPECT_EQ(report.totalSize, 3 * (2 << 20) + 5);
    // Only the home was analysed, yet a folder below it can be looked up by its own path, because
    // the walk indexes subfolders too.
    auto downloads = m_store.snapshot(home + "/Downloads");
    ASSERT_TRUE(downloads);
    EXPECT_EQ(downloads->totalSize, 2 << 20);
}

TEST_F(LocalAnalysisTest, CountsRegularFilesOnlyAndSkipsHiddenOnes) {
    const std::string root = m_tree / "root";
    m_tree.makeDir("root/empty");
    m_tree.writeFile("root/top.txt", "x");
    m_tree.writeFile("root/dir/inner", std::string(5000, 'i'));
    m_tree.writeFile("root/.hidden", std::string(9000, 'h'));
    m_tree.writeFile("root/dir/.secret/deep", std::string(9000, 'h'));
    m_tree.makeSymlink(root + "/dir/inner", "root/link");

    // The root is passed with a trailing "/./". The report repeats that text unchanged, while
    // entry paths and index keys use the cleaned path.
    const AnalysisReport report = LocalAnalysis::snapshot(root + "/./", false, m_store, "/nonexistent-home");
    EXPECT_EQ(report.path, root + "/./");
    EXPECT_EQ(report.totalFiles, 2);
    const std::int64_t inner = 5000;
    const std::int64_t top = 1;
    // 5000 + 1 = 5001. Either 9000-byte hidden file would show up here at once, including the one
    // whose own name is plain but whose folder starts with a dot.
    EXPECT_EQ(report.totalSize, inner + top);
    // A symbolic link is listed at the top level but counts nothing; entries of equal size keep
    // no particular order.
    ASSERT_EQ(report.entries.size(), 4u);
    // Entries come largest first, so 5000 and 1 have fixed places, and only the two zero-sized
    // entries need the set comparison below.
    EXPECT_EQ(report.entries[0], (AnalysisReport::Entry{"dir", root + "/dir", inner, true}));
    EXPECT_EQ(report.entries[1], (AnalysisReport::Entry{"top.txt", root + "/top.txt", top, false}));
    const std::set<std::string> zeroSized{*report.entries[2].name, *report.entries[3].name};
    EXPECT_EQ(zeroSized, (std::set<std::string>{"empty", "link"}));
    EXPECT_EQ(report.entries[2].size, 0);
    EXPECT_EQ(report.entries[3].size, 0);
    ASSERT_EQ(report.largeFiles.size(), 2u);

    auto indexed = m_store.snapshot(root);
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->totalFiles, 2);
    auto dir = m_store.snapshot(root + "/dir");
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->totalSize, inner);
}

TEST_F(LocalAnalysisTest, LargeFilesAreTheEightyLargestAndOnlyMebibyteFilesGetRows) {
    const std::string root = m_tree / "root";
    // The lengths run from 10 to 90 bytes. With the two big files that makes 83 files for 80
    // places, so the three smallest drop out of largeFiles but still count in totalFiles.
    for (int i = 0; i < 81; ++i) m_tree.writeFile("root/small/f" + std::to_string(i), std::string(10 + i, 's'));
    // Sizes are file lengths: one byte short of a mebibyte gets no index row even though the
    // file system rounds its blocks up to a whole mebibyte.
    m_tree.writeFile("root/big/exact", std::string(1 << 20, 'b'));
    m_tree.writeFile("root/big/under", std::string((1 << 20) - 1, 'b'));

    const AnalysisReport report = LocalAnalysis::snapshot(root, false, m_store, "");
    EXPECT_EQ(report.largeFiles.size(), 80u);
    EXPECT_EQ(report.totalFiles, 83);
    ASSERT_GE(report.largeFiles.size(), 2u);
    EXPECT_EQ(report.largeFiles[0], (AnalysisReport::Entry{"exact", root + "/big/exact", 1 << 20, false}));
    EXPECT_EQ(report.largeFiles[1], (AnalysisReport::Entry{"under", root + "/big/under", (1 << 20) - 1, false}));

    auto big = m_store.snapshot(root + "/big");
    ASSERT_TRUE(big);
    std::vector<std::string> rows;
    for (const auto& entry : big->largeFiles) rows.push_back(*entry.path);
    EXPECT_EQ(rows, std::vector<std::string>{root + "/big/exact"});
    EXPECT_EQ(big->totalFiles, 2);  // from the directory row, which counts every file
    EXPECT_EQ(big->totalSize, (1 << 20) + (1 << 20) - 1);
}

// A sparse file counts its length, not the few blocks it occupies.
TEST_F(LocalAnalysisTest, SparseFileCountsItsLength) {
    const std::string root = m_tree / "root";
    m_tree.writeFile("root/sparse", "");
    // Extends the empty file to 3145728 bytes without writing any data, which is what leaves it
    // sparse.
    ASSERT_EQ(::truncate((root + "/sparse").c_str(), 3 << 20), 0);
    const AnalysisReport report = LocalAnalysis::snapshot(root, false, m_store, "");
    EXPECT_EQ(report.totalSize, 3 << 20);
    auto indexed = m_store.snapshot(root);
    ASSERT_TRUE(indexed);
    ASSERT_EQ(indexed->largeFiles.size(), 1u);
    EXPECT_EQ(indexed->largeFiles[0].size, 3 << 20);
}

TEST_F(LocalAnalysisTest, MissingRootGivesAnEmptyReportAndWritesNothing) {
    const std::string missing = m_tree / "missing/";
    const AnalysisReport report = LocalAnalysis::snapshot(missing, false, m_store, "");
    // The path keeps its trailing slash, and a root that cannot be found shows up as zero totals
    // and empty lists.
    EXPECT_EQ(report, (AnalysisReport{missing, false, {}, {}, 0, 0}));
    struct stat st {};
    // stat must fail: even an empty index file would mean that the missing root had been recorded.
    EXPECT_NE(::stat(m_store.currentIndexPath().c_str(), &st), 0);
}

TEST_F(LocalAnalysisTest, WorkersReportIsReturnedAsItIsWhenPreferred) {
    // This setting is static and outlives the test, so it is reset below before the first ASSERT,
    // which could return early.
    NativeWorkerClient::useWorkerForBenchmarks(::sorvi::testing::buildPath(SORVI_STUB_WORKER));
    std::optional<AnalysisReport> report;
    {
        // The script reaches the stub through the process environment, so the variable must stay
        // set for the whole snapshot call. The report is declared outside the block to outlive it.
        const sorvi::testing::ScopedVariable lines(
            "STUB_LINES", testsupport::envelope(0, R"({"analysis":{"path":"/from/worker","total_size":1},"type":"items"})") +
                              testsupport::envelope(1, R"({"type":"completed"})"));
        report = LocalAnalysis::snapshot(m_tree.path(), true, m_store, "");
    }
    NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->path, "/from/worker");
    // The tree has no index entry, so the worker's report was handed back without a local walk or
    // a store write.
    EXPECT_FALSE(m_store.snapshot(m_tree.path()).has_value());
}

}  // namespace
}  // namespace sorvi::workerclient
