/*
 * Checks what callers of the removal layer rely on: an entry is found below a root without passing
 * a link, it is removed or moved only while it is still the stamped object, and nothing outside is
 * touched. A typical test builds a tree, locates an entry to get a parent handle, a name and a
 * stamp, changes the tree, and passes those three on to `remove` or `move`. Refusals are told
 * apart by errno, and the disk is checked as well. The last two tests race a helper thread. The
 * resolve mode is shared, so the fixture sets and resets it.
 */
#include "platform/SafeFs.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TreeWalker.h"
#include "platform/testing/FolderLinkSwapper.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::TempDir;

// A failed stat is recorded without stopping the test, since a function that returns a value
// cannot use ASSERT. The caller then goes on with an empty stamp, so later failures in the same
// test may only follow from this one.
FileStamp stampOf(const std::string& path) {
    auto stamp = SafeFs::statPath(path);
    EXPECT_TRUE(stamp.ok()) << path;
    return stamp.ok() ? stamp.value() : FileStamp{};
}

// Every behaviour runs with openat2 (when the kernel has it) and with the forced
// component-by-component walk.
class SafeFsTest : public ::testing::TestWithParam<ResolveMode> {
protected:
    // The mode is set through a static call and not on an object, so it has to be in place before
    // the test body makes its first SafeFs call.
    void SetUp() override { SafeFs::setResolveMode(GetParam()); }
    // Without the reset, a test that runs later in the same process would inherit the forced walk.
    void TearDown() override { SafeFs::setResolveMode(ResolveMode::Automatic); }

    TempDir m_dir{"sorvi-safefs"};
};

TEST_P(SafeFsTest, LocateRefusesLinksAndEscapesOnTheWay) {
    m_dir.makeDir("root/real/sub");
    m_dir.writeFile("root/real/sub/file", "x");
    m_dir.makeDir("outside/sub");
    m_dir.writeFile("outside/sub/file", "y");
    // Both folders behind the links hold a real sub/file, so the refusals below cannot be mistaken
    // for a missing target. One link is absolute and one relative, to cover both ways out.
    m_dir.makeSymlink(m_dir / "outside", "root/link");
    m_dir.makeSymlink("../outside", "root/relativeLink");
    auto root = SafeFs::openRoot(m_dir / "root");
    ASSERT_TRUE(root.ok()) << root.error().describe();

    auto found = SafeFs::locate(root->get(), "real/sub/file");
    ASSERT_TRUE(found.ok()) << found.error().describe();
    EXPECT_EQ(found->name, "file");
    EXPECT_EQ(found->stamp, stampOf(m_dir / "root/real/sub/file"));

    struct Case {
        const char* relative;
        int code;
    };
    // Paths with "..", a leading slash or an empty component give EINVAL even where the file they
    // name exists. Links on the way give ELOOP. A missing folder gives ENOENT, and a regular file
    // used as a folder gives ENOTDIR, so a caller can tell a bad request from a changed tree.
    for (const Case& c : {Case{"link/sub/file", ELOOP}, Case{"relativeLink/sub/file", ELOOP},
                          Case{"../outside/sub/file", EINVAL}, Case{"real/../../outside/sub/file", EINVAL},
                          Case{"/etc/passwd", EINVAL}, Case{"real//sub/file", EINVAL}, Case{"real/missing/file", ENOENT},
                          Case{"real/sub/file/deeper", ENOTDIR}}) {
        auto refused = SafeFs::locate(root->get(), c.relative);
        ASSERT_FALSE(refused.ok()) << c.relative;
        EXPECT_EQ(refused.error().code, c.code) << c.relative << ": " << refused.error().describe();
    }
    // A final link is located and stamped as a link, never followed.
    auto finalLink = SafeFs::locate(root->get(), "link");
    ASSERT_TRUE(finalLink.ok());
    EXPECT_EQ(finalLink->stamp.kind, FileKind::Symlink);
}

