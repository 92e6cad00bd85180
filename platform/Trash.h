#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/Result.h"
#include "platform/SafeFs.h"

namespace sorvi::platform {

// The operation of the error a move into the Trash fails with when the item's volume has no
// Trash for this user: its top folder lets no $topdir/.Trash-$uid be made (the folder is
// another user's, or the volume is read-only), or the one there is not a real folder of the
// user's closed to others. The error's path is that folder, its code and message the cause.
// The item is never touched then.
inline constexpr std::string_view kNoVolumeTrashOperation = "create trash folder";
[[nodiscard]] bool isNoVolumeTrash(const Error& error);

// Whether the volume whose top folder is `topdir` holds, or would let the user `uid` make, a
// Trash for that user, asked as the move opens one but creating nothing: $topdir/.Trash is a
// real sticky folder in which $uid is the user's own folder or may be made; else
// $topdir/.Trash-$uid is a real folder of the user's closed to others, or is missing and the top
// folder lets the effective user make it (write and search access, a writable file system).
// A top folder that cannot be opened is answered yes (the move fails with its own error).
[[nodiscard]] bool volumeOffersTrash(const std::string& topdir, uid_t uid);

// One item that lies in a trash folder, as its ".trashinfo" record describes it.
struct TrashedItem {
    std::string trashRoot;     // the trash folder: ~/.local/share/Trash, $topdir/.Trash/$uid or $topdir/.Trash-$uid
    std::string name;          // the name under files/ (and info/<name>.trashinfo)
    std::string originalPath;  // absolute, decoded from the record's Path= line
    std::string deletionDate;  // the record's DeletionDate= text, local time "YYYY-MM-DDThh:mm:ss"
    std::uint64_t device = 0;  // identity of the item inside files/ (0 when it could not be read)
    std::uint64_t inode = 0;

    // trashRoot + "/files/" + name
    [[nodiscard]] std::string trashedPath() const;
    // trashRoot + "/info/" + name + ".trashinfo"
    [[nodiscard]] std::string infoPath() const;
};

// The identity an item must still have when it is moved; a move of anything else is refused.
struct TrashExpectedIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The moves of one job into the Trash, in order, from one thread. An implementation may keep
// what it opened for one entry (the trash folders of its volume) for the next ones, as long as
// each entry goes exactly where and how Trash::moveEntryToTrash would send it. Ends with the
// object.
class TrashBatch {
public:
    virtual ~TrashBatch() = default;

    // As Trash::moveEntryToTrash.
    [[nodiscard]] virtual Result<TrashedItem> moveEntryToTrash(int parentFd, std::string_view name,
                                                               const FileStamp& expected,
                                                               std::string_view originalPath) = 0;
};

// The system Trash: moves items into it, lists them and puts them back. Implementations never
// copy an item: a move either renames it inside its own file system or fails.
class Trash {
public:
    virtual ~Trash() = default;

    // A batch for moving many entries; it must not outlive this Trash. The default sends each
    // entry through moveEntryToTrash.
    [[nodiscard]] virtual std::unique_ptr<TrashBatch> beginBatch();

    // Moves the item at the absolute path (a symbolic link is moved as the link, never
    // followed) into the trash of its file system. When `expected` is given, the item must
    // still have that device and inode. Blocking; safe to call from any thread.
    [[nodiscard]] virtual Result<TrashedItem> moveToTrash(std::string_view path,
                                                          std::optional<TrashExpectedIdentity> expected = {}) = 0;

    // Moves the entry `name` of the open folder `parentFd` (an O_PATH handle is enough) that
    // must still match `expected` exactly (device, inode, kind, size, modification time), as a
    // caller that already located and checked it holds it. `originalPath` is the entry's
    // absolute standardised path, recorded for restoring.
    [[nodiscard]] virtual Result<TrashedItem> moveEntryToTrash(int parentFd, std::string_view name,
                                                               const FileStamp& expected,
                                                               std::string_view originalPath) = 0;

    // Every item of the home trash and of the trash folders of the given volume top folders,
    // sorted by trash root and name. Records that cannot be read are left out.
    [[nodiscard]] virtual Result<std::vector<TrashedItem>> list(const std::vector<std::string>& volumeTopdirs = {}) = 0;

    // Puts a listed item back at its original path. Fails, changing nothing, when something
    // already exists there or its folder is gone.
    [[nodiscard]] virtual Status restore(const TrashedItem& item) = 0;
};

// Where the freedesktop.org trash lives for one user. Every location is injected so that tests
// never touch the real home folder or the real Trash.
struct FreedesktopTrashOptions {
    std::string dataHome;  // $XDG_DATA_HOME (default ~/.local/share); the home trash is dataHome + "/Trash"
    uid_t uid = 0;         // the user whose per-volume trash folders are used

