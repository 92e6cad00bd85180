#include "core/app-previews/DuplicateDetector.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/scan-model/ScanCancellationToken.h"
#include "platform/Sha256.h"
#include "platform/testing/FakeFileInspector.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::TempDir;
using PathSets = std::set<std::set<std::string>>;

PathSets groupPaths(const DuplicateScanReport& report) {
    PathSets sets;
    for (const DuplicateGroup& group : report.groups) {
        std::set<std::string> paths;
        for (const DuplicateFileMember& member : group.members) paths.insert(member.path);
        sets.insert(paths);
    }
    return sets;
}

// Up to `threads` helpers, each started for the least work: the small fixtures here would
// otherwise be read by the calling thread alone.
DuplicateDetector::Options withHelpers(int threads) {
    DuplicateDetector::Options options;
    options.readerThreads = threads;
    options.filesPerHelper = 1;
    options.bytesPerHelper = 1;
    return options;
}

DuplicateScanReport scanFolder(const std::string& root, DuplicateDetector::Options options = {},
                               const scan::ScanCancellationToken* token = nullptr,
                               const DuplicateDetector::ProgressHandler& onProgress = {}) {
    return DuplicateDetector::scan(DuplicateScanScope::make({root}), {}, token, onProgress, options);
}

void setModified(const std::string& path, std::int64_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(DuplicateDetectorTest, GroupsIdenticalFilesInNestedFoldersAndCountsWhatItRead) {
    const TempDir dir("sorvi-dup-scan");
    dir.writeFile("a/one.txt", "0123456789");
    dir.writeFile("a/b/c/two.bin", "0123456789");
    dir.writeFile("a/b/other.txt", "9876543210");
    const auto report = scanFolder(dir.path());
    EXPECT_EQ(groupPaths(report), (PathSets{{dir / "a/one.txt", dir / "a/b/c/two.bin"}}));
    EXPECT_EQ(report.visitedFiles, 3);
    EXPECT_EQ(report.changedFileCount, 0);
    EXPECT_EQ(report.inaccessibleDirectoryCount, 0);
    // Three fingerprints of 10 bytes, two full reads of 10 bytes.
    EXPECT_EQ(report.contentBytesRead, 50);
    EXPECT_FALSE(report.isCancelled);
    EXPECT_EQ(report.rootPaths, (std::vector<std::string>{dir.path()}));
    ASSERT_EQ(report.groups.size(), 1u);
    const DuplicateGroup& group = report.groups[0];
    // The two files of one size were compared byte for byte: no digest, an id of size and path.
    EXPECT_EQ(group.contentHash, "");
    EXPECT_EQ(group.id, "copies:10:" + group.members.front().path);
    EXPECT_EQ(group.reclaimableBytes, 10);
    EXPECT_EQ(group.defaultTrashPaths.size(), 1u);
    EXPECT_NE(group.defaultTrashPaths[0], group.keepPath);
}

TEST(DuplicateDetectorTest, LeavesOutWhatItMustNotCompare) {
    const TempDir dir("sorvi-dup-scan");
    const std::string middleA = std::string(5000, 'h') + "A" + std::string(5000, 't');
    const std::string middleB = std::string(5000, 'h') + "B" + std::string(5000, 't');
    dir.writeFile("middle/a", middleA);
    dir.writeFile("middle/b", middleB);
    dir.writeFile("empty1", "");
    dir.writeFile("empty2", "");
    dir.writeFile("kept/orig", "linked content");
    ASSERT_EQ(::link((dir / "kept/orig").c_str(), (dir / "kept/hardlink").c_str()), 0);
    dir.makeSymlink(dir / "kept/orig", "kept/symlink");
    for (const char* hidden : {".hidden/copy", "App.app/copy", "node_modules/copy", "lib/.dotfile"}) {
        dir.writeFile(hidden, "linked content");
    }
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);

    const auto report = scanFolder(dir.path());
    EXPECT_TRUE(report.groups.empty()) << ::testing::PrintToString(groupPaths(report));
    // middle/a, middle/b, kept/orig, kept/hardlink.
    EXPECT_EQ(report.visitedFiles, 4);
    EXPECT_EQ(report.inaccessibleDirectoryCount, 2);  // the two empty files
    EXPECT_EQ(report.changedFileCount, 0);
}

