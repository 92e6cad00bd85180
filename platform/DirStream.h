#pragma once

#include <dirent.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

// Owns one open folder stream (the descriptor and a buffer of the names read from it with
// getdents64); move-only; closes the descriptor on destruction. The one place that opens, reads
// and closes folder streams: code elsewhere lists folders through this type or through the listing
// helpers built on it. Not thread-safe: one stream is read by one thread at a time.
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
    // closed on failure too (ENOTDIR when it is not a folder). `fd` was opened close-on-exec, as
    // every handle in this program is; the stream does not set the flag again.
    [[nodiscard]] static Result<DirStream> adopt(UniqueFd fd);
    // As adopt, for a handle opened with O_DIRECTORY (which only a folder opens with): it is not
    // examined again. A walk enters thousands of folders; each check is a system call.
    [[nodiscard]] static DirStream adoptOpenedFolder(UniqueFd fd) noexcept;
    // A stream over the open folder `folderFd`, which stays open for the caller. The stream
    // works on a duplicate descriptor and starts from the first entry; the duplicate shares the
    // file position with `folderFd`, so read through one at a time.
    [[nodiscard]] static Result<DirStream> duplicate(int folderFd);
    // Opens the folder at `path`; a final symbolic link is refused unless `Follow`.
    [[nodiscard]] static Result<DirStream> open(const std::string& path, FinalLink finalLink = FinalLink::Refuse);

    // Reads the folder open at `openedFolder` (opened with O_DIRECTORY, as for
    // adoptOpenedFolder) from its current position from now on, closing the folder read so far.
    // The read buffer is kept: a walk that reads folder after folder through one stream asks for
    // its memory once, not at every folder.
    void reuseFor(UniqueFd openedFolder) noexcept;
    // Closes the folder now (next() then fails with EBADF), keeping the buffer for reuseFor.
    void close() noexcept;

    // The next name, never "." or ".."; nothing at the end (a folder removed while read ends
    // there too); the read error (with errno) when the folder cannot be read further.
    [[nodiscard]] Result<std::optional<Entry>> next();

    // The descriptor under the stream, for `*at` calls on its entries; owned by the stream.
    [[nodiscard]] int fd() const noexcept;
    [[nodiscard]] bool valid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return valid(); }

private:
    explicit DirStream(int fd) noexcept : m_fd(fd) {}
    void reset() noexcept;

    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;  // allocated at the first read, kept until destruction
    std::size_t m_filled = 0;          // bytes of m_buffer the last read gave
    std::size_t m_offset = 0;          // where the next record in m_buffer starts
    bool m_ended = false;
};

// Every name of a stream, read to the end (never "." or ".."), in the order the folder gives.
[[nodiscard]] Result<std::vector<std::string>> readAllNames(DirStream& stream);

}  // namespace sorvi::platform
