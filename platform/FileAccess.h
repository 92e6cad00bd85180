#pragma once

#include <string>

namespace sorvi::platform {

// Whether this process may create and remove entries in the folder at `path`
// (access(W_OK | X_OK), links followed). Thread-safe.
[[nodiscard]] bool mayWriteInFolder(const std::string& path);

}  // namespace sorvi::platform
