/*
 * Works out, before a removal is offered, which refusal each road would give an entry. The public
 * questions all end in bothRoads, which standardises the path, lets permanentRefusal check scope
 * and then permissions, and asks trashRefusal only when those found nothing. refusal() and
 * contentsRefusal() then pick the answer that matches road(). A RemovalRefusal carries the outcome
 * on: applied() blocks a listed item with it, of() rebuilds it from such an item, and text() words
 * it.
 */
#include "core/cleanup/RemovalPreCheck.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "platform/PlaceAnswers.h"
#include "platform/Trash.h"

namespace sorvi::cleanup {

namespace {

// Used by both of() and permissionRefusal, so a refusal rebuilt from an item equals the one first
// given: operator== compares the reason text as well as the rationale.
constexpr std::string_view kPermissionDenied = "permission denied";

}  // namespace

scan::LocalizedText RemovalRefusal::text() const {
    if (rationale == scan::NonDeletableRationale::PermissionDenied) {
        return {"不能移除：你的账户无权修改它或它所在的文件夹",
                "Can't be removed: your account may not change it or its folder"};
    }
    // A stored reason that is not recognised gives no code. An empty code equals none of the
    // reasons tested below, so such a refusal ends at the general sentence unless its rationale
    // decides first.
    const auto code = scan::ReceiptReasons::fromStored(reason);
    if (rationale == scan::NonDeletableRationale::NoTrashOnDisk || code == scan::ReceiptReason::NoTrashOnDisk) {
        // The words of the receipt of a move that met such a disk.
        return {"不能移到回收站：这个磁盘上没有你可用的回收站", "Can't be moved to Trash: this disk has no Trash for you"};
    }
    if (code == scan::ReceiptReason::ProtectedSystemPath || code == scan::ReceiptReason::SystemUpdateCache) {
        return {"不能移除：它在受保护的系统位置", "Can't be removed: it is in a protected system location"};
    }
    return {"不能移到回收站：它不在 Sorvi 可以清理的位置里",
            "Can't be moved to Trash: it is outside the places Sorvi may clean"};
}

// Works on a copy of the fields and changes only the disposition. The rationale goes into the item
// but the reason text does not, which is why of() has to find the reason again.
scan::ScanItem RemovalRefusal::applied(const scan::ScanItem& item) const {
    scan::ScanItemFields fields = item.fields();
    fields.deletionDisposition = scan::DeletionDisposition::blocked(rationale);
    return scan::ScanItem(std::move(fields));
}

std::optional<RemovalRefusal> RemovalRefusal::of(const scan::ScanItem& item) {
    const auto blocked = item.deletionDisposition().blockedReason();
    if (blocked == scan::NonDeletableRationale::PermissionDenied) {
        return RemovalRefusal{*blocked, std::string(kPermissionDenied)};
    }
    if (blocked == scan::NonDeletableRationale::NoTrashOnDisk) {
        return RemovalRefusal{*blocked, scan::ReceiptReasons::stored(scan::ReceiptReason::NoTrashOnDisk)};
    }
    if (blocked == scan::NonDeletableRationale::OutsideAllowedScope) {
        // This one rationale stands for several stored reasons, so the item's path decides which
        // it was. A path that standardises to nothing cannot be classified and gets the plain
        // out-of-scope reason.
        const std::string standard = platform::standardizePath(item.path());
        return RemovalRefusal{*blocked, standard.empty() ? scan::ReceiptReasons::stored(scan::ReceiptReason::OutsideAllowedScope)
                                                         : CleanupSkipClassifier::storedReason(standard)};
    }
    return std::nullopt;
}

bool RemovalPreCheck::systemFolderPermission(const std::string& folder) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
    // errno is read straight after the failed call, before another call can change it. A folder
    // that has vanished gives ENOENT, which is not in this list, so the answer is true and no
    // permission refusal arises.
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

RemovalPreCheck::TrashPresence RemovalPreCheck::systemTrashPresence(std::string_view home) {
    platform::FreedesktopTrashOptions options;
    const std::string standardHome = platform::standardizePath(home);
    // The fallback when the environment gives no folders or names another home: for "/home/u" it
    // is "/home/u/.local/share". Both homes are standardised before they are compared below.
    options.dataHome = standardHome + "/.local/share";
    options.uid = ::getuid();
    // The road's own options (FreedesktopTrashOptions::forCurrentUser) when `home` is this user's.
    if (const auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
        folders.ok() && platform::standardizePath(folders->home) == standardHome) {
        options.dataHome = folders->dataHome;
    }
    // The returned function gets copied along with the checks that hold it. The shared pointer
    // lets all those copies ask one object and keeps it alive as long as any of them exists.
    auto trash = std::make_shared<const platform::FreedesktopTrash>(std::move(options));
    return [trash](const std::string& folder) { return trash->offersTrashForFolder(folder); };
}

// Passes an empty TrashPresence on, so m_trash stays empty and road() answers Permanent.
RemovalPreCheck::RemovalPreCheck(std::vector<std::string> allowedRoots, FolderPermission permission)
    : RemovalPreCheck(std::move(allowedRoots), std::move(permission), TrashPresence{}) {}

namespace {

// `question` asked only of a folder whose disk answers a look in time (platform::PlaceAnswers):
// one on a share that stopped answering is answered true at once, as a folder that cannot be
// read is, so that the listing never waits on it; its removal tells it ("the disk did not
// answer"). The looks are shared by every copy of the check.
std::function<bool(const std::string&)> answeredFirst(std::function<bool(const std::string&)> question,
                                                      std::shared_ptr<const platform::PlaceAnswers> answers) {
    // An empty question must stay empty and not be wrapped. A wrapper would make m_trash count as
    // set, and road() would then answer Trash for a check that has no Trash question.
    if (!question) return question;
    return [question = std::move(question), answers = std::move(answers)](const std::string& folder) {
        if (answers->ask(folder) != platform::PlaceAnswer::Answered) return true;
        return question(folder);
    };
}

}  // namespace

RemovalPreCheck::RemovalPreCheck(std::vector<std::string> allowedRoots, FolderPermission permission, TrashPresence trash)
    : m_roots(std::move(allowedRoots)) {
    const auto answers = std::make_shared<const platform::PlaceAnswers>();
    // A missing permission question is replaced by the system's, so m_permission can be called
    // without a test. m_trash has no such replacement and has to be tested before each call.
    m_permission = answeredFirst(
        permission ? std::move(permission) : FolderPermission(&RemovalPreCheck::systemFolderPermission), answers);
    m_trash = answeredFirst(std::move(trash), answers);
    // scopeRefusal compares the roots with a standardised path, so they need the same form here.
    for (std::string& root : m_roots) root = platform::standardizePath(root);
}

RemovalPreCheck RemovalPreCheck::forTrashRoad(std::string_view home, FolderPermission permission) {
    return forTrashRoad(home, std::move(permission), systemTrashPresence(home));
}

RemovalPreCheck RemovalPreCheck::forTrashRoad(std::string_view home, FolderPermission permission, TrashPresence trash) {
    return RemovalPreCheck(scan::ScanPathGuard::allowedTrashRoots(home), std::move(permission), std::move(trash));
}

RemovalPreCheck RemovalPreCheck::forPermanentRoad(std::string_view home, FolderPermission permission) {
    return RemovalPreCheck(scan::ScanPathGuard::allowedTrashRoots(home), std::move(permission));
}

// The copy keeps the roots and the permission question, including the looks at disks it shares
// with this check. Clearing m_trash is enough to turn road() to Permanent.
RemovalPreCheck RemovalPreCheck::permanentRoad() const {
    RemovalPreCheck out = *this;
    out.m_trash = nullptr;
    return out;
}

std::optional<RemovalRefusal> RemovalPreCheck::trashRefusal(const std::string& folder) const {
    // No refusal comes from a check without the question, from an empty folder, or from a folder
    // that has a Trash. The test of m_trash has to stand first, because calling an empty
    // std::function throws.
    if (!m_trash || folder.empty() || m_trash(folder)) return std::nullopt;
    return RemovalRefusal{scan::NonDeletableRationale::NoTrashOnDisk,
                          scan::ReceiptReasons::stored(scan::ReceiptReason::NoTrashOnDisk)};
}

std::optional<RemovalRefusal> RemovalPreCheck::scopeRefusal(const std::string& standard) const {
    if (!standard.empty() && scan::ScanPathGuard::liesInTrashRoots(standard, m_roots)) {
        // Inside the roots, a protected system location is still refused by the road's policy.
        if (!CleanupSkipClassifier::isProtectedSystemPath(standard)) return std::nullopt;
    }
    // Reached in three cases: an empty path, a path outside the roots, and a path inside them that
    // is a protected system location. Only the last two have a path from which deniedReason can
    // choose the reason.
    const scan::ReceiptReason reason =
        standard.empty() ? scan::ReceiptReason::OutsideAllowedScope : CleanupSkipClassifier::deniedReason(standard);
    return RemovalRefusal{scan::NonDeletableRationale::OutsideAllowedScope, scan::ReceiptReasons::stored(reason)};
}

std::optional<RemovalRefusal> RemovalPreCheck::permissionRefusal(const std::vector<std::string>& folders,
                                                                 const std::vector<std::string>& innerFolders) const {
    // The entry's own folders are asked before the inner ones, and the first refusal ends the
    // search. A single inner folder the user may not change therefore refuses the whole entry.
    // Paths that standardise to nothing are passed over.
    for (const auto* list : {&folders, &innerFolders}) {
        for (const std::string& folder : *list) {
            const std::string standard = platform::standardizePath(folder);
            if (standard.empty() || m_permission(standard)) continue;
            return RemovalRefusal{scan::NonDeletableRationale::PermissionDenied, std::string(kPermissionDenied)};
        }
    }
    return std::nullopt;
}

std::pair<std::optional<RemovalRefusal>, std::string> RemovalPreCheck::permanentRefusal(
    const std::string& standard, bool isFolder, bool contents, const std::vector<std::string>& innerFolders) const {
    // Taking an entry out asks its folder; emptying a folder that stays asks the folder itself.
    std::vector<std::string> folders{contents ? standard : platform::parentPath(standard)};
    // Removing the folder /a/b asks /a and /a/b, removing the file /a/f asks /a alone, and
    // emptying /a/b asks /a/b alone.
    if (isFolder && !contents) folders.push_back(standard);
    // Scope comes first, so an entry outside the roots costs no permission question to the disk.
    // The first folder in the list is the one entries leave, and bothRoads needs it for the Trash
    // question.
    if (auto outside = scopeRefusal(standard)) return {std::move(outside), folders.front()};
    return {permissionRefusal(folders, innerFolders), folders.front()};
}

RoadRefusals RemovalPreCheck::bothRoads(std::string_view path, bool isFolder, bool contents,
                                        const std::vector<std::string>& innerFolders) const {
    const std::string standard = platform::standardizePath(path);
    auto [permanent, left] = permanentRefusal(standard, isFolder, contents, innerFolders);
    RoadRefusals out;
    // What stops a deletion for good also stops a move to the Trash, so that refusal is copied to
    // both roads. The disk's Trash is asked only when scope and permissions raised nothing.
    out.trash = permanent ? permanent : trashRefusal(left);
    // Moved only now, because the line above still reads it and copies from it.
    out.permanent = std::move(permanent);
    return out;
}

std::optional<RemovalRefusal> RemovalPreCheck::refusal(std::string_view path, bool isFolder,
                                                       const std::vector<std::string>& innerFolders) const {
    return refusals(path, isFolder, innerFolders).on(road());
}

std::optional<RemovalRefusal> RemovalPreCheck::contentsRefusal(std::string_view folder,
                                                               const std::vector<std::string>& innerFolders) const {
    return contentsRefusals(folder, innerFolders).on(road());
}

RoadRefusals RemovalPreCheck::refusals(std::string_view path, bool isFolder,
                                       const std::vector<std::string>& innerFolders) const {
    return bothRoads(path, isFolder, false, innerFolders);
}

RoadRefusals RemovalPreCheck::contentsRefusals(std::string_view folder, const std::vector<std::string>& innerFolders) const {
    // With contents set, the folder itself is asked for permission and for its Trash. Its parent
    // is not asked, since the folder stays where it is.
    return bothRoads(folder, true, true, innerFolders);
}

}  // namespace sorvi::cleanup
