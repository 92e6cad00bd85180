#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/VolumeCapacity.h"
#include "core/system-status/StatusText.h"
#include "core/system-report/SystemReport.h"

namespace sorvi::platform {
class VolumeSpaceProbe;
struct MountInfoTable;
}

namespace sorvi::status {

// What the mount table says about one mount point.
struct MountInfo {
    std::string device;
    std::optional<std::string> fstype;
    friend bool operator==(const MountInfo&, const MountInfo&) = default;
};
using MountTable = std::map<std::string, MountInfo>;

// The text `mount` prints on macOS ("/dev/disk3s5 on /System/Volumes/Data (apfs, local, journaled)").
// A line without " on ", without " (" after it, or not ending in ")" is skipped; a later line
// for the same mount point replaces an earlier one.
[[nodiscard]] MountTable parseMountTable(std::string_view text);

// The same table shape from /proc/self/mountinfo; the later entry for a mount point wins
// (it is the one mounted on top).
[[nodiscard]] MountTable mountTableFromMountInfo(const platform::MountInfoTable& table);

// Which mount points are shown as disks and how they are named.
struct DiskLayout {
    // The volume that holds the user's data, named "Internal Disk" / "内置磁盘".
    std::string dataVolume;
    // Mount points shown as internal besides the data volume.
    std::vector<std::string> internalMounts;
    // Mount points below these prefixes are shown and counted as external.
    std::vector<std::string> externalPrefixes;
    // The name of the fallback disk when no volume is shown.
    std::string fallbackName;

    // "/", "/System/Volumes/Data" and everything under "/Volumes/".
    [[nodiscard]] static DiskLayout macOS();
    // "/" (the data volume), a separate "/home", and removable media under /media, /run/media
    // and /mnt.
    [[nodiscard]] static DiskLayout linux();
};

// A mounted volume as the volume list gives it.
struct VolumeCandidate {
    std::string path;
    std::optional<std::string> volumeName;
    std::optional<bool> removable;
};

// One shown volume, or absent when the layout does not show it.
[[nodiscard]] std::optional<SystemReport::Disk> diskRecord(const VolumeCandidate& volume, const MountTable& mounts,
                                                           const scan::VolumeCapacityReading& figures, const DiskLayout& layout,
                                                           scan::AppResolvedLanguage language);

// Drops duplicates (by mount point, else device, else name; the first stays), drops "/" when
// a separate data volume is listed, and orders internal disks before external ones, each
// group by mount point.
[[nodiscard]] std::vector<SystemReport::Disk> deduplicatedDisks(const std::vector<SystemReport::Disk>& disks,
                                                                const DiskLayout& layout);

// The data volume, else "/", else the first disk, else a placeholder "Macintosh HD" at "/".
[[nodiscard]] SystemReport::Disk primaryDisk(const std::vector<SystemReport::Disk>& disks,
                                             const DiskLayout& layout);

// The disks of this machine: /proc/self/mountinfo text (absent when unreadable) for the mount
// points, the probe for their space (network file systems with a deadline). Never empty: with
// no shown volume, one disk for the volume that holds `homePath`.
[[nodiscard]] std::vector<SystemReport::Disk> diskSnapshot(const std::optional<std::string>& mountInfoText,
                                                           platform::VolumeSpaceProbe& probe, const DiskLayout& layout,
                                                           const std::string& homePath, scan::AppResolvedLanguage language);

// Sums of every block-storage driver's "Bytes (Read)" and "Bytes (Write)" statistics in
// `ioreg -r -c IOBlockStorageDriver` output; absent when neither kind is found.
[[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint64_t>> parseDiskByteCounters(std::string_view text);

// Sums the sectors read and written (× 512 bytes) of the named devices in /proc/diskstats;
// absent when none of them is listed.
[[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint64_t>> parseDiskStats(std::string_view text,
                                                                                    const std::set<std::string>& devices);

// (current − previous) / 2^20 / elapsed; absent when elapsed ≤ 0 or the counter went back.
[[nodiscard]] std::optional<double> diskTransferRateMBs(std::uint64_t currentBytes, std::uint64_t previousBytes,
                                                        double elapsed);

// Disk throughput between samples and its 60-value histories. Thread-safe: the last sample
// and the histories each have their own lock, never held together.
class DiskThroughput {
public:
    // Rates against the previous counters (both absent the first time); absent without counters,
    // in which case the previous counters are kept.
    [[nodiscard]] std::optional<SystemReport::DiskIO> sample(std::optional<std::pair<std::uint64_t, std::uint64_t>> counters,
                                                             double nowSeconds);
    // Appends the rates (0 for an absent one) and answers copies of the newest 60; absent
    // input changes nothing and answers absent.
    [[nodiscard]] std::optional<SystemReport::DiskIOHistory> record(const std::optional<SystemReport::DiskIO>& io);

private:
    struct Last {
        std::uint64_t read = 0;
        std::uint64_t write = 0;
        double at = 0;
    };
    std::mutex m_lastMutex;
    std::optional<Last> m_last;
    std::mutex m_historyMutex;
    std::vector<double> m_readHistory;
    std::vector<double> m_writeHistory;
};

// Appends `value` and keeps the newest `limit` entries.
void appendBounded(std::vector<double>& history, double value, std::size_t limit = 60);

}  // namespace sorvi::status
