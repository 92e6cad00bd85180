#pragma once

#include <map>
#include <string>

#include "platform/VolumeSpaceProbe.h"

namespace sorvi::platform::testing {

// Answers the figures set per mount point; any other mount point fails with ENOENT.
class FakeVolumeSpaceProbe final : public VolumeSpaceProbe {
public:
    std::map<std::string, Result<VolumeSpace>> answers;

    [[nodiscard]] Result<VolumeSpace> space(const std::string& mountPoint, bool /*mayHang*/) override {
        auto found = answers.find(mountPoint);
        if (found == answers.end()) return Error::fromErrno(2, "statvfs", mountPoint);
        return found->second;
    }
};

}  // namespace sorvi::platform::testing