// The system's trees below a root are left out and counted, so a root such as /usr is read no
// further than its own files; folders left out by their names (hidden ones, node_modules,
// bundles) are not counted: they are left out in any folder.
TEST(DuplicateDetectorTest, CountsTheSystemFoldersItLeavesOut) {
    const TempDir dir("sorvi-dup-system");
    dir.writeFile(".hidden/a.txt", "0123456789");
    dir.writeFile("node_modules/a.txt", "0123456789");
    dir.writeFile("Tool.app/a.txt", "0123456789");
    dir.writeFile("a.txt", "0123456789");
    const auto own = scanFolder(dir.path());
    EXPECT_EQ(own.excludedSystemFolderCount, 0);
    EXPECT_EQ(own.visitedFiles, 1);

    int folders = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/usr")) {
        if (entry.is_symlink() || entry.path().filename().string().starts_with('.')) continue;
        if (entry.is_directory()) ++folders;
        if (entry.is_regular_file() && entry.file_size() > 0) ++files;
    }
    ASSERT_GT(folders, 0);
    const auto system = scanFolder("/usr");
    EXPECT_EQ(system.excludedSystemFolderCount, folders);
    EXPECT_EQ(system.visitedFiles, files);
    EXPECT_EQ(system.inaccessibleDirectoryCount, 0);
}

