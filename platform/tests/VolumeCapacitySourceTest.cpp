/*
 * Tests how mount table text becomes entries and how a path gets its file system type and figures.
 * Parsing and lookup run against one fixed sample, so their expected values do not depend on the
 * machine. Reading goes through a temporary folder in place of /proc. The last test asks the real
 * file system, so it compares with stat() or checks relations between the figures instead of fixed
 * numbers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "platform/VolumeCapacitySource.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

// Captured from real systems (ext4 root, sshfs with escaped names, btrfs subvolume, NFS with
// two optional fields, overlay, ZFS, tmpfs), plus two broken lines.
constexpr std::string_view kSample =
    "22 28 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "28 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
    "45 28 0:40 / /mnt/my\\040disk rw,relatime shared:25 - fuse.sshfs user@host:/srv\\011tab rw,user_id=0\n"
    "50 28 0:45 /@home /home rw,relatime shared:30 - btrfs /dev/sda3 rw,space_cache=v2,subvol=/@home\n"
    "60 28 0:50 / /net/nfs rw,relatime shared:40 master:3 - nfs4 server:/export rw,vers=4.2\n"
    "70 28 0:55 / /var/lib/docker/overlay2/abc/merged rw,relatime - overlay overlay rw,lowerdir=/a:/b\n"
    "80 28 0:60 / /tank rw,xattr,noacl - zfs tank rw,xattr,noacl\n"
    "90 28 0:61 / /weird\\134name\\012x rw - tmpfs tmpfs rw\n"
    "garbage line\n"
    "91 28 x:y / /bad rw - tmpfs tmpfs rw\n"
    "\n"
    "92 28 0:62 / /no-separator rw tmpfs tmpfs rw";

TEST(MountInfoTest, ParsesCapturedLinesAndUnescapesOctalEscapes) {
    const MountInfoTable table = parseMountInfo(kSample);
    // Twelve lines go in: eight parse, three count as malformed (the plain words, the x:y device,
    // the missing separator), and the blank one counts as neither. Entries keep the order of the
    // text, which the indexes below rely on.
    ASSERT_EQ(table.entries.size(), 8u);
    EXPECT_EQ(table.malformedLines, 3u);

    const MountInfoEntry& root = table.entries[1];
    EXPECT_EQ(root.mountID, 28u);
    EXPECT_EQ(root.parentID, 1u);
    EXPECT_EQ(root.major, 259u);
    EXPECT_EQ(root.minor, 2u);
    EXPECT_EQ(root.mountPoint, "/");
    EXPECT_EQ(root.fileSystemType, "ext4");
    EXPECT_EQ(root.source, "/dev/nvme0n1p2");
    EXPECT_EQ(root.superOptions, "rw,errors=remount-ro");

    // The table writes special characters as a backslash and three octal digits: 040 is a space,
    // 011 a tab, 134 a backslash and 012 a newline. Both the mount point and the source are
    // decoded.
    EXPECT_EQ(table.entries[2].mountPoint, "/mnt/my disk");
    EXPECT_EQ(table.entries[2].source, "user@host:/srv\ttab");
    EXPECT_EQ(table.entries[2].fileSystemType, "fuse.sshfs");
    EXPECT_EQ(table.entries[3].root, "/@home");
    EXPECT_EQ(table.entries[4].fileSystemType, "nfs4");  // two optional fields before "-"
    EXPECT_EQ(table.entries[5].mountOptions, "rw,relatime");  // no optional field at all
    EXPECT_EQ(table.entries[7].mountPoint, "/weird\\name\nx");
    EXPECT_EQ(parseMountInfo("").entries.size(), 0u);
}

TEST(MountInfoTest, FindsTheFileSystemTypeByDeviceThenByMountPoint) {
    const MountInfoTable table = parseMountInfo(kSample);
    struct Case {
        std::uint64_t device;
        const char* path;
        const char* type;
    };
    // The first two devices are in the table and win over the path: /elsewhere lies under / alone,
    // yet answers zfs. Device 0:999 is not in it, so the longest mount point that holds the path
    // decides. The match is by whole path components: /homes is not inside /home and falls back to
    // /.
    const Case cases[] = {
        {makedev(259, 2), "/anything", "ext4"},
        {makedev(0, 60), "/elsewhere", "zfs"},
        {makedev(0, 999), "/mnt/my disk/file", "fuse.sshfs"},
        {makedev(0, 999), "/home/user/x", "btrfs"},
        {makedev(0, 999), "/homes", "ext4"},
        {makedev(0, 999), "/net/nfs", "nfs4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileSystemTypeFor(table, c.device, c.path), c.type) << c.path;
    }
    EXPECT_EQ(fileSystemTypeFor(MountInfoTable{}, 1, "/x"), std::nullopt);
    // A later mount of the same device wins.
    const MountInfoTable stacked = parseMountInfo("1 0 8:1 / /a rw - ext4 a rw\n2 0 8:1 / /b rw - xfs b rw\n");
    EXPECT_EQ(fileSystemTypeFor(stacked, makedev(8, 1), "/a"), "xfs");
}

TEST(MountInfoTest, ReadsFromTheGivenProcRoot) {
    sorvi::testing::TempDir proc;
    proc.writeFile("self/mountinfo", kSample);
    const auto table = readMountInfo(proc.path());
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(table->entries.size(), 8u);
    // A root without the file is an error, not an empty table.
    EXPECT_FALSE(readMountInfo(proc / "missing").ok());
}

TEST(LinuxVolumeCapacitySourceTest, AnswersForARealFolder) {
    sorvi::testing::TempDir dir;
    struct stat st {};
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    const LinuxVolumeCapacitySource source;
    EXPECT_TRUE(source.exists(dir.path()));
    EXPECT_FALSE(source.exists(dir / "missing"));
    // The length argument keeps the NUL in the string. Cut at the NUL, the path would be the
    // folder itself, which exists, so a true answer here would be about a different path than the
    // one asked for.
    EXPECT_FALSE(source.exists(dir.path() + std::string("\0x", 2)));
    EXPECT_EQ(source.volumeIdentifier(dir.path()), std::to_string(static_cast<std::uint64_t>(st.st_dev)));
    EXPECT_EQ(source.volumeIdentifier(dir / "missing"), std::nullopt);
    EXPECT_EQ(source.resourceValues(dir.path()), std::nullopt);

    const auto stats = source.statistics(dir.path());
    ASSERT_TRUE(stats.ok()) << stats.error().describe();
    EXPECT_GT(stats->blockSize, 0u);
    EXPECT_GE(stats->totalBlocks, stats->availableBlocks);
    EXPECT_FALSE(stats->typeName.empty());
    EXPECT_EQ(source.statistics(dir / "missing").error().code, ENOENT);

    // With a /proc that has no mount table the figures stay and the type is unknown.
    sorvi::testing::TempDir emptyProc;
    const auto untyped = LinuxVolumeCapacitySource(emptyProc.path()).statistics(dir.path());
    ASSERT_TRUE(untyped.ok());
    EXPECT_EQ(untyped->typeName, "");
}

}  // namespace
}  // namespace sorvi::platform
