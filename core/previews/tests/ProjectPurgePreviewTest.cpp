/*
 * Checks the purge preview and the grouping of its entries on small temporary trees, without
 * starting a real worker. The in-process walk is tested for which folders it offers, how it sizes
 * them and how depth limits it. Lambdas stand in for the worker to show when its answer is used
 * and when the walk takes over, and the rule gates are fed entries made by hand. The grouping
 * tests then turn a report into projects, with their order, totals and idle days, and read change
 * times from files whose timestamps are set explicitly.
 */
#include "core/previews/ProjectPurgePreview.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "core/previews/ProjectCleanupGrouping.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/testing/TempDir.h"

namespace sorvi::previews {
namespace {

// Cuts the root and the slash after it from each path: with root "/t/projects" (11 characters),
// "/t/projects/py/.venv" is cut at 12 and becomes "py/.venv". Each entry must lie below the root,
// since an entry for the root itself would make substr throw. The map points into the report,
// which must outlive it unchanged.
std::map<std::string, const PurgePreviewEntry*> byRelativePath(const PurgePreviewReport& report,
                                                               const std::string& root) {
    std::map<std::string, const PurgePreviewEntry*> found;
    for (const auto& entry : report.entries) found[entry.path.substr(root.size() + 1)] = &entry;
    return found;
}

// A folder of developer projects: real candidates of every kind, and look-alikes that must not
// be offered (a ".env" file, a link named "build", a "dist" without project files).
struct ProjectsFixture {
    testing::TempDir dir{"sorvi-purge"};
    // Built from dir, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    std::string root = dir / "projects";