TEST(DuplicateDetectorTest, HardLinksAreOfferedOnlyBesideAnIndependentCopy) {
    const TempDir dir("sorvi-dup-scan");
    dir.writeFile("A", "shared bytes");
    ASSERT_EQ(::link((dir / "A").c_str(), (dir / "B").c_str()), 0);
    dir.writeFile("sub/C", "shared bytes");
    setModified(dir / "A", 2'000'000'000);
    setModified(dir / "sub/C", 1'000'000'000);

    const auto report = scanFolder(dir.path());
    ASSERT_EQ(report.groups.size(), 1u);
    const DuplicateGroup& group = report.groups[0];
    EXPECT_EQ(group.copyCount(), 3);
    EXPECT_EQ(group.uniqueIdentityCount(), 2);
    EXPECT_EQ(group.keepPath, dir / "A");
    EXPECT_EQ(group.keepReason, DuplicateKeepReason::Newest);
    EXPECT_EQ(group.defaultTrashPaths, (std::vector<std::string>{dir / "sub/C"}));
    EXPECT_EQ(group.reclaimableBytes, 12);
    const DuplicateGroup keepC = group.keeping(dir / "sub/C");
    EXPECT_EQ(keepC.defaultTrashPaths, (std::vector<std::string>{dir / "A", dir / "B"}));
    EXPECT_EQ(keepC.reclaimableBytes, 12);
}

TEST(DuplicateDetectorTest, SameInodeReachedTwiceThroughOverlappingRootsIsNotOffered) {
    const TempDir dir("sorvi-dup-scan");
    dir.writeFile("x/file", "content");
    // Nested and repeated roots collapse into one walk, so a file is never its own duplicate.
    const auto report = DuplicateDetector::scan(DuplicateScanScope::make({dir / "x", dir.path(), dir / "x/."}), {},
                                                nullptr, {});
    EXPECT_EQ(report.rootPaths, (std::vector<std::string>{dir.path()}));
    EXPECT_TRUE(report.groups.empty());
    EXPECT_EQ(report.visitedFiles, 1);
}

TEST(DuplicateDetectorTest, CountsUnreadableRootsAndPrefersCopiesUnderTheScannedFolder) {
    const TempDir dir("sorvi-dup-scan");
    dir.writeFile("chosen/deep/er/photo.jpg", "pixels");
    dir.writeFile("other/photo.jpg", "pixels");
    dir.makeSymlink(dir / "chosen", "linked");
    setModified(dir / "other/photo.jpg", 2'000'000'000);
    setModified(dir / "chosen/deep/er/photo.jpg", 1'000'000'000);

    const auto report = DuplicateDetector::scan(
        DuplicateScanScope::make({dir / "chosen", dir / "other", dir / "linked", dir / "missing"}), {dir / "chosen"},
        nullptr, {});
    EXPECT_EQ(report.inaccessibleDirectoryCount, 2);
    ASSERT_EQ(report.groups.size(), 1u);
    EXPECT_EQ(report.groups[0].keepPath, dir / "chosen/deep/er/photo.jpg");
    EXPECT_EQ(report.groups[0].keepReason, DuplicateKeepReason::PreferredRoot);

    // Without preferred roots, every scope root is preferred alike: the newer copy stays.
    const auto plain = DuplicateDetector::scan(DuplicateScanScope::make({dir / "chosen", dir / "other"}), {}, nullptr, {});
    ASSERT_EQ(plain.groups.size(), 1u);
    EXPECT_EQ(plain.groups[0].keepPath, dir / "other/photo.jpg");
    EXPECT_EQ(plain.groups[0].keepReason, DuplicateKeepReason::Newest);
}

TEST(DuplicateDetectorTest, FileChangedAfterCollectionIsCountedAndLeftOut) {
    const TempDir dir("sorvi-dup-scan");
    // 64 candidates: the progress call after the 64th comes before any file is read.
    for (int i = 0; i < 61; ++i) dir.writeFile("unique/" + std::to_string(i), std::string(static_cast<std::size_t>(i) + 100, 'u'));
    dir.writeFile("a", "same");
    dir.writeFile("b", "same");
    dir.writeFile("c", "same");
    bool touched = false;
    const auto report = scanFolder(dir.path(), {}, nullptr, [&](const DuplicateScanProgress& progress) {
        if (progress.visitedFiles == 64 && progress.candidateGroups == 0 && !touched) {
            touched = true;
            const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "c").c_str(), times, 0), 0);
        }
    });
    ASSERT_TRUE(touched);
    EXPECT_EQ(report.changedFileCount, 1);
    EXPECT_EQ(groupPaths(report), (PathSets{{dir / "a", dir / "b"}}));
}

TEST(DuplicateDetectorTest, CloudOnlyFilesAreCountedAndNeverOpened) {
    const TempDir dir("sorvi-dup-scan");
    dir.writeFile("local1", "bytes");
    dir.writeFile("local2", "bytes");
    dir.writeFile("evicted", "bytes");
    platform::testing::FakeFileInspector files;
    platform::FileStatus dataless;
    dataless.type = platform::FileType::Regular;
    dataless.size = 5;
    dataless.dataless = true;
    files.setStatus(dir / "evicted", dataless);
    DuplicateDetector::Options options;
    options.files = &files;
    const auto report = scanFolder(dir.path(), options);
    EXPECT_EQ(report.cloudOnlySkippedCount, 1);
    EXPECT_EQ(report.visitedFiles, 2);
    EXPECT_EQ(groupPaths(report), (PathSets{{dir / "local1", dir / "local2"}}));
}

TEST(DuplicateDetectorTest, CancellationStopsTheStageItIsSeenIn) {
    const TempDir dir("sorvi-dup-scan");
    for (int i = 0; i < 200; ++i) {
        dir.writeFile("d" + std::to_string(i % 7) + "/f" + std::to_string(i), "content " + std::to_string(i % 50));
    }
    // The calling thread alone, and helpers reading beside it.
    for (const DuplicateDetector::Options& options : {DuplicateDetector::Options{}, withHelpers(7)}) {
        {
            scan::ScanCancellationToken token;
            std::vector<DuplicateScanProgress> seen;
            const auto report = scanFolder(dir.path(), options, &token, [&](const DuplicateScanProgress& progress) {
                seen.push_back(progress);
                if (progress.visitedFiles == 64) token.cancel();
            });
            EXPECT_TRUE(report.isCancelled);
            EXPECT_TRUE(report.groups.empty());
            EXPECT_EQ(report.visitedFiles, 64);
            EXPECT_EQ(report.changedFileCount, 0);
            EXPECT_EQ(report.contentBytesRead, 0);
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), DuplicateScanProgress::make(64, 0, 0, false, true));
        }
        {
            // Cancelled once the 32nd fingerprint group was processed: the groups before stay.
            scan::ScanCancellationToken token;
            std::vector<DuplicateScanProgress> seen;
            const auto report = scanFolder(dir.path(), options, &token, [&](const DuplicateScanProgress& progress) {
                seen.push_back(progress);
                if (progress.confirmedGroups >= 32) token.cancel();
            });
            EXPECT_TRUE(report.isCancelled);
            EXPECT_EQ(report.groups.size(), 32u);
            ASSERT_FALSE(seen.empty());
            EXPECT_TRUE(seen.back().isCancelled);
            EXPECT_FALSE(seen.back().isComplete);
        }
    }
    {
        std::vector<DuplicateScanProgress> seen;
        const auto report = DuplicateDetector::scan(DuplicateScanScope::make({}), {}, nullptr,
                                                    [&](const DuplicateScanProgress& p) { seen.push_back(p); });
        EXPECT_FALSE(report.isCancelled);
        EXPECT_TRUE(report.groups.empty());
        EXPECT_EQ(seen, (std::vector<DuplicateScanProgress>{DuplicateScanProgress::make(0, 0, 0, true, false)}));
    }
}

