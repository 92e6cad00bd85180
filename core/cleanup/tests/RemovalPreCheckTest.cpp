#include "core/cleanup/RemovalPreCheck.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "platform/TreeWalker.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using scan::NonDeletableRationale;

// The road's scope and the user's permission, each asked as the removal road asks it: the roots
// injected (a download folder on another disk needs no mount) and the permission answered by
// the test.
TEST(RemovalPreCheckTest, RefusesWhatTheRoadRefusesForAReasonKnownAtTheScan) {
    const std::set<std::string> locked{"/home/u/.cache/root-owned", "/home/u/Downloads/sealed"};
    std::vector<std::string> asked;
    const RemovalPreCheck check = RemovalPreCheck::forTrashRoad("/home/u", [&](const std::string& folder) {
        asked.push_back(folder);
        return !locked.contains(folder);
    });
    const std::optional<RemovalRefusal> outside{{NonDeletableRationale::OutsideAllowedScope, "outside allowed scope"}};
    const std::optional<RemovalRefusal> system{{NonDeletableRationale::OutsideAllowedScope, "protected system path"}};
    const std::optional<RemovalRefusal> denied{{NonDeletableRationale::PermissionDenied, "permission denied"}};
    struct Case {
        const char* name;
        std::string path;
        bool isFolder;
        std::vector<std::string> inner;
        std::optional<RemovalRefusal> expected;
    };
    const std::vector<Case> cases = {
        {"a file in the home", "/home/u/Downloads/setup.deb", false, {}, std::nullopt},
        {"a download folder on another disk", "/mnt/data/Downloads/setup.deb", false, {}, outside},
        {"a folder outside the home", "/srv/share/big", true, {}, outside},
        {"a name that only starts like the home", "/home/u2/a.deb", false, {}, outside},
        {"a protected system location", "/usr/share/doc/a", false, {}, system},
        {"a relative path", "Downloads/a.deb", false, {}, outside},
        {"a file in a folder the user may not change", "/home/u/.cache/root-owned/blob", false, {}, denied},
        {"a folder the user may not empty", "/home/u/.cache/root-owned", true, {}, denied},
        {"a file beside it", "/home/u/.cache/mine", false, {}, std::nullopt},
        {"a folder holding one the user may not empty", "/home/u/Downloads", true, {"/home/u/Downloads/sealed"}, denied},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check.refusal(c.path, c.isFolder, c.inner), c.expected) << c.name;
    }
    // Emptying a location asks about the location, not the folder it is in.
    asked.clear();
    EXPECT_EQ(check.contentsRefusal("/home/u/.cache/root-owned"), denied);
    EXPECT_EQ(asked, (std::vector<std::string>{"/home/u/.cache/root-owned"}));
    EXPECT_EQ(check.contentsRefusal("/home/u/.cache/pip/"), std::nullopt);
    EXPECT_EQ(check.contentsRefusal("/opt/cache"), outside);
}