// A folder named inside a boundary (a home) is reached from it without any link: a link above
// the boundary is the caller's choice and followed, one below it never is.
TEST_P(SafeFsTest, OpenRootBelowFollowsNoLinkBelowTheBoundary) {
    m_dir.makeDir("real-home/icons/hicolor/apps");
    m_dir.writeFile("real-home/icons/hicolor/apps/a.png", "a");
    m_dir.makeDir("outside/apps");
    m_dir.writeFile("outside/apps/b.png", "b");
    m_dir.makeSymlink(m_dir / "real-home", "home");  // the home itself through a link
    m_dir.makeSymlink(m_dir / "outside", "real-home/icons/linked");
    const std::string home = m_dir / "home";

    auto inside = SafeFs::openRootBelow(home, home + "/icons/hicolor/apps");
    ASSERT_TRUE(inside.ok()) << inside.error().describe();
    // The handle was reached through the linked home, so its inode is compared with that of the
    // real folder to show that both are the same object.
    EXPECT_EQ(SafeFs::statHandle(inside->get())->inode, stampOf(m_dir / "real-home/icons/hicolor/apps").inode);
    // The boundary itself counts as a valid folder, with nothing left to walk below it.
    EXPECT_TRUE(SafeFs::openRootBelow(home, home).ok());
    EXPECT_EQ(SafeFs::statBelow(home, home + "/icons/hicolor/apps/a.png")->kind, FileKind::Regular);
    EXPECT_EQ(SafeFs::statBelow(home, home + "/icons/linked")->kind, FileKind::Symlink);

    struct Case {
        std::string path;
        int code;
    };
    // The folder outside/apps exists, but its path does not start at the home, so the answer is
    // EINVAL and not ENOENT. The linked case ends in a real folder too and fails only because of
    // the link in the middle.
    for (const Case& c : {Case{home + "/icons/linked/apps", ELOOP}, Case{m_dir / "outside/apps", EINVAL},
                          Case{home + "/icons/missing", ENOENT}}) {
        auto refused = SafeFs::openRootBelow(home, c.path);
        ASSERT_FALSE(refused.ok()) << c.path;
        EXPECT_EQ(refused.error().code, c.code) << c.path << ": " << refused.error().describe();
    }
    // As the last component the link was reported as a link above. Here it stands in the middle of
    // the path, and the same call has to refuse it although b.png exists behind it.
    auto through = SafeFs::statBelow(home, home + "/icons/linked/apps/b.png");
    ASSERT_FALSE(through.ok());
    EXPECT_EQ(through.error().code, ELOOP);
}

// A root is stricter than a boundary: here the last component may not be a link, even one to a
// real folder beside it, and a path that is not absolute is refused too.
TEST_P(SafeFsTest, OpenRootRefusesALinkAsTheRoot) {
    m_dir.makeDir("real");
    m_dir.makeSymlink(m_dir / "real", "link");
    auto refused = SafeFs::openRoot(m_dir / "link");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ELOOP);
    EXPECT_FALSE(SafeFs::openRoot("relative/path").ok());
}

