/*
 * Makes a temporary folder in shared memory, but only when that lies on a different device than
 * the folder `near`. Failing that, the object stays without a folder instead of throwing from
 * these checks.
 */
#include "platform/testing/OtherDeviceDir.h"

#include <sys/stat.h>

#include <stdexcept>

namespace sorvi::testing {

namespace {

constexpr const char* kSharedMemory = "/dev/shm";

}  // namespace

OtherDeviceDir::OtherDeviceDir(const std::string& near, std::string_view prefix) {
    struct stat shared {};
    struct stat here {};
    // The device numbers are compared last, once both stat calls have filled their structures.
    if (::stat(kSharedMemory, &shared) != 0 || !S_ISDIR(shared.st_mode) || ::stat(near.c_str(), &here) != 0 ||
        shared.st_dev == here.st_dev) {
        return;
    }
    try {
        m_dir.emplace(prefix, kSharedMemory);
    } catch (const std::runtime_error&) {
        m_dir.reset();  // not writable here: unavailable
    }
}

const std::string& OtherDeviceDir::path() const noexcept {
    static const std::string none;
    return m_dir ? m_dir->path() : none;
}

// Check available() first: without a folder, path() is empty and "a" becomes "/a".
std::string OtherDeviceDir::operator/(std::string_view relative) const { return path() + "/" + std::string(relative); }

void OtherDeviceDir::writeFile(std::string_view relative, std::string_view content) const {
    if (!m_dir) throw std::runtime_error("no folder on another device");
    m_dir->writeFile(relative, content);
}

}  // namespace sorvi::testing
