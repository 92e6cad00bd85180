#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileTimes.h"
#include "platform/MountMark.h"
#include "platform/testing/BtrfsImage.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "worker/src/lib/DirectoryReader.h"

namespace sorvi::worker {
namespace {

// Compares, on both mount id paths, the mark the walk records of each object (read through its
// open folder, and through the object's own handle) with the marks the application reads before
// a removal (through the folder, and by path). What differs is returned.
std::string marksDisagree(const std::vector<std::string>& paths) {
    std::string failures;
    for (const bool older : {false, true}) {
        platform::askOlderMountIdOnly(older);
        const std::string road = older ? "older id: " : "unique id: ";
        for (const std::string& path : paths) {
            const std::string parent = path.substr(0, path.rfind('/'));
            const std::string name = path.substr(path.rfind('/') + 1);
            const platform::UniqueFd folder = openDirectoryAt(AT_FDCWD, parent.c_str());
            const int object = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            EntryStatus walked, walkedItself;
            platform::TreeEntryStat inFolder, byPath;
            const bool read = folder.get() >= 0 && object >= 0 && statEntryAt(folder.get(), name.c_str(), walked) &&
                              statFd(object, walkedItself) &&
                              platform::readStatusAt(folder.get(), name.c_str(), AT_SYMLINK_NOFOLLOW, inFolder) == 0 &&
                              platform::readStatusAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, byPath) == 0;
            if (object >= 0) ::close(object);
            if (!read || !walked.mount) {
                failures += road + path + " cannot be read; ";
                continue;
            }
            if (walked.mount != inFolder.mount) failures += road + path + ": the walk's mark is not the application's; ";
            if (walked.mount != byPath.mount) failures += road + path + ": the walk's mark is not the one read by path; ";
            if (walkedItself.mount != walked.mount) failures += road + path + ": the walk's mark of the handle differs; ";
        }
    }
    platform::askOlderMountIdOnly(false);
    return failures;
}

TEST(WalkedMarkTest, TheWalkMarksAFileAndAFolderAsTheApplicationDoes) {
    sorvi::testing::TempDir dir("walked-mark");
    dir.writeFile("folder/file", "f");
    EXPECT_EQ(marksDisagree({dir / "folder", dir / "folder/file"}), "");
}

// A btrfs subvolume shows a device and a file-system id of its own on its parent's mount.
TEST(WalkedMarkTest, TheWalkMarksABtrfsSubvolumeAsTheApplicationDoes) {
    sorvi::testing::TempDir dir("walked-mark-btrfs");
    dir.makeDir("disk");
    const std::string disk = dir / "disk";
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a btrfs image");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        const sorvi::testing::BtrfsImage btrfs(dir / "btrfs.img", disk);
        if (!btrfs.unavailable().empty()) return "SKIP:" + btrfs.unavailable();
        if (std::string made = btrfs.makeSubvolume(disk + "/subvolume"); !made.empty()) return made;
        if (::mkdir((disk + "/folder").c_str(), 0755) != 0) return "cannot make the folder";
        for (const std::string file : {"/file", "/subvolume/file"}) {
            const int fd = ::open((disk + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::close(fd) != 0) return "cannot make " + file;
        }
        std::string failures =
            marksDisagree({disk + "/file", disk + "/folder", disk + "/subvolume", disk + "/subvolume/file"});
        // Rolled back (deleted, and a snapshot put at its path), the subvolume's objects read alike
        // in every figure but their file system's id: the walk marks them anew, as the
        // application does, on both mount id paths.
        const auto walkedMarks = [&] {
            std::vector<std::optional<std::uint64_t>> marks;
            for (const bool older : {false, true}) {
                platform::askOlderMountIdOnly(older);
                const platform::UniqueFd folder = openDirectoryAt(AT_FDCWD, (disk + "/subvolume").c_str());
                EntryStatus walked;
                marks.push_back(folder.get() >= 0 && statEntryAt(folder.get(), "file", walked) ? walked.mount
                                                                                                 : std::nullopt);
            }
            platform::askOlderMountIdOnly(false);
            return marks;
        };
        const auto before = walkedMarks();
        if (std::string rolled = btrfs.rollBack(disk + "/subvolume"); !rolled.empty()) return rolled;
        const auto after = walkedMarks();
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (!before[i] || !after[i]) failures += "the walk cannot read the subvolume's file; ";
            else if (before[i] == after[i]) failures += std::string(i == 0 ? "unique" : "older") + " id: the walk kept the rolled-back file's mark; ";
        }
        failures += marksDisagree({disk + "/subvolume", disk + "/subvolume/file"});
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

}  // namespace
}  // namespace sorvi::worker
