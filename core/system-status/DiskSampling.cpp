/*
 * Turns mount listings, volume capacities and raw disk counters into the disk part of a status
 * report. diskSnapshot leads the first half: it parses the mount text, lets diskRecord decide
 * which volumes to show, probes their space, and hands the records to deduplicatedDisks for
 * merging and sorting. For throughput, a parser yields total bytes read and written,
 * DiskThroughput::sample turns the change since its previous call into rates, and record adds
 * those rates to bounded histories. The previous counters and the histories are kept between
 * calls, each under its own mutex.
 */
#include "core/system-status/DiskSampling.h"

#include <algorithm>
#include <regex>

#include "core/scan-model/UnicodeTrim.h"
#include "platform/FileSystemKinds.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/VolumeCapacitySource.h"
#include "platform/VolumeSpaceProbe.h"

namespace sorvi::status {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

scan::VolumeCapacityReading figuresFrom(const platform::Result<platform::VolumeSpace>& space) {
    // A failed probe or a non-positive total gives an empty reading, so the volume can still be
    // listed, just without measured figures.
    if (!space || space->totalBytes <= 0) return {};
    return scan::VolumeCapacityReading::of(space->totalBytes, space->availableBytes);
}

}  // namespace

// Reads lines shaped like "/dev/disk3s5 on /System/Volumes/Data (apfs, local)". Here " on " is
// found at 12 and " (" at 36, so the device is the first 12 characters, the mount point is the 20
// from 16, and the type is the first non-empty option, "apfs". Lines without this shape are
// skipped.
MountTable parseMountTable(std::string_view text) {
    MountTable table;
    for (std::string_view line : platform::splitNonEmpty(text, "\n")) {
        const auto on = line.find(" on ");
        if (on == std::string_view::npos) continue;
        const auto open = line.find(" (", on + 4);
        if (open == std::string_view::npos || line.back() != ')') continue;
        MountInfo info;
        info.device = std::string(line.substr(0, on));
        const std::string mountPoint(line.substr(on + 4, open - (on + 4)));
        const std::string_view options = line.substr(open + 2, line.size() - 1 - (open + 2));
        std::size_t pos = 0;
        while (pos <= options.size()) {
            std::size_t comma = options.find(',', pos);
            if (comma == std::string_view::npos) comma = options.size();
            const std::string_view piece = options.substr(pos, comma - pos);
            if (!piece.empty()) {
                info.fstype = scan::trimUnicode(piece);
                break;
            }
            pos = comma + 1;
        }
        // A later line for the same mount point replaces the earlier one.
        table.insert_or_assign(mountPoint, std::move(info));
    }
    return table;
}

MountTable mountTableFromMountInfo(const platform::MountInfoTable& table) {
    MountTable mounts;
    for (const auto& entry : table.entries) {
        // Entries are taken in table order and the last one wins, so the map describes the mount
        // lying on top when several share a mount point.
        mounts.insert_or_assign(entry.mountPoint, MountInfo{entry.source, entry.fileSystemType});
    }
    return mounts;
}

// The values are positional: data volume, internal mounts, external prefixes, fallback name. User
// data sits on a volume of its own here, so "/" is only an additional internal mount.
DiskLayout DiskLayout::macOS() { return DiskLayout{"/System/Volumes/Data", {"/"}, {"/Volumes/"}, "Macintosh HD"}; }

DiskLayout DiskLayout::linux() {
    return DiskLayout{"/", {"/home"}, {"/media/", "/run/media/", "/mnt/"}, "Macintosh HD"};
}

std::optional<SystemReport::Disk> diskRecord(const VolumeCandidate& volume, const MountTable& mounts,
                                             const scan::VolumeCapacityReading& figures, const DiskLayout& layout,
                                             scan::AppResolvedLanguage language) {
    const std::string& path = volume.path;
    const bool isData = path == layout.dataVolume;
    bool external = false;
    // The path must be longer than the prefix: "/mnt/usb" is external, while "/mnt/" itself is
    // not.
    for (const std::string& prefix : layout.externalPrefixes) external |= startsWith(path, prefix) && path.size() > prefix.size();
    const bool internal = isData || std::find(layout.internalMounts.begin(), layout.internalMounts.end(), path) !=
                                        layout.internalMounts.end();
    // Volumes outside the layout yield no record; diskSnapshot relies on this to filter mounts
    // before probing them.
    if (!internal && !external) return std::nullopt;

    SystemReport::Disk disk;
    disk.mount = path;
    if (auto found = mounts.find(path); found != mounts.end()) {
        disk.device = found->second.device;
        disk.fstype = found->second.fstype;
    }
    disk.total = figures.total;
    disk.used = figures.used;
    disk.usedPercent = figures.usedPercent;
    if (isData) {
        disk.name = scan::LocalizedText{"内置磁盘", "Internal Disk"}.in(language);
    } else {
        disk.name = volume.volumeName ? *volume.volumeName : path;
    }
    // A matching prefix settles the matter; the removable flag counts only for internal paths, and
    // an unknown flag means not external.
    disk.external = external ? true : volume.removable.value_or(false);
    return disk;
}

