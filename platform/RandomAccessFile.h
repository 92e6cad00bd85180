#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

// What fstat says about an open file.
struct OpenFileFigures {
    std::int64_t size = 0;            // st_size
    std::int64_t allocatedBytes = 0;  // st_blocks × 512
};

// One open file read and changed at byte offsets, for code that works on a file format in place
// (the editor chat database's pages). Reads never move the file position (pread), so one object
// may be read from several threads at once; the other calls are safe from any thread too, but a
// caller that changes the file must order its own writes. Move-only; closes on destruction.
//
// Closing a descriptor drops every POSIX record lock this process holds on the file, including
// those of other descriptors (SQLite's among them): whoever opens a file that a library also
// keeps open must make sure no other user in the process holds a lock when this object closes.
class RandomAccessFile {
public:
    enum class Access : std::uint8_t { ReadOnly, ReadWrite };

    // open(2) with O_CLOEXEC; a final symbolic link is followed like any program opening a file
    // by name would. A path with a NUL byte fails with EINVAL.
    [[nodiscard]] static Result<RandomAccessFile> open(const std::string& path, Access access);

    // Takes an open descriptor over (the object closes it).
    explicit RandomAccessFile(UniqueFd fd) noexcept : m_fd(std::move(fd)) {}

    [[nodiscard]] int descriptor() const noexcept { return m_fd.get(); }

    // Reads up to `length` bytes at `offset`, retrying short reads and EINTR until the length is
    // read or the file ends. The count read (less than `length` only at end of file) or the
    // errno of a failing pread.
    [[nodiscard]] Result<std::size_t> readAt(void* buffer, std::size_t length, std::int64_t offset) const;

    [[nodiscard]] Result<OpenFileFigures> figures() const;

    // The file system's block size (f_bsize of fstatfs): the unit in which holes release space.
    [[nodiscard]] Result<std::uint64_t> fileSystemBlockSize() const;

    // Gives the blocks of [offset, offset + length) back to the file system without changing the
    // file's length (fallocate PUNCH_HOLE | KEEP_SIZE); the range then reads as zeros. Partial
    // blocks at either end are zeroed rather than released, so callers align the range to
    // fileSystemBlockSize(). EOPNOTSUPP on file systems without holes.
    [[nodiscard]] Status punchHole(std::int64_t offset, std::int64_t length) const;

    // fsync: the file's data and metadata reach stable storage.
    [[nodiscard]] Status sync() const;

private:
    UniqueFd m_fd;
};

}  // namespace sorvi::platform
