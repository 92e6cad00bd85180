/*
 * Opens a file for reading after proving on the descriptor itself that it is a regular one, and
 * reads a bounded piece from its end. Both kinds of tail read share one loop, which retries
 * interrupted calls and gathers short reads until the window is full or the file ends.
 */
#include "platform/ArchiveListing.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvi::platform {

namespace {

// With an offset, pread leaves the descriptor's own position alone; without one, read starts at
// that position and moves it.
Result<std::string> archiveReadUpTo(int fd, std::size_t maxBytes, std::optional<off_t> offset) {
    std::string data(maxBytes, '\0');
    std::size_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = offset ? ::pread(fd, data.data() + done, maxBytes - done, *offset + static_cast<off_t>(done))
                                 : ::read(fd, data.data() + done, maxBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Error::fromErrno(errno, offset ? "pread" : "read");
        // The file may end before the window is full, so the result can be shorter than asked.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

}  // namespace

Result<UniqueFd> openRegularFileForReading(std::string_view path) {
    const std::string owned(path);
    if (owned.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "open", owned);
    const int fd = ::open(owned.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Error::fromErrno(errno, "open", owned);
    UniqueFd owner(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error::fromErrno(errno, "fstat", owned);
    if (!S_ISREG(st.st_mode)) return Error{EINVAL, "open", owned, "not a regular file"};
    return owner;
}

Result<std::string> readFileTail(int fd, std::size_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // With maxBytes 300, a file of 1000 bytes gives window 300 at offset 700; one of 200 bytes
        // gives window 200 at offset 0.
        const auto window = static_cast<std::size_t>(std::min<std::uint64_t>(size, maxBytes));
        return archiveReadUpTo(fd, window, static_cast<off_t>(size - window));
    }
    return archiveReadUpTo(fd, maxBytes, std::nullopt);
}

}  // namespace sorvi::platform