// A file whose size a few others share is read once: the files of its size are read side by side
// and the contents of equal ones taken in the same reading, so bytes written in place after the
// fingerprints (size and modification time put back) are not read. A file of over 8,192 bytes
// whose size many files share is fingerprinted alone and read again for its content, where the
// new bytes are seen. The counters stay those of two reads.
TEST(DuplicateDetectorTest, FilesOfASizeFewShareAreReadOnceOfASizeManyShareAgain) {
    const TempDir dir("sorvi-dup-scan");
    // 32 sizes shared by two or more files: the progress call after the 32nd size group comes
    // after the last fingerprint and before any content is read.
    for (int i = 0; i < 29; ++i) {
        const std::string content(static_cast<std::size_t>(i) + 100, static_cast<char>('a' + i % 26));
        dir.writeFile("pairs/" + std::to_string(i) + "a", content);
        dir.writeFile("pairs/" + std::to_string(i) + "b", content);
    }
    const auto name = [](std::size_t size, const char* role) { return "few/" + std::to_string(size) + "-" + role; };
    for (const std::size_t size : {std::size_t{8192}, std::size_t{8193}}) {
        const std::string content(size, 's');
        dir.writeFile(name(size, "kept"), content);
        dir.writeFile(name(size, "altered"), content);
    }
    constexpr std::size_t kManySize = 9000;
    for (int i = 0; i < 68; ++i) {
        std::string content(kManySize, 'm');
        content.replace(0, 3, std::to_string(100 + i));
        dir.writeFile("many/" + std::to_string(i), content);
    }
    dir.writeFile("many/kept", std::string(kManySize, 'm'));
    dir.writeFile("many/altered", std::string(kManySize, 'm'));
    const std::vector<std::string> altered = {name(8192, "altered"), name(8193, "altered"), "many/altered"};
    for (const std::string& path : altered) setModified(dir / path, 1'000'000);
    DuplicateDetector::Options options;
    options.readerThreads = 0;
    bool done = false;
    const auto report = scanFolder(dir.path(), options, nullptr, [&](const DuplicateScanProgress& progress) {
        if (progress.candidateGroups != 32 || progress.confirmedGroups != 0 || done) return;
        done = true;
        for (const std::string& path : altered) {
            const int fd = ::open((dir / path).c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, "X", 1, 4096), 1);
            ::close(fd);
            setModified(dir / path, 1'000'000);
        }
    });
    ASSERT_TRUE(done);
    const PathSets groups = groupPaths(report);
    EXPECT_EQ(groups.count({dir / name(8192, "kept"), dir / name(8192, "altered")}), 1u);
    EXPECT_EQ(groups.count({dir / name(8193, "kept"), dir / name(8193, "altered")}), 1u);
    EXPECT_EQ(groups.count({dir / "many/kept", dir / "many/altered"}), 0u);
    EXPECT_EQ(groups.size(), 31u);
    EXPECT_EQ(report.changedFileCount, 0);
    // Fingerprints, then contents.
    std::int64_t expectedBytes = 2 * 8192 + 2 * 8192 + 70 * 8192;
    expectedBytes += 2 * 8192 + 2 * 8193 + 2 * static_cast<std::int64_t>(kManySize);
    for (int i = 0; i < 29; ++i) expectedBytes += 4 * (i + 100);
    EXPECT_EQ(report.contentBytesRead, expectedBytes);
}

