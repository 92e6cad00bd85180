#include "platform/VolumeSpaceProbe.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <future>
#include <limits>
#include <memory>
#include <thread>

namespace sorvi::platform {
namespace {

std::int64_t clampedProduct(unsigned long long blocks, unsigned long long size) {
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    if (size != 0 && blocks > kMax / size) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(blocks * size);
}

}  // namespace

Result<VolumeSpace> statVolumeSpace(const std::string& path) {
    struct statvfs st {};
    int rc;
    do {
        rc = ::statvfs(path.c_str(), &st);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Error::fromErrno(errno, "statvfs", path);
    const unsigned long long unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
    VolumeSpace space;
    space.totalBytes = clampedProduct(st.f_blocks, unit);
    space.freeBytes = clampedProduct(st.f_bfree, unit);
    space.availableBytes = clampedProduct(st.f_bavail, unit);
    return space;
}

LinuxVolumeSpaceProbe::LinuxVolumeSpaceProbe(std::chrono::milliseconds deadline) : m_deadline(deadline) {}

Result<VolumeSpace> LinuxVolumeSpaceProbe::space(const std::string& mountPoint, bool mayHang) {
    if (!mayHang) return statVolumeSpace(mountPoint);
    auto promise = std::make_shared<std::promise<Result<VolumeSpace>>>();
    auto future = promise->get_future();
    std::thread([promise, mountPoint] { promise->set_value(statVolumeSpace(mountPoint)); }).detach();
    if (future.wait_for(m_deadline) != std::future_status::ready) {
        return Error{ETIMEDOUT, "statvfs", mountPoint, "the file system did not answer in time"};
    }
    return future.get();
}

}  // namespace sorvi::platform
