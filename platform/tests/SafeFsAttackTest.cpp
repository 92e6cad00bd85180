// Attacks on the safe removal layer: folders swapped for links at every level while a removal
// runs, mount points below and at a planned folder, entries that refuse to go, very deep trees
// and odd names. Cases that need privileges the test lacks (a private mount namespace) are
// skipped with the reason.
#include "platform/SafeFs.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TreeWalker.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/FolderLinkSwapper.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::TempDir;

using sorvi::testing::ChildOutcome;
using sorvi::testing::runInChild;

#define EXPECT_CHILD_HELD(outcome)                                                  \
    do {                                                                            \
        const ChildOutcome& held = (outcome);                                       \
        if (held.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << held.text.substr(5); \
        EXPECT_TRUE(held.exited) << "the child crashed: " << held.text;             \
        EXPECT_EQ(held.text, "");                                                   \
    } while (0)

// Enters a private mount namespace whose mounts vanish with the child.
std::string enterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("SKIP:no private mount namespace here: ") + std::strerror(errno);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("SKIP:mounts cannot be made private: ") + std::strerror(errno);
    }
    return {};
}

std::string writeAt(const std::string& path, const char* text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + path;
    const auto length = static_cast<ssize_t>(std::strlen(text));
    const bool ok = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    return ok ? std::string() : "cannot write " + path;
}

class SafeFsAttackTest : public ::testing::TestWithParam<ResolveMode> {
protected:
    void SetUp() override { SafeFs::setResolveMode(GetParam()); }
    void TearDown() override { SafeFs::setResolveMode(ResolveMode::Automatic); }

    Result<RemovalReport> removeUnder(const std::string& relative, const RemoveOptions& options = {}) {
        auto entry = SafeFs::locateUnder(m_dir / "root", m_dir / relative);
        if (!entry) return entry.error();
        return SafeFs::remove(entry->parent.get(), entry->name, entry->stamp, options);
    }

    TempDir m_dir{"sorvi-safefs-attack"};
};

// A helper thread keeps swapping a folder for a link to a look-alike folder outside, once above
// the planned item (so that locating it could be led outside) and once inside the planned folder
// (so that the recursive removal could be led outside). Nothing outside may ever go.
TEST_P(SafeFsAttackTest, FoldersSwappedForLinksAtAnyLevelNeverLeadOutside) {
    m_dir.writeFile("outside/victim/canary", "keep");
    m_dir.writeFile("outside/victim/sub/canary", "keep");
    m_dir.writeFile("outside/canary", "keep");
    struct Case {
        const char* swapped;  // the folder exchanged with the link, below the temp folder
        const char* planned;  // the planned folder, below the temp folder
    };
    for (const Case& c : {Case{"root/mid", "root/mid/victim"}, Case{"root/victim/sub", "root/victim"}}) {
        SCOPED_TRACE(c.swapped);
        const std::string swapped = m_dir / c.swapped;
        const std::string link = swapped + "-link";
        const std::string spare = swapped + "-spare";
        for (int round = 0; round < 25; ++round) {
            m_dir.writeFile(std::string(c.planned) + "/f", "a");
            m_dir.writeFile(std::string(c.swapped) + "/sub/f", "b");
            if (!platform::pathExists(link)) {
                ASSERT_EQ(::symlink((m_dir / "outside").c_str(), link.c_str()), 0);
            }
            sorvi::testing::FolderLinkSwapper swapper(swapped, link, spare);
            for (int attempt = 0; attempt < 20; ++attempt) (void)removeUnder(c.planned);
            const std::string aside = std::string("aside-") + (c.swapped[5] == 'v' ? "in-" : "above-");
            swapper.stopAndClear(m_dir / (aside + std::to_string(round) + "-"));
            ASSERT_TRUE(platform::pathExists(m_dir / "outside/canary"));
            ASSERT_TRUE(platform::pathExists(m_dir / "outside/victim/canary"));
            ASSERT_TRUE(platform::pathExists(m_dir / "outside/victim/sub/canary"));
        }
    }
}

