/*
 * Opens a file by path or folder entry and yields a reader only once the open descriptor proves to
 * be a regular file. Both ways in meet in openAt. The two read loops share the descriptor, but
 * only read moves its position, so readAt can be mixed into a sequential pass.
 */
#include "platform/RegularFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/FileTimes.h"
#include "platform/TerminatedPath.h"

namespace sorvi::platform {

namespace {

constexpr int kReaderFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace

Result<RegularFileReader> RegularFileReader::open(std::string_view path) {
    return openAt(AT_FDCWD, path);
}

Result<RegularFileReader> RegularFileReader::openAt(int folderFd, std::string_view name) {
    const TerminatedPath text(name);
    // A NUL would cut the name short at the system call: "a\0b" would open "a". Slashes pass only
    // with AT_FDCWD, which open uses for whole paths.
    if (text.holdsNul() || (folderFd != AT_FDCWD && name.find('/') != std::string_view::npos)) {
        return Error::fromErrno(EINVAL, "open", text.text());
    }
    UniqueFd fd(::openat(folderFd, text.c_str(), kReaderFlags));
    if (!fd) {
        return Error::fromErrno(errno, "open", text.text());
    }
    TreeEntryStat status;
    // The empty name with AT_EMPTY_PATH examines the descriptor itself, so a rename after the open
    // cannot mix two files.
    if (const int error = readStatusAt(fd.get(), "", AT_EMPTY_PATH, status); error != 0) {
        return Error::fromErrno(error, "fstat", text.text());
    }
    if (!status.isRegularFile()) {
        return Error::fromErrno(EINVAL, "open", text.text());
    }
    return RegularFileReader(std::move(fd), status);
}

Result<std::size_t> RegularFileReader::read(char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = ::read(m_fd.get(), buffer + filled, size - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            // Bytes already read are dropped from the result, though the position has moved past
            // them.
            return Error::fromErrno(errno, "read");
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

Result<std::size_t> RegularFileReader::readAt(char* buffer, std::size_t size, std::int64_t offset) {
    if (offset < 0) return Error::fromErrno(EINVAL, "pread");
    std::size_t filled = 0;
    while (filled < size) {
        // With offset 100 and 6 bytes filled, the next call reads at 106.
        const ssize_t count = ::pread(m_fd.get(), buffer + filled, size - filled,
                                      static_cast<off_t>(offset) + static_cast<off_t>(filled));
        if (count < 0) {
            if (errno == EINTR) continue;
            return Error::fromErrno(errno, "pread");
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

}  // namespace sorvi::platform
