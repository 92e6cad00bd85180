#include "platform/JsonHistoryFile.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/SafeFs.h"

namespace sorvi::platform {

JsonHistoryFile::JsonHistoryFile(std::string path, std::size_t maximumFileBytes)
    : m_path(std::move(path)), m_maximumFileBytes(maximumFileBytes) {}

Result<std::optional<std::string>> JsonHistoryFile::readText() const {
    auto text = readFileLimited(m_path, m_maximumFileBytes);
    if (!text) {
        if (text.error().code == ENOENT) return std::optional<std::string>{};
        return text.error();
    }
    return std::optional<std::string>(std::move(text).value());
}

Result<FileLock> JsonHistoryFile::lockForWriting() const {
    const std::string folder = parentPath(m_path);
    if (folder.empty()) return Error::fromErrno(EINVAL, "write history", m_path);
    std::error_code madeError;
    std::filesystem::create_directories(folder, madeError);
    if (madeError) return Error::fromErrno(madeError.value(), "create folder", folder);
    return FileLock::acquire(m_path + ".lock");
}

Status JsonHistoryFile::setAside(std::string_view reason) const {
    auto aside = platform::setAside(m_path, reason);
    if (!aside) return aside.error();
    return {};
}

Status JsonHistoryFile::setAsideIfUnusable() const {
    auto stamp = SafeFs::statPath(m_path);  // the entry itself, never what a link names
    if (!stamp) return stamp.error().code == ENOENT ? Status() : Status(stamp.error());
    if (stamp->kind != FileKind::Regular) return setAside("unusable");
    if (stamp->size < 0 || static_cast<std::uint64_t>(stamp->size) > m_maximumFileBytes) return setAside("too-large");
    return {};
}

Status JsonHistoryFile::replace(std::string_view bytes) const { return writeFileAtomically(m_path, bytes, 0600); }

Status JsonHistoryFile::remove() const {
    // The folder as every write reaches it: a data folder that is a link is followed.
    const std::string folderPath = SafeFs::resolvedPath(parentPath(m_path));
    if (folderPath.empty()) return Error::fromErrno(EINVAL, "clear history", m_path);
    if (!SafeFs::statPath(folderPath)) return {};  // no folder, no history
    auto lock = FileLock::acquire(m_path + ".lock");
    if (!lock) return lock.error();
    auto folder = SafeFs::openRoot(folderPath);
    if (!folder) return folder.error();
    const std::string name = lastComponent(m_path);
    auto stamp = SafeFs::statEntry(folder->get(), name);
    if (!stamp) return stamp.error().code == ENOENT ? Status() : Status(stamp.error());
    // Only the regular file found here is removed, by its identity; anything else at the
    // history's place (a folder, a link, …) is kept aside whole, as a write would keep it.
    if (stamp->kind != FileKind::Regular) return setAside("unusable");
    return SafeFs::removeMovedAside(folder->get(), name, stamp.value());
}

}  // namespace sorvi::platform