std::vector<SystemReport::Disk> deduplicatedDisks(const std::vector<SystemReport::Disk>& disks,
                                                  const DiskLayout& layout) {
    // When the data volume is separate and present, "/" is dropped in its favour. In a layout
    // whose data volume is "/" itself, this must stay false or the main disk would vanish.
    const bool hasData = layout.dataVolume != "/" &&
                         std::any_of(disks.begin(), disks.end(), [&](const auto& d) { return d.mount == layout.dataVolume; });
    std::set<std::string> seen;
    std::vector<SystemReport::Disk> kept;
    for (const SystemReport::Disk& disk : disks) {
        if (hasData && disk.mount == "/") continue;
        const std::string key = disk.id();  // a disk with no name of any kind matches no other
        // The first record with a given id is kept, later ones are discarded.
        if (!seen.insert(key).second) continue;
        kept.push_back(disk);
    }
    // Internal disks come first, then mount points in byte order: "/", "/home", "/mnt/usb".
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        const bool aExternal = a.external.value_or(false);
        const bool bExternal = b.external.value_or(false);
        if (aExternal != bExternal) return !aExternal;
        return a.mount.value_or("") < b.mount.value_or("");
    });
    return kept;
}

// Prefers the data volume, then "/", then the first disk in the list. An empty list gives a
// placeholder without figures, so callers always get a disk.
SystemReport::Disk primaryDisk(const std::vector<SystemReport::Disk>& disks, const DiskLayout& layout) {
    for (const auto& disk : disks) {
        if (disk.mount == layout.dataVolume) return disk;
    }
    for (const auto& disk : disks) {
        if (disk.mount == "/") return disk;
    }
    if (!disks.empty()) return disks.front();
    SystemReport::Disk placeholder;
    placeholder.name = "Macintosh HD";
    placeholder.mount = "/";
    return placeholder;
}

