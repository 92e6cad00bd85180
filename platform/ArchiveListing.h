#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

// Reading archives without handing their names to another program: the archive is opened once
// by us (never following a final link, never blocking on a FIFO or device) and read through
// that descriptor, so a name holding "*", "?" or "[" can never select another file. (A zip's
// entry names come from its last bytes: ZipCentralDirectory.h.) All functions are thread-safe
// and blocking; none writes anything.
namespace sorvi::platform {

// Opens a regular file read-only (O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC). ELOOP for a link,
// EINVAL ("not a regular file") for anything but a regular file.
[[nodiscard]] Result<UniqueFd> openRegularFileForReading(std::string_view path);

// At most the last `maxBytes` bytes of the file open on `fd`. When its size cannot be told, at
// most `maxBytes` from the current position: never more than the cap is read.
[[nodiscard]] Result<std::string> readFileTail(int fd, std::size_t maxBytes);

}  // namespace sorvi::platform
