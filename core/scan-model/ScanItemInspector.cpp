/*
 * Turns a path, or a status already read, into a ScanItem, and answers yes-or-no questions about
 * paths: gone, unreadable, under a trash root, or held only in the cloud. inspect() standardises
 * the path, reads its status without following a final link and hands both to fromStatus(), which
 * works out kind, sizes and identity from them; for a link, inspect() then adds the target. The
 * overloads without a FileInspector pass the system's own to the full versions. Failures come back
 * as values: an error, an empty string, false or nothing.
 */
#include "core/scan-model/ScanItemInspector.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include "core/scan-model/ReceiptReason.h"
#include "platform/FileInspector.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"

namespace sorvi::scan {
namespace {

// The lower-cased extension of the last component; a name that only starts with a dot
// (".app") has none.
std::string lowercaseExtension(std::string_view path) {
    const std::string_view name = platform::lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return platform::asciiLowercased(name.substr(dot + 1));
}

// The file type decides first and the name only refines it: a folder "X.APP" is a package, while a
// regular file "x.app" stays a plain file. Unlike the folder extensions, ".icloud" is matched in
// lower case only.
ScanItemKind derivedKind(platform::FileType type, std::string_view path) {
    switch (type) {
    case platform::FileType::SymbolicLink: return ScanItemKind::SymbolicLink;
    case platform::FileType::Directory: {
        const std::string extension = lowercaseExtension(path);
        if (extension == "app") {
            return ScanItemKind::ApplicationPackage;
        }
        if (extension == "photoslibrary") {
            return ScanItemKind::PhotoLibrary;
        }
        return ScanItemKind::Directory;
    }
    case platform::FileType::Regular:
        return platform::lastPathComponent(path).ends_with(".icloud") ? ScanItemKind::ICloudPlaceholder : ScanItemKind::File;
    case platform::FileType::Other: return ScanItemKind::Other;
    }
    return ScanItemKind::Other;
}

// Other is accepted for a file or a folder but not for a link, so a caller cannot hide that an
// object is a symbolic link.
bool kindFits(ScanItemKind kind, platform::FileType type) {
    switch (type) {
    case platform::FileType::Regular:
        return kind == ScanItemKind::File || kind == ScanItemKind::ICloudPlaceholder || kind == ScanItemKind::Other;
    case platform::FileType::Directory:
        return kind == ScanItemKind::Directory || kind == ScanItemKind::ApplicationPackage ||
               kind == ScanItemKind::PhotoLibrary || kind == ScanItemKind::Other;
    case platform::FileType::SymbolicLink: return kind == ScanItemKind::SymbolicLink;
    case platform::FileType::Other: return kind == ScanItemKind::Other;
    }
    return false;
}

}  // namespace

// The empty string is the one failure signal, so callers must test for it before using the result.
// A NUL is refused because system calls would take the path as ending there.
std::string absoluteStandardizedPath(std::string_view path, const platform::FileInspector& files) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return {};
    }
    if (path.front() == '/') {
        return platform::standardizePath(path);
    }
    const auto current = files.currentDirectory();
    if (!current) {
        return {};
    }
    return platform::standardizePath(*current + "/" + std::string(path));
}

platform::Result<ScanItem, ScanItemInspectionError> ScanItemInspector::inspect(const platform::FileInspector& files, std::string_view path,
                                            std::optional<ScanItemID> id, ScanItemSource source,
                                            std::optional<ScanItemKind> kind, DeletionDisposition deletionDisposition,
                                            DeletionRisk risk) {
    const std::string p = absoluteStandardizedPath(path, files);
    if (p.empty()) {
        // No status was asked for, so the error carries the path as it was passed, with EINVAL,
        // which isGone() does not count as gone.
        return ScanItemInspectionError{std::string(path), EINVAL};
    }
    const auto status = files.statNoFollow(p);
    if (!status) {
        return ScanItemInspectionError{p, status.error().code};
    }
    // `p` is copied, not moved, because the link branch below still needs it.
    ScanItem item = fromStatus(p, *status, std::move(id), std::move(source), kind, deletionDisposition, risk);
    if (status->type != platform::FileType::SymbolicLink) return item;
    // A link is known by its target too; one whose target cannot be read records no identity.
    const auto target = files.linkTarget(p);
    if (!target) return item;
    // The item is rebuilt through the ScanItem constructor, so the rules it forces on a link hold
    // for the new item as well.
    ScanItemFields fields = item.fields();
    fields.objectIdentity = objectIdentityOf(*status, p, std::string_view(*target));
    return ScanItem(std::move(fields));
}

