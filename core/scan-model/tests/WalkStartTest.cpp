#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/WalkStart.h"
#include "platform/FileTimes.h"
#include "platform/testing/BtrfsImage.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::scan {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

std::timespec stamp(std::int64_t seconds, long nanoseconds) { return std::timespec{seconds, nanoseconds}; }

// A change time compared with the start of a walk, taken as late as its precision allows.
TEST(WalkStartTest, AChangeTimeCountsAsLateAsItsPrecisionAllows) {
    const WalkStart start{1'700'000'000 * kSecond + 500'000'123};
    struct Case {
        std::timespec changed;
        bool mayHaveChanged;
    };
    const Case cases[] = {
        {stamp(1'700'000'000, 500'000'122), false},  // 1 ns before
        {stamp(1'700'000'000, 500'000'123), true},   // the same instant: the same tick, maybe after
        {stamp(1'700'000'000, 500'000'124), true},
        // Whole seconds (a file system that keeps no fraction): the change may be up to 2 s later.
        {stamp(1'700'000'000, 0), true},
        {stamp(1'699'999'999, 0), true},
        {stamp(1'699'999'998, 0), false},
        // Hundredths, thousandths, microseconds: the grain each may have been cut to.
        {stamp(1'700'000'000, 490'000'000), false},
        {stamp(1'700'000'000, 500'000'000), true},
        {stamp(1'700'000'000, 499'000'000), false},
        {stamp(1'700'000'000, 499'001'000), false},
        {stamp(1'700'000'000, 499'999'200), false},
        {stamp(1'700'000'000, 500'000'100), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mayHaveChangedSince(c.changed, start), c.mayHaveChanged)
            << c.changed.tv_sec << "." << c.changed.tv_nsec;
    }
}

// What is written before the start is older than it; what is written after is not, even in the
// very next instant.
TEST(WalkStartTest, TheStartFallsBetweenChangesMadeBeforeAndAfterIt) {
    testing::TempDir dir{"sorvi-walk-start"};
    dir.writeFile("before", "b");
    const WalkStart start = WalkStart::now();
    dir.writeFile("after", "a");
    struct stat before {}, after {};
    ASSERT_EQ(::lstat((dir / "before").c_str(), &before), 0);
    ASSERT_EQ(::lstat((dir / "after").c_str(), &after), 0);
    EXPECT_FALSE(mayHaveChangedSince(before.st_ctim, start));
    EXPECT_TRUE(mayHaveChangedSince(after.st_ctim, start));
}

// What a walk reads of the object at `path` (a final link not followed): its device, inode and
// the mount it reads it through, asked of statx as every walk asks it.
WalkedIdentity walkedAs(const std::string& path) {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &status) != 0) return {};
    return {{static_cast<std::uint64_t>(makedev(status.stx_dev_major, status.stx_dev_minor)), status.stx_ino},
            platform::mountMarkOfPath(path.c_str())};
}

TEST(WalkStartTest, AnIdentityIsKeptOnlyForTheObjectTheWalkMeasured) {
    testing::TempDir dir{"sorvi-walk-identity"};
    dir.writeFile("file", std::string(10'000, 'f'));
    dir.writeFile("folder/inside", "i");
    dir.writeFile("other", std::string(10'000, 'o'));
    dir.makeSymlink(dir / "file", "link");
    struct stat file {};
    ASSERT_EQ(::lstat((dir / "file").c_str(), &file), 0);
    const std::int64_t allocated = static_cast<std::int64_t>(file.st_blocks) * 512;
    const WalkedIdentity fileAs = walkedAs(dir / "file");
    const WalkedIdentity folderAs = walkedAs(dir / "folder");
    const WalkStart start = WalkStart::now();

    EXPECT_TRUE(identitySinceWalk(dir / "file", start, {fileAs, false, allocated}));
    EXPECT_TRUE(identitySinceWalk(dir / "file", start, {fileAs, false, 10'000}));  // logical bytes
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {fileAs, false, 20'000}));
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {fileAs, true, std::nullopt}));
    EXPECT_TRUE(identitySinceWalk(dir / "folder", start, {folderAs, true, 123}));  // a folder's bytes are below it
    EXPECT_FALSE(identitySinceWalk(dir / "folder", start, {folderAs, false, std::nullopt}));
    EXPECT_TRUE(identitySinceWalk(dir / "folder", start, {folderAs, std::nullopt, std::nullopt}));
    EXPECT_FALSE(identitySinceWalk(dir / "link", start, {walkedAs(dir / "link"), std::nullopt, std::nullopt}));
    EXPECT_FALSE(identitySinceWalk(dir / "missing", start, {fileAs, std::nullopt, std::nullopt}));
    // The walk read another object there, or nothing it could tell.
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {walkedAs(dir / "other"), false, allocated}));
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {{FileIdentity{}, fileAs.mount}, false, allocated}));
    EXPECT_FALSE(identitySinceWalk(dir / "file", start,
                                   {{{fileAs.object.device + 1, fileAs.object.inode}, fileAs.mount}, false, allocated}));
    // A record that names no mount (written before walks recorded it) cannot tell the object from
    // its look-alike on another file system behind the same device number: nothing is kept.
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {{fileAs.object, std::nullopt}, false, allocated}));

    // Changed after the start: a new name in the folder, the file renamed away and back.
    dir.writeFile("folder/new", "n");
    EXPECT_FALSE(identitySinceWalk(dir / "folder", start, {folderAs, true, std::nullopt}));
    ASSERT_EQ(::rename((dir / "file").c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(::rename((dir / "moved").c_str(), (dir / "file").c_str()), 0);
    EXPECT_FALSE(identitySinceWalk(dir / "file", start, {fileAs, false, allocated}));
}

// Every way another object can come to lie at a walked path after the walk, each with the kind,
// size and times of the one measured: none keeps an identity, while a row beside it that nobody
// touched does. Before the walk, "Work" holds a folder and a file, and "Other" (and "Projects",
// holding "Work" in turn) lookalikes of them; after it, one of them takes the other's place.
TEST(WalkStartTest, AnObjectPutInTheWalkedOnesPlaceKeepsNoIdentity) {
    struct Case {
        const char* what;
        const char* row;  // below the fixture
        bool isDirectory;
        std::function<void(const testing::TempDir&)> replace;
        bool besideStays = true;  // "Work/untouched.bin" stays where the walk saw it
    };
    const std::string content(10'000, 'w');
    const std::vector<Case> cases = {
        {"deleted and written again with the same size and times", "Work/file.bin", false,
         [&](const testing::TempDir& dir) { (void)testing::replaceWithLookalike(dir / "Work/file.bin", content); }},
        {"its folder swapped by two renames", "Work/file.bin", false,
         [](const testing::TempDir& dir) { testing::swapFolderByTwoRenames(dir / "Work", dir / "Other"); }, false},
        {"a folder on its path swapped by two renames", "Projects/Work/file.bin", false,
         [](const testing::TempDir& dir) { testing::swapFolderByTwoRenames(dir / "Projects", dir / "Elsewhere"); }},
        {"a hard link to another file of its size", "Work/file.bin", false,
         [](const testing::TempDir& dir) { testing::replaceWithHardLinkTo(dir / "Work/file.bin", dir / "Other/file.bin"); }},
        {"a folder on its path swapped by two renames", "Projects/Work/cache", true,
         [](const testing::TempDir& dir) { testing::swapFolderByTwoRenames(dir / "Projects", dir / "Elsewhere"); }},
        {"its parent swapped by two renames", "Work/cache", true,
         [](const testing::TempDir& dir) { testing::swapFolderByTwoRenames(dir / "Work", dir / "Other"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + ", " + c.what);
        testing::TempDir dir{"sorvi-walk-replaced"};
        for (const char* folder : {"Work", "Other", "Projects/Work", "Elsewhere/Work"}) {
            dir.writeFile(std::string(folder) + "/file.bin", content);
            dir.writeFile(std::string(folder) + "/cache/entry", "e");
        }
        dir.writeFile("Work/untouched.bin", content);
        const WalkStart start = WalkStart::now();
        // The walk measures the row and one beside it.
        const std::string row = dir / c.row;
        const auto bytes = [](const std::string& path) { return testing::allocatedBytes(path); };
        const WalkedObject walked{walkedAs(row), c.isDirectory,
                                   c.isDirectory ? std::optional<std::int64_t>() : std::optional(bytes(row))};
        const std::string beside = dir / "Work/untouched.bin";
        const WalkedObject besideWalked{walkedAs(beside), false, bytes(beside)};
        ASSERT_TRUE(identitySinceWalk(row, start, walked)) << "unchanged, the row keeps its identity";

        c.replace(dir);
        EXPECT_FALSE(identitySinceWalk(row, start, walked));
        if (c.besideStays) {
            EXPECT_TRUE(identitySinceWalk(beside, start, besideWalked)) << "the row beside it still keeps its own";
        }
    }
}

// One device number may stand for two file systems in turn: a loop device given another image
// made alike before the walk shows the same device, inode, size and times. Here the same file
// system is mounted twice in turn at the place the walk read (a private mount namespace, so
// nothing outside the test sees it): everything the file system keeps is the same, and only the
// mount tells the second from the first, as it tells the other image from the one walked.
TEST(WalkStartTest, AnObjectOnAnotherMountBehindTheSameDeviceIsNotTheOneMeasured) {
    testing::TempDir dir{"sorvi-walk-mount"};
    dir.makeDir("disk");
    dir.makeDir("place");
    const std::string disk = dir / "disk";
    const std::string place = dir / "place";
    const testing::ChildOutcome outcome = testing::runInChild([&]() -> std::string {
        if (!testing::actsAsRoot()) return "SKIP:" + testing::needsRoot("to mount file systems in a private mount namespace");
        if (std::string isolated = testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        if (::mount("sorvi-test", disk.c_str(), "tmpfs", 0, "size=4m") != 0) {
            return std::string("SKIP:no tmpfs here: ") + std::strerror(errno);
        }
        if (::mkdir((disk + "/cache").c_str(), 0755) != 0) return "cannot make the folder";
        const int fd = ::open((disk + "/report.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string content(10'000, 'r');
        const bool written = fd >= 0 && ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        if (fd >= 0) ::close(fd);
        if (!written) return "cannot write the file";
        const auto mountPlace = [&] { return ::mount(disk.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) == 0; };
        if (!mountPlace()) return std::string("cannot mount the place: ") + std::strerror(errno);

        const WalkStart start = WalkStart::now();
        const std::string file = place + "/report.bin";
        const std::string folder = place + "/cache";
        const WalkedObject fileWalked{walkedAs(file), false, testing::allocatedBytes(file)};
        const WalkedObject folderWalked{walkedAs(folder), true, std::nullopt};
        const auto planned = identitySinceWalk(file, start, fileWalked);
        if (!planned || !identitySinceWalk(folder, start, folderWalked)) return "the object walked lost its identity";
        const auto foundNow = [&] {
            auto status = platform::statusWithBirth(file);
            return status ? objectIdentityOf(status->stat, file, std::nullopt) : std::nullopt;
        };
        if (!foundNow() || !isUnchangedSincePlan(*planned, *foundNow())) return "the object planned is not found again";

        // The other mount, put at the place after the walk.
        if (::umount2(place.c_str(), MNT_DETACH) != 0 || !mountPlace()) return "cannot mount the place again";
        const WalkedIdentity now = walkedAs(file);
        if (now.object != fileWalked.walkedAs.object) return "SKIP:the device or inode differ here; nothing to tell apart";
        std::string failures;
        if (identitySinceWalk(file, start, fileWalked)) failures += "the file on the other mount was taken for the one walked; ";
        if (identitySinceWalk(folder, start, folderWalked)) failures += "the folder on the other mount was taken for the one walked; ";
        // What a plan recorded before is not the object the removal finds on the other mount.
        if (!foundNow() || isUnchangedSincePlan(*planned, *foundNow())) failures += "the removal took the other mount's file for the one planned; ";
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

// The older mount id, which kernels before 6.8 give (asked for alone here, so on any kernel),
// is handed to the next mount made; so are the device number of a file system without a disk
// and, on a file system made anew, its inode numbers. Two file systems made alike and mounted in
// turn at one place, the second's file changed before the walk's start, then show the same
// device, inode, size, an old change time and the same mount id: the file system's own id tells
// them apart.
TEST(WalkStartTest, OnTheOlderMountIdAnotherFileSystemMountedInTurnIsNotTheOneMeasured) {
    testing::TempDir dir{"sorvi-walk-older-mount"};
    dir.makeDir("place");
    const std::string place = dir / "place";
    const testing::ChildOutcome outcome = testing::runInChild([&]() -> std::string {
        if (!testing::actsAsRoot()) return "SKIP:" + testing::needsRoot("to mount file systems in a private mount namespace");
        if (std::string isolated = testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        platform::askOlderMountIdOnly(true);
        const std::string file = place + "/report.bin";
        const std::string content(10'000, 'r');
        const auto makeDisk = [&]() -> std::string {
            if (::mount("sorvi-test", place.c_str(), "tmpfs", 0, "size=4m") != 0) {
                return std::string("SKIP:no tmpfs here: ") + std::strerror(errno);
            }
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            const bool written = fd >= 0 && ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
            if (fd >= 0) ::close(fd);
            return written ? "" : "cannot write the file";
        };
        const auto olderMountId = [&] {
            struct statx sx {};
            return ::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, platform::kStatxOlderMount, &sx) == 0 &&
                           (sx.stx_mask & platform::kStatxOlderMount) != 0
                       ? sx.stx_mnt_id
                       : 0;
        };
        if (std::string made = makeDisk(); !made.empty()) return made;
        const WalkedObject walked{walkedAs(file), false, testing::allocatedBytes(file)};
        const std::uint64_t walkedMountId = olderMountId();
        if (::umount(place.c_str()) != 0) return std::string("cannot unmount the first: ") + std::strerror(errno);

        if (std::string made = makeDisk(); !made.empty()) return made;
        // The look-alike was changed before the walk began.
        const WalkStart start = WalkStart::now();
        const WalkedObject lookalike{walkedAs(file), false, testing::allocatedBytes(file)};
        if (lookalike.walkedAs.object != walked.walkedAs.object || olderMountId() != walkedMountId || walkedMountId == 0) {
            return "SKIP:the second file system got another device, inode or mount id here; nothing to tell apart";
        }
        std::string failures;
        if (!identitySinceWalk(file, start, lookalike)) failures += "the object the walk read lost its identity; ";
        if (identitySinceWalk(file, start, walked)) failures += "the other file system's file was taken for the one walked; ";
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

// A btrfs subvolume lies on its parent's mount with a device number and a file-system id of its
// own. On the older mount id, a walk reads the subvolume's folder through its parent's open
// folder, and the check before a removal reads it again by its path: an unchanged subvolume
// folder keeps its identity as a plain folder beside it does, and so does a file inside it.
TEST(WalkStartTest, OnTheOlderMountIdAnUnchangedBtrfsSubvolumeKeepsItsIdentity) {
    testing::TempDir dir{"sorvi-walk-subvolume"};
    dir.makeDir("disk");
    const std::string disk = dir / "disk";
    const testing::ChildOutcome outcome = testing::runInChild([&]() -> std::string {
        if (!testing::actsAsRoot()) return "SKIP:" + testing::needsRoot("to mount a btrfs image");
        if (std::string isolated = testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        const testing::BtrfsImage btrfs(dir / "btrfs.img", disk);
        if (!btrfs.unavailable().empty()) return "SKIP:" + btrfs.unavailable();
        if (std::string made = btrfs.makeSubvolume(disk + "/cache"); !made.empty()) return made;
        if (::mkdir((disk + "/plain").c_str(), 0755) != 0) return "cannot make the plain folder";
        for (const std::string file : {"plain/entry", "cache/entry"}) {
            const int fd = ::open((disk + "/" + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, "data", 4) != 4 || ::close(fd) != 0) return "cannot make " + file;
        }
        platform::askOlderMountIdOnly(true);
        // The folder a walk reads each object through, as the scanning worker reads it.
        const auto walkedThroughFolder = [](const std::string& path, bool isDirectory) -> std::optional<WalkedObject> {
            const std::string parent = path.substr(0, path.rfind('/'));
            const std::string name = path.substr(path.rfind('/') + 1);
            const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            platform::TreeEntryStat status;
            const bool read = folder >= 0 && platform::readStatusAt(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, status) == 0;
            if (folder >= 0) ::close(folder);
            if (!read) return std::nullopt;
            return WalkedObject{walkedIdentityOf(status), isDirectory,
                                isDirectory ? std::nullopt : std::optional(static_cast<std::int64_t>(status.allocatedBytes))};
        };
        // The walk begins after everything was made; change times before it.
        std::string failures;
        if (!testing::waitUntil([&] {
                struct stat made {};
                return ::stat((disk + "/cache/entry").c_str(), &made) == 0 && !mayHaveChangedSince(made.st_ctim, WalkStart::now());
            })) {
            return "the clock does not move past the fixture";
        }
        const WalkStart start = WalkStart::now();
        for (const auto& [relative, isDirectory] : std::vector<std::pair<std::string, bool>>{
                 {"plain", true}, {"cache", true}, {"plain/entry", false}, {"cache/entry", false}}) {
            const std::string path = disk + "/" + relative;
            const auto walked = walkedThroughFolder(path, isDirectory);
            if (!walked) {
                failures += relative + " cannot be walked; ";
            } else if (!identitySinceWalk(path, start, *walked)) {
                failures += relative + " unchanged since the walk lost its identity; ";
            }
        }
        platform::askOlderMountIdOnly(false);
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

}  // namespace
}  // namespace sorvi::scan
