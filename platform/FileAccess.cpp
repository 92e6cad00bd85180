/*
 * Thin wrappers over access, mkdtemp and fsync that turn a failed call into a plain false or an
 * error with its errno.
 */
#include "platform/FileAccess.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sorvi::platform {

bool mayWriteInFolder(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

Result<std::string> makePrivateFolder(const std::string& parent, std::string_view prefix) {
    std::string pattern = parent + "/" + std::string(prefix) + "XXXXXX";
    // mkdtemp writes the chosen letters over the six X in place, so pattern then holds the real
    // path.
    if (::mkdtemp(pattern.data()) == nullptr) return Error::fromErrno(errno, "mkdtemp", pattern);
    return pattern;
}

Status syncToDisk(std::FILE* file, const std::string& pathForErrors) {
    if (std::fflush(file) != 0) return Error::fromErrno(errno, "fflush", pathForErrors);
    if (::fsync(fileno(file)) != 0) return Error::fromErrno(errno, "fsync", pathForErrors);
    return {};
}

}  // namespace sorvi::platform
