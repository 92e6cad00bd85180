#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

// The one safe file-system layer for every removal and move of user data.
//
// Everything here is relative to open directory handles: a root is opened once, the path
// below it is walked without ever following a symbolic link (openat2 with RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS, or a component-by-component openat with
// O_NOFOLLOW where openat2 is missing), the identity of the final entry is checked on its
// directory entry (and, for a folder about to be emptied, on the handle it is emptied through),
// and only then is it unlinked or renamed relative to its parent handle. A concurrent swap of
// any component for a symbolic link makes the operation fail instead of reaching outside the
// root.
//
// Error codes (Error::code) that callers may rely on:
//   EINVAL  also: a rename that must replace nothing refused by a file system that offers no
//           such rename (FUSE file systems: sshfs, rclone, bindfs), its message
//           kNoSafeRenameMessage
//   ENOENT  the entry (or a folder on the way to it) does not exist
//   ELOOP   a symbolic link was met where a real file or folder was expected
//   ENOTDIR a component on the way is not a folder
//   EXDEV   the operation would cross onto another device or mount
//   ESTALE  the entry exists but is not the object that was expected (identity changed)
//   EINVAL  the relative path is not a plain path below the root ("..", empty components)
// plus whatever errno the failing system call set.
//
// All functions are thread-safe and blocking; they keep no state apart from the process-wide
// resolver switch below.
namespace sorvi::platform {

// The message of a rename refused because the file system cannot rename without replacing.
inline constexpr std::string_view kNoSafeRenameMessage = "this disk cannot move an entry without the risk of replacing another";

enum class FileKind : std::uint8_t { Regular, Directory, Symlink, Other };

// What a file-system object looked like at one moment: enough to tell whether the object
// found later under the same name is still the same one, unchanged.
struct FileStamp {
    std::uint64_t device = 0;  // full 64-bit st_dev
    std::uint64_t inode = 0;
    FileKind kind = FileKind::Other;
    std::int64_t size = 0;     // st_size as the kernel reports it
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // The birth time, where the file system keeps one (statx); nothing where it does not. The
    // same object always reads the same, while another one given the freed inode number does not.
    std::optional<std::int64_t> bornSeconds{};
    std::int64_t bornNanoseconds = 0;
    // The last change of the object's status (ctime): where no birth time is kept, what tells the
    // object from another that later took its inode number (scan::objectIdentityOf). Nothing in
    // a stamp put together by hand.
    std::optional<std::int64_t> changedSeconds{};
    std::int64_t changedNanoseconds = 0;
    // The mount the object was read through (TreeEntryStat::mount), compared by the identity
    // made of the stamp (scan::objectIdentityOf); nothing in a stamp put together by hand.
    std::optional<std::uint64_t> mount{};

    // The same object, unchanged: every field but the change time and the mount, which moves when the object
    // itself is renamed or given another link (the moves and removals here rename an object and
    // then check it is still the one they meant).
    friend bool operator==(const FileStamp& a, const FileStamp& b) noexcept {
        return a.device == b.device && a.inode == b.inode && a.kind == b.kind && a.size == b.size &&
               a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds &&
               a.bornSeconds == b.bornSeconds && a.bornNanoseconds == b.bornNanoseconds;
    }
};

// How paths below a root are walked. Automatic uses openat2 and falls back to the component
// walk when the kernel lacks it (ENOSYS); ComponentWalk forces the fallback, and with it the
// way such older kernels tell mounts apart (tests use it to cover both paths).
enum class ResolveMode : std::uint8_t { Automatic, ComponentWalk };

// An entry located below a root: its parent folder held open (an O_PATH handle), its name in
// that folder and its stamp read without following a link.
struct LocatedEntry {
    UniqueFd parent;
    std::string name;
    FileStamp stamp;
};

struct RemovalFailure {
    std::string relativePath;  // below the removed entry; "" for the entry itself
    Error error;
};

// The outcome of a removal that got past the identity check. `failures` keeps the first
// kMaxReportedFailures problems; `failureCount` counts all of them.
struct RemovalReport {
    static constexpr std::size_t kMaxReportedFailures = 32;

