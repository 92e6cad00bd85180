#include "platform/WriteAll.h"

#include <cerrno>

#include <unistd.h>

namespace sorvi::platform {

Status writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return Error::fromErrno(errno, "write", path);
        }
        // write() of a non-empty buffer that writes nothing would loop for ever.
        if (written == 0) return Error::fromErrno(EIO, "write", path);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace sorvi::platform