// A helper thread keeps moving a folder of the tree out of the root, beside look-alike entries
// outside, and back. The removal works on the handles it holds: it may finish emptying the moved
// folder (its contents are what was approved), but it climbs back only to the very folders it
// left (also when it let their descriptors go and finds them again through ".."), so nothing
// that was outside the tree from the start is removed.
TEST_P(SafeFsAttackTest, AFolderMovedOutOfTheRootNeverLeadsTheRemovalOutside) {
    for (const std::size_t openFolders : {std::size_t{64}, std::size_t{2}}) {
        SCOPED_TRACE(openFolders);
        RemoveOptions options;
        options.maxOpenFolders = openFolders;
        for (const char* canary : {"outside/away/canary", "outside/away/b-sibling/canary", "outside/canary",
                                   "outside/away/c/canary"}) {
            m_dir.writeFile(canary, "keep");
        }
        const std::string inside = m_dir / "root/tree/a/b";
        const std::string away = m_dir / "outside/away/b";
        for (int round = 0; round < 30; ++round) {
            for (int i = 0; i < 20; ++i) m_dir.writeFile("root/tree/a/b/c/f" + std::to_string(i), "x");
            m_dir.writeFile("root/tree/a/sibling", "x");
            std::atomic<bool> stop{false};
            std::thread mover([&] {
                while (!stop.load()) {
                    (void)::renameat2(AT_FDCWD, inside.c_str(), AT_FDCWD, away.c_str(), RENAME_NOREPLACE);
                    (void)::renameat2(AT_FDCWD, away.c_str(), AT_FDCWD, inside.c_str(), RENAME_NOREPLACE);
                }
            });
            (void)removeUnder("root/tree", options);
            stop = true;
            mover.join();
            for (const char* canary : {"outside/away/canary", "outside/away/b-sibling/canary", "outside/canary",
                                       "outside/away/c/canary"}) {
                ASSERT_TRUE(platform::pathExists(m_dir / canary)) << "round " << round << ": " << canary;
            }
            // Whatever stayed behind is cleared for the next round by the same safe removal.
            for (const char* leftover : {"root/tree", "outside/away/b"}) {
                if (!platform::pathExists(m_dir / leftover)) continue;
                auto entry = SafeFs::locateUnder(m_dir.path(), m_dir / leftover);
                ASSERT_TRUE(entry.ok());
                ASSERT_TRUE(SafeFs::remove(entry->parent.get(), entry->name, entry->stamp).ok());
            }
        }
    }
}