    std::int64_t removedFiles = 0;        // everything that is not a folder, links included
    std::int64_t removedDirectories = 0;
    std::int64_t failureCount = 0;
    std::vector<RemovalFailure> failures;

    // True when the entry itself is gone.
    bool entryRemoved = false;
    [[nodiscard]] bool complete() const noexcept { return entryRemoved && failureCount == 0; }
};

struct RemoveOptions {
    // Folders nested deeper than this below the removed entry are left in place and
    // reported. Each level costs memory for its listing, not a descriptor.
    std::size_t maxDepth = 100000;
    // At most this many folders of the current path are held open (at least 2); the others
    // are opened again, identity-checked, when the walk climbs back to them.
    std::size_t maxOpenFolders = 64;
};

class SafeFs {
public:
    SafeFs() = delete;

    // Process-wide resolver switch; the default is Automatic.
    static void setResolveMode(ResolveMode mode) noexcept;
    [[nodiscard]] static ResolveMode resolveMode() noexcept;
    // Whether the kernel answered openat2 (false after an ENOSYS, or before the first use).
    [[nodiscard]] static bool openat2Available() noexcept;

    // Opens an absolute folder path as a root handle (O_PATH | O_DIRECTORY | O_NOFOLLOW).
    // The last component must be a real folder, not a link to one; links in the components
    // above it are followed, as the caller chose the root.
    [[nodiscard]] static Result<UniqueFd> openRoot(std::string_view absolutePath);

    // Opens the absolute folder `absolutePath`, which lies at or below the absolute folder
    // `boundary` (both standard paths), as a root handle: the boundary itself is opened with its
    // links followed (the caller chose it: a home may itself be a link), every component below
    // it without following any link and without leaving it. So a folder named
    // inside a home is never reached through a link that leads out of the home. EINVAL for a
    // path outside the boundary, ELOOP for a link on the way.
    [[nodiscard]] static Result<UniqueFd> openRootBelow(std::string_view boundary, std::string_view absolutePath);
    // The stamp of the entry `absolutePath`, strictly below `boundary`, reached as openRootBelow
    // reaches its parent (no link below the boundary followed, its last component not followed
    // either: a link is stamped as a link).
    [[nodiscard]] static Result<FileStamp> statBelow(std::string_view boundary, std::string_view absolutePath);

    // Opens the folder at `relativePath` below `rootFd` (O_PATH), refusing links anywhere on
    // the way and any escape from the root. An empty path gives a new handle on the root.
    [[nodiscard]] static Result<UniqueFd> openDirectoryBeneath(int rootFd, std::string_view relativePath);

    // Opens the folder at `relativePath` below `rootFd` for reading its entries (O_RDONLY);
    // otherwise as openDirectoryBeneath.
    [[nodiscard]] static Result<UniqueFd> openReadableDirectoryBeneath(int rootFd, std::string_view relativePath);

    // Locates `relativePath` (non-empty) below `rootFd`: opens its parent safely and stamps
    // the final entry without following it (a link is stamped as a link).
    [[nodiscard]] static Result<LocatedEntry> locate(int rootFd, std::string_view relativePath);

    // Locates an absolute path that lies at or below the absolute root folder `rootPath`
    // (both in standard form, compared by components). When the path is the root itself,
    // the root's own parent is opened by path and the root is the entry.
    [[nodiscard]] static Result<LocatedEntry> locateUnder(std::string_view rootPath, std::string_view absolutePath);

    // Stamps of an open handle, of an entry of an open folder (never following it), and of
    // an absolute path (never following its last component).
    [[nodiscard]] static Result<FileStamp> statHandle(int fd);
    [[nodiscard]] static Result<FileStamp> statEntry(int dirFd, std::string_view name);
    [[nodiscard]] static Result<FileStamp> statPath(std::string_view absolutePath);
    // A path that reaches the object open at `fd` through the descriptor itself
    // (/proc/self/fd/N), so a rename of the object since it was opened does not matter; nothing
    // when this system offers no such path.
    [[nodiscard]] static std::optional<std::string> heldPath(int fd);

