/*
 * Reads text files and link targets below a root folder, /proc or any other. ProcReader adds its
 * stored root and leaves opening and reading to readRootedText; both paths are built by joinRoot,
 * and failures come back as errors carrying the full path.
 */
#include "platform/ProcReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/UniqueFd.h"

namespace sorvi::platform {
namespace {

// Joins with exactly one slash: "/proc/" and "//stat" give "/proc/stat". An empty root becomes
// "/".
std::string joinRoot(const std::string& root, std::string_view relative) {
    std::string path = root;
    if (path.empty() || path.back() != '/') path += '/';
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    path += relative;
    return path;
}

}  // namespace

Result<std::string> readRootedText(const std::string& root, std::string_view relative, std::size_t maxBytes) {
    const std::string path = joinRoot(root, relative);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return Error::fromErrno(errno, "open", path);
    std::string text;
    char buffer[8192];
    while (text.size() < maxBytes) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Error::fromErrno(errno, "read", path);
        }
        if (got == 0) break;
        // A read may bring more than the cap leaves room for: with a cap of 4096, 5000 bytes read
        // are cut to 4096.
        text.append(buffer, std::min(static_cast<std::size_t>(got), maxBytes - text.size()));
    }
    return text;
}

ProcReader::ProcReader(std::string root) : m_root(std::move(root)) {}

Result<std::string> ProcReader::read(std::string_view relative, std::size_t maxBytes) const {
    return readRootedText(m_root, relative, maxBytes);
}

Result<std::string> ProcReader::readLink(std::string_view relative) const {
    const std::string path = joinRoot(m_root, relative);
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0) return Error::fromErrno(errno, "readlink", path);
        // readlink cuts silently, so a completely filled buffer may hold a partial target and is
        // retried at double size, up to 65536 bytes.
        if (static_cast<std::size_t>(got) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(got));
        if (buffer.size() >= (1u << 16)) return Error::fromErrno(ENAMETOOLONG, "readlink", path);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace sorvi::platform
