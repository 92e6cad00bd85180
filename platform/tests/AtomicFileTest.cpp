#include "platform/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

std::set<std::string> entries(const std::string& folder) {
    const std::vector<std::string> names = sorvi::testing::sortedNames(folder);
    return {names.begin(), names.end()};
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

TEST(AtomicFileTest, WritesAndReplacesWithoutLeavingTemporaryFiles) {
    sorvi::testing::TempDir dir;
    const std::string path = dir / "state.json";

    ASSERT_TRUE(writeFileAtomically(path, "first").ok());
    EXPECT_EQ(readFileLimited(path, 100).valueOr(""), "first");
    EXPECT_EQ(modeOf(path) & 07777, 0600u);

    const mode_t oldMask = ::umask(0077);
    ASSERT_TRUE(writeFileAtomically(path, std::string("se\0cond", 7), 0644).ok());
    ::umask(oldMask);
    EXPECT_EQ(readFileLimited(path, 100).valueOr(""), std::string("se\0cond", 7));
    EXPECT_EQ(modeOf(path) & 07777, 0644u);  // exactly the mode asked for, whatever the umask
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"state.json"});
}

TEST(AtomicFileTest, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    sorvi::testing::TempDir dir;
    dir.writeFile("target", "keep");
    dir.makeSymlink(dir / "target", "link");
    ASSERT_TRUE(writeFileAtomically(dir / "link", "new").ok());
    EXPECT_TRUE(S_ISREG(modeOf(dir / "link")));
    EXPECT_EQ(readFileLimited(dir / "target", 100).valueOr(""), "keep");
}

// A folder swapped for a link after it was opened: the lock, the write, the rename and the read
// all stay in the folder that was opened, whatever now sits under its name.
TEST(AtomicFileTest, WritesThroughAHeldFolderIgnoreASwapOfItsName) {
    sorvi::testing::TempDir dir("sorvi-atomic-at");
    dir.makeDir("plans");
    dir.makeDir("outside");
    UniqueFd folder(::open((dir / "plans").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    ASSERT_EQ(::rename((dir / "plans").c_str(), (dir / "moved").c_str()), 0);
    dir.makeSymlink(dir / "outside", "plans");

    auto lock = FileLock::acquireAt(folder.get(), ".lock", FileLock::Wait::Try, dir / "plans");
    ASSERT_TRUE(lock.ok()) << lock.error().describe();
    ASSERT_TRUE(writeFileAtomicallyAt(folder.get(), "p.json", "{}", 0600, dir / "plans").ok());
    auto read = readFileLimitedAt(folder.get(), "p.json", 1024, dir / "plans");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), "{}");
    EXPECT_EQ(::access((dir / "moved/p.json").c_str(), F_OK), 0);
    EXPECT_TRUE(entries(dir / "outside").empty()) << "nothing written through the link";
    EXPECT_FALSE(writeFileAtomicallyAt(folder.get(), "../escape", "x", 0600, dir / "plans").ok());
}

// Pieces land one after the other, as one file; a file is found to hold exact bytes only when
// every byte and its length match, and what reading refuses is refused here too.
TEST(AtomicFileTest, PiecesAreWrittenInOrderAndContentIsComparedExactly) {
    sorvi::testing::TempDir dir;
    UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    // Larger than one piece of the comparison, so a difference near the end is read in a later one.
    const std::string middle(200 * 1024, 'm');
    const std::string_view pieces[] = {"{\"head\":", "", middle, "}"};
    ASSERT_TRUE(writeFileAtomicallyAt(folder.get(), "p.json", pieces, 0600, dir.path()).ok());
    const std::string whole = "{\"head\":" + middle + "}";
    EXPECT_EQ(readFileLimited(dir / "p.json", 1 << 20).valueOr(""), whole);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"p.json"});

    std::string lastDiffers = whole;
    lastDiffers.back() = ']';
    std::string middleDiffers = whole;
    middleDiffers[150 * 1024] = 'x';
    const struct {
        const char* name;
        std::string expected;
        bool holds;
    } cases[] = {
        {"same", whole, true},
        {"last byte differs", lastDiffers, false},
        {"a byte in a later piece differs", middleDiffers, false},
        {"file is longer", whole.substr(0, whole.size() - 1), false},
        {"file is shorter", whole + "}", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        auto holds = fileHoldsAt(folder.get(), "p.json", c.expected, dir.path());
        ASSERT_TRUE(holds.ok()) << c.name;
        EXPECT_EQ(holds.value(), c.holds) << c.name;
    }

    dir.makeSymlink(dir / "p.json", "link.json");
    dir.makeDir("folder.json");
    for (const char* name : {"link.json", "folder.json", "absent.json", "../p.json"}) {
        auto refused = fileHoldsAt(folder.get(), name, whole, dir.path());
        ASSERT_FALSE(refused.ok()) << name;
        EXPECT_EQ(refused.error().code, readFileLimitedAt(folder.get(), name, 1 << 20, dir.path()).error().code) << name;
    }
}