    // The top folder of the file system that holds `path` (an absolute, existing folder).
    // Empty: the highest ancestor of the folder's resolved path on the same device.
    std::function<Result<std::string>(const std::string& folder)> volumeTopdir;

    // The current time, for the DeletionDate line. Empty: the system clock.
    std::function<std::time_t()> now;

    // Called with the trash folder's path and the name just reserved in it (its record made),
    // before the entry moves there. Tests put a rival entry of that name in files/ then, as a
    // program that ignores the reservation could. Empty: nothing.
    std::function<void(const std::string& trashRoot, const std::string& name)> reserved;

    // The options for the current user: $XDG_DATA_HOME (when absolute) or $HOME/.local/share,
    // and getuid(). Fails when neither is usable.
    [[nodiscard]] static Result<FreedesktopTrashOptions> forCurrentUser();
};

// The freedesktop.org Trash specification (version 1.0):
// - an item on the file system of the home trash goes to $XDG_DATA_HOME/Trash;
// - an item on another file system goes to $topdir/.Trash/$uid when $topdir/.Trash is a real
//   (not linked) folder with the sticky bit, else to $topdir/.Trash-$uid, which is created with
//   mode 0700 and must be a real folder owned by the user with no group or other access;
// - the record info/NAME.trashinfo is created first with O_EXCL, which reserves NAME; a taken
//   name is retried as "stem.2.ext", "stem.3.ext", ...;
// - the item is renamed with RENAME_NOREPLACE relative to folder handles, never copied, and its
//   device and inode are checked again after the move; where the file system refuses that flag
//   (FUSE shares), the name reserved by the record is taken by a plain rename once no entry of
//   it is in files/ (SafeFs::moveToReservedName);
// - trash folders it made for a move that then failed, with nothing in them, are removed again.
class FreedesktopTrash final : public Trash {
public:
    explicit FreedesktopTrash(FreedesktopTrashOptions options);

    [[nodiscard]] Result<TrashedItem> moveToTrash(std::string_view path,
                                                  std::optional<TrashExpectedIdentity> expected = {}) override;
    [[nodiscard]] Result<TrashedItem> moveEntryToTrash(int parentFd, std::string_view name, const FileStamp& expected,
                                                       std::string_view originalPath) override;
    // Opens the trash folders of a volume (files/ and info/) on its first entry and keeps them
    // for the next entries of that volume while both are still the folders found at their
    // paths (checked before each entry; they are opened again when not).
    [[nodiscard]] std::unique_ptr<TrashBatch> beginBatch() override;
    [[nodiscard]] Result<std::vector<TrashedItem>> list(const std::vector<std::string>& volumeTopdirs = {}) override;
    [[nodiscard]] Status restore(const TrashedItem& item) override;

    // dataHome + "/Trash"
    [[nodiscard]] std::string homeTrashRoot() const;

    // The trash folder that an item in `folder` (absolute, existing) goes to, created when
    // missing. Exposed for tests of the per-volume rules.
    [[nodiscard]] Result<std::string> trashRootForFolder(const std::string& folder);

    // Whether a move of an item in `folder` (absolute) would find a Trash for this user, asked
    // as the move chooses and opens one but creating and changing nothing (trashRootForFolder
    // makes what is missing). No only when the folder lies on another file system than the home
    // trash's and that volume has no Trash for the user (volumeOffersTrash, the move's
    // kNoVolumeTrashOperation error); a question that cannot be answered (a folder or top
    // folder that cannot be read) is answered yes: the move tells its own error then. Blocks
    // on the folder's file system: never called from the window's thread.
    [[nodiscard]] bool offersTrashForFolder(const std::string& folder) const;

private:
    FreedesktopTrashOptions m_options;
};

// The record text of one trashed item: "[Trash Info]", "Path=" with the percent-encoded path
// ("/" and unreserved characters kept), "DeletionDate=" with the local time of `when`.
[[nodiscard]] std::string makeTrashInfo(std::string_view pathForRecord, std::time_t when);

// Percent-encoding of a path for the Path= line, and its inverse (which fails on a malformed
// escape).
[[nodiscard]] std::string encodeTrashPath(std::string_view path);
[[nodiscard]] Result<std::string> decodeTrashPath(std::string_view encoded);

// Parsed ".trashinfo" text: the decoded Path= value (relative values are returned as written)
// and the DeletionDate= text. Fails when the header or the Path= line is missing.
struct TrashInfoRecord {
    std::string path;
    std::string deletionDate;
};
[[nodiscard]] Result<TrashInfoRecord> parseTrashInfo(std::string_view text);

}  // namespace sorvi::platform
