/*
 * Tests the path from raw system text to the disk list and transfer rates, using recorded text and
 * a fake space probe, so no real volume is read. The mount tests cover the macOS and Linux
 * parsers, which yield the same table type. The list tests then check which volumes a layout
 * shows, how they are named and ordered, and what stands in when none is found. The last test
 * follows byte counters through parsing, rate calculation and the bounded history; its
 * DiskThroughput object keeps state, so the order of those calls matters.
 */
#include "core/system-status/DiskSampling.h"

#include <gtest/gtest.h>

#include "platform/FileSystemKinds.h"
#include "platform/VolumeCapacitySource.h"
#include "platform/testing/FakeVolumeSpaceProbe.h"

namespace sorvi::status {
namespace {

TEST(MountTableTest, ParsesRecordedMacMountOutput) {
    constexpr const char* kMount =
        "/dev/disk3s1s1 on / (apfs, sealed, local, read-only, journaled)\n"
        "devfs on /dev (devfs, local, nobrowse)\n"
        "/dev/disk3s5 on /System/Volumes/Data (apfs, local, journaled, nobrowse, protect)\n"
        "map auto_home on /System/Volumes/Data/home (autofs, automounted, nobrowse)\n"
        "/dev/disk5s1 on /Volumes/My Disk (apfs, local, nodev, nosuid, journaled, noowners)\n"
        "broken line without the word\n"
        "/dev/disk6 on /Volumes/Empty ()\n"
        "/dev/disk7 on /Volumes/Blank (   )\n"
        "/dev/disk8 on /Volumes/Open (apfs\n"
        "/dev/disk9 on /Volumes/Twice (hfs, local)\n"
        "/dev/disk10 on /Volumes/Twice (exfat, local)\n";
    auto table = parseMountTable(kMount);
    EXPECT_EQ(table.at("/System/Volumes/Data"), (MountInfo{"/dev/disk3s5", "apfs"}));
    // The device is all the text before the "on" separator, so it may contain spaces, and the type
    // is the first item in the parentheses.
    EXPECT_EQ(table.at("/System/Volumes/Data/home"), (MountInfo{"map auto_home", "autofs"}));
    EXPECT_EQ(table.at("/Volumes/My Disk").fstype, "apfs");
    // Empty parentheses give no type at all, while parentheses holding only blanks give an empty
    // one; the two cases are kept apart.
    EXPECT_EQ(table.at("/Volumes/Empty").fstype, std::nullopt);
    EXPECT_EQ(table.at("/Volumes/Blank").fstype, "");
    // A line whose parenthesis is never closed is dropped whole.
    EXPECT_EQ(table.count("/Volumes/Open"), 0u);
    // For a mount point listed twice the later line wins.
    EXPECT_EQ(table.at("/Volumes/Twice"), (MountInfo{"/dev/disk10", "exfat"}));
}

TEST(MountTableTest, LinuxMountInfoGivesDeviceAndTypeOfTopMount) {
    // Mountinfo writes a space in a path as the octal escape \040, which must be decoded. Mount 91
    // names mount 90 as its parent and has the same mount point, so it lies on top and hides it.
    auto mounts = mountTableFromMountInfo(platform::parseMountInfo(
        "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
        "90 22 8:17 / /media/ann/My\\040Stick rw - vfat /dev/sdb1 rw\n"
        "91 90 8:18 / /media/ann/My\\040Stick rw - exfat /dev/sdc1 rw\n"));
    EXPECT_EQ(mounts.at("/"), (MountInfo{"/dev/nvme0n1p2", "ext4"}));
    EXPECT_EQ(mounts.at("/media/ann/My Stick"), (MountInfo{"/dev/sdc1", "exfat"}));
    EXPECT_TRUE(platform::isNetworkFileSystemName("nfs4"));
    EXPECT_FALSE(platform::isNetworkFileSystemName("ext4"));
}

SystemReport::Disk disk(std::string mount, std::optional<bool> external) {
    SystemReport::Disk d;
    // The name is copied before the next line moves the string away; swapping the two could leave
    // the name empty.
    d.name = mount;
    d.mount = std::move(mount);
    d.external = external;
    return d;
}

TEST(DiskListTest, MacLayoutShowsDataVolumeAndExternalOnly) {
    const DiskLayout mac = DiskLayout::macOS();
    const MountTable mounts = parseMountTable("/dev/disk3s5 on /System/Volumes/Data (apfs, local)\n");
    // The second and third figures add up to the first, and 50.27 is the percentage the second
    // makes of it. Only the total is checked below.
    scan::VolumeCapacityReading figures{994662584320, 500000000000, 494662584320, 50.27};
    auto data = diskRecord({"/System/Volumes/Data", "Macintosh HD - Data", false}, mounts, figures, mac,
                           scan::AppResolvedLanguage::English);
    ASSERT_TRUE(data);
    // The volume's own name gives way to a label in the requested language.
    EXPECT_EQ(data->name, "Internal Disk");
    EXPECT_EQ(data->device, "/dev/disk3s5");
    EXPECT_EQ(data->fstype, "apfs");
    EXPECT_EQ(data->total, 994662584320);
    EXPECT_EQ(data->external, false);
    EXPECT_EQ(diskRecord({"/System/Volumes/Data", std::nullopt, std::nullopt}, {}, {}, mac, scan::AppResolvedLanguage::Chinese)->name,
              "内置磁盘");
    // The VM volume and the automounted home folder yield no record, so they never reach the list.
    EXPECT_FALSE(diskRecord({"/System/Volumes/VM", std::nullopt, std::nullopt}, {}, {}, mac, scan::AppResolvedLanguage::English));
    EXPECT_FALSE(diskRecord({"/System/Volumes/Data/home", std::nullopt, std::nullopt}, {}, {}, mac, scan::AppResolvedLanguage::English));
    auto image = diskRecord({"/Volumes/Installer", std::nullopt, std::nullopt}, {}, {}, mac, scan::AppResolvedLanguage::English);
    ASSERT_TRUE(image);
    // Whether the volume is external was left unset, so the answer comes from its place under
    // /Volumes.
    EXPECT_EQ(image->external, true);
    EXPECT_EQ(image->name, "/Volumes/Installer");  // no volume name: the path
    EXPECT_FALSE(image->device.has_value());

    auto listed = deduplicatedDisks({disk("/Volumes/Zeta", true), disk("/", false), disk("/System/Volumes/Data", false),
                                     disk("/Volumes/Alpha", true), disk("/Volumes/Alpha", true)},
                                    mac);
    // Five disks become three: the root is dropped beside the data volume, and the repeated Alpha
    // is listed once. The internal disk comes first, then the external ones by path.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].mount, "/System/Volumes/Data");
    EXPECT_EQ(listed[1].mount, "/Volumes/Alpha");
    EXPECT_EQ(listed[2].mount, "/Volumes/Zeta");
    EXPECT_EQ(primaryDisk(listed, mac).mount, "/System/Volumes/Data");

    auto onlyRoot = deduplicatedDisks({disk("/Volumes/X", true), disk("/", false)}, mac);
    // Without a data volume the root is kept, and it is chosen over the external disk listed
    // before it.
    EXPECT_EQ(primaryDisk(onlyRoot, mac).mount, "/");
    // An empty list still yields a disk to display, with its total unknown rather than zero.
    auto placeholder = primaryDisk({}, mac);
    EXPECT_EQ(placeholder.name, "Macintosh HD");
    EXPECT_EQ(placeholder.mount, "/");
    EXPECT_FALSE(placeholder.total.has_value());
}

TEST(DiskListTest, LinuxSnapshotProbesShownVolumesOnly) {
    constexpr const char* kMountInfo =
        "22 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
        "25 22 0:22 / /proc rw - proc proc rw\n"
        "26 22 0:23 / /mnt/scratch rw - tmpfs tmpfs rw\n"
        "27 22 259:3 / /home rw - ext4 /dev/nvme0n1p3 rw\n"
        "90 22 8:17 / /media/ann/Stick rw - vfat /dev/sdb1 rw\n"
        "91 22 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n";
    platform::testing::FakeVolumeSpaceProbe probe;
    probe.answers.emplace("/", platform::VolumeSpace{1000, 400, 300});
    probe.answers.emplace("/home", platform::VolumeSpace{2000, 1000, 900});
    probe.answers.emplace("/media/ann/Stick", platform::VolumeSpace{100, 100, 100});
    // Stands for a network share that does not answer in time.
    probe.answers.emplace("/mnt/nas", platform::Error{ETIMEDOUT, "statvfs", "/mnt/nas", "timeout"});
    auto disks = diskSnapshot(std::string(kMountInfo), probe, DiskLayout::linux(), "/home/ann", scan::AppResolvedLanguage::English);
    // Of the six mounts, proc and tmpfs are left out.
    ASSERT_EQ(disks.size(), 4u);
    EXPECT_EQ(disks[0].mount, "/");
    EXPECT_EQ(disks[0].name, "Internal Disk");
    // 1000 − 300 = 700. Subtracting the second figure, 400, would give 600, so the test tells the
    // two apart.
    EXPECT_EQ(disks[0].used, 700);  // total − available
    EXPECT_DOUBLE_EQ(*disks[0].usedPercent, 70.0);
    EXPECT_EQ(disks[1].mount, "/home");
    EXPECT_EQ(disks[2].mount, "/media/ann/Stick");
    EXPECT_EQ(disks[2].external, true);
    EXPECT_EQ(disks[3].mount, "/mnt/nas");
    EXPECT_FALSE(disks[3].total.has_value());  // unreachable: unknown, still listed

    // Nothing shown (no mount table): one fallback disk for the home volume.
    probe.answers.emplace("/home/ann", platform::VolumeSpace{5000, 2500, 2000});
    auto fallback = diskSnapshot(std::nullopt, probe, DiskLayout::linux(), "/home/ann", scan::AppResolvedLanguage::English);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].mount, "/");
    // The root's own answer is still 1000, so 5000 shows that the figures were read at the home
    // folder although the disk is listed as "/".
    EXPECT_EQ(fallback[0].total, 5000);
}