// A disk without a Trash for the user (a disk mounted in the home whose top folder is root's)
// is refused by the Trash road, in the words its receipt uses, and only once the scope and the
// permission let the entry go: the Trash is asked last, for the folder the entry leaves.
TEST(RemovalPreCheckTest, TheTrashRoadRefusesAnEntryWhoseDiskHasNoTrashForTheUser) {
    std::vector<std::string> asked;
    const auto trash = [&](const std::string& folder) {
        asked.push_back(folder);
        return !folder.starts_with("/home/u/usb");
    };
    const auto permission = [](const std::string& folder) { return folder != "/home/u/usb/sealed"; };
    const RemovalPreCheck check = RemovalPreCheck::forTrashRoad("/home/u", permission, trash);
    const std::optional<RemovalRefusal> noTrash{
        {NonDeletableRationale::NoTrashOnDisk, "this disk has no Trash for you, so the item stayed where it was"}};
    const std::optional<RemovalRefusal> denied{{NonDeletableRationale::PermissionDenied, "permission denied"}};
    struct Case {
        const char* name;
        std::string path;
        bool isFolder;
        std::optional<RemovalRefusal> expected;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"a file on the disk", "/home/u/usb/docs//a.iso", false, noTrash, {"/home/u/usb/docs"}},
        {"a folder on the disk", "/home/u/usb/docs", true, noTrash, {"/home/u/usb"}},
        {"a file of the home's own disk", "/home/u/Downloads/a.iso", false, std::nullopt, {"/home/u/Downloads"}},
        {"a folder the user may not empty", "/home/u/usb/sealed", true, denied, {}},
        {"a file outside the road's roots", "/srv/usb/a.iso", false,
         RemovalRefusal{NonDeletableRationale::OutsideAllowedScope, "outside allowed scope"}, {}},
    };
    const RemovalPreCheck permanent = RemovalPreCheck::forPermanentRoad("/home/u", permission);
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(check.refusal(c.path, c.isFolder), c.expected) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        // Both roads at once: deleting for good asks the same without the Trash's question, so a
        // disk without a Trash refuses only the Trash road; every other refusal is both roads'.
        asked.clear();
        const RoadRefusals both = check.refusals(c.path, c.isFolder);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(both.trash, c.expected) << c.name;
        const std::optional<RemovalRefusal> deleting = c.expected == noTrash ? std::nullopt : c.expected;
        EXPECT_EQ(both.permanent, deleting) << c.name;
        EXPECT_EQ(both.on(scan::CleanupDestination::Permanent), deleting) << c.name;
        asked.clear();
        EXPECT_EQ(permanent.refusal(c.path, c.isFolder), deleting) << c.name;
        EXPECT_EQ(check.permanentRoad().refusal(c.path, c.isFolder), deleting) << c.name;
        EXPECT_TRUE(asked.empty()) << c.name << ": the permanent road asked the Trash";
    }
    EXPECT_EQ(check.road(), scan::CleanupDestination::Trash);
    EXPECT_EQ(permanent.road(), scan::CleanupDestination::Permanent);
    EXPECT_EQ(check.contentsRefusals("/home/u/usb/docs").permanent, std::nullopt);
    EXPECT_EQ(check.contentsRefusals("/home/u/usb/docs").trash, noTrash);
    // Emptying a location on the disk moves what it holds to the Trash of that disk.
    asked.clear();
    EXPECT_EQ(check.contentsRefusal("/home/u/usb/cache"), noTrash);
    EXPECT_EQ(asked, (std::vector<std::string>{"/home/u/usb/cache"}));

    EXPECT_EQ(noTrash->text().en, "Can't be moved to Trash: this disk has no Trash for you");
    EXPECT_EQ(noTrash->text().zh, "不能移到回收站：这个磁盘上没有你可用的回收站");
    const scan::ScanItem item({.id = scan::ScanItemID::deterministic("t", "/home/u/usb/docs/a.iso"),
                               .path = "/home/u/usb/docs/a.iso",
                               .deletionDisposition = scan::DeletionDisposition::allowed(
                                   scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::InstallerArtifact),
                               .kind = scan::ScanItemKind::File});
    EXPECT_EQ(noTrash->applied(item).deletionDisposition().kind(), scan::DeletionDisposition::Kind::Blocked);
    // A page that keeps only the item (its rationale) still says the disk's reason.
    EXPECT_EQ(RemovalRefusal::of(noTrash->applied(item)), noTrash);

    // A road that does not move to the Trash never asks.
    asked.clear();
    EXPECT_EQ(RemovalPreCheck({"/home/u"}, permission).refusal("/home/u/usb/docs/a.iso", false), std::nullopt);
    EXPECT_TRUE(asked.empty());
}

// The system's answer, on a real second disk: a tmpfs mounted inside a fixture home, its top
// folder root's, a folder on it the user's. The user may change that folder but the disk has
// no Trash for the user, so the road refuses; a disk whose top folder lets the user make a
// Trash, and the home's own disk, are offered. Asked as an ordinary user in a private mount
// namespace.
TEST(RemovalPreCheckTest, TheSystemAnswerFindsADiskWithoutATrashForTheUser) {
    if (!testing::actsAsRoot()) GTEST_SKIP() << testing::needsRoot("mounting a second disk");
    testing::TempDir home{"sorvi-precheck-home"};
    home.writeFile("Downloads/a.iso", "x");
    home.makeDir("usb");
    home.makeDir("open-usb");
    ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
    const auto user = static_cast<uid_t>(testing::kUnprivilegedUser);
    ASSERT_EQ(::chown((home / "Downloads").c_str(), user, user), 0);
    const testing::ChildOutcome outcome = testing::runInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "SKIP:no private mount namespace here";
        for (const auto& [folder, mode] : {std::pair{"usb", "mode=0755"}, std::pair{"open-usb", "mode=0777"}}) {
            if (::mount("tmpfs", (home / folder).c_str(), "tmpfs", 0, mode) != 0) return "SKIP:tmpfs cannot be mounted here";
            const std::string docs = home / folder + "/docs";
            if (::mkdir(docs.c_str(), 0755) != 0 || ::chown(docs.c_str(), user, user) != 0) return "could not make " + docs;
        }
        if (auto dropped = testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const RemovalPreCheck check = RemovalPreCheck::forTrashRoad(home.path());
        std::string seen;
        for (const char* relative : {"usb/docs/a.iso", "open-usb/docs/a.iso", "Downloads/a.iso"}) {
            const auto refusal = check.refusal(home / relative, false);
            seen += std::string(relative) + ": " + (refusal ? refusal->text().en : "offered") + "\n";
        }
        if (platform::pathExists(home / "open-usb/.Trash-" + std::to_string(::getuid()))) seen += "a Trash was made\n";
        return seen;
    });
    if (outcome.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << outcome.text.substr(5);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.text,
              "usb/docs/a.iso: Can't be moved to Trash: this disk has no Trash for you\n"
              "open-usb/docs/a.iso: offered\n"
              "Downloads/a.iso: offered\n");
}