// A hard link inside a planned folder to a file outside loses only its name; the file outside
// keeps its contents. Odd but legal names (a newline, the longest name, bytes that are not
// UTF-8, a leading dash, dots) are removed like any other.
TEST_P(SafeFsAttackTest, HardLinksAndOddNamesInsideAPlannedFolder) {
    m_dir.writeFile("outside/precious", "keep me");
    m_dir.makeDir("root/tree");
    ASSERT_EQ(::link((m_dir / "outside/precious").c_str(), (m_dir / "root/tree/hardlink").c_str()), 0);
    const std::string longest(NAME_MAX, 'n');
    for (const std::string& name : {std::string("new\nline"), longest, std::string("\xff\xfe"), std::string("-rf"),
                                    std::string("..."), std::string(" ")}) {
        m_dir.writeFile("root/tree/" + name, "x");
        m_dir.writeFile("root/tree/dir-" + name.substr(0, NAME_MAX - 4) + "/inner", "x");
    }
    auto removed = removeUnder("root/tree");
    ASSERT_TRUE(removed.ok()) << removed.error().describe();
    EXPECT_TRUE(removed->complete());
    EXPECT_EQ(removed->removedFiles, 13);
    EXPECT_EQ(removed->removedDirectories, 7);
    EXPECT_FALSE(platform::pathExists(m_dir / "root/tree"));
    struct stat st {};
    ASSERT_EQ(::stat((m_dir / "outside/precious").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1U);
    EXPECT_EQ(st.st_size, 7);
}

// Another file system and a bind mount below a planned folder are never entered: what lies on
// them stays, the rest goes, and the folder is reported as not removed. A planned folder that is
// itself a mount point is refused before anything is touched.
TEST_P(SafeFsAttackTest, MountPointsAtAndBelowAPlannedFolderAreNeverEntered) {
    m_dir.writeFile("root/tree/file", "x");
    m_dir.writeFile("root/tree/sub/file", "x");
    m_dir.makeDir("root/tree/sub/tmpfs");
    m_dir.makeDir("root/tree/bound");
    m_dir.writeFile("source/kept", "x");
    m_dir.makeDir("root/mounted");
    m_dir.makeDir("root/bindtop");
    const TempDir& dir = m_dir;
    EXPECT_CHILD_HELD(runInChild([&]() -> std::string {
        if (std::string entered = enterPrivateMounts(); !entered.empty()) return entered;
        if (::mount("tmpfs", (dir / "root/tree/sub/tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount("tmpfs", (dir / "root/mounted").c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount((dir / "source").c_str(), (dir / "root/tree/bound").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount((dir / "source").c_str(), (dir / "root/bindtop").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return std::string("SKIP:cannot mount here: ") + std::strerror(errno);
        }
        for (const char* file : {"root/tree/sub/tmpfs/t", "root/mounted/t"}) {
            if (std::string written = writeAt(dir / file, "t"); !written.empty()) return written;
        }
        std::string problems;
        auto removed = removeUnder("root/tree");
        if (!removed) return "removal failed as a whole: " + removed.error().describe();
        if (removed->entryRemoved) problems += "the folder was reported removed; ";
        if (removed->failureCount != 2) problems += "failures: " + std::to_string(removed->failureCount) + "; ";
        for (const auto& failure : removed->failures) {
            if (failure.error.code != EXDEV) problems += failure.relativePath + ": " + failure.error.describe() + "; ";
        }
        if (platform::pathExists(dir / "root/tree/file") || platform::pathExists(dir / "root/tree/sub/file")) problems += "files were left; ";
        if (!platform::pathExists(dir / "root/tree/sub/tmpfs/t")) problems += "a file on the tmpfs was removed; ";
        if (!platform::pathExists(dir / "source/kept")) problems += "a file behind the bind mount was removed; ";
        for (const char* top : {"root/mounted", "root/bindtop"}) {
            auto refused = removeUnder(top);
            if (refused || refused.error().code != EXDEV) problems += std::string(top) + " was not refused; ";
        }
        if (!platform::pathExists(dir / "root/mounted/t") || !platform::pathExists(dir / "source/kept")) problems += "a mounted file was removed; ";
        return problems;
    }));
}

// Entries that refuse to go, met by a process that dropped its privileges: another user's file
// in a sticky folder, and a folder of ours that we may not read. Each is reported with the
// system's own error at its place; everything else goes, and the folder is not reported removed.
// Only root can give a file to another user: an ordinary user meets the unreadable folder alone.
TEST_P(SafeFsAttackTest, EntriesThatRefuseToGoAreReportedWithTheirOwnErrors) {
    constexpr uid_t kNobody = sorvi::testing::kUnprivilegedUser;
    const bool root = sorvi::testing::actsAsRoot();
    if (root) m_dir.writeFile("root/tree/sticky/owned-by-root", "x");
    m_dir.writeFile("root/tree/unreadable/inner", "x");
    m_dir.writeFile("root/tree/mine", "x");
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    if (root) {
        ASSERT_EQ(::chmod((m_dir / "root/tree/sticky").c_str(), 01777), 0);
        for (const char* owned : {"root", "root/tree", "root/tree/mine", "root/tree/unreadable", "root/tree/unreadable/inner"}) {
            ASSERT_EQ(::lchown((m_dir / owned).c_str(), kNobody, kNobody), 0);
        }
    }
    ASSERT_EQ(::chmod((m_dir / "root/tree/unreadable").c_str(), 0), 0);
    std::map<std::string, int> expected{{"unreadable", EACCES}};
    if (root) expected.emplace("sticky/owned-by-root", EPERM);
    const TempDir& dir = m_dir;
    EXPECT_CHILD_HELD(runInChild([&]() -> std::string {
        if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        auto removed = removeUnder("root/tree");
        if (!removed) return "removal failed as a whole: " + removed.error().describe();
        std::string problems;
        if (removed->entryRemoved) problems += "the folder was reported removed; ";
        if (removed->failureCount != static_cast<std::int64_t>(expected.size()) || removed->failures.size() != expected.size()) {
            return "expected " + std::to_string(expected.size()) + " failures, got " + std::to_string(removed->failureCount);
        }
        std::map<std::string, int> codes;
        for (const auto& failure : removed->failures) codes[failure.relativePath] = failure.error.code;
        if (codes != expected) {
            for (const auto& failure : removed->failures) {
                problems += "reported " + failure.relativePath + ": " + failure.error.describe() + "; ";
            }
        }
        if (platform::pathExists(dir / "root/tree/mine")) problems += "the removable file was left; ";
        return problems;
    }));
    if (root) {
        EXPECT_TRUE(platform::pathExists(m_dir / "root/tree/sticky/owned-by-root"));
    }
    ASSERT_EQ(::chmod((m_dir / "root/tree/unreadable").c_str(), 0700), 0);  // searchable again, by its owner too
    EXPECT_TRUE(platform::pathExists(m_dir / "root/tree/unreadable/inner"));
    if (!root) GTEST_SKIP() << sorvi::testing::needsRoot("another user's file in a sticky folder (the unreadable folder was checked)");
}

// Builds root/deep/d/d/.../d (`levels` folders below root/deep) with a file at the bottom,
// working through handles because the path outgrows PATH_MAX.
void makeDeepTree(const TempDir& dir, int levels) {
    dir.makeDir("root/deep");
    int current = ::open((dir / "root/deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(current, 0);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(::mkdirat(current, "d", 0755), 0);
        const int next = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        ASSERT_GE(next, 0);
        current = next;
    }
    const int file = ::openat(current, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(current);
}

// Moves every level of a deep tree up beside it so that the fixture's own cleanup can reach it.
void flattenDeepTree(const TempDir& dir) {
    const int top = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int current = ::open((dir / "root/deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; current >= 0; ++i) {
        const int next = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) ::renameat(current, "d", top, ("level-" + std::to_string(i)).c_str());
        ::close(current);
        current = next;
    }
    ::close(top);
}

// A tree ten thousand folders deep is removed whole without overflowing the stack, running out
// of descriptors or leaking one, under a descriptor limit far below its depth. A nesting limit,
// when set, still leaves what lies deeper in place and says so.
TEST_P(SafeFsAttackTest, AVeryDeepTreeIsRemovedWithFewDescriptors) {
    constexpr int kLevels = 10000;
    makeDeepTree(m_dir, kLevels);
    auto limited = removeUnder("root/deep", RemoveOptions{300});
    ASSERT_TRUE(limited.ok()) << limited.error().describe();
    EXPECT_FALSE(limited->entryRemoved);
    EXPECT_EQ(limited->failureCount, 1);
    ASSERT_TRUE(platform::pathExists(m_dir / "root/deep/d"));

    const TempDir& dir = m_dir;
    EXPECT_CHILD_HELD(runInChild([&]() -> std::string {
        const struct rlimit low {64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return "SKIP:cannot lower the descriptor limit";
        const int before = sorvi::testing::openDescriptorCount();
        auto removed = removeUnder("root/deep");
        if (!removed) return "removal failed as a whole: " + removed.error().describe();
        if (!removed->complete()) {
            return "not removed whole: " + std::to_string(removed->failureCount) + " failures, first: " +
                   (removed->failures.empty() ? std::string() : removed->failures[0].error.describe());
        }
        std::string problems;
        if (removed->removedDirectories != kLevels + 1) {
            problems += "removed " + std::to_string(removed->removedDirectories) + " folders; ";
        }
        if (sorvi::testing::openDescriptorCount() != before) problems += "descriptors leaked; ";
        if (platform::pathExists(dir / "root/deep")) problems += "reported removed but the folder is there; ";
        return problems;
    }));
    if (platform::pathExists(m_dir / "root/deep")) flattenDeepTree(m_dir);
}

// With only two folders held open, a branching tree is still removed whole and counted right:
// every folder let go is found again on the way back.
TEST_P(SafeFsAttackTest, FoldersLetGoAreFoundAgainOnTheWayBack) {
    for (const char* x : {"x1", "x2", "x3"}) {
        for (const char* y : {"y1", "y2", "y3"}) {
            for (const char* z : {"z1", "z2"}) m_dir.writeFile(std::string("root/t/") + x + "/" + y + "/" + z + "/f", "x");
        }
    }
    RemoveOptions options;
    options.maxOpenFolders = 2;
    auto removed = removeUnder("root/t", options);
    ASSERT_TRUE(removed.ok()) << removed.error().describe();
    EXPECT_TRUE(removed->complete());
    EXPECT_EQ(removed->removedFiles, 18);
    EXPECT_EQ(removed->removedDirectories, 1 + 3 + 9 + 18);
    EXPECT_FALSE(platform::pathExists(m_dir / "root/t"));
}

INSTANTIATE_TEST_SUITE_P(BothResolvers, SafeFsAttackTest,
                         ::testing::Values(ResolveMode::Automatic, ResolveMode::ComponentWalk),
                         [](const ::testing::TestParamInfo<ResolveMode>& param) {
                             return param.param == ResolveMode::Automatic ? std::string("Openat2")
                                                                         : std::string("ComponentWalk");
                         });

}  // namespace
}  // namespace sorvi::platform