TEST_P(SafeFsTest, RemovesAFileOnlyWhenItIsTheObjectThatWasStamped) {
    m_dir.writeFile("root/a", "one");
    // This stamp stands for the approved object in all the steps below, while the name "a" changes
    // hands several times.
    const FileStamp planned = stampOf(m_dir / "root/a");
    auto root = SafeFs::openRoot(m_dir / "root");
    ASSERT_TRUE(root.ok());

    // Replaced by another file under the same name: refused, the newcomer stays.
    ASSERT_EQ(::rename((m_dir / "root/a").c_str(), (m_dir / "root/old").c_str()), 0);
    // The new text is three bytes long like the old one, so the size alone cannot tell the two
    // files apart.
    m_dir.writeFile("root/a", "two");
    auto entry = SafeFs::locate(root->get(), "a");
    ASSERT_TRUE(entry.ok());
    auto refused = SafeFs::remove(entry->parent.get(), entry->name, planned);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ESTALE);
    EXPECT_TRUE(platform::pathExists(m_dir / "root/a"));

    // Replaced by a link to something outside: refused with ELOOP, the target stays.
    m_dir.writeFile("canary", "keep");
    ASSERT_EQ(::unlink((m_dir / "root/a").c_str()), 0);
    m_dir.makeSymlink(m_dir / "canary", "root/a");
    // The parent handle from the earlier lookup is used again: it names the folder, not the entry,
    // so it stays good while the entries in it are replaced.
    refused = SafeFs::remove(entry->parent.get(), entry->name, planned);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ELOOP);
    EXPECT_TRUE(platform::pathExists(m_dir / "canary"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/a"));

    // The original back in place: removed.
    ASSERT_EQ(::unlink((m_dir / "root/a").c_str()), 0);
    // Renaming there and back leaves the same inode with the same contents, and the stamp taken at
    // the start has to match it again.
    ASSERT_EQ(::rename((m_dir / "root/old").c_str(), (m_dir / "root/a").c_str()), 0);
    auto removed = SafeFs::remove(entry->parent.get(), entry->name, planned);
    ASSERT_TRUE(removed.ok()) << removed.error().describe();
    EXPECT_TRUE(removed->complete());
    EXPECT_EQ(removed->removedFiles, 1);
    EXPECT_FALSE(platform::pathExists(m_dir / "root/a"));

    // Removing what is already gone is an error with ENOENT and not a silent success, so a caller
    // can tell the two apart.
    auto gone = SafeFs::remove(entry->parent.get(), entry->name, planned);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().code, ENOENT);
}

TEST_P(SafeFsTest, RemovesAFolderTreeWithoutFollowingLinksInside) {
    m_dir.writeFile("outside/canary", "keep");
    m_dir.writeFile("outside/dir/inner", "keep");
    m_dir.writeFile("root/tree/a/b/c/file", "1");
    m_dir.writeFile("root/tree/a/file2", "2");
    m_dir.makeDir("root/tree/empty");
    m_dir.makeSymlink(m_dir / "outside", "root/tree/a/linkToDir");
    m_dir.makeSymlink(m_dir / "outside/canary", "root/tree/linkToFile");
    m_dir.makeSymlink("missing-target", "root/tree/dangling");
    // Nothing writes to this fifo, so a removal that opened it for reading in blocking mode would
    // hang here.
    ASSERT_EQ(::mkfifo((m_dir / "root/tree/fifo").c_str(), 0600), 0);

    auto entry = SafeFs::locateUnder(m_dir / "root", m_dir / "root/tree");
    ASSERT_TRUE(entry.ok()) << entry.error().describe();
    auto removed = SafeFs::remove(entry->parent.get(), entry->name, entry->stamp);
    ASSERT_TRUE(removed.ok()) << removed.error().describe();
    EXPECT_TRUE(removed->complete()) << (removed->failures.empty() ? "" : removed->failures[0].error.describe());
    EXPECT_EQ(removed->removedFiles, 6);        // file, file2, three links, fifo
    EXPECT_EQ(removed->removedDirectories, 5);  // tree, a, b, c, empty
    EXPECT_FALSE(platform::pathExists(m_dir / "root/tree"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root"));
    EXPECT_TRUE(platform::pathExists(m_dir / "outside/canary"));
    EXPECT_TRUE(platform::pathExists(m_dir / "outside/dir/inner"));
}

// Three kinds of replacement are tried against one stamp of the original folder: a link gives
// ELOOP, another folder and a plain file both give ESTALE. After each refusal the replacement or
// the link's target must still be there.
TEST_P(SafeFsTest, RefusesAFolderSwappedForALinkOrAnotherFolder) {
    m_dir.writeFile("outside/canary", "keep");
    m_dir.writeFile("root/tree/file", "1");
    const FileStamp planned = stampOf(m_dir / "root/tree");
    auto root = SafeFs::openRoot(m_dir / "root");
    ASSERT_TRUE(root.ok());
    // An empty relative path gives a handle to the root itself, which is the parent of "tree"
    // here.
    auto parent = SafeFs::openDirectoryBeneath(root->get(), "");
    ASSERT_TRUE(parent.ok());

    // Moved aside and kept until the end, the original holds on to its inode, so a replacement
    // cannot pass for it by reusing the number. Its file is checked last.
    ASSERT_EQ(::rename((m_dir / "root/tree").c_str(), (m_dir / "root/moved").c_str()), 0);
    m_dir.makeSymlink(m_dir / "outside", "root/tree");
    auto refused = SafeFs::remove(parent->get(), "tree", planned);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ELOOP);
    EXPECT_TRUE(platform::pathExists(m_dir / "outside/canary"));

    ASSERT_EQ(::unlink((m_dir / "root/tree").c_str()), 0);
    m_dir.writeFile("root/tree/other", "new");
    refused = SafeFs::remove(parent->get(), "tree", planned);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ESTALE);
    EXPECT_TRUE(platform::pathExists(m_dir / "root/tree/other"));

    // `rmdir` takes only an empty folder, so the file inside has to go first.
    ASSERT_EQ(::unlink((m_dir / "root/tree/other").c_str()), 0);
    ASSERT_EQ(::rmdir((m_dir / "root/tree").c_str()), 0);
    m_dir.writeFile("root/tree", "a file now");
    refused = SafeFs::remove(parent->get(), "tree", planned);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ESTALE);
    EXPECT_TRUE(platform::pathExists(m_dir / "root/tree"));
    EXPECT_TRUE(platform::pathExists(m_dir / "root/moved/file"));
}