// A refused item is shown blocked, and the list reads the refusal back from it in both
// languages; an item blocked for another rationale carries none.
TEST(RemovalPreCheckTest, AnItemCarriesItsRefusalAndItsText) {
    const scan::ScanItem item({.id = scan::ScanItemID::deterministic("t", "/mnt/data/a.deb"),
                               .path = "/mnt/data/a.deb",
                               .deletionDisposition = scan::DeletionDisposition::allowed(
                                   scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::InstallerArtifact),
                               .kind = scan::ScanItemKind::File});
    EXPECT_EQ(RemovalRefusal::of(item), std::nullopt);
    const RemovalRefusal outside{NonDeletableRationale::OutsideAllowedScope, "outside allowed scope"};
    const scan::ScanItem blocked = outside.applied(item);
    EXPECT_EQ(blocked.deletionDisposition().blockedReason(), NonDeletableRationale::OutsideAllowedScope);
    EXPECT_EQ(RemovalRefusal::of(blocked), outside);
    EXPECT_EQ(outside.text().en, "Can't be moved to Trash: it is outside the places Sorvi may clean");
    EXPECT_EQ(outside.text().zh, "不能移到回收站：它不在 Sorvi 可以清理的位置里");
    const RemovalRefusal denied{NonDeletableRationale::PermissionDenied, "permission denied"};
    EXPECT_EQ(RemovalRefusal::of(denied.applied(item)), denied);
    EXPECT_TRUE(denied.text().en.starts_with("Can't be removed: your account may not change it")) << denied.text().en;
    EXPECT_TRUE(denied.text().zh.starts_with("不能移除：你的账户无权修改它")) << denied.text().zh;
    const scan::ScanItem link = RemovalRefusal{NonDeletableRationale::SymbolicLink, "symbolic link"}.applied(item);
    EXPECT_EQ(RemovalRefusal::of(link), std::nullopt);
}

// The system's answer is the user's: a folder of another user that only it may change refuses,
// one open to all does not. Root may change any folder, so the question is asked by an
// unprivileged child when the test runs as root.
TEST(RemovalPreCheckTest, TheSystemAnswerIsThatOfTheUserRunningSorvi) {
    testing::TempDir dir{"sorvi-precheck"};
    dir.writeFile("open/mine.txt", "x");
    dir.writeFile("locked/leftover.bin", "x");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    struct stat fixture {};
    ASSERT_EQ(::stat(dir.path().c_str(), &fixture), 0);
    const testing::ChildOutcome outcome = testing::runInChild([&]() -> std::string {
        if (auto dropped = testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        if (::geteuid() == 0) return "SKIP:still root";
        std::string seen;
        seen += RemovalPreCheck::systemFolderPermission(dir / "open") ? "open:yes " : "open:no ";
        seen += RemovalPreCheck::systemFolderPermission(dir / "locked") ? "locked:yes " : "locked:no ";
        seen += RemovalPreCheck::systemFolderPermission(dir / "missing") ? "missing:yes" : "missing:no";
        const RemovalPreCheck check({dir.path()});
        if (check.refusal(dir / "locked/leftover.bin", false) !=
            RemovalRefusal{NonDeletableRationale::PermissionDenied, "permission denied"})
            seen += " (the file in the locked folder was offered)";
        if (check.refusal(dir / "open/mine.txt", false)) seen += " (the file in the open folder was refused)";
        // The open folder itself lies in a folder the user may not change (unless the user is the
        // one who made the fixture, as when the suite runs as an ordinary user): it stays.
        const bool ownsTheFixture = ::geteuid() == fixture.st_uid;
        if (!ownsTheFixture && !check.refusal(dir / "open", true)) seen += " (the open folder was offered)";
        if (ownsTheFixture && check.refusal(dir / "open", true)) seen += " (the open folder of its owner was refused)";
        return seen;
    });
    (void)::chmod((dir / "locked").c_str(), 0755);
    if (outcome.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << outcome.text.substr(5);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.text, "open:yes locked:no missing:yes");
}

}  // namespace
}  // namespace sorvi::cleanup
