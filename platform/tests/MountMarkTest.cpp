#include "platform/MountMark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileTimes.h"
#include "platform/testing/BtrfsImage.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

std::uint64_t fileSystemId(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

struct statx_timestamp bornAt(std::int64_t seconds, std::uint32_t nanoseconds) {
    struct statx_timestamp stamp {};
    stamp.tv_sec = seconds;
    stamp.tv_nsec = nanoseconds;
    return stamp;
}

// Without the unique mount id, the older one repeats for the next mount made; the file system's
// id and the birth time tell the other file system apart. Either differing is enough.
TEST(MountMarkTest, TheOlderMountIdIsToldApartByTheFileSystemAndTheBirth) {
    const std::optional<struct statx_timestamp> born = bornAt(1'700'000'000, 5);
    const std::uint64_t walked = mountMarkOf(73, fileSystemId(0x1234, 0x5678), born);
    struct Case {
        const char* what;
        std::uint64_t olderId;
        std::uint64_t fileSystem;
        std::optional<struct statx_timestamp> birth;
        bool same;
    };
    const std::vector<Case> cases = {
        {"the same mount id, file system and birth", 73, fileSystemId(0x1234, 0x5678), born, true},
        {"another image: another file system id", 73, fileSystemId(0x1234, 0x5679), born, false},
        {"the id's halves swapped", 73, fileSystemId(0x5678, 0x1234), born, false},
        {"a copied image's file made anew: another birth", 73, fileSystemId(0x1234, 0x5678), bornAt(1'700'000'000, 6), false},
        {"another mount id", 74, fileSystemId(0x1234, 0x5678), born, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t found = mountMarkOf(c.olderId, c.fileSystem, c.birth);
        EXPECT_EQ(found == walked, c.same);
        EXPECT_NE(found, 0u);
        EXPECT_LE(found, 0x7FFF'FFFF'FFFF'FFFFULL);
    }
    // A file system that keeps no birth: the file system's id alone.
    EXPECT_EQ(mountMarkOf(0, fileSystemId(1, 2), std::nullopt), mountMarkOf(0, fileSystemId(1, 2), std::nullopt));
    EXPECT_NE(mountMarkOf(0, fileSystemId(1, 2), std::nullopt), mountMarkOf(0, fileSystemId(1, 3), std::nullopt));
}

// Asked for the older id alone, every read of one object gives one mark however it reaches the
// object (by path, through its folder, through the object itself).
TEST(MountMarkTest, EveryReadOfOneObjectGivesOneMarkOnTheOlderMountId) {
    sorvi::testing::TempDir dir("mount-mark");
    dir.writeFile("folder/file", "f");
    dir.writeFile("folder/other", "o");
    askOlderMountIdOnly(true);
    const std::string file = dir / "folder/file";
    TreeEntryStat byPath, inFolder, itself, other;
    const int folder = ::open((dir / "folder").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int object = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = folder >= 0 && object >= 0 && readStatusAt(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, byPath) == 0 &&
                      readStatusAt(folder, "file", AT_SYMLINK_NOFOLLOW, inFolder) == 0 &&
                      readStatusAt(object, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, itself) == 0 &&
                      readStatusAt(folder, "other", AT_SYMLINK_NOFOLLOW, other) == 0;
    const std::uint64_t marked = mountMarkOfPath(file.c_str());
    askOlderMountIdOnly(false);
    if (folder >= 0) ::close(folder);
    if (object >= 0) ::close(object);
    ASSERT_TRUE(read);
    ASSERT_TRUE(byPath.mount);
    EXPECT_NE(*byPath.mount, 0u);
    EXPECT_EQ(inFolder.mount, byPath.mount);
    EXPECT_EQ(itself.mount, byPath.mount);
    EXPECT_EQ(std::optional(marked), byPath.mount);
    ASSERT_TRUE(other.mount);
    EXPECT_NE(*other.mount, 0u);
}

// A btrfs subvolume lies on its parent's mount with a device number and a file-system id of its
// own. Its mark is the same whether it is read through its parent folder (as a walk reads it),
// by its path (as a removal checks it) or by itself, on both mount id paths; so are the marks of
// what lies inside it and of a plain folder beside it. On both ids, the subvolume's mark is
// still not its parent's: its own file system id is in it.
TEST(MountMarkTest, ABtrfsSubvolumeHasOneMarkHoweverItIsReached) {
    sorvi::testing::TempDir dir("mount-mark-btrfs");
    dir.makeDir("disk");
    const std::string disk = dir / "disk";
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a btrfs image");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        const sorvi::testing::BtrfsImage btrfs(dir / "btrfs.img", disk);
        if (!btrfs.unavailable().empty()) return "SKIP:" + btrfs.unavailable();
        if (std::string made = btrfs.makeSubvolume(disk + "/subvolume"); !made.empty()) return made;
        for (const std::string folder : {"plain", "subvolume/inner"}) {
            if (::mkdir((disk + "/" + folder).c_str(), 0755) != 0) return "cannot make " + folder;
        }
        for (const std::string file : {"plain/file", "subvolume/file"}) {
            const int fd = ::open((disk + "/" + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::close(fd) != 0) return "cannot make " + file;
        }
        std::string failures;
        for (const bool older : {true, false}) {
            askOlderMountIdOnly(older);
            const std::string road = older ? "older id: " : "unique id: ";
            std::optional<std::uint64_t> subvolumeMark, parentMark;
            for (const std::string relative : {"subvolume", "subvolume/file", "subvolume/inner", "plain", "plain/file"}) {
                const std::string path = disk + "/" + relative;
                const std::string parent = path.substr(0, path.rfind('/'));
                const std::string name = path.substr(path.rfind('/') + 1);
                TreeEntryStat byPath, inFolder, itself;
                const int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                const int object = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
                const bool read = folder >= 0 && object >= 0 &&
                                  readStatusAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, byPath) == 0 &&
                                  readStatusAt(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, inFolder) == 0 &&
                                  readStatusAt(object, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, itself) == 0;
                if (folder >= 0) ::close(folder);
                if (object >= 0) ::close(object);
                if (!read || !byPath.mount) {
                    failures += road + relative + " cannot be read; ";
                    continue;
                }
                if (inFolder.mount != byPath.mount) failures += road + relative + " read through its folder has another mark; ";
                if (itself.mount != byPath.mount) failures += road + relative + " read by itself has another mark; ";
                if (std::optional(mountMarkOfPath(path.c_str())) != byPath.mount) failures += road + relative + " marked by its path differs; ";
                if (relative == "subvolume") subvolumeMark = byPath.mount;
                if (relative == "plain") parentMark = byPath.mount;
            }
            if (subvolumeMark && subvolumeMark == parentMark) failures += road + "the subvolume's mark leaves its own file system out; ";
        }
        askOlderMountIdOnly(false);
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

// A btrfs subvolume rolled back (deleted, and a snapshot of it put at its path) shows the same
// device number, inode numbers, sizes and times on the same mount; only its file system's id is
// new. Every object in it gets another mark on both mount id paths, however it is read.
TEST(MountMarkTest, ABtrfsSubvolumeRolledBackGetsAnotherMarkOnBothMountIdPaths) {
    sorvi::testing::TempDir dir("mount-mark-rollback");
    dir.makeDir("disk");
    const std::string disk = dir / "disk";
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a btrfs image");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        const sorvi::testing::BtrfsImage btrfs(dir / "btrfs.img", disk);
        if (!btrfs.unavailable().empty()) return "SKIP:" + btrfs.unavailable();
        if (std::string made = btrfs.makeSubvolume(disk + "/subvolume"); !made.empty()) return made;
        if (::mkdir((disk + "/subvolume/folder").c_str(), 0755) != 0) return "cannot make the folder";
        const int fd = ::open((disk + "/subvolume/file").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::close(fd) != 0) return "cannot make the file";
        const std::vector<std::string> relatives = {"subvolume", "subvolume/file", "subvolume/folder"};
        // Per mount id path and object: its status read by path and through its folder.
        const auto readAll = [&](std::vector<TreeEntryStat>& out) -> std::string {
            for (const bool older : {true, false}) {
                askOlderMountIdOnly(older);
                for (const std::string& relative : relatives) {
                    const std::string path = disk + "/" + relative;
                    const int folder = ::open(path.substr(0, path.rfind('/')).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                    TreeEntryStat byPath, inFolder;
                    const bool read = folder >= 0 &&
                                      readStatusAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, byPath) == 0 &&
                                      readStatusAt(folder, path.substr(path.rfind('/') + 1).c_str(), AT_SYMLINK_NOFOLLOW,
                                                   inFolder) == 0;
                    if (folder >= 0) ::close(folder);
                    if (!read || !byPath.mount) return relative + " cannot be read";
                    out.push_back(byPath);
                    out.push_back(inFolder);
                }
            }
            askOlderMountIdOnly(false);
            return "";
        };
        std::vector<TreeEntryStat> before, after;
        if (std::string failed = readAll(before); !failed.empty()) return failed;
        if (std::string rolled = btrfs.rollBack(disk + "/subvolume"); !rolled.empty()) return rolled;
        if (std::string failed = readAll(after); !failed.empty()) return failed;
        std::string failures;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::string what = std::string(i < before.size() / 2 ? "older id: " : "unique id: ") +
                                     relatives[(i / 2) % relatives.size()] + (i % 2 == 0 ? " by path" : " in its folder");
            if (before[i].device != after[i].device || before[i].inode != after[i].inode) {
                continue;  // another device or inode tells the swap already
            }
            if (before[i].mount == after[i].mount) failures += what + " kept its mark; ";
        }
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

}  // namespace
}  // namespace sorvi::platform
