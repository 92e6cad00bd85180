#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::cleanup {

// Why a removal road will refuse an entry, known already when the scan lists it.
struct RemovalRefusal {
    // OutsideAllowedScope (the road's roots do not hold the entry, or a protected system
    // location does), PermissionDenied (the user may not take the entry out of its folder) or
    // NoTrashOnDisk (the entry's disk has no Trash for the user).
    scan::NonDeletableRationale rationale = scan::NonDeletableRationale::Other;
    // The reason as the road's receipt stores it: "outside allowed scope", "protected system
    // path", "system update cache", "permission denied" or the no-Trash reason
    // (scan::ReceiptReason::NoTrashOnDisk).
    std::string reason;

    // What a page says of an item it does not offer, in both languages.
    [[nodiscard]] scan::LocalizedText text() const;

    // The item as a list shows it: blocked for this refusal's rationale, never offered.
    [[nodiscard]] scan::ScanItem applied(const scan::ScanItem& item) const;
    // The refusal an item a scan blocked for a known refusal carries (OutsideAllowedScope with
    // the reason its path gives, PermissionDenied or NoTrashOnDisk); none for any other item.
    [[nodiscard]] static std::optional<RemovalRefusal> of(const scan::ScanItem& item);

    friend bool operator==(const RemovalRefusal&, const RemovalRefusal&) = default;
};

// What each road would refuse of one entry: `trash` for a move to the Trash, `permanent` for a
// deletion for good. A page shows the one of the method chosen now (on(method)).
using RoadRefusals = scan::PerRoad<std::optional<RemovalRefusal>>;

// The one question a page asks before it offers a removal: would the removal road refuse this
// entry for a reason the scan already knows? It asks what the road asks first, with the same
// answers: whether the entry lies in the road's allowed roots (and outside the protected
// system locations), and whether the user may remove it at all: take it out of its folder
// (write and search permission on that folder, which unlinking and moving to the Trash both
// need) and, for a folder, take out what it holds (the same permission on it and on the folders
// below it that the scan knows); and, for the Trash road, whether the entry's disk has a Trash
// for the user at all. It removes nothing, changes no check of the road (every removal still
// checks everything itself, right before it acts) and only keeps a page from offering what
// would be refused. Reads the file system only through `FolderPermission` and `TrashPresence`,
// each asked only of a folder whose disk answers a look in time (platform::PlaceAnswers; one
// that does not is answered as allowed, and its removal tells it): it may still wait for a slow
// disk up to that bound, so a page asks it off the window's thread.
class RemovalPreCheck {
public:
    // Whether the user running Sorvi may take entries out of the folder at `folder` (a
    // standardised path). A folder that is not there is answered true: the road tells that
    // itself ("missing").
    using FolderPermission = std::function<bool(const std::string& folder)>;
    // The system's answer: write and search access for the effective user (faccessat with
    // AT_EACCESS); refused for EACCES, EPERM and EROFS only.
    [[nodiscard]] static bool systemFolderPermission(const std::string& folder);

    // Whether a move to the Trash of an entry of the folder at `folder` (a standardised path)
    // would find a Trash for the user: no only for a folder on another file system than the
    // home's whose top folder neither holds a usable Trash for the user nor lets the user make
    // one (platform::FreedesktopTrash::offersTrashForFolder). A folder that cannot be read is
    // answered true: the road tells that itself.
    using TrashPresence = std::function<bool(const std::string& folder)>;
    // The system's answer for the user running Sorvi, whose home is `home`: the Trash road's
    // questions about the user's Trash (under the data folder of the environment when its home
    // is `home`, else `home`/.local/share), asked without making anything.
    [[nodiscard]] static TrashPresence systemTrashPresence(std::string_view home);