TEST(DiskThroughputTest, CountersRatesAndHistory) {
    constexpr const char* kIoreg =
        "+-o IOBlockStorageDriver  <class IOBlockStorageDriver>\n"
        "    \"Statistics\" = {\"Operations (Write)\"=1,\"Bytes (Read)\"=100,\"Bytes (Write)\"=4096}\n"
        "+-o IOBlockStorageDriver  <class IOBlockStorageDriver>\n"
        "    \"Statistics\" = {\"Bytes (Read)\"=50,\"Bytes (Write)\"=18446744073709551616}\n";
    auto counters = parseDiskByteCounters(kIoreg);
    ASSERT_TRUE(counters);
    // Counters are summed over the drivers: 100 + 50. The second write value is 2^64, one more
    // than 64 bits can hold.
    EXPECT_EQ(counters->first, 150u);
    EXPECT_EQ(counters->second, 4096u);  // the value that does not fit is ignored
    EXPECT_FALSE(parseDiskByteCounters("no statistics here"));
    // One counter is enough for a result; the absent one counts as zero.
    EXPECT_EQ(parseDiskByteCounters("\"Bytes (Read)\"=7")->second, 0u);

    constexpr const char* kDiskStats =
        " 259       0 nvme0n1 1000 0 2048 0 500 0 4096 0 0 0 0\n"
        " 259       1 nvme0n1p1 900 0 2000 0 400 0 4000 0 0 0 0\n"
        "   7       0 loop0 10 0 80 0 0 0 0 0 0 0 0\n";
    // Only the named whole disk is counted. Its partition's sectors are part of the same traffic,
    // and adding them would give 4048 instead of 2048 sectors read.
    auto stats = parseDiskStats(kDiskStats, {"nvme0n1"});
    ASSERT_TRUE(stats);
    // The kernel counts in sectors of 512 bytes, whatever the device's own block size.
    EXPECT_EQ(stats->first, 2048u * 512);
    EXPECT_EQ(stats->second, 4096u * 512);
    // A disk that is not found gives no result, rather than counters of zero.
    EXPECT_FALSE(parseDiskStats(kDiskStats, {"sda"}));

    // 2,097,152 bytes in 2 seconds are 1,048,576 per second, which makes the unit 1024 × 1024
    // bytes.
    EXPECT_EQ(diskTransferRateMBs(2097152, 0, 2), 1.0);
    // No time elapsed gives no rate, which avoids a division by zero; neither does a counter that
    // went backwards, as after a reset.
    EXPECT_FALSE(diskTransferRateMBs(2097152, 0, 0));
    EXPECT_FALSE(diskTransferRateMBs(1, 2, 1));

    DiskThroughput throughput;
    auto first = throughput.sample(std::make_pair(0ull, 0ull), 100.0);
    ASSERT_TRUE(first);
    // A rate needs two readings, so the first sample has none, yet it is recorded as 0.0 in the
    // history below.
    EXPECT_FALSE(first->readRate || first->writeRate);
    auto history = throughput.record(first);
    EXPECT_EQ(history->readHistory, std::vector<double>{0.0});
    EXPECT_FALSE(throughput.sample(std::nullopt, 101.0));  // no counters: previous kept
    EXPECT_FALSE(throughput.record(std::nullopt));
    auto second = throughput.sample(std::make_pair(2097152ull, 1048576ull), 102.0);
    // Measured from the reading at 100.0, over 2 seconds. Had the empty sample at 101.0 replaced
    // the time, the rate would be 2.0.
    EXPECT_EQ(second->readRate, 1.0);
    EXPECT_EQ(second->writeRate, 0.5);
    for (int i = 0; i < 61; ++i) history = throughput.record(second);
    // The initial 0.0 and 61 further rates exceed the limit of 60, so the oldest values are
    // dropped and the front is now 1.0.
    EXPECT_EQ(history->readHistory->size(), 60u);
    EXPECT_EQ(history->readHistory->front(), 1.0);
}

}  // namespace
}  // namespace sorvi::status
