#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Result.h"

struct statvfs;

namespace sorvi::platform {

// The block figures of one mounted file system, as this project reads them from statvfs.
//
// `totalBlocks` is the space an unprivileged user can have: f_blocks less the blocks the file
// system keeps back for root (f_bfree − f_bavail, 5 % of an ext4 volume by default). Every
// caller shows used = total − available; with the raw f_blocks that "used" would count the
// reserved blocks as used (on a 1 TB ext4 volume some 50 GB that nobody wrote), far above what
// `df` shows. With this total, total − available is exactly df's "Used" (f_blocks − f_bfree)
// and used ÷ total is df's "Use%"; only the size is the usable size rather than the raw one.
struct VolumeBlocks {
    std::uint64_t blockSize = 0;        // f_frsize (f_bsize when a file system leaves it 0)
    std::uint64_t totalBlocks = 0;      // usable by an unprivileged user, see above
    std::uint64_t freeBlocks = 0;       // f_bfree: free, including the blocks reserved for root
    std::uint64_t availableBlocks = 0;  // f_bavail: free and usable by an unprivileged user
    std::optional<std::uint64_t> device{};  // full st_dev of the path; nothing when stat failed

    friend bool operator==(const VolumeBlocks&, const VolumeBlocks&) = default;
};

// Pure: the figures of a statvfs result (device left empty).
[[nodiscard]] VolumeBlocks volumeBlocksFrom(const struct statvfs& figures);

// statvfs and stat of `path`. With a deadline the calls are a bounded call (BoundedCall.h: a
// network mount whose server went away can block them for minutes) and are given up after the
// deadline with ETIMEDOUT; the helper owns its inputs and goes on on its own. Without one they
// run on the caller's thread. A path holding a NUL byte fails with EINVAL. Thread-safe.
[[nodiscard]] Result<VolumeBlocks> probeVolumeBlocks(const std::string& path,
                                                     std::optional<std::chrono::milliseconds> deadline);

// What a byte count that does not fit in 64 bits becomes.
enum class ByteOverflow {
    Absent,    // no figure (a cleanup's capacity sample must not invent one)
    Saturate,  // the 64-bit maximum (a status figure is still shown)
};

// blocks × blockSize in bytes under `overflow`; nothing only with ByteOverflow::Absent.
[[nodiscard]] std::optional<std::int64_t> bytesFromBlocks(std::uint64_t blocks, std::uint64_t blockSize,
                                                          ByteOverflow overflow);

// The space figures of one mounted file system, in bytes (saturated at the 64-bit maximum).
struct VolumeSpace {
    std::int64_t totalBytes = 0;      // usable by an unprivileged user (see VolumeBlocks)
    std::int64_t freeBytes = 0;       // free blocks, including those reserved for root
    std::int64_t availableBytes = 0;  // free blocks an unprivileged user may use
};

[[nodiscard]] VolumeSpace volumeSpaceFrom(const VolumeBlocks& blocks);

// The space of a mount point for the status sampler. A call that can hang runs under the
// deadline of probeVolumeBlocks. Thread-safe.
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