    // `allowedRoots` as the road holds them (standardised); no permission: the system's. The
    // disk's Trash is not asked.
    explicit RemovalPreCheck(std::vector<std::string> allowedRoots, FolderPermission permission = {});
    // The same for a road that moves to the Trash: `trash` is asked last, for the folder an
    // entry leaves; none: not asked.
    RemovalPreCheck(std::vector<std::string> allowedRoots, FolderPermission permission, TrashPresence trash);
    // The roots of the host's guarded road (moves to the Trash for the pages): those of
    // scan::ScanPathGuard::allowedTrashRoots for `home`; the disk's Trash asked as the system
    // answers it for `home`.
    [[nodiscard]] static RemovalPreCheck forTrashRoad(std::string_view home, FolderPermission permission = {});
    // The same with the Trash's answer given.
    [[nodiscard]] static RemovalPreCheck forTrashRoad(std::string_view home, FolderPermission permission,
                                                      TrashPresence trash);
    // The host's guarded road when it deletes for good: the same roots and permissions, no
    // question about the disk's Trash.
    [[nodiscard]] static RemovalPreCheck forPermanentRoad(std::string_view home, FolderPermission permission = {});

    // The road this check asks for: Trash when it asks the disk's Trash, else Permanent.
    [[nodiscard]] scan::CleanupDestination road() const noexcept {
        return m_trash ? scan::CleanupDestination::Trash : scan::CleanupDestination::Permanent;
    }
    // This check for the permanent road of the same roots: the same questions without the Trash's.
    [[nodiscard]] RemovalPreCheck permanentRoad() const;

    // The refusal the road will give the entry at `path`, a folder when `isFolder`, holding the
    // folders `innerFolders` as far as the scan knows; none when the road would take it up.
    [[nodiscard]] std::optional<RemovalRefusal> refusal(std::string_view path, bool isFolder,
                                                        const std::vector<std::string>& innerFolders = {}) const;
    // The same for the entries inside the folder at `folder`, which stays: a cleanup that empties
    // a location.
    [[nodiscard]] std::optional<RemovalRefusal> contentsRefusal(std::string_view folder,
                                                                const std::vector<std::string>& innerFolders = {}) const;

    // refusal() for both roads of these roots at once, each folder asked once: `permanent` is
    // what the checks without the Trash question give, `trash` the same then the Trash question.
    // A check made without a TrashPresence asks no Trash question, so its two answers are the
    // same: a page that may move to the Trash asks a check made for the Trash road
    // (forTrashRoad, PluginTrash::listingPreCheck).
    [[nodiscard]] RoadRefusals refusals(std::string_view path, bool isFolder,
                                        const std::vector<std::string>& innerFolders = {}) const;
    // contentsRefusal() for both roads.
    [[nodiscard]] RoadRefusals contentsRefusals(std::string_view folder,
                                                const std::vector<std::string>& innerFolders = {}) const;

    [[nodiscard]] const std::vector<std::string>& allowedRoots() const noexcept { return m_roots; }

private:
    [[nodiscard]] std::optional<RemovalRefusal> scopeRefusal(const std::string& standard) const;
    [[nodiscard]] std::optional<RemovalRefusal> permissionRefusal(const std::vector<std::string>& folders,
                                                                  const std::vector<std::string>& innerFolders) const;
    [[nodiscard]] std::optional<RemovalRefusal> trashRefusal(const std::string& folder) const;
    // The permanent road's refusal (scope, then permissions) of `standard`, and the folder its
    // Trash question is asked for.
    [[nodiscard]] std::pair<std::optional<RemovalRefusal>, std::string> permanentRefusal(
        const std::string& standard, bool isFolder, bool contents, const std::vector<std::string>& innerFolders) const;
    [[nodiscard]] RoadRefusals bothRoads(std::string_view path, bool isFolder, bool contents,
                                         const std::vector<std::string>& innerFolders) const;

    std::vector<std::string> m_roots;
    FolderPermission m_permission;
    TrashPresence m_trash;
};

}  // namespace sorvi::cleanup