TEST(AtomicFileTest, FailedWriteLeavesNothingBehind) {
    sorvi::testing::TempDir dir;
    auto missingFolder = writeFileAtomically(dir / "absent/file", "x");
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.error().code, ENOENT);

    dir.makeDir("occupied");  // a folder cannot be replaced by a file
    EXPECT_FALSE(writeFileAtomically(dir / "occupied", "x").ok());
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"occupied"});
    EXPECT_FALSE(writeFileAtomically("relative/file", "x").ok());
}

TEST(AtomicFileTest, ReadFileLimitedRefusesWhatIsNotASmallRegularFile) {
    sorvi::testing::TempDir dir;
    dir.writeFile("ten", "0123456789");
    dir.makeSymlink(dir / "ten", "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    EXPECT_EQ(readFileLimited(dir / "ten", 10).valueOr(""), "0123456789");
    EXPECT_EQ(readFileLimited(dir / "ten", 9).error().code, EFBIG);
    EXPECT_EQ(readFileLimited(dir / "missing", 10).error().code, ENOENT);
    EXPECT_EQ(readFileLimited(dir / "link", 10).error().code, ELOOP);
    // A FIFO with no writer would block a plain open or read forever.
    EXPECT_EQ(readFileLimited(dir / "fifo", 10).error().code, EINVAL);
    EXPECT_EQ(readFileLimited(dir.path(), 10).error().code, EINVAL);
    // A file that tells no size (or has grown since) is read to its end, within the limit.
    const auto status = readFileLimited("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status->rfind("Name:", 0), 0U);
    EXPECT_EQ(status->back(), '\n');
    EXPECT_EQ(readFileLimited("/proc/self/status", 10).error().code, EFBIG);
}

// Runs `body` in a child process and returns its exit status.
template <typename Body>
int inChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AtomicFileTest, FileLockExcludesOtherProcessesAndOtherHolders) {
    sorvi::testing::TempDir dir;
    const std::string lockPath = dir / "settings.lock";
    auto tryInChild = [&] {
        return inChild([&] {
            auto lock = FileLock::acquire(lockPath, FileLock::Wait::Try);
            if (lock.ok()) return 0;
            return lock.error().code == EWOULDBLOCK ? 1 : 2;
        });
    };

    auto held = FileLock::acquire(lockPath, FileLock::Wait::Try);
    ASSERT_TRUE(held.ok()) << held.error().describe();
    EXPECT_EQ(modeOf(lockPath) & 07777, 0600u);
    EXPECT_EQ(tryInChild(), 1);
    EXPECT_EQ(FileLock::acquire(lockPath, FileLock::Wait::Try).error().code, EWOULDBLOCK);

    FileLock moved = std::move(held).value();
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(tryInChild(), 1);
    moved.release();
    EXPECT_EQ(tryInChild(), 0);

    // A blocking waiter gets the lock once the holder goes away. The child holds it here:
    // a forked child would otherwise inherit the parent's locked descriptor. It holds it until
    // told to let go (the end of the release pipe), then lingers a moment so the parent is
    // likely waiting already; the outcome does not depend on that moment.
    int pipeFds[2];
    int releaseFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::pipe(releaseFds), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(pipeFds[0]);
        ::close(releaseFds[1]);
        auto lock = FileLock::acquire(lockPath, FileLock::Wait::Block);
        const char byte = lock.ok() ? 'L' : 'E';
        if (::write(pipeFds[1], &byte, 1) != 1) ::_exit(3);
        char ignored = 0;
        while (::read(releaseFds[0], &ignored, 1) > 0) {
        }
        ::usleep(50 * 1000);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ::close(releaseFds[0]);
    char byte = 0;
    EXPECT_EQ(::read(pipeFds[0], &byte, 1), 1);
    ::close(pipeFds[0]);
    if (byte != 'L') ::close(releaseFds[1]);
    ASSERT_EQ(byte, 'L');
    EXPECT_EQ(FileLock::acquire(lockPath, FileLock::Wait::Try).error().code, EWOULDBLOCK);
    ::close(releaseFds[1]);
    auto waited = FileLock::acquire(lockPath, FileLock::Wait::Block);
    EXPECT_TRUE(waited.ok());
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    dir.makeSymlink(lockPath, "link.lock");
    EXPECT_EQ(FileLock::acquire(dir / "link.lock").error().code, ELOOP);
}

TEST(AtomicFileTest, SetAsideKeepsContentUnderATimestampedName) {
    sorvi::testing::TempDir dir;
    const std::string path = dir / "settings.json";
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1797188462));  // 2026-12-13 19:01:02 UTC

    dir.writeFile("settings.json", "broken one");
    auto first = setAside(path, "corrupt", when);
    ASSERT_TRUE(first.ok()) << first.error().describe();
    EXPECT_EQ(*first, path + ".corrupt-20261213T190102Z");

    dir.writeFile("settings.json", "broken two");
    auto second = setAside(path, "corrupt", when);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, path + ".corrupt-20261213T190102Z-2");

    EXPECT_EQ(readFileLimited(*first, 100).valueOr(""), "broken one");
    EXPECT_EQ(readFileLimited(*second, 100).valueOr(""), "broken two");
    EXPECT_EQ(readFileLimited(path, 100).error().code, ENOENT);

    EXPECT_EQ(setAside(path, "corrupt").error().code, ENOENT);
    dir.writeFile("settings.json", "x");
    EXPECT_FALSE(setAside(path, "a/b").ok());
    EXPECT_FALSE(setAside(path, "").ok());
}

