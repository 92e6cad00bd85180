#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

// Replaces the file at `path` (absolute) with `bytes` so that a reader sees either the old or
// the new content, never a mix, even after a crash: the bytes go to a new temporary file in the
// same folder (O_CREAT|O_EXCL|O_NOFOLLOW), are flushed with fsync, renamed over `path`, and the
// folder is flushed too. The file gets exactly `mode` (the umask does not apply). A symbolic
// link at `path` is replaced by the file, never followed. On failure the temporary file is
// removed and `path` is untouched. Not a lock: writers that can meet must hold a FileLock.
[[nodiscard]] Status writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);

// The same for the file `fileName` (one component) of a folder the caller holds open (also as an
// O_PATH handle, such as the safe layer's located parent): the
// temporary file and the rename both go through `folderFd`, so a folder swapped for a link
// after it was opened cannot redirect the write. `folderPath` only names it in errors.
[[nodiscard]] Status writeFileAtomicallyAt(int folderFd, std::string_view fileName, std::string_view bytes,
                                           mode_t mode, std::string_view folderPath);
// The same for content given as pieces, written one after the other: a file of megabytes made
// of parts already in memory is not first copied into one buffer.
[[nodiscard]] Status writeFileAtomicallyAt(int folderFd, std::string_view fileName,
                                           std::span<const std::string_view> pieces, mode_t mode,
                                           std::string_view folderPath);

// Whether a symbolic link as the last component of a path is refused or followed.
enum class FinalLink { Refuse, Follow };

// Reads a whole regular file of at most `maxBytes`. Refuses, without blocking, a symbolic link
// (ELOOP; unless `finalLink` is Follow, for files a user may keep as a link to elsewhere, such as
// a configuration managed by a dotfile tool), a FIFO, device or folder (EINVAL, "not a regular
// file") and a larger file (EFBIG). A missing file gives Error::code == ENOENT so callers can
// tell "never written" from "broken".
[[nodiscard]] Result<std::string> readFileLimited(const std::string& path, std::size_t maxBytes,
                                                  FinalLink finalLink = FinalLink::Refuse);
// The same for `fileName` (one component) of a held folder; a final link is always refused.
[[nodiscard]] Result<std::string> readFileLimitedAt(int folderFd, std::string_view fileName, std::size_t maxBytes,
                                                    std::string_view folderPath);
// Whether `fileName` (one component) of a held folder holds exactly `expected`, compared as it
// is read in small pieces, so a file of megabytes is checked without a copy of it. Refuses what
// readFileLimitedAt refuses (a final link, anything but a regular file), with its errors.
[[nodiscard]] Result<bool> fileHoldsAt(int folderFd, std::string_view fileName, std::string_view expected,
                                       std::string_view folderPath);

// An exclusive flock(2) on a lock file, held while the object lives (move-only). The lock file
// is created with mode 0600 if missing, a symbolic link is refused, and the file is left in
// place on release. Locks exclude other processes and also other FileLock objects of this
// process (each holds its own open file description).
class FileLock {
public:
    enum class Wait { Block, Try };

    // Wait::Try fails at once with Error::code == EWOULDBLOCK when someone else holds the lock.
    [[nodiscard]] static Result<FileLock> acquire(const std::string& path, Wait wait = Wait::Block);
    // The lock file `fileName` (one component) of a held folder.
    [[nodiscard]] static Result<FileLock> acquireAt(int folderFd, std::string_view fileName, Wait wait,
                                                    std::string_view folderPath);

    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() = default;

    [[nodiscard]] bool held() const noexcept { return m_fd.valid(); }
    // Releases the lock early (closing the descriptor releases it).
    void release() noexcept { m_fd.reset(); }

private:
    explicit FileLock(UniqueFd fd) noexcept : m_fd(std::move(fd)) {}
    [[nodiscard]] static Result<FileLock> lockOpened(UniqueFd fd, const std::string& path, Wait wait);
    UniqueFd m_fd;
};

// Moves a file that cannot be used (corrupt, unreadable) out of the way without losing it:
// renames `path` to "<path>.<reason>-<UTC time>" such as "settings.json.corrupt-20261213T190102Z",
// adding "-2", "-3", … when that name is taken; never replaces an existing file. `reason` must be
// a non-empty name fragment without "/". Returns the new path.
[[nodiscard]] Result<std::string> setAside(const std::string& path, std::string_view reason);
[[nodiscard]] Result<std::string> setAside(const std::string& path, std::string_view reason,
                                           std::chrono::system_clock::time_point now);

// Makes sure the absolute folder `path` exists and is ours: missing components are created with
// mode 0700; every component is opened one by one without following links, so a symbolic link
// or a non-folder anywhere in the path is refused (ELOOP / ENOTDIR); the leaf must be owned by
// the effective user (EPERM otherwise).
[[nodiscard]] Status ensurePrivateDirectory(const std::string& path);

}  // namespace sorvi::platform
