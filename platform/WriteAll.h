#pragma once

#include <string>
#include <string_view>

#include "platform/Result.h"

namespace sorvi::platform {

// Writes every byte of `bytes` to `fd`, resuming after short writes and EINTR. A failure is
// Error{errno, "write", path}; what was written before it stays written.
[[nodiscard]] Status writeAll(int fd, std::string_view bytes, const std::string& path);

}  // namespace sorvi::platform
