/*
 * Writes, reads, locks, renames and creates files and folders so that links, crashes and
 * concurrent processes cannot leave a half-done result under the wanted name. Functions taking a
 * path open it and pass the descriptor to a shared worker; the variants for a held folder accept
 * one plain file name and resolve it only through that folder's descriptor. File types are checked
 * with fstat after opening, so the object checked is the one used. The only state shared between
 * calls is a counter that keeps temporary names apart.
 */
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>
#include <fcntl.h>
#include <stdio.h>  // renameat2 (glibc, _GNU_SOURCE)
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/Paths.h"
#include "platform/WriteAll.h"

namespace sorvi::platform {
namespace {

struct Location {
    std::string folder;
    std::string name;
};

// Refuses what leaves no file name to work with: an empty standardized path or the root folder.
// `operation` only labels the error.
Result<Location> splitFilePath(const std::string& path, const char* operation) {
    const std::string standard = standardizePath(path);
    if (standard.empty() || standard == "/") {
        return Error{EINVAL, operation, path, "needs an absolute path to a file"};
    }
    return Location{parentPath(standard), lastComponent(standard)};
}

// Threads of one process share the pid in a temporary name, so this number is what tells their
// files apart.
std::atomic<unsigned> s_temporaryCounter{0};

}  // namespace

// Resolves the folder's path once; the temporary file, the rename and the flush then all use that
// descriptor.
Status writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    Result<Location> location = splitFilePath(path, "write file");
    if (!location) return location.error();

    UniqueFd folder(::open(location->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return Error::fromErrno(errno, "open", location->folder);
    return writeFileAtomicallyAt(folder.get(), location->name, bytes, mode, location->folder);
}

// Wraps the bytes as a single piece. The array lives on this stack frame, which is enough because
// the pieces are consumed before the call returns.
Status writeFileAtomicallyAt(int folderFd, std::string_view fileName, std::string_view bytes, mode_t mode,
                             std::string_view folderPath) {
    const std::string_view pieces[] = {bytes};
    return writeFileAtomicallyAt(folderFd, fileName, pieces, mode, folderPath);
}

// The order carries the guarantee: create, set the mode, write, flush, close, rename, flush the
// folder. Until the rename, readers see only the old file.
Status writeFileAtomicallyAt(int folderFd, std::string_view fileName, std::span<const std::string_view> pieces,
                             mode_t mode, std::string_view folderPath) {
    const std::string name(fileName);
    const std::string folderText(folderPath);
    // A slash or ".." would let the name lead out of the folder that the caller holds.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return Error{EINVAL, "write file", folderText + "/" + name, "needs a single file name"};
    }
    std::string temporaryName;
    UniqueFd file;
    // A file left by an earlier process with the same pid can occupy a name. Only EEXIST leads to
    // another attempt, with the next number: ".a.json.tmp-4242-0", then ".a.json.tmp-4242-1".
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporaryName = fmt::format(".{}.tmp-{}-{}", name, ::getpid(), s_temporaryCounter.fetch_add(1));
        file.reset(::openat(folderFd, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            mode & 07777));
        if (!file && errno != EEXIST) return Error::fromErrno(errno, "openat", folderText + "/" + temporaryName);
    }
    if (!file) return Error::fromErrno(EEXIST, "openat", folderText + "/" + temporaryName);

    const std::string temporaryPath = folderText + "/" + temporaryName;
    // Takes an Error already built from errno, because the close and unlink here may overwrite
    // errno.
    const auto fail = [&](Error error) -> Status {
        file.reset();
        // Best effort: our own temporary file, after the failure returned below.
        ::unlinkat(folderFd, temporaryName.c_str(), 0);
        return error;
    };