TEST_P(SafeFsTest, NestingBeyondTheLimitIsReportedAndLeftInPlace) {
    std::string deep = "root/top";
    for (int i = 0; i < 6; ++i) deep += "/d" + std::to_string(i);
    m_dir.writeFile(deep + "/leaf", "x");
    m_dir.writeFile("root/top/shallow", "x");
    auto entry = SafeFs::locateUnder(m_dir / "root", m_dir / "root/top");
    ASSERT_TRUE(entry.ok());

    // With a limit of 3, d0, d1 and d2 are entered and d3 is not, so the report names d0/d1/d2/d3,
    // a path relative to the planned folder. The folders above d3 stay as well because they are
    // not empty, but they add no failures of their own: the count is 1.
    auto limited = SafeFs::remove(entry->parent.get(), entry->name, entry->stamp, RemoveOptions{3});
    ASSERT_TRUE(limited.ok());
    EXPECT_FALSE(limited->entryRemoved);
    EXPECT_EQ(limited->failureCount, 1);
    ASSERT_EQ(limited->failures.size(), 1U);
    EXPECT_EQ(limited->failures[0].relativePath, "d0/d1/d2/d3");
    // The limit stops only the branch that is too deep; a file beside it is still removed.
    EXPECT_FALSE(platform::pathExists(m_dir / "root/top/shallow"));
    EXPECT_TRUE(platform::pathExists(m_dir / deep + "/leaf"));

    // A deep tree within the limit goes completely, without recursion on the call stack.
    std::string veryDeep = "root/deep";
    for (int i = 0; i < 200; ++i) veryDeep += "/n";
    m_dir.writeFile(veryDeep + "/leaf", "x");
    auto deepEntry = SafeFs::locateUnder(m_dir / "root", m_dir / "root/deep");
    ASSERT_TRUE(deepEntry.ok());
    auto all = SafeFs::remove(deepEntry->parent.get(), deepEntry->name, deepEntry->stamp);
    ASSERT_TRUE(all.ok());
    EXPECT_TRUE(all->complete());
    // The 200 nested folders and root/deep itself make 201.
    EXPECT_EQ(all->removedDirectories, 201);
}