    ProjectsFixture() {
        dir.writeFile("projects/web/package.json", "{}");
        dir.writeFile("projects/web/node_modules/left-pad/index.js", std::string(10'000, 'x'));
        dir.writeFile("projects/web/node_modules/.bin/tool", "#!/bin/sh\n");
        dir.writeFile("projects/web/node_modules/dep/node_modules/inner/index.js", "module.exports = 1;");
        dir.writeFile("projects/rusty/Cargo.toml", "[package]\n");
        dir.writeFile("projects/rusty/target/debug/app", std::string(5000, 'b'));
        dir.writeFile("projects/native/CMakeLists.txt", "project(x)\n");
        dir.writeFile("projects/native/build/out.o", std::string(3000, 'o'));
        dir.writeFile("projects/py/requirements.txt", "requests\n");
        dir.writeFile("projects/py/.venv/lib/site.py", std::string(2000, 'p'));
        dir.writeFile("projects/py/.env", "SECRET=1\n");  // a file, never a candidate
        dir.writeFile("projects/ios/DerivedData/Build/Intermediates/x.o", std::string(700, 'd'));
        dir.writeFile("projects/linked/CMakeLists.txt", "project(y)\n");
        dir.writeFile("elsewhere/big.bin", std::string(9000, 'z'));
        dir.makeSymlink(dir / "elsewhere", "projects/linked/build");  // a link named like a build folder
        dir.writeFile("projects/bare/dist/app.js", "x");                // no package.json anywhere
    }
};

TEST(ProjectPurgePreviewTest, OffersOnlyRealRuleFoldersWithTheirSizes) {
    ProjectsFixture fixture;
    const auto report = LocalPurgePreview::walkInProcess(fixture.root, 6, nullptr);
    EXPECT_TRUE(report.discoveryIsComplete);
    const auto found = byRelativePath(report, fixture.root);

    std::vector<std::string> paths;
    for (const auto& [path, entry] : found) paths.push_back(path);
    // The paths come out of a std::map, so this list is in alphabetical order and says nothing
    // about the order of the report.
    EXPECT_EQ(paths, (std::vector<std::string>{"ios/DerivedData", "native/build", "py/.venv", "rusty/target",
                                               "web/node_modules"}));

    const auto& modules = *found.at("web/node_modules");
    const std::string base = fixture.root + "/web/node_modules";
    // The size is the space allocated to the three files, including the one in the nested
    // node_modules. The space taken by the directories themselves is not part of it.
    EXPECT_EQ(modules.byteCount, testing::allocatedBytes(base + "/left-pad/index.js") + testing::allocatedBytes(base + "/.bin/tool") +
                                     testing::allocatedBytes(base + "/dep/node_modules/inner/index.js"));
    EXPECT_EQ(modules.fileCount, 3);
    EXPECT_EQ(modules.directoryCount, 5);  // left-pad .bin dep dep/node_modules inner
    EXPECT_TRUE(modules.isComplete);
    EXPECT_EQ(modules.name, "node_modules");
    for (const auto& item : modules.accountingItems) {
        EXPECT_EQ(item.source(), scan::ScanItemSource::projectCleanup());
        EXPECT_EQ(item.risk(), scan::DeletionRisk::Safe);
    }
    EXPECT_EQ(found.at("rusty/target")->byteCount, testing::allocatedBytes(fixture.root + "/rusty/target/debug/app"));
    // Risk depends on the kind of folder: the items of node_modules above are Safe, while a build
    // folder asks for review.
    EXPECT_EQ(found.at("native/build")->accountingItems.at(0).risk(), scan::DeletionRisk::Review);
    // Largest first.
    for (std::size_t i = 1; i < report.entries.size(); ++i) {
        EXPECT_GE(report.entries[i - 1].byteCount, report.entries[i].byteCount);
    }
}

TEST(ProjectPurgePreviewTest, DepthDecidesHowFarCandidatesAreSought) {
    testing::TempDir dir;
    dir.writeFile("r/a/.venv/x.py", "x");
    dir.writeFile("r/node_modules/m.js", "m");
    // node_modules lies one level below r and a/.venv two, so a depth of 2 reaches both and a
    // depth of 1 only the first.
    EXPECT_EQ(LocalPurgePreview::walkInProcess(dir / "r", 2, nullptr).entries.size(), 2u);
    const auto shallow = LocalPurgePreview::walkInProcess(dir / "r", 1, nullptr);
    ASSERT_EQ(shallow.entries.size(), 1u);
    EXPECT_EQ(shallow.entries[0].name, "node_modules");

    // A root that is itself a candidate is reported alone, whatever lies below it.
    dir.writeFile("r/node_modules/pkg/node_modules/deep.js", "d");
    // Depth 0 is enough here, because the root is examined itself before anything below it.
    const auto rootOnly = LocalPurgePreview::walkInProcess(dir / "r/node_modules", 0, nullptr);
    ASSERT_EQ(rootOnly.entries.size(), 1u);
    EXPECT_EQ(rootOnly.entries[0].path, dir / "r/node_modules");
    // The nested pkg/node_modules is only two levels down and well within depth 6, yet it gets no
    // entry of its own: a folder already offered covers what it contains.
    EXPECT_EQ(LocalPurgePreview::walkInProcess(dir / "r/node_modules", 6, nullptr).entries.size(), 1u);
}

TEST(ProjectPurgePreviewTest, MissingRootLinkRootOrCancelledTokenGiveAnEmptyIncompleteReport) {
    testing::TempDir dir;
    dir.writeFile("real/node_modules/a.js", "a");
    dir.makeSymlink(dir / "real", "alias");
    scan::ScanCancellationToken cancelled;
    cancelled.cancel();
    for (const auto& [root, token] : std::vector<std::pair<std::string, const scan::ScanCancellationToken*>>{
             {dir / "missing", nullptr}, {dir / "alias", nullptr}, {dir / "real", &cancelled}}) {
        // No worker is passed, so these cases are decided in process. The empty list alone could
        // be mistaken for a tree with nothing to remove, and the incomplete flag tells the two
        // apart.
        const auto report = LocalPurgePreview::snapshot(root, 6, token, nullptr, nullptr);
        EXPECT_TRUE(report.entries.empty()) << root;
        EXPECT_FALSE(report.discoveryIsComplete) << root;
    }
    // The cancelled run above used this same root and depth, and its empty report must not have
    // been kept as a cached result.
    EXPECT_EQ(LocalPurgePreview::cachedSnapshot(dir / "real", 6), std::nullopt);
}

TEST(ProjectPurgePreviewTest, RuleGatesDropWorkerEntriesThatAreNotRealCandidatesInsideTheRoot) {
    ProjectsFixture fixture;
    const auto now = std::chrono::system_clock::now();
    // Uses the target as the display name as well, and a size of 1 byte, since the gates are to
    // judge the path and the target.
    const auto entry = [](const std::string& path, const std::string& target) {
        return PurgePreviewEntry::make(makePurgeEntryID(), target, path, target, 1, 0, 0,
                                       std::vector<scan::ScanItem>{}, std::nullopt);
    };
    // "projects2" begins with "projects", so a plain prefix comparison would take it to be inside
    // the root. The folder really exists, which leaves its location as the reason to drop it.
    const std::string sibling = fixture.dir / "projects2";
    fixture.dir.writeFile("projects2/node_modules/x.js", "x");
    const auto gated = LocalPurgePreview::applyingRuleGates(PurgePreviewReport::make(
        fixture.root,
        {entry(fixture.root + "/web/node_modules", "node_modules"),
         entry(fixture.root + "/py/.env", ".env"),                     // a file
         entry(fixture.root + "/linked/build", "build"),               // a link
         entry(fixture.root + "/bare/dist", "dist"),                   // no markers
         entry(fixture.root + "/rusty/src", "target"),                 // named by target only
         entry(sibling + "/node_modules", "node_modules"),             // outside, shares a prefix
         entry(fixture.root, "node_modules")},                         // the root itself
        now, true));
    // Seven entries go in and only the real node_modules inside the root comes out.
    ASSERT_EQ(gated.entries.size(), 1u);
    EXPECT_EQ(gated.entries[0].path, fixture.root + "/web/node_modules");
}

TEST(ProjectPurgePreviewTest, WorkerAnswerIsPreferredAndAFailedWorkerFallsBackInProcess) {
    ProjectsFixture fixture;
    int calls = 0;
    // Returns a value, but one that is cut-off JSON. The fallback is therefore triggered by an
    // answer that cannot be decoded, not by a missing one.
    const PurgeWorkerRun failing = [&](const std::string&, int, bool, const scan::ScanCancellationToken*,
                                       const std::function<void(std::int64_t)>&) {
        ++calls;
        return std::optional<std::string>("{\"broken\":");
    };
    const auto fallback = LocalPurgePreview::snapshot(fixture.root, 6, nullptr, nullptr, failing);
    // The worker is asked once and not retried. The five entries that follow are the same number
    // as the in-process walk finds in this tree.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fallback.entries.size(), 5u);
    // The fast run has no in-process substitute: with an unusable answer it returns nothing, and
    // the caller must handle that.
    EXPECT_EQ(LocalPurgePreview::fastSnapshot(fixture.root, 6, nullptr, nullptr, failing), std::nullopt);

    const std::string modules = fixture.root + "/web/node_modules";
    // Claims 7 bytes for a folder that holds more than 10,000 and names just one of the five
    // candidates. Getting exactly that back shows that the worker's answer was used and not
    // measured again. The checks inside also fix the arguments that a full snapshot passes on.
    const PurgeWorkerRun answering = [&](const std::string& root, int depth, bool fast,
                                         const scan::ScanCancellationToken*, const std::function<void(std::int64_t)>&) {
        EXPECT_EQ(root, fixture.root);
        EXPECT_EQ(depth, 6);
        EXPECT_FALSE(fast);
        // The paths go into the JSON unescaped, which works as long as the temporary path has no
        // quotes or backslashes.
        return std::optional<std::string>(R"({"entries":[{"byte_count":7,"name":"node_modules","path":")" + modules +
                                          R"(","target":"node_modules"}],"root_path":")" + fixture.root + R"("})");
    };
    const auto fromWorker = LocalPurgePreview::snapshot(fixture.root, 6, nullptr, nullptr, answering);
    ASSERT_EQ(fromWorker.entries.size(), 1u);
    EXPECT_EQ(fromWorker.entries[0].byteCount, 7);
    // The payload says nothing about inaccessible items, and the report then counts as complete.
    EXPECT_TRUE(fromWorker.discoveryIsComplete);
}

