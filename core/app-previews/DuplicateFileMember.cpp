#include "core/app-previews/DuplicateFileMember.h"

#include <algorithm>

namespace sorvi::apppreviews {

DuplicateFileMember DuplicateFileMember::make(std::string path, std::int64_t byteCount,
                                              std::optional<TimePoint> modificationDate,
                                              std::optional<scan::FileIdentity> fileIdentity,
                                              std::optional<scan::APFSStorageEvidence> storage) {
    DuplicateFileMember member;
    member.id = path;
    member.path = std::move(path);
    member.byteCount = std::max<std::int64_t>(byteCount, 0);
    member.modificationDate = modificationDate;
    member.fileIdentity = fileIdentity;
    member.storage = storage;
    return member;
}

std::string DuplicateFileMember::name() const {
    std::string_view text = path;
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    if (text == "/") return "/";
    const std::size_t slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::string DuplicateFileMember::storageIdentityKey() const {
    if (!fileIdentity) {
        return "path:" + path;
    }
    if (!storage || !storage->cloneID) {
        return "inode:" + std::to_string(fileIdentity->device) + ":" + std::to_string(fileIdentity->inode);
    }
    return "clone:" + std::to_string(fileIdentity->device) + ":" + std::to_string(*storage->cloneID);
}

}  // namespace sorvi::apppreviews
