#include "platform/OpenFileScanner.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ChildRun.h"
#include "platform/testing/ProcessBeside.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::ChildOutcome;
using sorvi::testing::ProcessBeside;
using sorvi::testing::runInChild;
using sorvi::testing::TempDir;

#define EXPECT_SCAN_CHILD_HELD(outcome)                                                  \
    do {                                                                            \
        const ChildOutcome& child = (outcome);                                        \
        if (child.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << child.text.substr(5);  \
        EXPECT_TRUE(child.exited) << "the child crashed: " << child.text;             \
        EXPECT_EQ(child.text, "");                                                    \
    } while (0)

bool makeScanFixtureFile(const std::string& path, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

std::string listedHolders(const Result<std::vector<std::int64_t>>& holders) {
    if (!holders) return "error " + holders.error().describe();
    std::string text = "{";
    for (const std::int64_t pid : *holders) text += " " + std::to_string(pid);
    return text + " }";
}

// Checks one scan inside a child run; what did not hold is added to `failures`.
void expectScanHolders(std::string& failures, const std::string& what, const Result<std::vector<std::int64_t>>& holders,
                   const std::vector<std::int64_t>& expected) {
    if (holders && *holders == expected) return;
    failures += what + ": " + listedHolders(holders) + "; ";
}

TEST(OpenFileScannerTest, FindsThisProcessHoldingAFileUnderAnyName) {
    TempDir dir("open-files");
    dir.writeFile("held", "x");
    dir.writeFile("closed", "x");
    dir.makeSymlink(dir / "held", "alias");
    ProcOpenFileScanner scanner;
    const int fd = ::open((dir / "held").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto holders = scanner.holders({dir / "alias", dir / "missing"});
    ::close(fd);
    ASSERT_TRUE(holders) << holders.error().describe();
    EXPECT_EQ(*holders, (std::vector<std::int64_t>{::getpid()}));

    auto none = scanner.holders({dir / "closed"});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// A session's agents (ssh-agent, keyring daemons) make themselves non-dumpable, which closes
// their descriptors to every other process of the user. The scan passes over such a process,
// names it once in the log however often it is asked, and answers for every other process.
// Run as the unprivileged user, so that root's reach does not hide the refusal.
TEST(OpenFileScannerTest, PassesOverAProcessOfThisUserWhoseDescriptorsAreClosedToIt) {
    TempDir dir("open-files-beside");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    EXPECT_SCAN_CHILD_HELD(runInChild([&]() -> std::string {
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const std::string held = dir / "held";
        const std::string closed = dir / "closed";
        const std::string alias = dir / "alias";
        if (!makeScanFixtureFile(held) || !makeScanFixtureFile(closed) || ::symlink(held.c_str(), alias.c_str()) != 0) {
            return "cannot make the fixture";
        }
        const int log = ::open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log < 0 || ::dup2(log, STDERR_FILENO) < 0) return "cannot catch the log";
        const ProcessBeside agent(ProcessBeside::Dumpable::No);
        if (agent.pid() < 0) return "the non-dumpable process did not start";
        if (!agent.descriptorsClosedToUs()) return "SKIP:a non-dumpable process's descriptors are readable here";

        const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return "cannot open the held file";
        std::string failures;
        ProcOpenFileScanner scanner;
        for (int round = 0; round < 3; ++round) {
            expectScanHolders(failures, "held", scanner.holders({alias, dir / "missing"}), {::getpid()});
            expectScanHolders(failures, "closed", scanner.holders({closed}), {});
        }
        ::close(fd);

        const std::string text = sorvi::testing::readFileText(dir / "log");
        const std::string name = "process " + std::to_string(agent.pid()) + " (";
        std::size_t times = 0;
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) ++times;
        if (times != 1) failures += "named " + std::to_string(times) + " times in the log: " + text;
        return failures;
    }));
}

// A file that another process of the user holds is still found beside a process that refuses us.
TEST(OpenFileScannerTest, FindsAnotherProcessOfThisUserHoldingAFileBesideOneThatRefusesUs) {
    TempDir dir("open-files-other");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    EXPECT_SCAN_CHILD_HELD(runInChild([&]() -> std::string {
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const std::string db = dir / "db";
        if (!makeScanFixtureFile(db)) return "cannot make the fixture";
        const ProcessBeside agent(ProcessBeside::Dumpable::No);
        const ProcessBeside editor(ProcessBeside::Dumpable::Yes, db);
        if (agent.pid() < 0 || editor.pid() < 0) return "a process beside did not start";
        if (editor.descriptorsClosedToUs()) return "SKIP:a dumpable process's descriptors are closed here";

        std::string failures;
        ProcOpenFileScanner scanner;
        expectScanHolders(failures, "held by another", scanner.holders({db}), {editor.pid()});
        const int fd = ::open(db.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return "cannot open the file";
        expectScanHolders(failures, "held by both", scanner.holders({db}),
                      {std::min<std::int64_t>(::getpid(), editor.pid()), std::max<std::int64_t>(::getpid(), editor.pid())});
        ::close(fd);
        return failures;
    }));
}

// A holder that opened a file and then made itself non-dumpable shows /proc nothing of what it
// holds; the kernel still counts its descriptor, and the file reads as held by a process we do
// not see. The file this process holds itself is told by /proc alone, and one nobody holds is
// free; once the holder has ended, its file is free too. Run as the unprivileged user.
TEST(OpenFileScannerTest, AHolderThatHidItsDescriptorsAfterOpeningIsStillFound) {
    TempDir dir("open-files-hidden");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    EXPECT_SCAN_CHILD_HELD(runInChild([&]() -> std::string {
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const std::string held = dir / "transcript.jsonl";
        const std::string own = dir / "own";
        const std::string free = dir / "free";
        if (!makeScanFixtureFile(held) || !makeScanFixtureFile(own) || !makeScanFixtureFile(free)) return "cannot make the fixture";
        const int fd = ::open(own.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return "cannot open the file";
        constexpr std::int64_t unseen = OpenFileScanner::kUnseenHolder;
        std::string failures;
        ProcOpenFileScanner scanner;
        {
            const ProcessBeside holder(ProcessBeside::Dumpable::No, held);
            if (holder.pid() < 0) return "the holder did not start";
            if (!holder.descriptorsClosedToUs()) return "SKIP:a non-dumpable process's descriptors are readable here";
            expectScanHolders(failures, "hidden holder", scanner.holders({held}), {unseen});
            expectScanHolders(failures, "hidden holder and our own", scanner.holders({held, own}), {unseen, ::getpid()});
            expectScanHolders(failures, "our own", scanner.holders({own}), {::getpid()});
            expectScanHolders(failures, "nobody", scanner.holders({free}), {});
        }
        expectScanHolders(failures, "the holder ended", scanner.holders({held}), {});
        ::close(fd);
        return failures;
    }));
}

// Under hidepid=2 a process that made itself non-dumpable has no /proc entry at all for the
// other processes of its user; the kernel still tells that its file is open. A private /proc
// mounted so in a private mount namespace stands for the system's.
TEST(OpenFileScannerTest, AHolderThatHidepidHidesIsStillFound) {
    TempDir dir("open-files-hidepid");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    dir.makeDir("proc");
    const std::string proc = dir / "proc";
    EXPECT_SCAN_CHILD_HELD(runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a /proc with hidepid=2");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        if (::mount("proc", proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0) {
            return std::string("SKIP:no /proc with hidepid=2 here: ") + std::strerror(errno);
        }
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const std::string held = dir / "state.vscdb";
        const std::string free = dir / "free";
        if (!makeScanFixtureFile(held) || !makeScanFixtureFile(free)) return "cannot make the fixture";
        const ProcessBeside holder(ProcessBeside::Dumpable::No, held);
        if (holder.pid() < 0) return "the holder did not start";
        if (::access((proc + "/" + std::to_string(holder.pid())).c_str(), F_OK) == 0) {
            return "hidepid=2 does not hide the non-dumpable holder";
        }
        std::string failures;
        ProcOpenFileScanner scanner(proc);
        expectScanHolders(failures, "hidden by hidepid", scanner.holders({held}), {OpenFileScanner::kUnseenHolder});
        expectScanHolders(failures, "nobody", scanner.holders({free}), {});
        return failures;
    }));
}

// In a recorded tree: another process whose descriptors refuse us is passed over; our own
// process refusing us, or a listing that fails for another reason, puts the whole answer in doubt.
TEST(OpenFileScannerTest, OnlyAnotherProcessRefusingUsIsPassedOver) {
    TempDir dir("open-files-refusing");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    EXPECT_SCAN_CHILD_HELD(runInChild([&]() -> std::string {
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const std::string db = dir / "db";
        const std::string proc = dir / "proc";
        const std::string own = proc + "/" + std::to_string(::getpid());
        for (const std::string& folder : {proc, proc + "/20", proc + "/20/fd", proc + "/30", proc + "/30/fd", own}) {
            if (::mkdir(folder.c_str(), 0755) != 0) return "cannot make " + folder;
        }
        if (!makeScanFixtureFile(db) || ::symlink(db.c_str(), (proc + "/20/fd/7").c_str()) != 0 || ::chmod((proc + "/30/fd").c_str(), 0) != 0) {
            return "cannot make the fixture";
        }
        if (::access((proc + "/30/fd").c_str(), R_OK) == 0) return "SKIP:a folder made unreadable is readable here";

        std::string failures;
        ProcOpenFileScanner scanner(proc);
        expectScanHolders(failures, "another refusing", scanner.holders({db}), {20});
        if (!makeScanFixtureFile(own + "/fd", 0)) return "cannot make the fixture";
        if (scanner.holders({db})) failures += "a listing that fails otherwise was not doubt; ";
        if (::unlink((own + "/fd").c_str()) != 0 || ::mkdir((own + "/fd").c_str(), 0) != 0) return "cannot make the fixture";
        if (scanner.holders({db})) failures += "our own process refusing us was not doubt; ";
        return failures;
    }));
}

TEST(OpenFileScannerTest, ReadsARecordedProcessTree) {
    TempDir files("open-files-target");
    files.writeFile("db", "x");
    files.writeFile("other", "x");
    TempDir proc("open-files-proc");
    proc.makeSymlink(files / "other", "10/fd/3");
    proc.writeFile("10/maps", "");
    proc.makeSymlink(files / "db", "20/fd/7");
    proc.writeFile("20/maps", "");
    proc.makeDir("self");
    proc.writeFile("version", "not a process");

    ProcOpenFileScanner scanner(proc.path());
    auto holders = scanner.holders({files / "db"});
    ASSERT_TRUE(holders);
    EXPECT_EQ(*holders, (std::vector<std::int64_t>{20}));

    // A process whose descriptors cannot be listed is doubt, not "not open".
    proc.writeFile("30/fd", "not a folder");
    EXPECT_FALSE(scanner.holders({files / "db"}));
    EXPECT_FALSE(ProcOpenFileScanner(proc / "missing").holders({files / "db"}));
}

TEST(OpenFileScannerTest, FindsAFileMappingByDeviceAndInode) {
    TempDir files("open-files-mapped");
    files.writeFile("lib.so", "x");
    struct stat st {};
    ASSERT_EQ(::stat((files / "lib.so").c_str(), &st), 0);
    TempDir proc("open-files-maps");
    proc.makeDir("40/fd");
    char line[256];
    std::snprintf(line, sizeof line, "7f00-7f01 r--p 00000000 %x:%x %llu /somewhere/else\n", major(st.st_dev),
                  minor(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    proc.writeFile("40/maps", line);
    auto holders = ProcOpenFileScanner(proc.path()).holders({files / "lib.so"});
    ASSERT_TRUE(holders);
    EXPECT_EQ(*holders, (std::vector<std::int64_t>{40}));
}

#undef EXPECT_SCAN_CHILD_HELD

}  // namespace
}  // namespace sorvi::platform
