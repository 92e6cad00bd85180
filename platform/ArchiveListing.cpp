#include "platform/ArchiveListing.h"

#include "platform/ArchiveLibrary.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvi::platform {

namespace {

struct ArchiveReaderRelease {
    const ArchiveCalls* calls = nullptr;
    void operator()(archive* reader) const noexcept { calls->readFree(reader); }
};

Result<std::string> archiveReadUpTo(int fd, std::size_t maxBytes, std::optional<off_t> offset) {
    std::string data(maxBytes, '\0');
    std::size_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = offset ? ::pread(fd, data.data() + done, maxBytes - done, *offset + static_cast<off_t>(done))
                                 : ::read(fd, data.data() + done, maxBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Error::fromErrno(errno, offset ? "pread" : "read");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

}  // namespace

Result<UniqueFd> openRegularFileForReading(std::string_view path) {
    const std::string owned(path);
    if (owned.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "open", owned);
    const int fd = ::open(owned.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Error::fromErrno(errno, "open", owned);
    UniqueFd owner(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error::fromErrno(errno, "fstat", owned);
    if (!S_ISREG(st.st_mode)) return Error{EINVAL, "open", owned, "not a regular file"};
    return owner;
}

namespace {

// Reads up to `limit` names from the archive on `fd` with one zip reader: the streaming reader
// walks the local headers from the start and stops after `limit` of them, so its cost does not
// grow with the archive; the seekable reader indexes the whole central directory first, so it is
// kept for the archives the streaming reader cannot follow.
enum class ZipReaderKind { Streaming, Seekable };

Result<std::vector<std::string>> zipNamesWith(int fd, std::size_t limit, ZipReaderKind kind) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return Error::fromErrno(errno, "lseek");
    const Result<const ArchiveCalls*> loaded = archiveCalls();
    if (!loaded) return loaded.error();
    const ArchiveCalls& calls = *loaded.value();
    std::unique_ptr<archive, ArchiveReaderRelease> reader(calls.readNew(), ArchiveReaderRelease{&calls});
    if (!reader) return Error::make("archive_read_new", "out of memory");
    if (kind == ZipReaderKind::Seekable) {
        calls.supportZipSeekable(reader.get());
    } else {
        calls.supportZipStreamable(reader.get());
    }
    if (calls.openFd(reader.get(), fd, 64 * 1024) != ARCHIVE_OK) {
        const char* text = calls.errorString(reader.get());
        return Error::make("archive_read_open_fd", text ? text : "not a zip archive");
    }
    std::vector<std::string> names;
    archive_entry* entry = nullptr;
    while (names.size() < limit) {
        const int status = calls.nextHeader(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            if (!names.empty()) break;
            const char* text = calls.errorString(reader.get());
            return Error::make("archive_read_next_header", text ? text : "unreadable entry");
        }
        if (const char* name = calls.entryPathname(entry); name && *name) names.emplace_back(name);
    }
    if (names.empty()) return Error::make("archive_read_next_header", "no entries");
    return names;
}

}  // namespace

Result<std::vector<std::string>> zipEntryNames(int fd, std::size_t limit) {
    auto streamed = zipNamesWith(fd, limit, ZipReaderKind::Streaming);
    if (streamed) return streamed;
    return zipNamesWith(fd, limit, ZipReaderKind::Seekable);
}

Result<std::string> readFileTail(int fd, std::size_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        const auto window = static_cast<std::size_t>(std::min<std::uint64_t>(size, maxBytes));
        return archiveReadUpTo(fd, window, static_cast<off_t>(size - window));
    }
    return archiveReadUpTo(fd, maxBytes, std::nullopt);
}

}  // namespace sorvi::platform