// Files of one size are compared by the bytes their fingerprints cover: only equal bytes go on
// to the content stage, and only equal contents make a group, whether a size has a few files
// (read side by side) or many (fingerprinted one by one).
TEST(DuplicateDetectorTest, FilesOfOneSizeGoOnOnlyWithEqualFingerprintBytes) {
    const TempDir dir("sorvi-dup-scan");
    const std::string small(100, 'x');
    for (const char* name : {"s/x1", "s/x2", "t/x3"}) dir.writeFile(name, small);
    dir.writeFile("s/y", std::string(99, 'x') + "y");
    std::string large(20'000, 'p');
    for (std::size_t i = 0; i < large.size(); i += 7) large[i] = static_cast<char>('a' + i % 23);
    std::string middle = large;
    middle[10'000] = '#';  // same head and tail: the same fingerprint, another content
    std::string head = large;
    head[0] = '#';
    dir.writeFile("l/p1", large);
    dir.writeFile("m/p2", large);
    dir.writeFile("l/q", middle);
    dir.writeFile("l/r", head);
    for (int i = 0; i < 70; ++i) {
        std::string text(300, 'm');
        text.replace(0, 3, std::to_string(100 + (i < 2 ? 0 : i)));
        dir.writeFile("many/" + std::to_string(i), text);
    }
    for (const int threads : {0, 4}) {
        const auto report = scanFolder(dir.path(), withHelpers(threads));
        EXPECT_EQ(groupPaths(report), (PathSets{{dir / "s/x1", dir / "s/x2", dir / "t/x3"},
                                                {dir / "l/p1", dir / "m/p2"},
                                                {dir / "many/0", dir / "many/1"}}))
            << threads;
        // Fingerprints: 4 × 100, 4 × 8,192 (head and tail), 70 × 300; contents: the three equal
        // small files again, the three large ones of one fingerprint, the two equal of 300.
        EXPECT_EQ(report.contentBytesRead, 400 + 4 * 8192 + 70 * 300 + 300 + 3 * 20'000 + 600) << threads;
        EXPECT_EQ(report.changedFileCount, 0) << threads;
        // The files of a size shared by at most 64 were compared byte for byte and their groups
        // carry no digest; the 70 files of one size were fingerprinted one by one and grouped by
        // the SHA-256 of their content.
        for (const DuplicateGroup& group : report.groups) {
            const std::string& member = group.members.front().path;
            if (member.find("/many/") != std::string::npos) {
                EXPECT_EQ(group.contentHash, platform::sha256Hex("100" + std::string(297, 'm'))) << member;
                EXPECT_EQ(group.id, group.contentHash) << member;
            } else {
                EXPECT_EQ(group.contentHash, "") << member;
                EXPECT_EQ(group.id, "copies:" + std::to_string(group.members.front().byteCount) + ":" + member);
            }
        }
    }
}

// Files larger than a thread's content memory that share a fingerprint are read side by side:
// the copies make one group proven by comparing their bytes (no digest), a file differing only in
// the middle is left out, and every file's content is counted as read.
TEST(DuplicateDetectorTest, LargeFilesOfOneFingerprintAreConfirmedSideBySide) {
    const TempDir dir("sorvi-dup-scan");
    std::string large((3u << 20) / 2 + 1, 'l');
    for (std::size_t i = 0; i < large.size(); i += 13) large[i] = static_cast<char>('a' + i % 19);
    std::string middle = large;
    middle[(1u << 20) + 7] = '#';
    dir.writeFile("a/copy1", large);
    dir.writeFile("b/copy2", large);
    dir.writeFile("a/other", middle);
    dir.writeFile("c/copy3", large);
    for (const int threads : {0, 4}) {
        const auto report = scanFolder(dir.path(), withHelpers(threads));
        EXPECT_EQ(groupPaths(report), (PathSets{{dir / "a/copy1", dir / "b/copy2", dir / "c/copy3"}})) << threads;
        ASSERT_EQ(report.groups.size(), 1u);
        EXPECT_EQ(report.groups.front().contentHash, "");  // compared whole, no digest taken
        EXPECT_EQ(report.groups.front().id, "copies:" + std::to_string(large.size()) + ":" + (dir / "a/copy1"));
        EXPECT_EQ(report.contentBytesRead, 4 * 8192 + 4 * static_cast<std::int64_t>(large.size())) << threads;
        EXPECT_EQ(report.changedFileCount, 0) << threads;
    }
}

TEST(DuplicateDetectorTest, ReportIsTheSameWhateverTheNumberOfReadingThreads) {
    const TempDir dir("sorvi-dup-scan");
    for (int i = 0; i < 300; ++i) {
        const std::string content = std::string(static_cast<std::size_t>(i % 13) * 700 + 1, 'x') + std::to_string(i % 26);
        dir.writeFile("t" + std::to_string(i % 9) + "/n" + std::to_string(i % 4) + "/f" + std::to_string(i), content);
    }
    DuplicateDetector::Options inline_;
    inline_.readerThreads = 0;
    const DuplicateDetector::Options many = withHelpers(6);
    auto first = scanFolder(dir.path(), inline_);
    auto second = scanFolder(dir.path(), many);
    EXPECT_GT(first.groups.size(), 10u);
    second.generatedAt = first.generatedAt;
    EXPECT_EQ(first, second);
    for (std::size_t i = 1; i < first.groups.size(); ++i) {
        const auto& a = first.groups[i - 1];
        const auto& b = first.groups[i];
        EXPECT_TRUE(a.reclaimableBytes > b.reclaimableBytes ||
                    (a.reclaimableBytes == b.reclaimableBytes && a.members.front().path < b.members.front().path));
    }
}

// Helpers are started for the work a stage holds, not for the processors there are: a small scan
// stays on the calling thread, and a larger one gets one helper per share of work, within the
// limit. The report is the same either way.
TEST(DuplicateDetectorTest, HelpersAreStartedOnlyForTheWorkTheyAreWorth) {
    const TempDir dir("sorvi-dup-scan");
    for (int i = 0; i < 200; ++i) {
        dir.writeFile("d" + std::to_string(i % 20) + "/f" + std::to_string(i), std::string(static_cast<std::size_t>(i / 2) + 1, 'p'));
    }
    const auto threadCount = [] {
        const std::filesystem::directory_iterator tasks("/proc/self/task");
        return std::distance(begin(tasks), end(tasks));
    };
    // The helpers live until the scan ends, so the last progress call sees every one started.
    const auto helpersStarted = [&](const DuplicateDetector::Options& options, DuplicateScanReport& report) {
        const auto before = threadCount();
        std::ptrdiff_t seen = 0;
        report = scanFolder(dir.path(), options, nullptr,
                            [&](const DuplicateScanProgress&) { seen = std::max(seen, threadCount() - before); });
        return seen;
    };
    DuplicateDetector::Options small;
    small.readerThreads = 7;
    DuplicateDetector::Options shares = small;
    shares.filesPerHelper = 100;  // 200 files to fingerprint: two helpers' worth
    DuplicateScanReport alone;
    DuplicateScanReport helped;
    DuplicateScanReport most;
    EXPECT_EQ(helpersStarted(small, alone), 0);
    EXPECT_EQ(helpersStarted(shares, helped), 2);
    EXPECT_EQ(helpersStarted(withHelpers(3), most), 3);
    EXPECT_EQ(alone.groups.size(), 100u);
    helped.generatedAt = alone.generatedAt;
    most.generatedAt = alone.generatedAt;
    EXPECT_EQ(helped, alone);
    EXPECT_EQ(most, alone);
}

}  // namespace
}  // namespace sorvi::apppreviews
