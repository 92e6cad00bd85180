/*
 * Checks which selected duplicates the deletion guard lets go and which it holds back, with the
 * reason given for each. Most tests write equal files, take a group from a real scan, alter the
 * disk and then pass the selection and the now older group to partition. The order matters: the
 * guard compares the disk with what the scan recorded, so a change has to come after the scan.
 * Groups that a scan would not offer, such as two hard links alone, are built by hand with
 * groupOf.
 */
#include "core/app-previews/DuplicateDeletionGuard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/app-previews/DuplicateDetector.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::TempDir;
using Receipt = cleanup::CleanupItemReceipt;

Receipt skipped(const std::string& path, const char* reason) {
    return Receipt{path, cleanup::CleanupItemResult::Skipped, std::string(reason)};
}

// Moves only the modification time forward; UTIME_OMIT leaves the access time as it was.
// Nanoseconds past a full second are carried, since utimensat rejects a larger field: 999,998,000
// + 5,000 becomes one more second and 3,000 ns. The offset must not be negative, as the carry only
// works upwards.
void shiftModified(const std::string& path, long nanoseconds) {
    struct stat s {};
    ASSERT_EQ(::lstat(path.c_str(), &s), 0);
    timespec modified = s.st_mtim;
    modified.tv_nsec += nanoseconds;
    modified.tv_sec += modified.tv_nsec / 1'000'000'000;
    modified.tv_nsec %= 1'000'000'000;
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A, B (and C) hold the same bytes; the group is taken from a real scan, which proves it by
// comparing the bytes (no digest).
class DuplicateDeletionGuardTest : public ::testing::Test {
protected:
    std::vector<DuplicateGroup> scanGroups(std::initializer_list<const char*> names) {
        for (const char* name : names) m_dir.writeFile(name, "duplicate bytes");
        const auto report = DuplicateDetector::scan(DuplicateScanScope::make({m_dir.path()}), {}, nullptr, {});
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The test goes on after a failure here, hence the check for an empty
        // list below.
        EXPECT_EQ(report.groups.size(), 1u);
        // The scan compared the copies byte for byte and took no digest: the guard re-checks
        // each copy by its metadata alone, with or without one.
        if (!report.groups.empty()) {
            EXPECT_EQ(report.groups.front().contentHash, "");
        }
        return report.groups;
    }

    std::string path(const char* name) const { return m_dir / name; }

    // Each test gets its own fixture object and so its own folder; names such as "A" do not clash
    // between tests.
    TempDir m_dir{"sorvi-dup-guard"};
};

TEST_F(DuplicateDeletionGuardTest, AllowsAnUnchangedCopyWhileAnotherCopyVerifies) {
    const auto groups = scanGroups({"A", "B"});
    EXPECT_EQ(DuplicateDeletionGuard::partition({}, groups), DuplicateDeletionGuard::Partition{});
    // A stays unselected and unchanged, which is what lets B go. The unknown path gets its own
    // receipt and does not hold B back.
    const auto result = DuplicateDeletionGuard::partition({path("B"), "/not/in/any/group"}, groups);
    EXPECT_EQ(result.allowed, (std::vector<std::string>{path("B")}));
    EXPECT_EQ(result.skipped, (std::vector<Receipt>{skipped("/not/in/any/group", "not eligible")}));
}

TEST_F(DuplicateDeletionGuardTest, NeverRemovesTheLastCopyOfAGroup) {
    const auto groups = scanGroups({"A", "B", "C"});
    // Every copy selected: nothing unselected can keep the content.
    const auto all = DuplicateDeletionGuard::partition({path("A"), path("B"), path("C")}, groups);
    EXPECT_TRUE(all.allowed.empty());
    EXPECT_EQ(all.skipped, (std::vector<Receipt>{skipped(path("A"), "last verified copy"),
                                                 skipped(path("B"), "last verified copy"),
                                                 skipped(path("C"), "last verified copy")}));

    // The only unselected copy changed after the scan: the selected ones must stay.
    shiftModified(path("A"), 1'000'000'000);
    const auto keeperChanged = DuplicateDeletionGuard::partition({path("B"), path("C")}, groups);
    EXPECT_TRUE(keeperChanged.allowed.empty());
    EXPECT_EQ(keeperChanged.skipped.size(), 2u);
    EXPECT_EQ(keeperChanged.skipped[0].reason, "last verified copy");

    ASSERT_EQ(::unlink(path("A").c_str()), 0);
    // Selected as C, B but reported as B, C: receipts do not follow the order of the selection.
    const auto keeperGone = DuplicateDeletionGuard::partition({path("C"), path("B")}, groups);
    EXPECT_EQ(keeperGone.skipped, (std::vector<Receipt>{skipped(path("B"), "last verified copy"),
                                                        skipped(path("C"), "last verified copy")}));

    // With the unselected copy C intact, B may go although A is gone.
    const auto oneLeft = DuplicateDeletionGuard::partition({path("B")}, groups);
    EXPECT_EQ(oneLeft.allowed, (std::vector<std::string>{path("B")}));
}

TEST_F(DuplicateDeletionGuardTest, RefusesASelectedFileChangedSinceTheScan) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and get the path as
        // their argument.
        void (*change)(const std::string& path);
        bool refused;
        const char* reason = "changed since scan";
    };
    // The two time shifts mark both sides of the guard's tolerance: 5 microseconds still counts as
    // unchanged, one second does not.
    const std::vector<Case> cases = {
        {"touched by one second", [](const std::string& p) { shiftModified(p, 1'000'000'000); }, true},
        {"touched by 5 microseconds", [](const std::string& p) { shiftModified(p, 5'000); }, false},
        {"emptied", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); }, true},
        // Gone: told as every road tells a path removed since its scan.
        {"removed", [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()), 0); }, true, "missing"},
        {"replaced by same size and time",
         [](const std::string& p) {
             struct stat s {};
             ASSERT_EQ(::lstat(p.c_str(), &s), 0);
             // The new file is created while the old one still exists, so the two cannot share an
             // inode number. Deleting the old file first could let the file system hand the same
             // number out again, and the case would prove nothing.
             const std::string other = p + ".new";
             FILE* file = std::fopen(other.c_str(), "w");
             ASSERT_NE(file, nullptr);
             std::fputs("different bytes", file);  // same length as "duplicate bytes"
             std::fclose(file);
             const timespec times[2] = {s.st_atim, s.st_mtim};
             // Has to follow fclose, which writes the buffered text and would set a new
             // modification time. The rename afterwards keeps the times set here.
             ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
             ASSERT_EQ(::rename(other.c_str(), p.c_str()), 0);
         },
         true, "changed since scan"},
    };
    for (const Case& c : cases) {
        // The previous case left B altered, replaced or missing, so both files are made anew and
        // scanned again. In the first round there is nothing to remove and the result is ignored.
        std::remove(path("A").c_str());
        std::remove(path("B").c_str());
        const auto groups = scanGroups({"A", "B"});
        c.change(path("B"));
        // A is untouched and can keep the content, so a refusal here comes from B's own change and
        // not from the lack of a keeper.
        const auto result = DuplicateDeletionGuard::partition({path("B")}, groups);
        if (c.refused) {
            EXPECT_TRUE(result.allowed.empty()) << c.name;
            EXPECT_EQ(result.skipped, (std::vector<Receipt>{skipped(path("B"), c.reason)})) << c.name;
        } else {
            EXPECT_EQ(result.allowed, (std::vector<std::string>{path("B")})) << c.name;
            EXPECT_TRUE(result.skipped.empty()) << c.name;
        }
    }
}

TEST_F(DuplicateDeletionGuardTest, WithoutARecordedIdentityAReplacedFileOfSameSizeAndTimePasses) {
    auto groups = scanGroups({"A", "B"});
    // With the identity cleared, only size and modification time are left to compare. The
    // replacement below matches both: its text is 15 bytes long like the original, and the times
    // are copied. The same swap is refused in the test above, where the scan's identity is kept.
    for (DuplicateFileMember& member : groups[0].members) member.fileIdentity.reset();
    struct stat s {};
    ASSERT_EQ(::lstat(path("B").c_str(), &s), 0);
    m_dir.writeFile("B.new", "different bytes");
    const timespec times[2] = {s.st_atim, s.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("B.new").c_str(), times, 0), 0);
    ASSERT_EQ(::rename(path("B.new").c_str(), path("B").c_str()), 0);
    EXPECT_EQ(DuplicateDeletionGuard::partition({path("B")}, groups).allowed, (std::vector<std::string>{path("B")}));
}

// A group whose members are the given paths, all recorded as the file at `recorded`.
DuplicateGroup groupOf(const std::string& recorded, const std::vector<std::string>& paths) {
    // One snapshot serves every member, so all paths carry the same size, time and identity, as
    // hard links or aliases of one file would.
    const auto snapshot = DuplicateFileSnapshot::current(recorded);
    EXPECT_TRUE(snapshot.has_value()) << recorded;
    std::vector<DuplicateFileMember> members;
    for (const std::string& path : paths) {
        members.push_back(DuplicateFileMember::make(
            path, snapshot->byteCount,
            DuplicateFileMember::TimePoint(std::chrono::duration_cast<DuplicateFileMember::TimePoint::duration>(
                std::chrono::nanoseconds(snapshot->modificationTimeNanoseconds))),
            snapshot->identity, std::nullopt));
    }
    // The list of paths must not be empty, because its first entry becomes the path to keep.
    return DuplicateGroup::make(std::string(64, 'a'), members, paths.front(), {}, 0, DuplicateKeepReason::ShortestPath);
}

TEST_F(DuplicateDeletionGuardTest, AHardLinkOfTheSelectedFileCountsAsTheKeeper) {
    m_dir.writeFile("A", "duplicate bytes");
    // Two directory entries for one inode: removing B leaves the bytes reachable through A, so A
    // counts as a keeper although the identities are equal.
    ASSERT_EQ(::link(path("A").c_str(), path("B").c_str()), 0);
    const auto result = DuplicateDeletionGuard::partition({path("B")}, {groupOf(path("A"), {path("A"), path("B")})});
    EXPECT_EQ(result.allowed, (std::vector<std::string>{path("B")}));
}

// The selected file written another way ("/d/./x", through a link to its folder) is the same
// copy, never the one that stays.
TEST_F(DuplicateDeletionGuardTest, TheSelectedFileReachedAnotherWayIsNeverItsOwnKeeper) {
    m_dir.writeFile("d/x", "duplicate bytes");
    m_dir.makeSymlink(m_dir / "d", "link");
    // A dot, a linked folder and a step up and back down all lead to the one directory entry d/x.
    // Removing that entry would take each alias with it.
    for (const std::string& alias : {m_dir / "d/./x", m_dir / "link/x", m_dir / "d/../d/x"}) {
        // Recorded identities are equal here just as they are for a hard link, so identity alone
        // cannot tell the two cases apart; the guard has to work out where the path really leads.
        const auto result = DuplicateDeletionGuard::partition({m_dir / "d/x"}, {groupOf(m_dir / "d/x", {m_dir / "d/x", alias})});
        EXPECT_TRUE(result.allowed.empty()) << alias;
        EXPECT_EQ(result.skipped, (std::vector<Receipt>{skipped(m_dir / "d/x", "last verified copy")})) << alias;
    }
}

// A bind mount inside the scanned folder shows the same file under a second path: the copy
// seen through the mount is the selected file itself and cannot keep it.
TEST_F(DuplicateDeletionGuardTest, ACopySeenThroughABindMountIsNotAKeeper) {
    m_dir.writeFile("scan/a/x", "duplicate bytes");
    m_dir.makeDir("scan/b");
    // The mount is made in a child process, so the test process keeps its own view of the file
    // system and the mount goes away when the child ends.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order matters: first a separate mount namespace, then private propagation for the
        // whole tree so that nothing spreads back to the parent, and only then the bind mount.
        // Without the needed privileges a step fails and exit code 77 reports it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount((m_dir / "scan/a").c_str(), (m_dir / "scan/b").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            ::_exit(77);
        }
        // Both paths show the same device and inode, and neither contains a symbolic link, so
        // resolving links does not reveal that they are one file.
        const auto group = groupOf(m_dir / "scan/a/x", {m_dir / "scan/a/x", m_dir / "scan/b/x"});
        const auto result = DuplicateDeletionGuard::partition({m_dir / "scan/a/x"}, {group});
        // A failed expectation in the child would stay in the child's memory, so the verdict
        // travels as the exit code. Leaving through _exit also skips the exit handlers and
        // buffered output copied from the parent.
        const bool refused = result.allowed.empty() &&
                             result.skipped == std::vector<Receipt>{skipped(m_dir / "scan/a/x", "last verified copy")};
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal fails the test here instead of being taken for a skip.
    ASSERT_TRUE(WIFEXITED(status));
    // Checked before the verdict, since 77 means the mount could not be set up and says nothing
    // about the guard.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the selected file was allowed with itself as the keeper";
}

}  // namespace
}  // namespace sorvi::apppreviews
