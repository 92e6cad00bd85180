/*
 * Answers questions about the volume holding a path, using stat, a statvfs probe with a deadline
 * and the kernel's mount table. For statistics, probeVolumeBlocks gives the block figures and
 * device number, readMountInfo loads and parses the table, and fileSystemTypeFor picks the type
 * from it. A failed probe is an error, but a failed type lookup only leaves the type name empty.
 * The table is read anew for each such request, so mounts made in between are seen.
 */
#include "platform/VolumeCapacitySource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/VolumeSpaceProbe.h"

namespace sorvi::platform {
namespace {

// Undoes the kernel's octal escapes (\ooo); a backslash not followed by three octal digits
// is kept as it is.
std::string unescape(std::string_view field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound ensures that three characters follow the backslash. For \040 the sum is 0 * 64
        // + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three octal digits reach 511 (\777), which does not fit in a byte; from \400 on the
            // text is kept as written.
            if (value <= 0xFF) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::optional<MountInfoEntry> parseLine(std::string_view line) {
    const auto fields = splitNonEmpty(line, " ");
    // id parent major:minor root mountpoint options [optional…] - type source superoptions
    std::size_t separator = 6;
    // The number of optional fields varies, so the lone "-" is searched for after the six fixed
    // fields. In "25 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" it is at index 7, with the type at
    // 8 and the source at 9.
    while (separator < fields.size() && fields[separator] != "-") {
        ++separator;
    }
    // When no "-" was found, separator equals the field count and the second test refuses the
    // line. The same test requires a type and a source after the "-".
    if (fields.size() < 7 || separator + 3 > fields.size()) {
        return std::nullopt;
    }
    MountInfoEntry entry;
    const std::string_view device = fields[2];
    const auto colon = device.find(':');
    if (!parseWholeNumber(fields[0], entry.mountID) || !parseWholeNumber(fields[1], entry.parentID) ||
        colon == std::string_view::npos || !parseWholeNumber(device.substr(0, colon), entry.major) ||
        !parseWholeNumber(device.substr(colon + 1), entry.minor)) {
        return std::nullopt;
    }
    // Unescaping comes after the split, so an escaped space in a path does not break the field in
    // two.
    entry.root = unescape(fields[3]);
    entry.mountPoint = unescape(fields[4]);
    entry.mountOptions = unescape(fields[5]);
    entry.fileSystemType = unescape(fields[separator + 1]);
    entry.source = unescape(fields[separator + 2]);
    entry.superOptions = separator + 3 < fields.size() ? unescape(fields[separator + 3]) : std::string();
    return entry;
}

}  // namespace

MountInfoTable parseMountInfo(std::string_view text) {
    MountInfoTable table;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // Blank lines are skipped without counting as malformed.
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
            if (auto entry = parseLine(line)) {
                table.entries.push_back(std::move(*entry));
            } else {
                ++table.malformedLines;
            }
        }
        start = end + 1;
    }
    return table;
}

Result<MountInfoTable> readMountInfo(const std::string& procRoot) {
    // "self" is the reading process, so under /proc the table shows the mounts of its own mount
    // namespace.
    const std::string path = procRoot + "/self/mountinfo";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The standard does not require a stream to set errno when opening fails, so ENOENT stands
        // in for zero.
        return Error::fromErrno(errno == 0 ? ENOENT : errno, "open", path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseMountInfo(text.str());
}

std::optional<std::string> fileSystemTypeFor(const MountInfoTable& table, std::uint64_t device, std::string_view path) {
    // st_dev packs both numbers into one value, while mountinfo lists them apart.
    const auto major = static_cast<std::uint32_t>(::major(static_cast<dev_t>(device)));
    const auto minor = static_cast<std::uint32_t>(::minor(static_cast<dev_t>(device)));
    for (auto it = table.entries.rbegin(); it != table.entries.rend(); ++it) {
        if (it->major == major && it->minor == minor) {
            return it->fileSystemType;
        }
    }
    const MountInfoEntry* best = nullptr;
    for (const MountInfoEntry& entry : table.entries) {
        // With mounts at / and /mnt/data, the path /mnt/data/x takes the second, as its mount
        // point is longer. On equal length >= prefers the later entry, which is mounted on top.
        if (isWithin(path, entry.mountPoint) && (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size())) {
            best = &entry;
        }
    }
    return best ? std::optional(best->fileSystemType) : std::nullopt;
}

LinuxVolumeCapacitySource::LinuxVolumeCapacitySource(std::string procRoot, std::chrono::milliseconds statDeadline)
    : m_procRoot(std::move(procRoot)), m_statDeadline(statDeadline) {}

bool LinuxVolumeCapacitySource::exists(const std::string& path) const {
    struct stat st {};
    // stat would see the path only up to an embedded NUL and could answer for a different file, so
    // such a path counts as not existing.
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> LinuxVolumeCapacitySource::volumeIdentifier(const std::string& path) const {
    struct stat st {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return fmt::format("{}", static_cast<std::uint64_t>(st.st_dev));
}

std::optional<VolumeResourceValues> LinuxVolumeCapacitySource::resourceValues(const std::string& /*path*/) const {
    return std::nullopt;
}

Result<FileSystemStatistics> LinuxVolumeCapacitySource::statistics(const std::string& path) const {
    auto blocks = probeVolumeBlocks(path, m_statDeadline);
    if (!blocks) {
        return blocks.error();
    }
    FileSystemStatistics stats;
    stats.blockSize = blocks->blockSize;
    stats.totalBlocks = blocks->totalBlocks;
    stats.availableBlocks = blocks->availableBlocks;
    // The device is empty when stat failed during the probe; the type name then stays "" and the
    // figures are still returned.
    if (blocks->device) {
        if (const auto table = readMountInfo(m_procRoot)) {
            stats.typeName = fileSystemTypeFor(*table, *blocks->device, path).value_or("");
        }
    }
    return stats;
}

const VolumeCapacitySource& systemVolumeCapacitySource() {
    // Built on the first call with the default arguments; the language makes this initialisation
    // thread-safe.
    static const LinuxVolumeCapacitySource source;
    return source;
}

}  // namespace sorvi::platform
