/*
 * Answers volume questions from a map of paths that the test fills. Lookups match the whole path
 * string and do not search parent folders, so a path below a known one needs its own entry. An
 * empty optional can mean an unknown path or an entry without that value; `exists` and the error
 * from `statistics` tell the two apart.
 */
#include "platform/testing/FakeVolumeCapacitySource.h"

#include <cerrno>

namespace sorvi::platform::testing {

bool FakeVolumeCapacitySource::exists(const std::string& path) const { return m_locations.contains(path); }

std::optional<std::string> FakeVolumeCapacitySource::volumeIdentifier(const std::string& path) const {
    const auto it = m_locations.find(path);
    return it == m_locations.end() ? std::nullopt : it->second.volumeIdentifier;
}

std::optional<VolumeResourceValues> FakeVolumeCapacitySource::resourceValues(const std::string& path) const {
    const auto it = m_locations.find(path);
    return it == m_locations.end() ? std::nullopt : it->second.resourceValues;
}

Result<FileSystemStatistics> FakeVolumeCapacitySource::statistics(const std::string& path) const {
    const auto it = m_locations.find(path);
    if (it == m_locations.end()) {
        return Error::fromErrno(ENOENT, "statvfs", path);
    }
    // The path is known here, so the error differs from the ENOENT above.
    if (!it->second.statistics) {
        return Error::fromErrno(EIO, "statvfs", path);
    }
    return *it->second.statistics;
}

}  // namespace sorvi::platform::testing
