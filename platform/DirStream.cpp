/*
 * Reads folder entries straight from getdents64 through a buffer that a stream keeps from one
 * folder to the next. A stream starts from a descriptor, which adopt first checks to be a folder;
 * open and duplicate obtain theirs and pass through that check. After that next() hands out one
 * record per call and refills the buffer when it runs out. The fill level, the offset and the end
 * flag describe the folder now open, so they are cleared together whenever it is closed.
 */
#include "platform/DirStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace sorvi::platform {

namespace {

// Names are read from the kernel in blocks of this size, as the C library's folder streams do.
constexpr std::size_t kDirBufferBytes = 32 << 10;

// One record of getdents64.
struct DirRecord {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    // The name runs on past this one declared byte up to its NUL; length covers the whole record.
    // The fields lie at 0, 8, 16, 18 and 19, so sizeof, which adds padding, must not be used to
    // find the name.
    char name[1];
};

}  // namespace

// The source is left with descriptor -1 and nothing buffered, so its destructor closes nothing and
// its next() answers EBADF.
DirStream::DirStream(DirStream&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_buffer(std::move(other.m_buffer)),
      m_filled(std::exchange(other.m_filled, 0)),
      m_offset(std::exchange(other.m_offset, 0)),
      m_ended(std::exchange(other.m_ended, false)) {}

DirStream& DirStream::operator=(DirStream&& other) noexcept {
    // Without this test a self-move would close the descriptor it is about to take.
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        m_buffer = std::move(other.m_buffer);
        m_filled = std::exchange(other.m_filled, 0);
        m_offset = std::exchange(other.m_offset, 0);
        m_ended = std::exchange(other.m_ended, false);
    }
    return *this;
}

DirStream::~DirStream() { reset(); }

void DirStream::close() noexcept {
    // The member becomes -1 before the call, so a second close() does nothing.
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    // What is left in the buffer belongs to the folder closed.
    m_filled = 0;
    m_offset = 0;
    // Were the flag left set, a stream read to its end would report the next folder given to
    // reuseFor as empty.
    m_ended = false;
}

void DirStream::reset() noexcept {
    close();
    m_buffer.reset();
}

void DirStream::reuseFor(UniqueFd openedFolder) noexcept {
    close();
    m_fd = openedFolder.release();
}

Result<DirStream> DirStream::adopt(UniqueFd fd) {
    if (!fd) return Error::fromErrno(EBADF, "fdopendir");
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return Error::fromErrno(errno, "fdopendir");  // fd closes on return
    if (!S_ISDIR(status.st_mode)) return Error::fromErrno(ENOTDIR, "fdopendir");
    return DirStream(fd.release());  // the stream owns it now
}

DirStream DirStream::adoptOpenedFolder(UniqueFd fd) noexcept { return DirStream(fd.release()); }

Result<DirStream> DirStream::duplicate(int folderFd) {
    UniqueFd copy(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!copy) return Error::fromErrno(errno, "dup");
    // A duplicate shares the file offset; start from the first entry whatever came before.
    if (::lseek(copy.get(), 0, SEEK_SET) < 0) return Error::fromErrno(errno, "lseek");
    return adopt(std::move(copy));
}

Result<DirStream> DirStream::open(const std::string& path, FinalLink finalLink) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (finalLink == FinalLink::Follow ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd) return Error::fromErrno(errno, "open", path);
    auto stream = adopt(std::move(fd));
    // adopt does not know the path, so its error is built again with the path added.
    if (!stream) return Error::fromErrno(stream.error().code, "fdopendir", path);
    return stream;
}

Result<std::optional<DirStream::Entry>> DirStream::next() {
    if (m_fd < 0) return Error::fromErrno(EBADF, "readdir");
    for (;;) {
        if (m_offset >= m_filled) {
            if (m_ended) return std::optional<Entry>();
            if (!m_buffer) m_buffer = std::make_unique_for_overwrite<char[]>(kDirBufferBytes);
            const ssize_t count = ::getdents64(m_fd, m_buffer.get(), kDirBufferBytes);
            if (count < 0) {
                // A folder removed while it is read may say ENOENT: that is its end.
                if (errno == ENOENT) {
                    m_ended = true;
                    // Nothing is buffered here, so the next pass meets the end flag and returns
                    // the empty entry.
                    continue;
                }
                return Error::fromErrno(errno, "readdir");
            }
            if (count == 0) m_ended = true;
            m_filled = static_cast<std::size_t>(count);
            m_offset = 0;
            continue;
        }
        const char* const record = m_buffer.get() + m_offset;
        unsigned short length = 0;
        // Copied out bytewise, since the buffer is plain chars and holds no DirRecord object to
        // read through.
        std::memcpy(&length, record + offsetof(DirRecord, length), sizeof(length));
        if (length == 0) {  // never from the kernel; guards the loop
            m_offset = m_filled;
            m_ended = true;
            continue;
        }
        // Moved on before the name is looked at, so that skipping "." or ".." still makes
        // progress. A 24-byte record at 0 puts the next one at 24.
        m_offset += length;
        const char* const name = record + offsetof(DirRecord, name);
        // Only the exact names "." and ".." are dropped; ".a" and "..a" pass.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const auto type = static_cast<unsigned char>(record[offsetof(DirRecord, type)]);
        return std::optional<Entry>(Entry{std::string_view(name), type});
    }
}

int DirStream::fd() const noexcept { return m_fd; }

Result<std::vector<std::string>> readAllNames(DirStream& stream) {
    std::vector<std::string> names;
    for (;;) {
        auto entry = stream.next();
        if (!entry) return entry.error();
        if (!entry.value()) return names;
        // Copied into a string, because the view dies at the next call of next(). On a read error
        // the names gathered so far are dropped.
        names.emplace_back(entry.value()->name);
    }
}

}  // namespace sorvi::platform
