#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/VolumeCapacitySource.h"

namespace sorvi::platform::testing {

// Volumes described by the test, per path. A path with no entry does not exist; statistics
// of such a path fail with ENOENT.
class FakeVolumeCapacitySource final : public VolumeCapacitySource {
public:
    struct Location {
        std::optional<std::string> volumeIdentifier{};
        std::optional<VolumeResourceValues> resourceValues{};
        std::optional<FileSystemStatistics> statistics{};  // nothing: statvfs fails with EIO
    };

    void setLocation(const std::string& path, Location location) { m_locations[path] = std::move(location); }
    void remove(const std::string& path) { m_locations.erase(path); }

    [[nodiscard]] bool exists(const std::string& path) const override;
    [[nodiscard]] std::optional<std::string> volumeIdentifier(const std::string& path) const override;
    [[nodiscard]] std::optional<VolumeResourceValues> resourceValues(const std::string& path) const override;
    [[nodiscard]] Result<FileSystemStatistics> statistics(const std::string& path) const override;

private:
    std::map<std::string, Location> m_locations;
};

}  // namespace sorvi::platform::testing
