/*
 * Measures the size and free space of a file system with statvfs and converts block counts to
 * bytes. probeVolumeBlocks runs probeNow either directly or under a deadline, volumeBlocksFrom
 * corrects the total, and volumeSpaceFrom multiplies by the block size. The two functions that
 * return bytes differ only in whether a deadline can apply.
 */
#include "platform/VolumeSpaceProbe.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/BoundedCall.h"

namespace sorvi::platform {
namespace {

Result<VolumeBlocks> probeNow(const std::string& path) {
    struct statvfs figures {};
    int rc = 0;
    // A call interrupted by a signal is repeated; other errors end the probe.
    do {
        rc = ::statvfs(path.c_str(), &figures);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Error::fromErrno(errno, "statvfs", path);
    VolumeBlocks blocks = volumeBlocksFrom(figures);
    struct stat st {};
    // A failing stat is no error here: the figures are still valid and only the device stays
    // empty.
    if (::stat(path.c_str(), &st) == 0) blocks.device = static_cast<std::uint64_t>(st.st_dev);
    return blocks;
}

}  // namespace

VolumeBlocks volumeBlocksFrom(const struct statvfs& figures) {
    VolumeBlocks blocks;
    blocks.blockSize = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
    blocks.freeBlocks = figures.f_bfree;
    blocks.availableBlocks = figures.f_bavail;
    blocks.totalBlocks = figures.f_blocks;
    // Blocks kept back for root are neither used nor available to the user. A file system
    // reporting more available than free blocks, or a reserve above its size, keeps f_blocks.
    if (figures.f_bfree > figures.f_bavail) {
        // With 1000 blocks, 300 free and 250 available, the reserve is 50 and the total 950; total
        // less available is then 700, the same as 1000 - 300.
        const std::uint64_t reserved = figures.f_bfree - figures.f_bavail;
        if (reserved <= figures.f_blocks) blocks.totalBlocks = figures.f_blocks - reserved;
    }
    return blocks;
}

Result<VolumeBlocks> probeVolumeBlocks(const std::string& path, std::optional<std::chrono::milliseconds> deadline) {
    if (path.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "statvfs", path);
    if (!deadline) return probeNow(path);
    // The path is captured by copy because the helper can outlive this call after a timeout; a
    // reference would dangle.
    auto answer = callWithin(*deadline, [path] { return probeNow(path); });
    if (!answer) return Error{ETIMEDOUT, "statvfs", path, "the file system did not answer in time"};
    return *std::move(answer);
}

std::optional<std::int64_t> bytesFromBlocks(std::uint64_t blocks, std::uint64_t blockSize, ByteOverflow overflow) {
    std::int64_t bytes = 0;
    // The builtin checks the exact product against the signed result type, so 2^51 blocks of 4096
    // bytes, which is 2^63, already overflow.
    if (__builtin_mul_overflow(blocks, blockSize, &bytes)) {
        if (overflow == ByteOverflow::Absent) return std::nullopt;
        return std::numeric_limits<std::int64_t>::max();
    }
    return bytes;
}

VolumeSpace volumeSpaceFrom(const VolumeBlocks& blocks) {
    const auto bytes = [&blocks](std::uint64_t count) {
        // Dereferencing without a test relies on Saturate, which gives a value in every case.
        return *bytesFromBlocks(count, blocks.blockSize, ByteOverflow::Saturate);
    };
    return VolumeSpace{bytes(blocks.totalBlocks), bytes(blocks.freeBlocks), bytes(blocks.availableBlocks)};
}

Result<VolumeSpace> statVolumeSpace(const std::string& path) {
    auto blocks = probeVolumeBlocks(path, std::nullopt);
    if (!blocks) return blocks.error();
    return volumeSpaceFrom(*blocks);
}

LinuxVolumeSpaceProbe::LinuxVolumeSpaceProbe(std::chrono::milliseconds deadline) : m_deadline(deadline) {}

Result<VolumeSpace> LinuxVolumeSpaceProbe::space(const std::string& mountPoint, bool mayHang) {
    // Without mayHang the call runs on the caller's thread and has no time limit.
    auto blocks = probeVolumeBlocks(mountPoint, mayHang ? std::optional(m_deadline) : std::nullopt);
    if (!blocks) return blocks.error();
    return volumeSpaceFrom(*blocks);
}

}  // namespace sorvi::platform