    // The umask has already narrowed the mode given to openat: 0666 under umask 022 created the
    // file as 0644. This restores the exact mode before the file becomes visible under its final
    // name.
    if (::fchmod(file.get(), mode & 07777) != 0) return fail(Error::fromErrno(errno, "fchmod", temporaryPath));
    for (const std::string_view piece : pieces) {
        if (Status status = writeAll(file.get(), piece, temporaryPath); !status) return fail(status.error());
    }
    // The content must reach the disk before the rename; otherwise a crash could leave the new
    // name pointing at missing or partial data.
    if (::fsync(file.get()) != 0) return fail(Error::fromErrno(errno, "fsync", temporaryPath));
    // Closed by hand because close can still report a write error. release() gives up ownership
    // first, so the cleanup in `fail` cannot close the same number again after another thread has
    // been given it.
    if (::close(file.release()) != 0) return fail(Error::fromErrno(errno, "close", temporaryPath));
    if (::renameat(folderFd, temporaryName.c_str(), folderFd, name.c_str()) != 0) {
        return fail(Error::fromErrno(errno, "renameat", folderText + "/" + name));
    }
    // The new name is in place; a failed folder flush is still reported, since durability
    // across a crash is not guaranteed without it.
    if (::fsync(folderFd) == 0) return {};
    if (errno != EBADF) return Error::fromErrno(errno, "fsync", folderText);
    // A folder held as an O_PATH handle (the safe layer's) cannot be flushed itself: flush the
    // same folder through a readable handle opened from it, with no name to resolve.
    const UniqueFd readable(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable || ::fsync(readable.get()) != 0) return Error::fromErrno(errno, "fsync", folderText);
    return {};
}

namespace {
Result<std::string> readOpenedFile(UniqueFd file, const std::string& path, std::size_t maxBytes);

// A single file name of a held folder, opened for reading without following a final link or
// blocking on a FIFO.
Result<UniqueFd> openFileAt(int folderFd, std::string_view fileName, const std::string& path) {
    const std::string name(fileName);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return Error{EINVAL, "open", path, "needs a single file name"};
    }
    UniqueFd file(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) return Error::fromErrno(errno, "open", path);
    return file;
}
}  // namespace

Result<std::string> readFileLimited(const std::string& path, std::size_t maxBytes, FinalLink finalLink) {
    // Concerns the last component only; links among the folders before it are followed in both
    // cases.
    const int noFollow = finalLink == FinalLink::Refuse ? O_NOFOLLOW : 0;
    UniqueFd file(::open(path.c_str(), O_RDONLY | noFollow | O_NONBLOCK | O_CLOEXEC));
    if (!file) return Error::fromErrno(errno, "open", path);
    return readOpenedFile(std::move(file), path, maxBytes);
}

Result<std::string> readFileLimitedAt(int folderFd, std::string_view fileName, std::size_t maxBytes,
                                      std::string_view folderPath) {
    const std::string path = std::string(folderPath) + "/" + std::string(fileName);
    auto file = openFileAt(folderFd, fileName, path);
    if (!file) return file.error();
    return readOpenedFile(std::move(file).value(), path, maxBytes);
}

// Answers false for differing content and keeps errors for files that cannot be opened or read.
Result<bool> fileHoldsAt(int folderFd, std::string_view fileName, std::string_view expected,
                         std::string_view folderPath) {
    const std::string path = std::string(folderPath) + "/" + std::string(fileName);
    auto file = openFileAt(folderFd, fileName, path);
    if (!file) return file.error();
    struct stat info {};
    if (::fstat(file->get(), &info) != 0) return Error::fromErrno(errno, "fstat", path);
    if (!S_ISREG(info.st_mode)) return Error{EINVAL, "open", path, "not a regular file"};
    // A different size settles the answer without reading any content.
    if (static_cast<std::uint64_t>(info.st_size) != expected.size()) return false;
    std::vector<char> chunk(std::size_t{64} * 1024);
    std::size_t compared = 0;
    while (true) {
        const ssize_t got = ::read(file->get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return Error::fromErrno(errno, "read", path);
        }
        // End of file before all expected bytes were matched means that the file shrank after
        // fstat, which counts as different.
        if (got == 0) return compared == expected.size();
        // Anything past the expected end (the file grew since fstat) differs too.
        const auto length = static_cast<std::size_t>(got);
        // The length test comes first so that memcmp never reads past the end of `expected`. With
        // 10 bytes expected and 8 compared, a read of 5 exceeds the remaining 2 and gives false.
        // It also keeps `compared` within the expected size, so the subtraction cannot wrap.
        if (length > expected.size() - compared ||
            std::memcmp(chunk.data(), expected.data() + compared, length) != 0) {
            return false;
        }
        compared += length;
    }
}