TEST(ProjectPurgePreviewTest, FolderSizingStopsAtFiftyThousandObjectsAndSaysSo) {
    testing::TempDir dir;
    dir.makeDir("node_modules");
    const std::string folder = dir / "node_modules";
    // The <= creates one file more than the limit: with a limit of 50,000 it makes f0 to f50000,
    // which is 50,001 files.
    for (int i = 0; i <= LocalPurgePreview::maximumCountedObjects; ++i) {
        const std::string path = folder + "/f" + std::to_string(i);
        // Each file is closed right after it is created, so that the loop does not run out of
        // descriptors.
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const auto summary = LocalPurgePreview::directorySummary(folder, scan::DeletionRisk::Safe);
    EXPECT_EQ(summary.files + summary.directories, LocalPurgePreview::maximumCountedObjects);
    // One item more than the objects counted: the extra one comes last and is a marker for the
    // cut-off, with a path that this test did not create.
    ASSERT_EQ(summary.items.size(), static_cast<std::size_t>(LocalPurgePreview::maximumCountedObjects) + 1);
    EXPECT_EQ(summary.items.back().path(), folder + "/.sorvi-incomplete-scan");
    // Nothing in this call states outright that the sizing was cut short, so the entry has to work
    // that out from the summary it is given.
    const auto entry = PurgePreviewEntry::make("id", "node_modules", folder, "node_modules", summary.bytes,
                                               summary.files, summary.directories, summary.items, std::nullopt);
    EXPECT_FALSE(entry.isComplete);
}

TEST(ProjectCleanupGroupingTest, GroupsByParentFolderAndOrdersProjects) {
    const auto entry = [](const std::string& path, std::int64_t bytes) {
        return PurgePreviewEntry::make(makePurgeEntryID(), "n", path, "n", bytes, {}, {}, std::nullopt, std::nullopt);
    };
    const auto now = std::chrono::system_clock::now();
    const auto report = PurgePreviewReport::make(
        "/a", {entry("/a/p/node_modules", 10), entry("/a/p/.build", 20), entry("/x/proj10/node_modules", 5),
               entry("/x/proj9/node_modules", 5)},
        now, true);
    int calls = 0;
    // Returns no date for any project, which is why idleDays has no value further down. It is
    // called four times, which matches the number of entries and not the three groups.
    const auto groups = PurgeProjectGroup::grouping(report, [&](const std::string&) {
        ++calls;
        return std::optional<PurgeProjectGroup::TimePoint>();
    });
    EXPECT_EQ(calls, 4);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].projectPath, "/a/p");
    EXPECT_EQ(groups[0].name(), "p");
    // Within a group the larger entry comes first, so .build with 20 bytes precedes node_modules
    // with 10, although the report lists them the other way round.
    EXPECT_EQ(groups[0].entries[0].path, "/a/p/.build");
    // Legacy items have no exact allocation: the total falls back to the entries' byte counts.
    EXPECT_EQ(groups[0].totalBytes(), 30);
    // Both projects total 5 bytes, so the name decides, with its digits read as a number: 9 comes
    // before 10. A plain string comparison would put proj10 first, because '1' sorts before '9'.
    EXPECT_EQ(groups[1].projectPath, "/x/proj9");
    EXPECT_EQ(groups[2].projectPath, "/x/proj10");
    EXPECT_EQ(groups[0].idleDays(now), std::nullopt);

    PurgeProjectGroup dated = groups[0];
    // 45 / 24 is 1.875, and only full days count, so the result is 1.
    dated.lastChangedAt = now - std::chrono::hours(45);  // 1.9 days
    EXPECT_EQ(dated.idleDays(now), 1);
    // A change time in the future gives 0 and not a negative number. Simply rounding -2 / 24 down
    // would give -1.
    dated.lastChangedAt = now + std::chrono::hours(2);
    EXPECT_EQ(dated.idleDays(now), 0);
}