TEST(AtomicFileTest, EnsurePrivateDirectoryCreatesAndRefusesLinks) {
    sorvi::testing::TempDir dir;
    const mode_t oldMask = ::umask(0277);  // would leave a folder we cannot write
    const Status created = ensurePrivateDirectory(dir / "a/b/c");
    ::umask(oldMask);
    ASSERT_TRUE(created.ok()) << created.error().describe();
    for (const char* folder : {"a", "a/b", "a/b/c"}) {
        const mode_t mode = modeOf(dir / folder);
        EXPECT_TRUE(S_ISDIR(mode)) << folder;
        EXPECT_EQ(mode & 07777, 0700u) << folder;
    }
    EXPECT_TRUE(ensurePrivateDirectory(dir / "a/b/c").ok());  // existing is fine

    dir.makeDir("real");
    dir.makeSymlink(dir / "real", "a/link");
    auto throughLink = ensurePrivateDirectory(dir / "a/link/d");
    ASSERT_FALSE(throughLink.ok());
    EXPECT_EQ(throughLink.error().code, ELOOP);
    EXPECT_EQ(throughLink.error().path, dir / "a/link");
    EXPECT_EQ(entries(dir / "real"), std::set<std::string>{});
    EXPECT_EQ(ensurePrivateDirectory(dir / "a/link").error().code, ELOOP);

    dir.writeFile("a/file", "");
    EXPECT_EQ(ensurePrivateDirectory(dir / "a/file/d").error().code, ENOTDIR);
    EXPECT_FALSE(ensurePrivateDirectory("relative").ok());
}

}  // namespace
}  // namespace sorvi::platform