    // The text of the symbolic link `name` in the open folder `dirFd` (readlinkat): EINVAL when
    // the entry is not a link, ENAMETOOLONG past 64 KiB.
    [[nodiscard]] static Result<std::string> readLink(int dirFd, std::string_view name);

    // Checks that `name` in `parentFd` is still the object `expected` describes: the entry's
    // stamp, read without following it (one fstatat), must equal `expected`. ESTALE when it
    // differs, ELOOP when the entry is now a link (unless a link was expected), ENOENT when it
    // is gone.
    [[nodiscard]] static Status verify(int parentFd, std::string_view name, const FileStamp& expected);

    // Removes `name` from `parentFd` for good after verify(): a folder with everything in
    // it, working only on folder handles, never following a link (a link inside is removed
    // as a link) and never entering another device or mount. Fails as a whole (nothing
    // touched) when the identity check fails or the folder is a mount point; once removal
    // has begun, problems are reported in the RemovalReport. Trees of any depth (up to
    // `maxDepth`) are removed holding at most `maxOpenFolders` descriptors; a folder moved
    // out of the tree meanwhile may still be emptied (through the handle it was listed with)
    // but never leads the walk elsewhere: it stops with an ESTALE failure instead.
    [[nodiscard]] static Result<RemovalReport> remove(int parentFd, std::string_view name, const FileStamp& expected,
                                                      const RemoveOptions& options = {});

    // Removes the entry `name` of `parentFd` — anything but a folder — only when it is the
    // object `expected` describes, leaving no instant between the check and the unlink in which
    // another object put under the name could be removed instead: the entry is first renamed to
    // a private name in the same folder (renameat2(RENAME_NOREPLACE), never following a link),
    // what was moved is stamped, and only when that stamp is `expected` is the private name
    // unlinked. Anything else is renamed back under `name` and the call fails with ESTALE; when
    // the name was taken again meanwhile, neither entry is overwritten: the one moved stays
    // beside it under the private name and the call fails with EEXIST, the message naming it.
    // EISDIR for a folder; ENOENT when nothing is there; as verify() when the entry differs
    // before anything is moved.
    [[nodiscard]] static Status removeMovedAside(int parentFd, std::string_view name, const FileStamp& expected);

    // Moves `name` from `parentFd` to `destinationName` in `destinationDirFd` with
    // renameat2(RENAME_NOREPLACE) after verify(); EINVAL with kNoSafeRenameMessage when the file
    // system offers no such rename. The object under the destination name is
    // stamped again right after the rename; when it is not the expected one (another object
    // swapped in at the source in the instant between check and rename, or the moved one
    // replaced at the destination since) the call fails with ESTALE and nothing is moved
    // again: an object that was never identified is never acted on. EEXIST when the
    // destination name is taken; EXDEV across file systems.
    [[nodiscard]] static Status move(int parentFd, std::string_view name, const FileStamp& expected,
                                     int destinationDirFd, std::string_view destinationName);

    // As move(), into a destination name the caller has reserved: no one who keeps to the rule
    // the caller keeps makes an entry of that name in that folder (the Trash's files folder,
    // whose names are reserved by creating their info records exclusively, O_EXCL). Only where
    // the file system refuses RENAME_NOREPLACE (EINVAL, as FUSE file systems do) is the entry
    // renamed without the flag, after a look finds no entry of the destination name (EEXIST
    // when one is there: it is never replaced). Every other rename keeps to move().
    [[nodiscard]] static Status moveToReservedName(int parentFd, std::string_view name, const FileStamp& expected,
                                                   int destinationDirFd, std::string_view destinationName);

    // Sets the permission bits of the folder at an absolute path, opened without following
    // a final link (ELOOP for a link, ENOTDIR for anything but a folder).
    [[nodiscard]] static Status setDirectoryMode(std::string_view absolutePath, unsigned mode);

    // The path with every symbolic link followed, in standard form. Components that do not
    // exist are kept as written below the deepest existing folder. "" for a path that is not
    // absolute.
    [[nodiscard]] static std::string resolvedPath(std::string_view absolutePath);
};

}  // namespace sorvi::platform
