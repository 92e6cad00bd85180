#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ScanItemKind.h"

namespace sorvi::platform {
struct FileStamp;
struct FileStatus;
struct TreeEntryStat;
}  // namespace sorvi::platform

namespace sorvi::scan {

// What tells one file-system object from another that later took its place under the same name
// (and, as a file system reuses inode numbers at once, often its device and inode too): what
// kind of object it is, its birth time where the file system keeps one, and by kind a link's
// target or a regular file's size and time of last change. Recorded when a scan or a plan sees
// the object; compared by isSameObject when a plan is made from a scan, and by
// isUnchangedSincePlan right before a planned object is removed.
struct ObjectIdentity {
    FileIdentity fileIdentity;
    // As the file type tells it: file, directory (applicationPackage for a folder named
    // "….app"), symbolicLink or other.
    ScanItemKind kind = ScanItemKind::Other;
    std::int64_t logicalSize = 0;
    std::int64_t modifiedAtNanoseconds = 0;  // 0 when out of range
    // The birth time. Where the file system keeps none, the time of the object's last status
    // change (ctime) stands in for it, for any object but a folder (bornAtNanosecondsOf); nothing
    // for a folder there, or in a record made before either was kept.
    std::optional<std::int64_t> bornAtNanoseconds{};
    // A link's target as the SHA-256 (lower-case hexadecimal) of its bytes, so that a target
    // that is not UTF-8 can be recorded too; nothing for anything but a link, or when the
    // target could not be read.
    std::optional<std::string> linkTargetDigest{};
    // The mark of the mount the object was read through (platform::TreeEntryStat::mount), which
    // tells apart two file systems that one device number stood for in turn; nothing in a record
    // made before it was kept.
    std::optional<std::uint64_t> mount{};

    friend bool operator==(const ObjectIdentity&, const ObjectIdentity&) = default;
};

// Whether `found`, read from the file system now, is still the object `recorded` describes:
// the same device and inode, the same kind of object (a folder and an application package are
// both folders), the same birth time and the same mount when they were recorded, and then by kind: a link the same
// target (a link recorded without its target is never confirmed); a regular file or any other
// object that is no folder the same size and time of last change. A folder is the same folder
// whatever happened inside it since (caches change while they are cleaned).
[[nodiscard]] bool isSameObject(const ObjectIdentity& recorded, const ObjectIdentity& found);

// Whether `found` is still the object exactly as a cleanup plan recorded it, right before the
// plan removes it: isSameObject, and a folder too must keep its size and time of last change. An
// entry added to or taken from a planned folder since the plan was made changes both, and the
// person approved the folder as it was then: what it holds now was never approved. (Only the
// comparison of a scan with the plan being made lets a folder's contents change: caches change
// while a person reviews them.)
[[nodiscard]] bool isUnchangedSincePlan(const ObjectIdentity& planned, const ObjectIdentity& found);

// Whether two kinds are the same kind of file-system object (both folders, both regular files,
// both links, or both other objects).
[[nodiscard]] bool isSameObjectKind(ScanItemKind a, ScanItemKind b);

// The identity of the object at `path` from its stamp, with the target of a link as read from
// the file system (none: not read). `path` only tells a folder from an application package.
[[nodiscard]] ObjectIdentity objectIdentityOf(const platform::FileStamp& stamp, std::string_view path,
                                              std::optional<std::string_view> linkTarget);
// The same from a status; nothing when the status was read without its times, or for a link
// whose target is not given (an identity that could never confirm anything).
[[nodiscard]] std::optional<ObjectIdentity> objectIdentityOf(const platform::FileStatus& status, std::string_view path,
                                                             std::optional<std::string_view> linkTarget);

// The same from a walk's status (read with statx: platform::readStatusAt and the readers built on
// it, birth and change times included); nothing for a link whose target is not given.
[[nodiscard]] std::optional<ObjectIdentity> objectIdentityOf(const platform::TreeEntryStat& status, std::string_view path,
                                                             std::optional<std::string_view> linkTarget);

// What an identity records as the birth of the object whose status a walk read with statx
// (platform::readStatusAt, and the readers built on it; never a status made from a stat result,
// which has no birth time): its birth time where the file system keeps one.
//
// Where it keeps none, the time of the object's last status change stands in, so that another
// object given the freed inode number (with the same size and its modification time set back)
// is still told apart: the change time cannot be set back, and a new object's is the moment it
// was made. The price, on such file systems only: a file renamed, given a new owner or mode, or
// linked or unlinked under another name since its scan or plan is taken as changed and stays
// (as do the second and later names of one file removed in one go); nothing is ever removed for
// it. A folder gets no stand-in: its change time moves with every entry added or removed
// inside it. Every identity made here (objectIdentityOf) records its birth the same way, so a
// recorded and a found identity always compare like with like.
[[nodiscard]] std::optional<std::int64_t> bornAtNanosecondsOf(const platform::TreeEntryStat& status);

}  // namespace sorvi::scan
