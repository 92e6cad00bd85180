/*
 * Reads an open file at given offsets, reports its sizes and frees ranges inside it. open hands
 * the descriptor to a UniqueFd, and the other methods work on that descriptor rather than on the
 * path, so a later rename does not redirect them. System call failures come back as errno values
 * in the Result or Status.
 */
#include "platform/RandomAccessFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace sorvi::platform {

Result<RandomAccessFile> RandomAccessFile::open(const std::string& path, Access access) {
    // c_str() would end at an embedded NUL, so the call would open a different, shorter path.
    if (path.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "open", path);
    const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Error::fromErrno(errno, "open", path);
    return RandomAccessFile(UniqueFd(fd));
}

Result<std::size_t> RandomAccessFile::readAt(void* buffer, std::size_t length, std::int64_t offset) const {
    if (offset < 0) return Error::fromErrno(EINVAL, "pread");
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        // pread leaves the descriptor's own file position alone; after a short read the next pass
        // resumes at offset + done.
        const ssize_t n = ::pread(m_fd.get(), bytes + done, length - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error::fromErrno(errno, "pread");
        }
        // End of file is no error: reading 64 bytes at offset 80 of a 100-byte file returns 20.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

Result<OpenFileFigures> RandomAccessFile::figures() const {
    struct stat st{};
    if (::fstat(m_fd.get(), &st) != 0) return Error::fromErrno(errno, "fstat");
    // st_blocks counts 512-byte units whatever the file system's block size, so a sparse file can
    // occupy less than its length.
    return OpenFileFigures{static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_blocks) * 512};
}

Result<std::uint64_t> RandomAccessFile::fileSystemBlockSize() const {
    struct statfs figures{};
    if (::fstatfs(m_fd.get(), &figures) != 0) return Error::fromErrno(errno, "fstatfs");
    return static_cast<std::uint64_t>(figures.f_bsize);
}

Status RandomAccessFile::punchHole(std::int64_t offset, std::int64_t length) const {
    if (offset < 0 || length <= 0) return Error::fromErrno(EINVAL, "fallocate");
    int rc = 0;
    do {
        // The kernel accepts PUNCH_HOLE only together with KEEP_SIZE; the range then reads as
        // zeros and the file's length stays.
        rc = ::fallocate(m_fd.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Error::fromErrno(errno, "fallocate");
    return {};
}

Status RandomAccessFile::sync() const {
    if (::fsync(m_fd.get()) != 0) return Error::fromErrno(errno, "fsync");
    return {};
}

}  // namespace sorvi::platform
