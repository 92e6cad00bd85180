#include "platform/OpenFileScanner.h"
#include "platform/OpenFileScannerSeam.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ChildRun.h"
#include "platform/testing/ProcessBeside.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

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

// A holder that took a write lease on its file and then hid its descriptors: the kernel's list
// of leases tells the file is held, and the check never opens it, which would start breaking the
// holder's lease (the open is refused, and the holder told to give the lease up). Run as the
// unprivileged user, who owns the file and so may take the lease.
TEST(OpenFileScannerTest, AWriteLeaseHolderThatHidItsDescriptorsIsInUseAndKeepsItsLease) {
    TempDir dir("open-files-lease");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    EXPECT_SCAN_CHILD_HELD(runInChild([&]() -> std::string {
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const std::string held = dir / "transcript.jsonl";
        const std::string free = dir / "free";
        if (!makeScanFixtureFile(held) || !makeScanFixtureFile(free)) return "cannot make the fixture";
        if (sorvi::testing::readFileText("/proc/sys/fs/leases-enable").rfind('0', 0) == 0) return "SKIP:leases are turned off here";
        struct stat st {};
        if (::stat(held.c_str(), &st) != 0) return "cannot read the file";
        std::string failures;
        ProcOpenFileScanner scanner;
        {
            const ProcessBeside holder(ProcessBeside::Dumpable::No, held, ProcessBeside::Lease::Write);
            if (holder.pid() < 0) return "the lease holder did not start";
            if (!holder.descriptorsClosedToUs()) return "SKIP:a non-dumpable process's descriptors are readable here";
            if (!holder.holdsWholeWriteLease()) return "the holder holds no write lease";
            expectScanHolders(failures, "hidden lease holder", scanner.holders({held}), {OpenFileScanner::kUnseenHolder});
            const auto said = kernelSaysOpen(held, st.st_dev, st.st_ino);
            if (said != std::optional(true)) failures += "the kernel's answer was not \"open\"; ";
            expectScanHolders(failures, "nobody", scanner.holders({free}), {});
            if (!holder.holdsWholeWriteLease()) failures += "the check started breaking the holder's lease; ";
        }
        expectScanHolders(failures, "the holder ended", scanner.holders({held}), {});
        return failures;
    }));
}

// A program that takes a write lease on its file after the check looked at /proc/locks and
// before it opened the file: the list showed nothing, and the open is refused (EWOULDBLOCK)
// because of the lease. That refusal is the kernel saying "open", for the check alone as for the
// scan of a holder that hid its descriptors.
TEST(OpenFileScannerTest, ALeaseTakenBetweenTheLookAtTheLocksAndTheOpenIsInUse) {
    TempDir dir("open-files-late-lease");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    EXPECT_SCAN_CHILD_HELD(runInChild([&]() -> std::string {
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        const std::string held = dir / "transcript.jsonl";
        if (!makeScanFixtureFile(held)) return "cannot make the fixture";
        if (sorvi::testing::readFileText("/proc/sys/fs/leases-enable").rfind('0', 0) == 0) return "SKIP:leases are turned off here";
        struct stat st {};
        if (::stat(held.c_str(), &st) != 0) return "cannot read the file";
        std::string failures;
        for (const bool throughTheScan : {false, true}) {
            const std::string what = throughTheScan ? "the scan: " : "the check: ";
            std::optional<ProcessBeside> holder;
            bool cameToTheOpen = false;  // the list of locks named nothing yet
            testing_seams::setBetweenLookAndOpen([&](const std::string& path) {
                cameToTheOpen = true;
                if (path == held) holder.emplace(ProcessBeside::Dumpable::No, held, ProcessBeside::Lease::Write);
            });
            if (throughTheScan) {
                expectScanHolders(failures, what + "late lease holder", ProcOpenFileScanner().holders({held}),
                                  {OpenFileScanner::kUnseenHolder});
            } else if (kernelSaysOpen(held, st.st_dev, st.st_ino) != std::optional(true)) {
                failures += what + "the kernel's answer was not \"open\"; ";
            }
            testing_seams::setBetweenLookAndOpen({});
            if (!cameToTheOpen) return what + "the check never came to the open";
            if (!holder || holder->pid() < 0) return "the lease holder did not start";
        }
        return failures;
    }));
}

