#pragma once

#include <dirent.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

// Owns one open folder stream (a `DIR*` and the descriptor under it); move-only; closes both on
// destruction. The one place that opens, reads and closes folder streams: code elsewhere lists
// folders through this type or through the listing helpers built on it. Not thread-safe: one
// stream is read by one thread at a time.
class DirStream {
public:
    // One name of the folder. `name.data()` is NUL-terminated, so it can go straight to an
    // `*at` call; both fields stay valid only until the next call to `next()`.
    struct Entry {
        std::string_view name;
        unsigned char type = DT_UNKNOWN;  // d_type: DT_UNKNOWN when the file system does not say
    };

    enum class FinalLink { Refuse, Follow };

    DirStream() = default;
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DirStream(DirStream&& other) noexcept;
    DirStream& operator=(DirStream&& other) noexcept;
    ~DirStream();

    // Reads the folder open at `fd` from its current position, taking ownership of `fd`: it is
    // closed on failure too (ENOTDIR when it is not a folder).
    [[nodiscard]] static Result<DirStream> adopt(UniqueFd fd);
    // A stream over the open folder `folderFd`, which stays open for the caller. The stream
    // works on a duplicate descriptor and starts from the first entry; the duplicate shares the
    // file position with `folderFd`, so read through one at a time.
    [[nodiscard]] static Result<DirStream> duplicate(int folderFd);
    // Opens the folder at `path`; a final symbolic link is refused unless `Follow`.
    [[nodiscard]] static Result<DirStream> open(const std::string& path, FinalLink finalLink = FinalLink::Refuse);

    // The next name, never "." or ".."; nothing at the end; the readdir error (with errno) when
    // the folder cannot be read further.
    [[nodiscard]] Result<std::optional<Entry>> next();

    // The descriptor under the stream, for `*at` calls on its entries; owned by the stream.
    [[nodiscard]] int fd() const noexcept;
    [[nodiscard]] bool valid() const noexcept { return m_dir != nullptr; }
    explicit operator bool() const noexcept { return valid(); }

private:
    explicit DirStream(DIR* dir) noexcept : m_dir(dir) {}
    void reset() noexcept;

    DIR* m_dir = nullptr;
};

// Every name of a stream, read to the end (never "." or ".."), in the order the folder gives.
[[nodiscard]] Result<std::vector<std::string>> readAllNames(DirStream& stream);

}  // namespace sorvi::platform