TEST_P(SafeFsTest, MoveNeverReplacesAndChecksTheObject) {
    m_dir.writeFile("root/item", "1");
    m_dir.writeFile("trash/taken", "already here");
    auto entry = SafeFs::locateUnder(m_dir / "root", m_dir / "root/item");
    ASSERT_TRUE(entry.ok());
    auto trash = SafeFs::openRoot(m_dir / "trash");
    ASSERT_TRUE(trash.ok());

    // The stamp is right here and only the name is taken, while the next call has a free name and
    // a wrong stamp. Each refusal therefore has a single possible cause.
    auto taken = SafeFs::move(entry->parent.get(), entry->name, entry->stamp, trash->get(), "taken");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().code, EEXIST);

    FileStamp wrong = entry->stamp;
    // One byte more than the real size is enough to make the stamp stand for a different object.
    wrong.size += 1;
    auto stale = SafeFs::move(entry->parent.get(), entry->name, wrong, trash->get(), "fresh");
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(stale.error().code, ESTALE);
    // Checked after both refusals, so it covers them both: a refused move leaves the source where
    // it was.
    EXPECT_TRUE(platform::pathExists(m_dir / "root/item"));

    ASSERT_TRUE(SafeFs::move(entry->parent.get(), entry->name, entry->stamp, trash->get(), "fresh").ok());
    EXPECT_FALSE(platform::pathExists(m_dir / "root/item"));
    EXPECT_TRUE(platform::pathExists(m_dir / "trash/fresh"));
    EXPECT_TRUE(platform::pathExists(m_dir / "trash/taken"));
}

TEST_P(SafeFsTest, ResolvedPathFollowsLinksAndKeepsMissingTail) {
    m_dir.makeDir("real/sub");
    m_dir.makeSymlink(m_dir / "real", "link");
    // The expected paths are built from the temp folder's own path, so these comparisons hold only
    // while that path has no link in it.
    EXPECT_EQ(SafeFs::resolvedPath(m_dir / "link/sub"), m_dir / "real/sub");
    // The link is replaced by its target, and the part that does not exist is appended as written.
    EXPECT_EQ(SafeFs::resolvedPath(m_dir / "link/missing/x"), m_dir / "real/missing/x");
    EXPECT_EQ(SafeFs::resolvedPath(m_dir / "link/./sub/../sub/"), m_dir / "real/sub");
    EXPECT_EQ(SafeFs::resolvedPath("relative"), "");
}

// A helper thread keeps swapping the planned folder for a link to a folder outside the root
// while removals run; nothing outside the root may ever be removed.
TEST_P(SafeFsTest, SwappingAFolderForALinkNeverReachesOutside) {
    m_dir.writeFile("outside/canary", "keep");
    m_dir.writeFile("outside/nested/canary", "keep");
    m_dir.makeDir("root");
    const std::string victim = m_dir / "root/victim";
    const std::string spare = m_dir / "root/spare";
    const std::string link = m_dir / "root/link";
    // The swapper exchanges the folder with this link, so the link has to be there before the
    // swapper starts.
    ASSERT_EQ(::symlink((m_dir / "outside").c_str(), link.c_str()), 0);

    for (int round = 0; round < 40; ++round) {
        m_dir.writeFile("root/victim/f1", "a");
        m_dir.writeFile("root/victim/sub/f2", "b");
        // The entry is located before the swapper starts, so the stamp is that of the real folder
        // and not of the link.
        auto entry = SafeFs::locateUnder(m_dir / "root", victim);
        ASSERT_TRUE(entry.ok());
        sorvi::testing::FolderLinkSwapper swapper(victim, link, spare);
        // The results are dropped on purpose: depending on the moment, an attempt may succeed or
        // be refused, and only the state of the outside folder counts.
        for (int attempt = 0; attempt < 20; ++attempt) {
            (void)SafeFs::remove(entry->parent.get(), "victim", entry->stamp);
        }
        // The round number in the prefix keeps what is set aside in one round from clashing with
        // the names of the next.
        swapper.stopAndClear(m_dir / ("root/aside-" + std::to_string(round) + "-"));
        ASSERT_TRUE(platform::pathExists(m_dir / "outside/canary"));
        ASSERT_TRUE(platform::pathExists(m_dir / "outside/nested/canary"));
        // Sets up the link for the next round. `symlink` fails if the name exists, so this also
        // checks that clearing up has freed it.
        ASSERT_EQ(::symlink((m_dir / "outside").c_str(), link.c_str()), 0);
    }
}