namespace {
// Takes over the descriptor and reads to the end of file, not just to the size fstat reported.
// Throughout, the first `filled` bytes of `content` are file data and the rest is padding, cut off
// at the end.
Result<std::string> readOpenedFile(UniqueFd file, const std::string& path, std::size_t maxBytes) {
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return Error::fromErrno(errno, "fstat", path);
    if (!S_ISREG(info.st_mode)) return Error{EINVAL, "open", path, "not a regular file"};
    // Refuses a file already known to be too large before allocating memory for it.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        return Error{EFBIG, "read", path, fmt::format("file is larger than {} bytes", maxBytes)};
    }

    std::string content;
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (true) {
        // Also the way in for a file that reports size 0 yet has content, as many under /proc do:
        // the buffer starts empty, so the probe fetches the first bytes.
        if (filled == content.size()) {
            // The file may have grown since fstat; read on, but never past the limit. A small
            // read first: at the usual end of file it finds nothing, and the content is not
            // regrown (and cleared) to twice its size only to learn that.
            char probe[512];
            const ssize_t more = ::read(file.get(), probe, sizeof probe);
            if (more < 0) {
                if (errno == EINTR) continue;
                return Error::fromErrno(errno, "read", path);
            }
            if (more == 0) break;
            content.append(probe, static_cast<std::size_t>(more));
            filled = content.size();
            if (content.size() > maxBytes) {
                return Error{EFBIG, "read", path, fmt::format("file is larger than {} bytes", maxBytes)};
            }
            // Only `content` grows here; `filled` stays at the real data. A 10000-byte file that
            // gained 100 bytes has 10100 filled and a buffer of 20200. Since the size was just
            // checked, the buffer stays within twice maxBytes or 4096, whichever is larger.
            content.resize(std::max<std::size_t>(content.size() * 2, 4096));
        }
        const ssize_t got = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Error::fromErrno(errno, "read", path);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // Reads into the doubled buffer may carry `filled` beyond the limit before the end of file is
    // met, so the total is checked once more.
    if (filled > maxBytes) return Error{EFBIG, "read", path, fmt::format("file is larger than {} bytes", maxBytes)};
    content.resize(filled);
    return content;
}
}  // namespace

Result<FileLock> FileLock::acquire(const std::string& path, Wait wait) {
    // O_CLOEXEC matters for the lock itself: flock belongs to the open file description, so a
    // program started with an inherited copy would keep the lock held after this object is gone.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return Error::fromErrno(errno, "open lock file", path);
    return lockOpened(std::move(fd), path, wait);
}

Result<FileLock> FileLock::acquireAt(int folderFd, std::string_view fileName, Wait wait, std::string_view folderPath) {
    const std::string name(fileName);
    const std::string path = std::string(folderPath) + "/" + name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return Error{EINVAL, "open lock file", path, "needs a single file name"};
    }
    UniqueFd fd(::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return Error::fromErrno(errno, "open lock file", path);
    return lockOpened(std::move(fd), path, wait);
}

// Shared end of both acquire forms. It owns the descriptor, so an error return closes it and no
// lock outlives a failed call.
Result<FileLock> FileLock::lockOpened(UniqueFd fd, const std::string& path, Wait wait) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Error::fromErrno(errno, "fstat", path);
    if (!S_ISREG(info.st_mode)) return Error{EINVAL, "open lock file", path, "not a regular file"};
    const int operation = LOCK_EX | (wait == Wait::Try ? LOCK_NB : 0);
    // A signal can interrupt a blocking wait; the loop then waits again instead of reporting a
    // failure.
    while (::flock(fd.get(), operation) != 0) {
        if (errno == EINTR) continue;
        return Error::fromErrno(errno, "flock", path);
    }
    return FileLock(std::move(fd));
}

Result<std::string> setAside(const std::string& path, std::string_view reason) {
    return setAside(path, reason, std::chrono::system_clock::now());
}

