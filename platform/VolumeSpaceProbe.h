#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/Result.h"

namespace sorvi::platform {

// The space figures of one mounted file system, in bytes.
struct VolumeSpace {
    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;       // free blocks, including those reserved for root
    std::int64_t availableBytes = 0;  // free blocks an unprivileged user may use
};

// statvfs of a mount point. A call that can hang (a network mount whose server is gone) runs
// on a helper thread and is given up after `deadline` with ETIMEDOUT; the helper thread is
// left to finish on its own and then exits. Thread-safe.
class VolumeSpaceProbe {
public:
    virtual ~VolumeSpaceProbe() = default;
    [[nodiscard]] virtual Result<VolumeSpace> space(const std::string& mountPoint, bool mayHang) = 0;
};

class LinuxVolumeSpaceProbe final : public VolumeSpaceProbe {
public:
    explicit LinuxVolumeSpaceProbe(std::chrono::milliseconds deadline = std::chrono::milliseconds(1500));
    [[nodiscard]] Result<VolumeSpace> space(const std::string& mountPoint, bool mayHang) override;

private:
    std::chrono::milliseconds m_deadline;
};

// statvfs on the caller's thread (for a local file system).
[[nodiscard]] Result<VolumeSpace> statVolumeSpace(const std::string& path);

}  // namespace sorvi::platform
