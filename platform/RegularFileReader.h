#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Result.h"
#include "platform/TreeEntryStat.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

// Reads one regular file that a scan found, without ever hanging on or following something
// that took its place. The file is opened with O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC:
// a final symbolic link is refused (ELOOP) and a FIFO or device node swapped in for the file
// cannot block the open. The open handle is then examined with fstat, and anything that is not
// a regular file is closed again and refused (EINVAL) before a byte is read. Callers compare
// status() with what they saw before, so the bytes they read belong to the file they meant.
//
// Move-only; one object is used by one thread at a time; the descriptor closes with it.
class RegularFileReader {
public:
    [[nodiscard]] static Result<RegularFileReader> open(std::string_view path);
    // The same for the entry `name` (one component, no "/") of the folder open at `folderFd`:
    // one name looked up instead of a whole path.
    [[nodiscard]] static Result<RegularFileReader> openAt(int folderFd, std::string_view name);

    // fstat of the open handle, taken when it was opened.
    [[nodiscard]] const TreeEntryStat& status() const noexcept { return m_status; }

    // Reads from the current position until `size` bytes arrived or the file ended; returns the
    // count (less than `size` only at the end). EINTR is retried; any other error fails.
    [[nodiscard]] Result<std::size_t> read(char* buffer, std::size_t size);

    // Reads from `offset` bytes after the start until `size` bytes arrived or the file ended,
    // leaving the read position alone; returns the count.
    [[nodiscard]] Result<std::size_t> readAt(char* buffer, std::size_t size, std::int64_t offset);

private:
    RegularFileReader(UniqueFd fd, TreeEntryStat status) : m_fd(std::move(fd)), m_status(status) {}

    UniqueFd m_fd;
    TreeEntryStat m_status;
};

}  // namespace sorvi::platform