Result<std::string> setAside(const std::string& path, std::string_view reason,
                             std::chrono::system_clock::time_point now) {
    // The reason becomes part of the new file name: a slash would point into another folder, and a
    // NUL would cut the name short in the system call.
    if (reason.empty() || reason.find('/') != std::string_view::npos || reason.find('\0') != std::string_view::npos) {
        return Error{EINVAL, "set aside", path, "invalid reason"};
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[32];
    // The stamp is exact only to the second, so setting the same path aside twice within one
    // second gives the same base name, which the counter below resolves.
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = fmt::format("{}.{}-{}", path, reason, stamp);

    for (int counter = 1; counter <= 1000; ++counter) {
        const std::string target = counter == 1 ? base : fmt::format("{}-{}", base, counter);
        // RENAME_NOREPLACE joins the check for a free name and the move in one step, so a file
        // created in between by someone else is not overwritten.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return Error::fromErrno(errno, "renameat2", path);
        // The file system cannot rename without replacing: a hard link is just as exclusive.
        if (::link(path.c_str(), target.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return Error::fromErrno(errno, "link", path);
        }
        // The old name goes only after the link exists, so the file has a name at every moment. If
        // this unlink fails, both names remain.
        if (::unlink(path.c_str()) != 0) return Error::fromErrno(errno, "unlink", path);
        return target;
    }
    return Error{EEXIST, "set aside", path, "no free name to set the file aside"};
}

// Walks down from the root, holding the folder reached so far and resolving each component
// relative to it. Renaming or swapping a folder already passed therefore cannot redirect the rest
// of the walk.
Status ensurePrivateDirectory(const std::string& path) {
    const std::string standard = standardizePath(path);
    if (standard.empty()) return Error{EINVAL, "ensure private directory", path, "needs an absolute path"};

    UniqueFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current) return Error::fromErrno(errno, "open", "/");
    std::string reached;
    bool createdLeaf = false;
    std::size_t position = 1;
    while (position < standard.size()) {
        // For "/var/lib/app", position 1 finds the slash at 4 and takes "var", position 5 takes
        // "lib", and position 9 finds no slash, so the length 12 ends "app". Position 13 then
        // stops the loop.
        const std::size_t end = std::min(standard.find('/', position), standard.size());
        const std::string name = standard.substr(position, end - position);
        position = end + 1;
        reached += "/" + name;

        // Reset for each component, so it tells whether this very one was made here, whether or
        // not it is the last. Folders that existed before keep their mode.
        createdLeaf = false;
        // Creating first and accepting EEXIST leaves no gap between a check and the creation.
        // EEXIST does not tell what kind of entry is there; the open below decides that.
        if (::mkdirat(current.get(), name.c_str(), 0700) == 0) {
            createdLeaf = true;
        } else if (errno != EEXIST) {
            return Error::fromErrno(errno, "mkdirat", reached);
        }
        UniqueFd next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            // Saved because the fstatat call below may change errno.
            const int error = errno;
            // With O_DIRECTORY a link is reported as ENOTDIR; look at the entry to say which.
            struct stat entry {};
            const bool isLink = ::fstatat(current.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISLNK(entry.st_mode);
            if (error == ELOOP || isLink) return Error{ELOOP, "ensure private directory", reached, "is a symbolic link"};
            if (error == ENOTDIR) return Error{ENOTDIR, "ensure private directory", reached, "is not a folder"};
            return Error::fromErrno(error, "openat", reached);
        }
        // The umask may have narrowed the mode; a folder we made is exactly 0700.
        if (createdLeaf && ::fchmod(next.get(), 0700) != 0) return Error::fromErrno(errno, "fchmod", reached);
        current = std::move(next);
    }

    struct stat info {};
    if (::fstat(current.get(), &info) != 0) return Error::fromErrno(errno, "fstat", standard);
    // Only the last folder's owner is compared, since ancestors such as "/" usually belong to
    // root. For the path "/" the loop does not run and the root folder itself is tested.
    if (info.st_uid != ::geteuid()) {
        return Error{EPERM, "ensure private directory", standard, "is owned by another user"};
    }
    return {};
}

}  // namespace sorvi::platform
