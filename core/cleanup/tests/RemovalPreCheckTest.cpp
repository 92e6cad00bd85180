#include "core/cleanup/RemovalPreCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "platform/testing/ChildRun.h"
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