TEST(ProjectCleanupGroupingTest, LastChangeReadsOneLevelWithoutFollowingLinks) {
    testing::TempDir dir;
    EXPECT_EQ(PurgeProjectGroup::lastChange(dir / "missing"), std::nullopt);
    dir.writeFile("plain.txt", "x");
    // The first element is the access time, which UTIME_OMIT leaves alone, and the second is the
    // modification time, which is set to a fixed second.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "plain.txt").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(PurgeProjectGroup::lastChange(dir / "plain.txt"),
              PurgeProjectGroup::TimePoint(std::chrono::seconds(1'000'000'000)));

    dir.writeFile("folder/old", "x");
    dir.writeFile("target-of-link", "x");  // newer than everything in the folder
    dir.makeSymlink(dir / "target-of-link", "folder/link");
    struct timespec old[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    struct timespec newer[2] = {{0, UTIME_OMIT}, {1'100'000'000, 0}};
    // Creating entries in a folder updates its own modification time, so it is set back only after
    // the last entry has been made. Otherwise the current time would be the newest value and hide
    // the one under test.
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "folder").c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "folder/old").c_str(), old, 0), 0);
    // AT_SYMLINK_NOFOLLOW stamps the link itself. Without it the call would change the target and
    // leave the link with its creation time.
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "folder/link").c_str(), newer, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "folder").c_str(), old, 0), 0);
    // The folder and its old file are at 1,000,000,000 and the link at 1,100,000,000, so the
    // newest is the link's own time. Following the link would give the time at which the target
    // was written during this test.
    EXPECT_EQ(PurgeProjectGroup::lastChange(dir / "folder"),
              PurgeProjectGroup::TimePoint(std::chrono::seconds(1'100'000'000)));
}

}  // namespace
}  // namespace sorvi::previews
