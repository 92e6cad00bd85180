/*
 * Builds identities from three kinds of file status and compares them to decide whether an object
 * seen earlier is still the one in its place. Each objectIdentityOf overload picks a kind from its
 * status and hands the raw times to identityOf, so that all of them normalise sizes, times, birth
 * and link digest alike. The comparisons work on a coarser grouping of kinds: isUnchangedSincePlan
 * starts from isSameObject and adds a stricter test for folders. Nothing here keeps state or reads
 * the file system.
 */
#include "core/scan-model/ObjectIdentity.h"

#include "platform/FileInspector.h"
#include "platform/SafeFs.h"
#include "platform/Sha256.h"
#include "platform/TreeEntryStat.h"

namespace sorvi::scan {
namespace {

enum class Shape { Regular, Folder, Link, Other };

// Groups kinds that the file type alone cannot tell apart. The identities made here never carry
// ICloudPlaceholder or PhotoLibrary, so a record with one of those kinds can match a found File or
// Directory only through this grouping.
Shape shapeOf(ScanItemKind kind) {
    switch (kind) {
        case ScanItemKind::File:
        case ScanItemKind::ICloudPlaceholder: return Shape::Regular;
        case ScanItemKind::Directory:
        case ScanItemKind::ApplicationPackage:
        case ScanItemKind::PhotoLibrary: return Shape::Folder;
        case ScanItemKind::SymbolicLink: return Shape::Link;
        case ScanItemKind::Other: break;
    }
    return Shape::Other;
}

// Joins the two parts into one count, so 1 s and 5 ns give 1,000,000,005. Signed 64 bits hold
// about 292 years either side of 1970; beyond that the checked arithmetic gives nothing instead of
// wrapping.
std::optional<std::int64_t> nanosecondsOf(std::int64_t seconds, std::int64_t nanoseconds) {
    std::int64_t total = 0;
    if (__builtin_mul_overflow(seconds, std::int64_t{1'000'000'000}, &total) ||
        __builtin_add_overflow(total, nanoseconds, &total)) {
        return std::nullopt;
    }
    return total;
}

// Compares the ending byte for byte: "Foo.APP" or a path with a trailing slash counts as a plain
// directory. Matching is unaffected, as both kinds are folders to shapeOf.
ScanItemKind folderKind(std::string_view path) {
    return path.ends_with(".app") ? ScanItemKind::ApplicationPackage : ScanItemKind::Directory;
}

struct Instant {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

std::optional<Instant> instantOf(std::optional<std::int64_t> seconds, std::int64_t nanoseconds) {
    if (!seconds) return std::nullopt;
    return Instant{*seconds, nanoseconds};
}

// The birth an identity records (see bornAtNanosecondsOf): the birth time, else for any object
// but a folder the change time.
std::optional<std::int64_t> recordedBirth(ScanItemKind kind, std::optional<Instant> born, std::optional<Instant> changed) {
    // A birth time that is present but out of range gives nothing; it does not fall back to the
    // change time.
    if (born) return nanosecondsOf(born->seconds, born->nanoseconds);
    if (!changed || shapeOf(kind) == Shape::Folder) return std::nullopt;
    return nanosecondsOf(changed->seconds, changed->nanoseconds);
}

// The one place both kinds of status become an identity.
ObjectIdentity identityOf(FileIdentity fileIdentity, ScanItemKind kind, std::int64_t size, Instant modified,
                          std::optional<Instant> born, std::optional<Instant> changed,
                          std::optional<std::string_view> linkTarget, std::optional<std::uint64_t> mount) {
    ObjectIdentity identity;
    identity.fileIdentity = fileIdentity;
    identity.kind = kind;
    identity.logicalSize = size < 0 ? 0 : size;
    // An out-of-range time becomes 0, whereas an out-of-range birth stays empty and is then not
    // compared.
    identity.modifiedAtNanoseconds = nanosecondsOf(modified.seconds, modified.nanoseconds).value_or(0);
    identity.bornAtNanoseconds = recordedBirth(kind, born, changed);
    if (kind == ScanItemKind::SymbolicLink && linkTarget) identity.linkTargetDigest = platform::sha256Hex(*linkTarget);
    identity.mount = mount;
    return identity;
}

}  // namespace

bool isSameObjectKind(ScanItemKind a, ScanItemKind b) { return shapeOf(a) == shapeOf(b); }

bool isSameObject(const ObjectIdentity& recorded, const ObjectIdentity& found) {
    if (recorded.fileIdentity != found.fileIdentity || !isSameObjectKind(recorded.kind, found.kind)) return false;
    // The test is one-sided: a record without a birth skips it, but a recorded birth that the
    // found object lacks counts as a mismatch. The mount below follows the same rule.
    if (recorded.bornAtNanoseconds && recorded.bornAtNanoseconds != found.bornAtNanoseconds) return false;
    if (recorded.mount && recorded.mount != found.mount) return false;
    switch (shapeOf(recorded.kind)) {
        case Shape::Folder: return true;
        // Size and times are not compared for a link; a digest missing on either side makes the
        // answer false.
        case Shape::Link: return recorded.linkTargetDigest && recorded.linkTargetDigest == found.linkTargetDigest;
        case Shape::Regular:
        case Shape::Other: break;
    }
    return recorded.logicalSize == found.logicalSize && recorded.modifiedAtNanoseconds == found.modifiedAtNanoseconds;
}

bool isUnchangedSincePlan(const ObjectIdentity& planned, const ObjectIdentity& found) {
    if (!isSameObject(planned, found)) return false;
    // Files and other objects had size and time compared by isSameObject already, and links their
    // target, so only folders need the further test.
    if (shapeOf(planned.kind) != Shape::Folder) return true;
    return planned.logicalSize == found.logicalSize && planned.modifiedAtNanoseconds == found.modifiedAtNanoseconds;
}

// Unlike the other two overloads, this one always returns an identity: a link without a target
// gets no digest, and isSameObject then refuses it.
ObjectIdentity objectIdentityOf(const platform::FileStamp& stamp, std::string_view path,
                                std::optional<std::string_view> linkTarget) {
    ScanItemKind kind = ScanItemKind::Other;
    switch (stamp.kind) {
        case platform::FileKind::Regular: kind = ScanItemKind::File; break;
        case platform::FileKind::Directory: kind = folderKind(path); break;
        case platform::FileKind::Symlink: kind = ScanItemKind::SymbolicLink; break;
        case platform::FileKind::Other: break;
    }
    return identityOf({stamp.device, stamp.inode}, kind, stamp.size, {stamp.modifiedSeconds, stamp.modifiedNanoseconds},
                      instantOf(stamp.bornSeconds, stamp.bornNanoseconds),
                      instantOf(stamp.changedSeconds, stamp.changedNanoseconds), linkTarget, stamp.mount);
}

std::optional<ObjectIdentity> objectIdentityOf(const platform::FileStatus& status, std::string_view path,
                                               std::optional<std::string_view> linkTarget) {
    // Must come before the return below, which dereferences modifiedSeconds.
    if (!status.modifiedSeconds) return std::nullopt;
    ScanItemKind kind = ScanItemKind::Other;
    switch (status.type) {
        case platform::FileType::Regular: kind = ScanItemKind::File; break;
        case platform::FileType::Directory: kind = folderKind(path); break;
        case platform::FileType::SymbolicLink:
            if (!linkTarget) return std::nullopt;
            kind = ScanItemKind::SymbolicLink;
            break;
        case platform::FileType::Other: break;
    }
    return identityOf({status.device, status.inode}, kind, status.size, {*status.modifiedSeconds, status.modifiedNanoseconds},
                      instantOf(status.bornSeconds, status.bornNanoseconds),
                      instantOf(status.changedSeconds, status.changedNanoseconds), linkTarget, status.mount);
}

std::optional<ObjectIdentity> objectIdentityOf(const platform::TreeEntryStat& status, std::string_view path,
                                               std::optional<std::string_view> linkTarget) {
    ScanItemKind kind = ScanItemKind::Other;
    if (status.isRegularFile()) {
        kind = ScanItemKind::File;
    } else if (status.isDirectory()) {
        kind = folderKind(path);
    } else if (status.isSymbolicLink()) {
        if (!linkTarget) return std::nullopt;
        kind = ScanItemKind::SymbolicLink;
    }
    const auto instant = [](const std::timespec& time) {
        return Instant{static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)};
    };
    return identityOf({status.device, status.inode}, kind, status.logicalBytes, instant(status.modified),
                      status.born ? std::optional(instant(*status.born)) : std::nullopt, instant(status.changed),
                      linkTarget, status.mount);
}

std::optional<std::int64_t> bornAtNanosecondsOf(const platform::TreeEntryStat& status) {
    const auto instant = [](const std::timespec& time) {
        return Instant{static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)};
    };
    // File stands for every non-folder, links included, because recordedBirth only asks whether
    // the kind is a folder. A file without a birth time, changed at 100 s and 5 ns, gives
    // 100,000,000,005; a folder gives nothing.
    return recordedBirth(status.isDirectory() ? ScanItemKind::Directory : ScanItemKind::File,
                         status.born ? std::optional(instant(*status.born)) : std::nullopt, instant(status.changed));
}

}  // namespace sorvi::scan