// Lines of /proc/locks as kernels write them: each names its file by hexadecimal major:minor and
// decimal inode, also a wait for a lock ("->"), a lease and a delegation.
TEST(OpenFileScannerTest, ReadsTheFilesTheKernelsListOfLocksNames) {
    const std::string recorded =
        "1: POSIX  ADVISORY  WRITE 1017 00:1b:2781 0 EOF\n"
        "1: -> POSIX  ADVISORY  WRITE 1190 00:1b:2781 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 868 103:02:1311749 0 EOF\n"
        "3: LEASE  ACTIVE    WRITE 4242 fd:01:77 0 EOF\n"
        "4: LEASE  BREAKING  READ  4243 00:2e:78 0 EOF\n"
        "5: DELEG  ACTIVE    READ  4244 08:11:79 0 EOF\n"
        "6: OFDLCK ADVISORY  READ  -1 00:05:80 0 EOF\n"
        "not a line of locks\n"
        "7: POSIX  ADVISORY  WRITE 12 zz:01:81 0 EOF\n"
        "8: POSIX  ADVISORY  WRITE 12 00:01:x 0 EOF\n"
        "9: FLOCK  ADVISORY  WRITE 13 100000000:01:82 0 EOF";
    const std::vector<LockedFile> expected = {
        {makedev(0, 0x1b), 2781}, {makedev(0, 0x1b), 2781}, {makedev(0x103, 2), 1311749}, {makedev(0xfd, 1), 77},
        {makedev(0, 0x2e), 78},   {makedev(8, 0x11), 79},   {makedev(0, 5), 80},
    };
    EXPECT_EQ(parseLockedFiles(recorded), expected);
    EXPECT_TRUE(parseLockedFiles("").empty());
}

// A file on a share that stopped answering (a FUSE stand-in whose daemon is stopped) keeps the
// kernel's check of it waiting as long as the share does; a check of a local file asked
// meanwhile answers all the same.
TEST(OpenFileScannerTest, ACheckOfALocalFileAnswersWhileAnotherWaitsOnAStoppedShare) {
    TempDir dir("open-files-share");
    dir.makeDir("source");
    dir.makeDir("share");
    dir.writeFile("local", "l");
    EXPECT_SCAN_CHILD_HELD(runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a FUSE share");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        sorvi::testing::StoppableShare share(dir / "source", dir / "share");
        if (!share.unavailable().empty()) return "SKIP:" + share.unavailable();
        const std::string shared = dir / "share/transcript.jsonl";
        if (!makeScanFixtureFile(shared)) return "cannot make the file on the share";
        struct stat st {};
        if (::stat(shared.c_str(), &st) != 0) return "cannot read the file on the share";
        if (share.waitingRequests() != 0) return "SKIP:the share's waiting requests cannot be read here";

        share.stop();
        std::atomic<bool> sharedAnswered{false};
        std::thread waiting([&] {
            (void)kernelSaysOpen(shared, st.st_dev, st.st_ino);
            sharedAnswered = true;
        });
        std::string failures;
        if (!sorvi::testing::waitUntil([&] { return share.waitingRequests() > 0; })) {
            failures += "the check of the shared file never reached the share; ";
        }
        auto local = std::async(std::launch::async, [&] { return ProcOpenFileScanner().holders({dir / "local"}); });
        if (local.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
            failures += "the check of a local file waited on the stopped share; ";
        }
        if (sharedAnswered) failures += "the check of the shared file did not wait on the stopped share; ";
        share.resume();
        waiting.join();
        auto localHolders = local.get();
        if (!localHolders || !localHolders->empty()) failures += "the local file: " + listedHolders(localHolders) + "; ";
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
