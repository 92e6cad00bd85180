#include "platform/MountMark.h"

#include <fcntl.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileTimes.h"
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

}  // namespace
}  // namespace sorvi::platform
