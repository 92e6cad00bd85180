#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Result.h"

// Small file-system calls that have no header of their own. Thread-safe.
namespace sorvi::platform {

// Whether this process may create and remove entries in the folder at `path`
// (access(W_OK | X_OK), links followed).
[[nodiscard]] bool mayWriteInFolder(const std::string& path);

// A new folder `parent`/`prefix`XXXXXX made with mkdtemp: mode 0700, owned by this user, a
// name no one else can have taken. Returns its path.
[[nodiscard]] Result<std::string> makePrivateFolder(const std::string& parent, std::string_view prefix);

// Flushes a stdio stream and its file to permanent storage (fflush, then fsync).
[[nodiscard]] Status syncToDisk(std::FILE* file, const std::string& pathForErrors);

}  // namespace sorvi::platform
