#include "platform/DirStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace sorvi::platform {

DirStream::DirStream(DirStream&& other) noexcept : m_dir(std::exchange(other.m_dir, nullptr)) {}

DirStream& DirStream::operator=(DirStream&& other) noexcept {
    if (this != &other) {
        reset();
        m_dir = std::exchange(other.m_dir, nullptr);
    }
    return *this;
}

DirStream::~DirStream() { reset(); }

void DirStream::reset() noexcept {
    if (m_dir != nullptr) ::closedir(std::exchange(m_dir, nullptr));
}

Result<DirStream> DirStream::adopt(UniqueFd fd) {
    if (!fd) return Error::fromErrno(EBADF, "fdopendir");
    DIR* dir = ::fdopendir(fd.get());
    if (dir == nullptr) return Error::fromErrno(errno, "fdopendir");  // fd closes on return
    (void)fd.release();  // the stream owns it now
    return DirStream(dir);
}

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
    if (!stream) return Error::fromErrno(stream.error().code, "fdopendir", path);
    return stream;
}

Result<std::optional<DirStream::Entry>> DirStream::next() {
    if (m_dir == nullptr) return Error::fromErrno(EBADF, "readdir");
    for (;;) {
        errno = 0;
        const dirent* raw = ::readdir(m_dir);
        if (raw == nullptr) {
            if (errno != 0) return Error::fromErrno(errno, "readdir");
            return std::optional<Entry>();
        }
        const char* name = raw->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        return std::optional<Entry>(Entry{std::string_view(name), raw->d_type});
    }
}

int DirStream::fd() const noexcept { return m_dir != nullptr ? ::dirfd(m_dir) : -1; }

Result<std::vector<std::string>> readAllNames(DirStream& stream) {
    std::vector<std::string> names;
    for (;;) {
        auto entry = stream.next();
        if (!entry) return entry.error();
        if (!entry.value()) return names;
        names.emplace_back(entry.value()->name);
    }
}

}  // namespace sorvi::platform
