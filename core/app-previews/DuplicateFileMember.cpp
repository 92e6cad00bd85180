#include "core/app-previews/DuplicateFileMember.h"

#include <algorithm>

#include "platform/Paths.h"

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

std::string DuplicateFileMember::name() const { return std::string(platform::lastPathComponent(path)); }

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