std::vector<SystemReport::Disk> diskSnapshot(const std::optional<std::string>& mountInfoText,
                                             platform::VolumeSpaceProbe& probe, const DiskLayout& layout,
                                             const std::string& homePath, scan::AppResolvedLanguage language) {
    // Absent text acts as an empty table, which leads straight to the fallback below.
    const platform::MountInfoTable table = mountInfoText ? platform::parseMountInfo(*mountInfoText) : platform::MountInfoTable{};
    const MountTable mounts = mountTableFromMountInfo(table);
    std::vector<SystemReport::Disk> records;
    std::set<std::string> probed;
    for (const platform::MountInfoEntry& line : table.entries) {
        if (!probed.insert(line.mountPoint).second) continue;
        VolumeCandidate candidate{line.mountPoint, std::nullopt, std::nullopt};
        // This can't throw, because the map was built from the same entries. It gives the topmost
        // mount even when the current line is an earlier one.
        const MountInfo& top = mounts.at(line.mountPoint);
        // Only shown volumes are probed: statvfs of a dead network mount is never started needlessly.
        if (!diskRecord(candidate, mounts, {}, layout, language)) continue;
        // The data volume is exempt, so a root on a virtual file system is still reported.
        if (line.mountPoint != layout.dataVolume && platform::isVirtualFileSystemName(top.fstype.value_or(""))) continue;
        auto space = probe.space(line.mountPoint, platform::isNetworkFileSystemName(top.fstype.value_or("")));
        if (auto disk = diskRecord(candidate, mounts, figuresFrom(space), layout, language)) records.push_back(*disk);
    }
    auto disks = deduplicatedDisks(records, layout);
    if (!disks.empty()) return disks;

    SystemReport::Disk fallback;
    fallback.name = layout.fallbackName;
    fallback.mount = "/";
    // With no listed volume, the space of the volume holding the home folder stands in for the
    // main disk.
    const scan::VolumeCapacityReading figures = figuresFrom(probe.space(homePath, false));
    fallback.total = figures.total;
    fallback.used = figures.used;
    fallback.usedPercent = figures.usedPercent;
    return {fallback};
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> parseDiskByteCounters(std::string_view text) {
    const std::string subject(text);
    // Adds up the matches of one pattern, skipping numbers that don't parse. Both calls share the
    // found flag, so one counter alone is enough for a result and the other total is then 0.
    auto sum = [&subject](const std::regex& pattern, bool& found) {
        std::uint64_t total = 0;
        for (auto it = std::sregex_iterator(subject.begin(), subject.end(), pattern); it != std::sregex_iterator(); ++it) {
            if (auto value = parseUnsigned((*it)[1].str())) {
                total += *value;
                found = true;
            }
        }
        return total;
    };
    bool found = false;
    const std::uint64_t read = sum(std::regex(R"re("Bytes \(Read\)"=(\d+))re"), found);
    const std::uint64_t write = sum(std::regex(R"re("Bytes \(Write\)"=(\d+))re"), found);
    if (!found) return std::nullopt;
    return std::make_pair(read, write);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> parseDiskStats(std::string_view text,
                                                                      const std::set<std::string>& devices) {
    std::uint64_t read = 0;
    std::uint64_t write = 0;
    bool found = false;
    for (std::string_view line : platform::splitNonEmpty(text, "\n")) {
        const auto fields = platform::splitNonEmpty(line, " ");
        // Field 2 is the device name, 5 the sectors read and 9 the sectors written. Names must
        // match exactly; passing both a disk and its partitions would count the same traffic
        // twice.
        if (fields.size() < 10 || devices.count(std::string(fields[2])) == 0) continue;
        auto sectorsRead = parseUnsigned(fields[5]);
        auto sectorsWritten = parseUnsigned(fields[9]);
        if (!sectorsRead || !sectorsWritten) continue;
        // The kernel counts in 512-byte units whatever the device's own sector size: 2048 sectors
        // are 1048576 bytes.
        read += *sectorsRead * 512;
        write += *sectorsWritten * 512;
        found = true;
    }
    if (!found) return std::nullopt;
    return std::make_pair(read, write);
}

std::optional<double> diskTransferRateMBs(std::uint64_t currentBytes, std::uint64_t previousBytes, double elapsed) {
    // The negated test also rejects a NaN interval. A counter that went down, as after a reset,
    // has no usable difference, and the unsigned subtraction would wrap. Otherwise 10485760 bytes
    // in 2 seconds give 5.0.
    if (!(elapsed > 0) || currentBytes < previousBytes) return std::nullopt;
    return static_cast<double>(currentBytes - previousBytes) / 1048576.0 / elapsed;
}

std::optional<SystemReport::DiskIO> DiskThroughput::sample(std::optional<std::pair<std::uint64_t, std::uint64_t>> counters,
                                                           double nowSeconds) {
    // Missing counters leave the stored sample alone, so the next rate averages over the longer
    // interval.
    if (!counters) return std::nullopt;
    SystemReport::DiskIO io;
    std::lock_guard lock(m_lastMutex);
    if (m_last) {
        const double elapsed = nowSeconds - m_last->at;
        io.readRate = diskTransferRateMBs(counters->first, m_last->read, elapsed);
        io.writeRate = diskTransferRateMBs(counters->second, m_last->write, elapsed);
    }
    // Stored even when no rate came out, so the first call sets the baseline and a counter reset
    // costs just one reading. Times must come from the same clock across calls.
    m_last = Last{counters->first, counters->second, nowSeconds};
    return io;
}

std::optional<SystemReport::DiskIOHistory> DiskThroughput::record(const std::optional<SystemReport::DiskIO>& io) {
    if (!io) return std::nullopt;
    std::lock_guard lock(m_historyMutex);
    // An absent rate is recorded as 0.0, so both histories grow by one value per call and stay
    // aligned.
    appendBounded(m_readHistory, io->readRate.value_or(0.0));
    appendBounded(m_writeHistory, io->writeRate.value_or(0.0));
    return SystemReport::DiskIOHistory{m_readHistory, m_writeHistory};
}

void appendBounded(std::vector<double>& history, double value, std::size_t limit) {
    history.push_back(value);
    // Drops the oldest values: with a limit of 3, adding 4 to {1, 2, 3} leaves {2, 3, 4}.
    if (history.size() > limit) history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(limit));
}

}  // namespace sorvi::status
