/*
 * Runs the worker's scans for purgeable folders, installers and directory sizes over small trees
 * built in temporary folders. Many tests call the scan functions directly and discard their
 * events; others send one JSON request line to a worker process and parse the event lines it
 * prints. Purge candidates go from the search to the sizing step, which draws on an item budget
 * shared through an atomic. Where a thread has to fail on cue, the test passes in its own sizing
 * or walking function, so no real folder is needed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileTimes.h"
#include "platform/testing/OtherDeviceDir.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/ZipArchiveBytes.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/worker/DirectorySummaries.h"
#include "worker/src/worker/EventWriter.h"
#include "worker/src/worker/InstallerScan.h"
#include "worker/src/worker/ProjectArtifactScan.h"
#include "worker/tests/TestJson.h"
#include "worker/tests/WorkerProcess.h"

namespace sorvi::worker {
namespace {

using sorvi::testing::TempDir;

// An event writer whose output is discarded: the scans' results are checked directly.
class Quiet {
public:
    Quiet() : m_fd(::open("/dev/null", O_WRONLY | O_CLOEXEC)), writer(m_fd, "t", flags) {}
    ~Quiet() { ::close(m_fd); }
    // Members are initialised in the order declared here, not in the order of the constructor's
    // list. The descriptor and the flags must stay above the writer, which is built from both.
    int m_fd;
    WorkerFlags flags;
    EventWriter writer;
    WalkProgressState progress;
};

using sorvi::testing::allocatedBytes;

// Gives each candidate as its name and its path below the root, sorted, so that neither the
// temporary folder's name nor the walk's order affects a comparison. With root /tmp/t, the folder
// /tmp/t/app/.venv becomes ".venv /app/.venv". Each directory must start with the root, because
// the prefix is cut off by length alone.
std::vector<std::string> candidatePaths(const CandidateScan& scan, const std::string& root) {
    std::vector<std::string> paths;
    for (const auto& c : scan.candidates) paths.push_back(c.name + " " + c.directory.substr(root.size()));
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Build and targets are near misses that must not match, the node_modules inside .git is left
// alone, and target/debug/build is not listed apart from the target folder that holds it.
TEST(ProjectArtifactScanTest, FindsRegenerableFoldersByNameWithinDepth) {
    TempDir dir;
    for (const char* folder : {"node_modules/x", "app/node_modules", "app/.venv", "app/Build", "app/targets",
                               "app/coverage", "app/.coverage", "app/.git/node_modules", "app/src/deep/dist",
                               "app/target/debug/build"}) {
        dir.makeDir(folder);
    }
    // Were this link followed, the dist folder would turn up a second time, below app/vendor.
    dir.makeSymlink(dir / "app/src", "app/vendor");
    dir.makeDir("bad\xff/node_modules");  // its path has no text form that names it: never offered
    Quiet quiet;
    const CandidateScan deep = findPurgeCandidates(dir.path(), 8, quiet.flags, quiet.writer, quiet.progress);
    EXPECT_EQ(candidatePaths(deep, dir.path()),
              (std::vector<std::string>{".coverage /app/.coverage", ".venv /app/.venv", "coverage /app/coverage",
                                        "dist /app/src/deep/dist", "node_modules /app/node_modules",
                                        "node_modules /node_modules", "target /app/target"}));
    EXPECT_EQ(deep.inaccessible, 0u);
    // Depth 1 reaches the root's direct children and no further, so /node_modules is found while
    // /app/node_modules is not.
    const CandidateScan shallow = findPurgeCandidates(dir.path(), 1, quiet.flags, quiet.writer, quiet.progress);
    EXPECT_EQ(candidatePaths(shallow, dir.path()), (std::vector<std::string>{"node_modules /node_modules"}));

    TempDir idea;
    idea.makeDir(".idea/system");
    // The name shown includes the parent folder even when that parent is the scan root itself.
    const CandidateScan ideaScan = findPurgeCandidates(idea / ".idea", 3, quiet.flags, quiet.writer, quiet.progress);
    EXPECT_EQ(candidatePaths(ideaScan, idea.path()), (std::vector<std::string>{".idea/system /.idea/system"}));
}

TEST(ProjectArtifactScanTest, SizingCountsHardLinksOnceAndStopsAtTheLimits) {
    TempDir dir;
    dir.writeFile("nm/a", std::string(10000, 'a'));
    dir.writeFile("nm/sub/b", "b");
    // Gives the first file a second name in another folder, so the tree has three file names but
    // only two files' worth of blocks.
    ASSERT_EQ(::link((dir / "nm/a").c_str(), (dir / "nm/sub/a-link").c_str()), 0);
    WorkerFlags flags;
    std::atomic<std::int64_t> budget{400'000};
    const PurgeEntry entry = sizePurgeCandidate(PurgeCandidate{"node_modules", dir / "nm"}, flags, budget);
    // The names are a, sub/b and sub/a-link. The one directory is sub, as nm itself is not
    // counted.
    EXPECT_EQ(entry.fileCount, 3u);
    EXPECT_EQ(entry.directoryCount, 1u);
    EXPECT_EQ(entry.objects.size(), 3u);
    EXPECT_EQ(entry.byteCount, allocatedBytes(dir / "nm/a") + allocatedBytes(dir / "nm/sub/b")) << "the hard link counts once";
    EXPECT_FALSE(entry.truncated);
    EXPECT_EQ(entry.evidenceVersion, 2);
    EXPECT_EQ(budget.load(), 400'000 - 3);

    // The budget runs out before the third file: two are counted, the entry is marked truncated,
    // and the budget stops at 0 instead of going negative.
    std::atomic<std::int64_t> nearlyEmpty{2};
    const PurgeEntry cut = sizePurgeCandidate(PurgeCandidate{"node_modules", dir / "nm"}, flags, nearlyEmpty);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.fileCount, 2u);
    EXPECT_EQ(nearlyEmpty.load(), 0);
}

// A candidate's entry carries the folder's own device and inode as the search read them, and
// only when the sizing walked that very folder: a folder swapped in under its name between the
// two (two renames) leaves the entry without an identity, so nothing of it can be removed.
TEST(ProjectArtifactScanTest, AnEntryCarriesTheIdentityOfTheFolderItsWalksRead) {
    TempDir dir;
    dir.writeFile("app/node_modules/a", "a");
    // Holds one file of its own, so the count of 1 after the swap shows that the sizing did walk
    // the replacement and still withheld its identity.
    dir.writeFile("Other/a", "b");
    Quiet quiet;
    const CandidateScan scan = findPurgeCandidates(dir / "app", 2, quiet.flags, quiet.writer, quiet.progress);
    ASSERT_EQ(scan.candidates.size(), 1u);
    const PurgeCandidate& found = scan.candidates.front();
    struct stat folder {};
    ASSERT_EQ(::lstat((dir / "app/node_modules").c_str(), &folder), 0);
    EXPECT_EQ(found.walkedAs.device, static_cast<std::uint64_t>(folder.st_dev));
    EXPECT_EQ(found.walkedAs.inode, static_cast<std::uint64_t>(folder.st_ino));
    EXPECT_TRUE(found.walkedAs.mount) << "the search read the folder's mount";
    // The entries made without sizing must carry the same identity as the candidate they come
    // from.
    EXPECT_EQ(purgeFastEntries(scan.candidates).front().walkedAs, found.walkedAs);

    std::atomic<std::int64_t> budget{400'000};
    const PurgeEntry same = sizePurgeCandidate(found, quiet.flags, budget);
    EXPECT_EQ(same.walkedAs, found.walkedAs);

    ASSERT_EQ(::rename((dir / "app/node_modules").c_str(), (dir / "app/node_modules.was").c_str()), 0);
    ASSERT_EQ(::rename((dir / "Other").c_str(), (dir / "app/node_modules").c_str()), 0);
    // The candidate still holds the identity read before the renames, while its path now leads to
    // another folder. The mismatch gives a default WalkedAs, neither the old folder's identity nor
    // the new one's.
    const PurgeEntry swapped = sizePurgeCandidate(found, quiet.flags, budget);
    EXPECT_EQ(swapped.fileCount, 1u);
    EXPECT_EQ(swapped.walkedAs, WalkedAs{});
}

TEST(ProjectArtifactScanTest, FailedScanThreadLosesOnlyItsChunk) {
    std::vector<PurgeCandidate> candidates;
    for (int i = 0; i < 9; ++i) candidates.push_back(PurgeCandidate{"dist", "/p" + std::to_string(i)});
    // Stands in for the disk walk, so the paths need not exist, and throws for a single candidate.
    const CandidateSizer sizer = [](const PurgeCandidate& candidate, std::atomic<std::int64_t>&) {
        if (candidate.directory == "/p3") throw std::runtime_error("lost");
        PurgeEntry entry;
        entry.path = candidate.directory;
        return entry;
    };
    // Nine candidates on 8 processors round up to two per chunk: p0 and p1, p2 and p3, and so on,
    // with p8 alone. The throw at p3 also loses p2, which had already been sized, hence two lost
    // candidates.
    const SizedCandidates sized = summarizePurgeCandidates(candidates, sizer, 8);  // chunks of 2
    EXPECT_EQ(sized.lostCandidates, 2u);
    std::vector<std::string> paths;
    for (const auto& e : sized.entries) paths.push_back(e.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/p0", "/p1", "/p4", "/p5", "/p6", "/p7", "/p8"}));
}

TEST(ProjectArtifactScanTest, ScanThreadsKeepCandidateOrderAndLoseOnlyTheChunksThatFailed) {
    std::vector<PurgeCandidate> candidates;
    for (int i = 0; i < 1000; ++i) candidates.push_back(PurgeCandidate{"dist", "/p" + std::to_string(i)});
    struct Case {
        unsigned processors;
        std::vector<int> failing;
        std::vector<std::pair<int, int>> lostRanges;  // [first, last) of each lost chunk
    };
    // In the second case 130 and 131 share the chunk from 125 to 249 and 999 falls in the last
    // one, so three failures lose 250 candidates. With 3 processors, 1000 divided by 3 rounds up
    // to 334. With one processor there is a single chunk, and one failure loses all 1000.
    const Case cases[] = {
        {8, {}, {}},
        {8, {130, 131, 999}, {{125, 250}, {875, 1000}}},  // chunks of 125
        {3, {0}, {{0, 334}}},                             // chunks of 334
        {1, {500}, {{0, 1000}}},
    };
    for (const Case& c : cases) {
        const CandidateSizer sizer = [&c](const PurgeCandidate& candidate, std::atomic<std::int64_t>&) {
            for (int failing : c.failing) {
                if (candidate.directory == "/p" + std::to_string(failing)) throw std::runtime_error("lost");
            }
            PurgeEntry entry;
            entry.path = candidate.directory;
            return entry;
        };
        const SizedCandidates sized = summarizePurgeCandidates(candidates, sizer, c.processors);
        std::vector<std::string> expected;
        std::uint64_t lost = 0;
        // Builds the expected list in index order, so the comparison checks the order of the
        // surviving entries as well as which ones survived.
        for (int i = 0; i < 1000; ++i) {
            bool inLost = false;
            for (const auto& [first, last] : c.lostRanges) inLost = inLost || (i >= first && i < last);
            if (inLost) {
                ++lost;
            } else {
                expected.push_back("/p" + std::to_string(i));
            }
        }
        std::vector<std::string> paths;
        for (const auto& e : sized.entries) paths.push_back(e.path);
        EXPECT_EQ(sized.lostCandidates, lost) << c.processors << " processors";
        EXPECT_EQ(paths, expected) << c.processors << " processors";
    }
}

TEST(ProjectArtifactScanTest, MissingRootGivesAnEmptyPartialReport) {
    testing::WorkerProcess process;
    const int status = runRequestLine(
        process, R"({"schemaVersion":"1","requestID":"p","operation":{"kind":"purge","path":"/no/such/place","maxDepth":4,"fast":false}})");
    ASSERT_EQ(status, 0) << process.describe();
    ASSERT_EQ(process.lines().size(), 3u) << process.describe();
    // Compared as a whole string, which also pins the order of the members. The missing root
    // counts as one inaccessible item.
    EXPECT_EQ(process.lines()[1],
              R"({"schemaVersion":"1","requestID":"p","sequence":1,"event":{"payload":{"entries":[],"inaccessible_item_count":1,)"
              R"("root_path":"/no/such/place"},"payloadKind":"purge","type":"items"}})");
    EXPECT_EQ(testing::parseEnvelope(process.lines()[2]).type(), "completed");
    // A root that does not exist is no error for the process: it exits with 0 and completes, and
    // the partial flag tells the reader that something was not read.
    EXPECT_TRUE(testing::boolean(testing::member(testing::parseEnvelope(process.lines()[2]).event(), "partial")));
}

TEST(InstallerScanTest, FindsInstallersButNotInsideBundlesHiddenOrTooDeep) {
    TempDir dir;
    dir.writeFile("Setup.DMG", std::string(5000, 'd'));
    dir.writeFile(".hidden.dmg", "x");
    dir.writeFile("archive.dmg.part", "x");
    // Listed for its name alone: the content is not an archive, and the file is expected in the
    // result all the same.
    dir.writeFile("Tool.app.zip", "not read");
    // A zip is an installer by the names its central directory lists, never by its bytes.
    std::vector<sorvi::testing::ZipFixtureEntry> large;
    for (int i = 0; i < 10'000; ++i) large.push_back({"data/file" + std::to_string(i) + ".bin", {}});
    // The one name that makes this archive an installer comes after 10,000 others, and the first
    // entry's 600,000 bytes of content lie ahead of the central directory. A search of only the
    // start of the file or of the first names would miss it.
    large.push_back({"Tool.APP/Contents/", {}});
    large.front().content = std::string(600'000, 'z');
    dir.writeFile("Tool.zip", sorvi::testing::zipArchiveBytes(large));
    // The bundle name stands at both ends of the file, but there is no central directory, so the
    // file must not be listed.
    dir.writeFile("Other.zip", "Tool.APP/ is no archive" + std::string(600000, 'z') + "Tool.APP/Contents");
    // Here .app is just the start of a longer word, as in .application and .appear, and must not
    // count as a bundle name.
    dir.writeFile("Readme.zip", sorvi::testing::zipArchiveOfNames({"README.application.md", "js/jquery.appear.js"}));
    // The installer names are in the entry's content, which does not decide anything; the entry's
    // own name is a plain document.
    dir.writeFile("Notes.zip", sorvi::testing::zipArchiveBytes({{"report.appendix.pdf", "see Setup.pkg/ and a.dmg"}}));
    dir.writeFile("Foo.app/inner.dmg", "x");
    dir.writeFile("sub/deeper/far.pkg", "x");
    dir.writeFile("sub/near.iso", "x");
    dir.writeFile("sub/tool.deb", "x");
    dir.writeFile("sub/Editor.AppImage", "x");
    dir.writeFile("sub/tool.rpm", "x");
    dir.writeFile("sub/app.flatpakref", "x");
    dir.makeSymlink(dir / "Setup.DMG", "link.dmg");
    dir.writeFile("bad\xfe.dmg", "x");  // not valid UTF-8: never offered for removal
    Quiet quiet;
    // Sorts a copy of the names, so the snapshot keeps its own order for the largest-first check
    // further down.
    const auto names = [](const InstallerSnapshot& snapshot) {
        std::vector<std::string> out;
        for (const auto& e : snapshot.entries) out.push_back(e.name);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The roots overlap. From the first, sub/near.iso is at depth 2 and is reached, but
    // sub/deeper/far.pkg is at depth 3 and is not. From sub that package is at depth 2, so it
    // alone gets the source Other, and files seen from both roots are listed once.
    const InstallerSnapshot two =
        installerSnapshot({{dir.path(), "Downloads"}, {dir / "sub", "Other"}}, 2, quiet.flags, quiet.writer, quiet.progress);
    EXPECT_EQ(names(two), (std::vector<std::string>{"Editor.AppImage", "Setup.DMG", "Tool.app.zip", "Tool.zip",
                                                    "app.flatpakref", "far.pkg", "near.iso", "tool.deb", "tool.rpm"}));
    for (const auto& e : two.entries) {
        EXPECT_EQ(e.source, e.name == "far.pkg" ? "Other" : "Downloads") << e.name << ": the first root that reached it";
    }
    EXPECT_EQ(two.entries.front().name, "Tool.zip") << "largest first";

    // Depth 0 does not even list the files lying directly in the root.
    const InstallerSnapshot none = installerSnapshot({{dir.path(), "Downloads"}}, 0, quiet.flags, quiet.writer, quiet.progress);
    EXPECT_TRUE(none.entries.empty());

    // A root that is a file and a root that is missing together give a count of one, not two.
    const InstallerSnapshot fileRoot =
        installerSnapshot({{dir / "Setup.DMG", "x"}, {dir / "missing", "y"}}, 3, quiet.flags, quiet.writer, quiet.progress);
    EXPECT_EQ(fileRoot.inaccessible, 1u);
}

// Zips that are thousands of end records and nothing else (anyone can send one) are judged
// within a bounded number of steps each: the worker passes over them, ends, and still lists the
// installer beside them.
TEST(InstallerScanTest, TheWorkerPassesOverZipsOfEndRecordsAndStillListsTheInstaller) {
    TempDir dir;
    for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip", "f.zip"}) {
        dir.writeFile(std::string("Downloads/") + name, sorvi::testing::zipEndRecordFlood(524'288));
    }
    dir.writeFile("Downloads/Tool.zip", sorvi::testing::zipArchiveOfNames({"Tool.app/", "Tool.app/Contents/Info.plist"}));
    testing::WorkerProcess process;
    const int status = runRequestLine(
        process, R"({"schemaVersion":"1","requestID":"i","operation":{"kind":"installer","maxDepth":1,"scanPaths":[{"path":)" +
                     jsonString(dir / "Downloads") + R"(,"source":"Downloads"}]}})");
    ASSERT_EQ(status, 0) << process.describe();
    std::vector<std::string> paths;
    bool completed = false;
    for (const auto& line : process.lines()) {
        const testing::Envelope envelope = testing::parseEnvelope(line);
        // Tracked apart from the paths, because an items event could arrive from a run that never
        // reached its end.
        completed = completed || envelope.type() == "completed";
        if (envelope.type() != "items") continue;
        const JsonNode* entries = testing::member(testing::member(envelope.event(), "payload"), "entries");
        ASSERT_NE(entries, nullptr) << line;
        for (const auto& entry : entries->items) paths.push_back(testing::text(testing::member(&entry, "path")));
    }
    EXPECT_TRUE(completed) << process.describe();
    EXPECT_EQ(paths, std::vector<std::string>{dir / "Downloads/Tool.zip"}) << process.describe();
}

// A root given as a symbolic link to a folder on another volume is walked where it leads: the
// folders below it are on the volume of the folder opened, not of the link.
TEST(ScanRootTest, RootLinkedToAnotherVolumeIsWalkedOnThatVolume) {
    TempDir dir;
    const sorvi::testing::OtherDeviceDir other(dir.path());
    // The test needs a folder on a second device, which not every machine offers, so it is skipped
    // there instead of failing.
    if (!other.available()) GTEST_SKIP() << "no folder on another device here";
    other.writeFile("proj/app/node_modules/x/index.js", "x");
    other.writeFile("downloads/sub/Setup.dmg", std::string(4000, 'd'));
    dir.makeSymlink(other.path() + "/proj", "proj");
    dir.makeSymlink(other.path() + "/downloads", "downloads");
    Quiet quiet;

    const CandidateScan purge = findPurgeCandidates(dir / "proj", 4, quiet.flags, quiet.writer, quiet.progress);
    EXPECT_EQ(candidatePaths(purge, dir / "proj"), (std::vector<std::string>{"node_modules /app/node_modules"}));
    EXPECT_EQ(purge.inaccessible, 0u);

    const InstallerSnapshot installers =
        installerSnapshot({{dir / "downloads", "Downloads"}}, 3, quiet.flags, quiet.writer, quiet.progress);
    ASSERT_EQ(installers.entries.size(), 1u);
    // The path is given through the link, as the caller named the root, and not as the place on
    // the other volume.
    EXPECT_EQ(installers.entries[0].path, dir / "downloads/sub/Setup.dmg");
    EXPECT_EQ(installers.inaccessible, 0u);
}

TEST(InstallerScanTest, HomebrewNamesLoseTheirDigestPrefixOnlyWhenWellFormed) {
    // The prefix is dropped only when 64 hex digits and a double dash come before a name that has
    // no further double dash. The other cases break one condition each: 63 digits, a second double
    // dash, and a g among the digits. They come back unchanged.
    const std::string hex64(64, 'a');
    EXPECT_EQ(homebrewDisplayName(hex64 + "--Firefox 120.dmg"), "Firefox 120.dmg");
    EXPECT_EQ(homebrewDisplayName(hex64.substr(1) + "--Firefox.dmg"), hex64.substr(1) + "--Firefox.dmg");
    EXPECT_EQ(homebrewDisplayName(hex64 + "--a--b.dmg"), hex64 + "--a--b.dmg");
    EXPECT_EQ(homebrewDisplayName(std::string(63, 'a') + "g--x.dmg"), std::string(63, 'a') + "g--x.dmg");
}

TEST(DirectorySummariesTest, PartitionedModeCountsEachObjectForTheDeepestListedPath) {
    TempDir dir;
    dir.writeFile("x/p", std::string(8192, 'p'));
    dir.writeFile("x/y/q", "q");
    ASSERT_EQ(::link((dir / "x/p").c_str(), (dir / "x/y/p-link").c_str()), 0);
    WorkerFlags flags;
    std::vector<std::uint64_t> progress;
    // The walk of x also measures x/y, so three listed paths make two partitions. The result still
    // has one summary per listed path in the order given, with zeros for the missing one.
    const PartitionedSummaries result = partitionSummaries({dir / "x", dir / "x/y", dir / "missing"}, 1000, flags,
                                                           [&](std::uint64_t items) { progress.push_back(items); });
    ASSERT_EQ(result.summaries.size(), 3u);
    EXPECT_EQ(result.summaries[0].items, 1u) << "p only; y is a listed path, not an item of x";
    EXPECT_EQ(result.summaries[0].bytes, 8192) << "the hard-linked file's bytes go to the earlier listed path";
    // The items are q and p-link, but the bytes are q's single block, as the linked file was
    // already charged to x. The exact figures assume a file system that allocates in blocks of
    // 4096 bytes.
    EXPECT_EQ(result.summaries[1].items, 2u);
    EXPECT_EQ(result.summaries[1].bytes, 4096);
    EXPECT_EQ(result.summaries[2].items, 0u);
    EXPECT_EQ(progress.size(), 2u) << "one progress report per partition";
}

// Past the item limit a path stops counting items, not bytes: its figure is what removing it
// frees, every small file's blocks counted (a hard-linked one still once, for the earlier path).
TEST(DirectorySummariesTest, PartitionedModeCountsEveryFilesBytesPastTheItemLimit) {
    TempDir dir;
    std::int64_t onDisk = 0;
    for (int i = 0; i < 300; ++i) {
        // Spreads 300 files over six folders of 50, d0 to d5, so the limit of 20 is already
        // reached within a single folder.
        const std::string name = "cache/d" + std::to_string(i / 50) + "/f" + std::to_string(i);
        dir.writeFile(name, "small");
        // Adds up what the file system really allocated, so this test does not depend on a block
        // size.
        onDisk += sorvi::testing::allocatedBytes(dir / name);
    }
    dir.writeFile("other/shared", std::string(8192, 's'));
    ASSERT_EQ(::link((dir / "other/shared").c_str(), (dir / "cache/d5/shared-link").c_str()), 0);
    onDisk += sorvi::testing::allocatedBytes(dir / "other/shared");
    WorkerFlags flags;
    const PartitionedSummaries result = partitionSummaries({dir / "cache", dir / "zzz-other"}, 20, flags, nullptr);
    ASSERT_EQ(result.summaries.size(), 2u);
    EXPECT_TRUE(result.summaries[0].truncated);
    // The item count stops exactly at the limit, while the bytes beside it cover all 300 small
    // files and the linked one.
    EXPECT_EQ(result.summaries[0].items, 20u);
    EXPECT_EQ(result.summaries[0].bytes, onDisk);
}

TEST(DirectorySummariesTest, PartitionsRunOnABoundedPoolAndAFailedOneIsMarked) {
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) paths.push_back("/part" + std::to_string(i));
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    const PartitionWalk walk = [&](std::size_t root) {
        const int now = ++running;
        int seen = peak.load();
        // Raises the peak without a lock. When the exchange fails, it loads the current peak into
        // seen, so the loop ends once this thread's value is stored or another thread has stored
        // one at least as high.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        ::usleep(2000);
        // Comes before the throw, since a failing partition would otherwise stay counted as
        // running and push up every later peak.
        --running;
        if (root == 5) throw std::runtime_error("partition failed");
        PartitionResult result;
        // A result has one tally per listed path, not just one for its own root, so it must be
        // sized to the whole list before an index is used.
        result.tallies.resize(paths.size());
        result.tallies[root].files = 1;
        return result;
    };
    WorkerFlags flags;
    std::vector<std::uint64_t> progress;
    const PartitionedSummaries result =
        partitionSummaries(paths, 10, flags, [&](std::uint64_t items) { progress.push_back(items); }, 3, walk);
    // Only the upper bound is checked, as the scheduler may run fewer than three at once.
    EXPECT_LE(peak.load(), 3);
    EXPECT_EQ(result.failedPartitions, 1u);
    // The failed partition keeps its place, marked truncated with one inaccessible item, so the
    // summary at index 6 still belongs to /part6.
    EXPECT_TRUE(result.summaries[5].truncated);
    EXPECT_EQ(result.summaries[5].inaccessible, 1u);
    EXPECT_EQ(result.summaries[6].items, 1u);
    // The failed partition sends no report. The other 19 add one item each, so the running total
    // ends at 19.
    ASSERT_EQ(progress.size(), 19u);
    EXPECT_EQ(progress.back(), 19u) << "reported in partition order with running totals";
}

TEST(DirectorySummariesTest, UnpartitionedModeSummarisesEachPathAndHonoursTheItemLimit) {
    TempDir dir;
    for (int i = 0; i < 5; ++i) dir.writeFile("five/f" + std::to_string(i), "data");
    dir.writeFile("x/y/z", "z");
    dir.makeDir("empty");
    dir.writeFile("empty-file", "");
    dir.makeSymlink(dir / "x", "link");
    Quiet quiet;
    const UnpartitionedSummaries result = summarizePathsConcurrently(
        {dir / "five", dir / "x", dir / "x/y", dir / "empty", dir / "empty-file", dir / "link", dir / "missing"}, 3,
        quiet.flags, quiet.writer, quiet.progress, 2);
    ASSERT_FALSE(result.walkFailure);
    std::map<std::string, DirectorySummary> byPath;
    for (const auto& s : result.summaries) byPath[s.path.substr(dir.path().size())] = s;
    // The size is checked ahead of the lookups, because operator[] on a map adds an empty entry
    // for a key it does not have.
    EXPECT_EQ(byPath.size(), 3u) << "empty, empty-file, link and missing are not reported";
    EXPECT_EQ(byPath["/five"].items, 3u);
    EXPECT_TRUE(byPath["/five"].truncated);
    // In this mode the limit stops the bytes too: three of the five files are counted, and the
    // other two add nothing. Partitioned mode goes on adding bytes past its limit.
    EXPECT_EQ(byPath["/five"].bytes, 3 * 4096);
    // The two items are the folder y and the file z inside it.
    EXPECT_EQ(byPath["/x"].items, 2u);
    EXPECT_EQ(byPath["/x/y"].items, 1u) << "a nested listed path is counted in both";
}

TEST(DirectorySummariesTest, RepeatedPathsAreSummarisedOnceAndAZeroLimitStillCountsOneItem) {
    TempDir dir;
    dir.writeFile("a/b/f", "f");
    dir.writeFile("a/g", "g");
    // Runs one request in a fresh worker process with a, a/b and a again, and returns the item
    // count and truncated flag of each summary in the order printed. Three paths go in and two
    // pairs are expected, which shows that the repeat was dropped.
    const auto summaries = [&](bool partition, int limit) {
        testing::WorkerProcess process;
        const std::string paths = "[" + jsonString(dir / "a") + "," + jsonString(dir / "a/b") + "," + jsonString(dir / "a") + "]";
        const int status = runRequestLine(process, R"({"schemaVersion":"1","requestID":"s","operation":{"kind":"summaries","paths":)" +
                                                       paths + ",\"itemLimit\":" + std::to_string(limit) +
                                                       ",\"partition\":" + (partition ? "true" : "false") + "}}");
        EXPECT_EQ(status, 0) << process.describe();
        std::vector<std::pair<std::int64_t, bool>> result;  // items, truncated
        for (const auto& line : process.lines()) {
            const testing::Envelope envelope = testing::parseEnvelope(line);
            if (envelope.type() != "items") continue;
            for (const auto& s : testing::member(testing::member(envelope.event(), "payload"), "summaries")->items) {
                result.emplace_back(testing::integer(testing::member(&s, "items")), testing::boolean(testing::member(&s, "truncated")));
            }
        }
        return result;
    };
    using R = std::vector<std::pair<std::int64_t, bool>>;
    EXPECT_EQ(summaries(true, 100), (R{{1, false}, {1, false}})) << "a holds g; b and its contents count for b";
    // Without partitions, a counts b, b/f and g, and b counts f once more for itself.
    EXPECT_EQ(summaries(false, 100), (R{{3, false}, {1, false}}));
    // Even a/b is marked truncated, although its only item was counted.
    EXPECT_EQ(summaries(false, 0), (R{{1, true}, {1, true}}));
}

TEST(DirectorySummariesTest, PayloadMembersAreInByteOrder) {
    // The path holds a real line break, while the raw string expects the two characters of its
    // JSON escape. Device, inode and mount appear only when the summary has an identity, and the
    // largest 64-bit device number must be printed in full as an unsigned integer.
    EXPECT_EQ(summariesPayload({DirectorySummary{"/a\n", 5, 2, 1, true}}),
              R"({"summaries":[{"bytes":5,"inaccessible_item_count":1,"items":2,"path":"/a\n","truncated":true}]})");
    EXPECT_EQ(summariesPayload({DirectorySummary{"/a", 5, 2, 1, true, WalkedAs{18446744073709551615ULL, 7, 9}}}),
              R"({"summaries":[{"bytes":5,"device":18446744073709551615,"inaccessible_item_count":1,"inode":7,"items":2,)"
              R"("mount":9,"path":"/a","truncated":true}]})");
    // The folders set apart, only where there are some.
    EXPECT_EQ(summariesPayload({DirectorySummary{"/a", 5, 2, 0, false, std::nullopt, {"/a/r\"o", "/a/s"}, 4096, 3}}),
              R"({"summaries":[{"bytes":5,"inaccessible_item_count":0,"items":2,"path":"/a","staying_bytes":4096,)"
              R"("staying_folders":["/a/r\"o","/a/s"],"staying_items":3,"truncated":false}]})");
}

// Each listed path carries its own object as the walk that measured it read it, in both modes:
// a folder as the walk opened it, a file as its status was read, a listed path below another
// one as the walk met it; a path the walk never read carries nothing.
TEST(DirectorySummariesTest, EachSummaryCarriesTheObjectItsWalkMeasured) {
    TempDir dir;
    dir.writeFile("x/y/z", "z");
    dir.writeFile("x/file", std::string(5000, 'f'));
    // Reads the expected identity independently of the walks. It uses lstat, which does not follow
    // a link, and treats a mount mark of 0 as a failed reading.
    const auto objectOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        // The mount as the application reads it (statx, asked the same way).
        const std::uint64_t mark = platform::mountMarkOfPath(path.c_str());
        EXPECT_NE(mark, 0u) << path;
        return WalkedAs{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), mark};
    };
    const std::vector<std::string> paths{dir / "x", dir / "x/y", dir / "x/file", dir / "missing"};
    const std::vector<std::optional<WalkedAs>> expected{objectOf(dir / "x"), objectOf(dir / "x/y"),
                                                         objectOf(dir / "x/file"), std::nullopt};
    Quiet quiet;
    const UnpartitionedSummaries unpartitioned = summarizePathsConcurrently(paths, 100, quiet.flags, quiet.writer, quiet.progress, 2);
    ASSERT_FALSE(unpartitioned.walkFailure);
    // This mode leaves out the missing path, so its summaries are matched by path and only the
    // first three are compared.
    std::map<std::string, std::optional<WalkedAs>> byPath;
    for (const auto& s : unpartitioned.summaries) byPath[s.path] = s.walkedAs;
    ASSERT_EQ(byPath.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(byPath[paths[i]], expected[i]) << paths[i];

    const PartitionedSummaries partitioned = partitionSummaries(paths, 1000, quiet.flags, nullptr);
    // Partitioned mode keeps a summary for every listed path, so these are matched by index, and
    // the missing path must have no identity at all.
    ASSERT_EQ(partitioned.summaries.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(partitioned.summaries[i].walkedAs, expected[i]) << paths[i];
}

}  // namespace
}  // namespace sorvi::worker