ScanItem ScanItemInspector::fromStatus(std::string p, const platform::FileStatus& st, std::optional<ScanItemID> id,
                                       ScanItemSource source, std::optional<ScanItemKind> kind,
                                       DeletionDisposition deletionDisposition, DeletionRisk risk) {
    ScanItemKind finalKind = derivedKind(st.type, p);
    // A requested kind that does not fit is dropped without an error: Directory asked for a
    // regular file leaves the derived kind.
    if (kind && kindFits(*kind, st.type)) {
        finalKind = *kind;
    }

    constexpr std::uint64_t kBlockLimit = std::uint64_t{1} << 54;  // blocks x 512 must fit in int64
    // The largest count let through, 2^54 - 1, gives 2^63 - 512, which still fits; 2^54 would give
    // 2^63. Past the limit both the allocated and the reclaimable bytes are unavailable.
    const std::optional<std::int64_t> allocated =
        st.blocks512 < kBlockLimit ? std::optional(static_cast<std::int64_t>(st.blocks512 * 512)) : std::nullopt;

    ReclaimableBytes reclaimable;
    // Folders are left out before links are counted, since on many file systems a folder's link
    // count reflects its subfolders. The link test comes before the type test, so a regular file
    // of 16 blocks with two names is shared(8192), not an upper bound.
    if (st.type != platform::FileType::Directory && allocated) {
        if (st.linkCount >= 2) {
            reclaimable = ReclaimableBytes::shared(*allocated, SharedAllocationReason::hardLinks(st.linkCount));
        } else if (st.type == platform::FileType::Regular) {
            // A copy-on-write file system may share these blocks with a clone, so removing the
            // file can free less than this.
            reclaimable = ReclaimableBytes::upperBound(*allocated);
        } else {
            reclaimable = ReclaimableBytes::exact(*allocated);
        }
    }

    ScanItemFields f;
    // The id must be made before `p` and `source` are moved away below; for the same reason the
    // identity further down reads f.path.
    f.id = id ? std::move(*id) : ScanItemID::deterministic(source.stableID, p);
    f.path = std::move(p);
    f.fileIdentity = FileIdentity{st.device, st.inode};
    // A link count of 0 is recorded as unknown rather than as a number.
    f.hardLinkCount = st.linkCount == 0 ? std::nullopt : std::optional(st.linkCount);
    f.logicalBytes = st.size >= 0 ? ByteMeasurement::exact(st.size) : ByteMeasurement::unavailable();
    f.allocatedBytes = allocated ? ByteMeasurement::exact(*allocated) : ByteMeasurement::unavailable();
    f.reclaimableBytes = reclaimable;
    f.deletionDisposition = deletionDisposition;
    f.risk = risk;
    f.source = std::move(source);
    f.kind = finalKind;
    f.objectIdentity = objectIdentityOf(st, f.path, std::nullopt);
    return ScanItem(std::move(f));  // forces blocked/protected for a symbolic link
}

// ENOTDIR counts too: a component on the way is no longer a folder, so nothing can be at the path.
bool ScanItemInspectionError::isGone() const noexcept { return errorNumber == ENOENT || errorNumber == ENOTDIR; }

bool ScanItemInspector::isGone(std::string_view path) {
    const auto status = platform::systemFileInspector().statNoFollow(platform::standardizePath(path));
    // The error is read only once the status is known to have failed; a status that can be read
    // answers false.
    return !status && ScanItemInspectionError{std::string(), status.error().code}.isGone();
}