// Another program keeps putting its own file under the destination name, replacing whatever
// the move put there. The move may then find a stranger at the destination: it must never move
// that object anywhere (it was never identified), only report the move as stale.
TEST_P(SafeFsTest, MoveNeverPutsBackAnObjectItDidNotMove) {
    m_dir.makeDir("root");
    m_dir.makeDir("dest");
    const std::string source = m_dir / "root/item";
    const std::string destination = m_dir / "dest/item";
    auto dest = SafeFs::openRoot(m_dir / "dest");
    ASSERT_TRUE(dest.ok());

    m_dir.writeFile("foreign", "foreign");
    std::atomic<bool> stop{false};
    // Works only in the destination folder, so the main thread can check and rewrite the source
    // without racing it.
    std::thread other([&] {
        const std::string foreign = m_dir / "foreign";
        const std::string spare = m_dir / "dest/.spare";
        // Relaxed order is enough, since the flag only ends the loop and `join` orders the rest.
        // The unlink is needed for two reasons: it frees the name for the move, and a rename
        // between two links to the same file does nothing, so without it the spare would stay in
        // place.
        while (!stop.load(std::memory_order_relaxed)) {
            // The name is free for one call only, then the other program's file takes it,
            // replacing whatever arrived in that instant.
            (void)::link(foreign.c_str(), spare.c_str());
            (void)::unlink(destination.c_str());
            (void)::rename(spare.c_str(), destination.c_str());
        }
    });

    int staleMoves = 0;
    // Problems are collected as text because an ASSERT in the loop would return while the thread
    // is still joinable, and destroying it in that state ends the whole program.
    std::string problem;
    // The race is met only now and then, and on a busy machine the other thread may hardly run:
    // go on until it has been met a few times, not for a set time (the limit only ends a run
    // that is broken).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (int round = 0; problem.empty() && staleMoves < 3 && std::chrono::steady_clock::now() < limit; ++round) {
        // A move that got through has taken the source away, so it is written again. After a
        // refused one the file is still there and is used for the next try.
        if (!platform::pathExists(source)) sorvi::testing::writeFileAt(source, "ours");
        auto entry = SafeFs::locateUnder(m_dir / "root", source);
        if (!entry) {
            problem = "locate: " + entry.error().describe();
            break;
        }
        auto moved = SafeFs::move(entry->parent.get(), entry->name, entry->stamp, dest->get(), "item");
        // A move that finds the name taken is the ordinary outcome and is not counted. ESTALE
        // alone shows that the name was free for the move and a stranger was found afterwards.
        if (!moved && moved.error().code == ESTALE) ++staleMoves;
        // Had the move put the stranger back, the source would now read "foreign".
        if (platform::pathExists(source) && sorvi::testing::readFileText(source) != "ours") {
            problem = "the other program's file was moved into the source folder in round " + std::to_string(round);
        }
    }
    // Reached after a break as well, so the thread is stopped and joined on each way out of the
    // loop.
    stop = true;
    other.join();
    EXPECT_EQ(problem, "");
    // The race was met: some moves found the stranger and said so.
    EXPECT_GT(staleMoves, 0);
}

// Runs each test above once per mode, so a rule that holds in only one way of resolving paths
// shows up as a failure.
INSTANTIATE_TEST_SUITE_P(BothResolvers, SafeFsTest,
                         ::testing::Values(ResolveMode::Automatic, ResolveMode::ComponentWalk),
                         [](const ::testing::TestParamInfo<ResolveMode>& param) {
                             // GoogleTest needs these suffixes to be unique and made of letters,
                             // digits or underscores.
                             return param.param == ResolveMode::Automatic ? std::string("Openat2")
                                                                         : std::string("ComponentWalk");
                         });

}  // namespace
}  // namespace sorvi::platform
