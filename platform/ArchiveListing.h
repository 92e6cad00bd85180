#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

// Reading inside archives without handing their names to another program: the archive is
// opened once by us (never following a final link, never blocking on a FIFO or device) and
// read through that descriptor, so a name holding "*", "?" or "[" can never select another
// file. All functions are thread-safe and blocking; none writes anything.
namespace sorvi::platform {

// Opens a regular file read-only (O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC). ELOOP for a link,
// EINVAL ("not a regular file") for anything but a regular file.
[[nodiscard]] Result<UniqueFd> openRegularFileForReading(std::string_view path);

// The names of the first `limit` entries of the zip archive open on `fd` (read with libarchive,
// from the start of the file; the central directory only when the entries cannot be followed
// from the start). Stops after `limit` names, so a huge archive costs no more than a small one.
// Fails when the data is not a readable zip archive or no entry could be read.
[[nodiscard]] Result<std::vector<std::string>> zipEntryNames(int fd, std::size_t limit);

// At most the last `maxBytes` bytes of the file open on `fd`. When its size cannot be told, at
// most `maxBytes` from the current position: never more than the cap is read.
[[nodiscard]] Result<std::string> readFileTail(int fd, std::size_t maxBytes);

}  // namespace sorvi::platform