bool ScanItemInspectionError::isUnreadable() const noexcept { return ReceiptReasons::deniesReading(errorNumber); }

bool ScanItemInspector::isUnreadable(std::string_view path) {
    const auto status = platform::systemFileInspector().statNoFollow(platform::standardizePath(path));
    return !status && ScanItemInspectionError{std::string(), status.error().code}.isUnreadable();
}

platform::Result<ScanItem, ScanItemInspectionError> ScanItemInspector::inspect(std::string_view path, std::optional<ScanItemID> id,
                                            ScanItemSource source, std::optional<ScanItemKind> kind,
                                            DeletionDisposition deletionDisposition, DeletionRisk risk) {
    return inspect(platform::systemFileInspector(), path, std::move(id), std::move(source), kind, deletionDisposition,
                   risk);
}

// When the home cannot be standardised, "/Applications" is the only root left.
std::vector<std::string> ScanPathGuard::allowedTrashRoots(std::string_view home, const platform::FileInspector& files) {
    const std::string h = absoluteStandardizedPath(home, files);
    std::vector<std::string> roots;
    if (!h.empty()) {
        roots.push_back(h);
    }
    roots.emplace_back("/Applications");
    if (!h.empty()) {
        // Appended as text: for a home of "/" these read "//Applications" and "//Library",
        // which no standardised path equals or lies below, so "/Library" is never allowed.
        roots.push_back(h + "/Applications");
        roots.push_back(h + "/Library");
    }
    return roots;
}

std::vector<std::string> ScanPathGuard::allowedTrashRoots(std::string_view home) {
    return allowedTrashRoots(home, platform::systemFileInspector());
}

// A path that cannot be standardised is refused before any root is looked at.
bool ScanPathGuard::isTrashAllowed(std::string_view path, std::string_view home, const platform::FileInspector& files) {
    const std::string c = absoluteStandardizedPath(path, files);
    if (c.empty()) {
        return false;
    }
    return liesInTrashRoots(c, allowedTrashRoots(home, files));
}

// `standardPath` must already be standardised, because a ".." in it would be compared as plain
// text. The size test keeps the index in range and asks for at least one character after the
// slash. With the root "/Applications" (13 characters), "/Applications/A" passes, while
// "/ApplicationsX/A" fails because character 13 is "X".
bool ScanPathGuard::liesInTrashRoots(std::string_view standardPath, const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        if (standardPath == root || (standardPath.size() > root.size() + 1 && standardPath.starts_with(root) &&
                                     standardPath[root.size()] == '/')) {
            return true;
        }
    }
    return false;
}

bool ScanPathGuard::isTrashAllowed(std::string_view path, std::string_view home) {
    return isTrashAllowed(path, home, platform::systemFileInspector());
}

// The path is handed on as given, without being standardised.
std::optional<APFSStorageEvidence> APFSStorageEvidence::read(std::string_view path, const platform::FileInspector& files) {
    if (path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto evidence = files.cloneEvidence(std::string(path));
    // One known part is enough; a failed question and an answer with neither part look the same to
    // the caller.
    if (!evidence || (!evidence->cloneID && !evidence->privateBytes)) {
        return std::nullopt;
    }
    return APFSStorageEvidence{evidence->cloneID, evidence->privateBytes};
}

std::optional<APFSStorageEvidence> APFSStorageEvidence::read(std::string_view path) {
    return read(path, platform::systemFileInspector());
}

// False also covers a path that cannot be standardised or read, so it does not prove that the
// contents are on disk. A final link is judged itself, not its target.
bool CloudOnlyFile::isCloudOnly(std::string_view path, const platform::FileInspector& files) {
    const std::string p = absoluteStandardizedPath(path, files);
    if (p.empty()) {
        return false;
    }
    const auto status = files.statNoFollow(p);
    return status.ok() && status->dataless;
}

bool CloudOnlyFile::isCloudOnly(std::string_view path) { return isCloudOnly(path, platform::systemFileInspector()); }

}  // namespace sorvi::scan
