#include "core/cleanup/TrashItemMover.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/cleanup/TrashItemMoverApplications.h"
#include "platform/SafeFs.h"
#include "platform/Trash.h"
#include "platform/testing/FakeProcessTable.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using sorvi::testing::TempDir;

constexpr auto moverEnglish = scan::AppResolvedLanguage::English;
constexpr auto moverChinese = scan::AppResolvedLanguage::Chinese;

RemovalError posixError(int code) { return RemovalError{std::string(removal_domain::posix), code, "posix failure", {}}; }
RemovalError fileError(int code) { return RemovalError{std::string(removal_domain::file), code, "file failure", {}}; }

// Six recording operations whose answers each test sets.
struct Script {
    std::vector<std::string> calls;
    TrashOutcome quit;
    std::map<std::string, TrashOutcome> trash;  // by path; missing: success
    TrashOutcome recycle;
    TrashOutcome finder;
    bool wrapper = false;
    std::vector<bool> existsAnswers;  // consumed in order; then the last one repeats
    std::size_t existsAsked = 0;

    TrashItemMover mover() {
        TrashItemMover::Operations ops;
        ops.quitRunning = [this](const std::string& p) { calls.push_back("quit " + p); return quit; };
        ops.fileManagerTrash = [this](const std::string& p, const TrashItemLocation*) {
            calls.push_back("trash " + p);
            const auto found = trash.find(p);
            return found == trash.end() ? TrashOutcome() : found->second;
        };
        ops.workspaceRecycle = [this](const std::string& p) { calls.push_back("recycle " + p); return recycle; };
        ops.finderDelete = [this](const std::string& p) { calls.push_back("finder " + p); return finder; };
        ops.isIOSWrapper = [this](const std::string&) { return wrapper; };
        ops.itemExists = [this](const std::string&) {
            calls.emplace_back("exists");
            if (existsAnswers.empty()) return true;
            const bool answer = existsAnswers[std::min(existsAsked, existsAnswers.size() - 1)];
            ++existsAsked;
            return answer;
        };
        return TrashItemMover(ops);
    }
};

using Calls = std::vector<std::string>;

TEST(TrashItemMoverTest, ChoosesStrategiesInOrder) {
    {
        SCOPED_TRACE("a running application that will not quit stops everything");
        Script s;
        s.quit = RemovalError::from(TrashItemFailure::AppInUse);
        TrashOutcome result = s.mover().moveToTrash("/Applications/Tool.app");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().failure, TrashItemFailure::AppInUse);
        EXPECT_EQ(s.calls, (Calls{"quit /Applications/Tool.app"}));
    }
    {
        SCOPED_TRACE("the Trash accepts a document");
        Script s;
        EXPECT_TRUE(s.mover().moveToTrash("/d/doc.txt"));
        EXPECT_EQ(s.calls, (Calls{"quit /d/doc.txt", "trash /d/doc.txt"}));
    }
    {
        SCOPED_TRACE("a refused document with a non-escalatable error fails with it unchanged");
        for (const RemovalError& error : {fileError(4), fileError(999), posixError(ENOENT), posixError(EROFS)}) {
            Script s;
            s.trash["/d/doc.txt"] = error;
            TrashOutcome result = s.mover().moveToTrash("/d/doc.txt");
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), error);
            EXPECT_EQ(s.calls, (Calls{"quit /d/doc.txt", "trash /d/doc.txt"}));
        }
    }
    {
        SCOPED_TRACE("an application bundle in any letter case escalates whatever the error");
        Script s;
        s.trash["/A/Tool.aPp"] = posixError(ENOENT);
        s.existsAnswers = {false};
        EXPECT_TRUE(s.mover().moveToTrash("/A/Tool.aPp"));
        EXPECT_EQ(s.calls, (Calls{"quit /A/Tool.aPp", "trash /A/Tool.aPp", "recycle /A/Tool.aPp", "exists"}));
    }
    {
        SCOPED_TRACE("escalatable errors escalate");
        for (const RemovalError& error : {fileError(513), fileError(257), fileError(255), fileError(640),
                                          posixError(EPERM), posixError(EACCES), posixError(EBUSY)}) {
            Script s;
            s.trash["/d/x"] = error;
            s.existsAnswers = {false};
            EXPECT_TRUE(s.mover().moveToTrash("/d/x")) << error.domain << " " << error.code;
            EXPECT_EQ(s.calls.at(2), "recycle /d/x");
        }
    }
    {
        SCOPED_TRACE("a wrapped iPhone application goes straight to the escalation");
        Script s;
        s.wrapper = true;
        s.existsAnswers = {false};
        EXPECT_TRUE(s.mover().moveToTrash("/Applications/Game.app"));
        EXPECT_EQ(s.calls, (Calls{"quit /Applications/Game.app", "recycle /Applications/Game.app", "exists"}));
    }
}

TEST(TrashItemMoverTest, EscalationOutcomes) {
    {
        SCOPED_TRACE("workspace succeeds but the item stays: Finder too; both succeed, item stays: could not move");
        Script s;
        s.wrapper = true;
        TrashOutcome result = s.mover().moveToTrash("/x.app");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().failure, TrashItemFailure::CouldNotMove);
        EXPECT_EQ(s.calls, (Calls{"quit /x.app", "recycle /x.app", "exists", "finder /x.app", "exists", "exists"}));
    }
    {
        SCOPED_TRACE("Finder's error wins over the workspace's");
        Script s;
        s.wrapper = true;
        s.recycle = posixError(EACCES);
        s.finder = finderScriptError(-1743, std::string("  Not authorised to send Apple events to Finder.\n"));
        TrashOutcome result = s.mover().moveToTrash("/x.app");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().domain, "sorvi.finder-trash");
        EXPECT_EQ(result.error().code, -1743);
        EXPECT_EQ(userFacingReason(result.error(), moverEnglish), "Not authorised to send Apple events to Finder.");
    }
    {
        SCOPED_TRACE("the workspace's error stands when Finder succeeds but the item stays");
        Script s;
        s.wrapper = true;
        s.recycle = posixError(EACCES);
        TrashOutcome result = s.mover().moveToTrash("/x.app");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), posixError(EACCES));
    }
    {
        SCOPED_TRACE("an item gone after Finder's error counts as moved");
        Script s;
        s.wrapper = true;
        s.recycle = posixError(EACCES);
        s.finder = finderScriptError(1, std::nullopt);
        s.existsAnswers = {false};
        EXPECT_TRUE(s.mover().moveToTrash("/x.app"));
    }
    {
        SCOPED_TRACE("services this system lacks leave the Trash's own error in place");
        Script s;
        s.trash["/d/locked"] = posixError(EPERM);
        s.recycle = RemovalError::unavailableService("recycle");
        s.finder = RemovalError::unavailableService("finder");
        TrashOutcome result = s.mover().moveToTrash("/d/locked");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), posixError(EPERM));
        Script wrapped;
        wrapped.wrapper = true;
        wrapped.recycle = RemovalError::unavailableService("recycle");
        wrapped.finder = RemovalError::unavailableService("finder");
        TrashOutcome none = wrapped.mover().moveToTrash("/x.app");
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().failure, TrashItemFailure::CouldNotMove);
    }
}

TEST(TrashItemMoverTest, ContainerStrategyMovesEntriesNeverTheFolder) {
    TempDir home{"sorvi-mover-container"};
    const std::string container = home / "Library/Containers/com.example.app";
    home.writeFile("Library/Containers/com.example.app/.com.apple.containermanagerd.metadata.plist", "m");
    home.writeFile("Library/Containers/com.example.app/Data/Library/cache.db", "c");
    home.writeFile("Library/Containers/com.example.app/tmp.log", "t");
    const Calls entries = {"quit " + container, "trash " + container + "/Data/Library", "trash " + container + "/tmp.log"};
    {
        SCOPED_TRACE("entries fail and content is left: the last entry's error");
        Script s;
        s.trash[container + "/Data/Library"] = posixError(EACCES);
        s.trash[container + "/tmp.log"] = posixError(EBUSY);
        TrashOutcome result = s.mover().moveToTrash(container);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), posixError(EBUSY));
        EXPECT_EQ(s.calls, entries) << "the container folder itself is never moved";
    }
    {
        SCOPED_TRACE("every entry reports success but content is left: container protected");
        Script s;
        TrashOutcome result = s.mover().moveToTrash(container);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().failure, TrashItemFailure::ContainerProtected);
        EXPECT_EQ(s.calls, entries);
    }
    {
        SCOPED_TRACE("entries fail, yet nothing reclaimable is left: moved");
        ASSERT_EQ(::unlink((container + "/Data/Library/cache.db").c_str()), 0);
        ASSERT_EQ(::unlink((container + "/tmp.log").c_str()), 0);
        Script s;
        s.trash[container + "/Data/Library"] = posixError(EACCES);
        EXPECT_TRUE(s.mover().moveToTrash(container));
    }
}

// A folder above the container swapped for a link, and an entry swapped for a link, after the
// container was opened: the moves still act on the held container and never reach outside.
TEST(TrashItemMoverTest, ContainerEntriesMoveFromTheHeldFolderDespiteSwaps) {
    for (const bool givenLocation : {true, false}) {
        SCOPED_TRACE(givenLocation ? "located by the caller" : "located by the mover");
        TempDir home{"sorvi-mover-swap-home"};
        TempDir outside{"sorvi-mover-swap-outside"};
        TempDir data{"sorvi-mover-swap-data"};
        const std::string container = home / "Library/Containers/com.example.app";
        home.writeFile("Library/Containers/com.example.app/Data/Library/cache.db", "c");
        home.writeFile("Library/Containers/com.example.app/tmp.log", "t");
        outside.writeFile("Containers/com.example.app/Data/Library/cache.db", "keep");
        outside.writeFile("Containers/com.example.app/tmp.log", "keep");
        outside.writeFile("secret.txt", "keep");

        platform::FreedesktopTrashOptions options;
        options.dataHome = data.path();
        options.uid = ::getuid();
        auto trash = std::make_shared<platform::FreedesktopTrash>(options);
        const std::string moved = home / "Library/Containers.moved";
        bool swapped = false;
        std::map<std::string, int> codes;  // by path: 0 moved, else the error code
        TrashItemMover::Operations ops;
        ops.quitRunning = [](const std::string&) { return TrashOutcome(); };
        ops.fileManagerTrash = [&](const std::string& p, const TrashItemLocation* located) -> TrashOutcome {
            if (!swapped) {
                swapped = true;
                EXPECT_EQ(::rename((home / "Library/Containers").c_str(), moved.c_str()), 0);
                EXPECT_EQ(::symlink((outside / "Containers").c_str(), (home / "Library/Containers").c_str()), 0);
                const std::string log = moved + "/com.example.app/tmp.log";
                EXPECT_EQ(::unlink(log.c_str()), 0);
                EXPECT_EQ(::symlink((outside / "secret.txt").c_str(), log.c_str()), 0);
            }
            auto result = located != nullptr
                              ? trash->moveEntryToTrash(located->parentFd, located->name, located->stamp, p)
                              : trash->moveToTrash(p);
            codes[p] = result ? 0 : result.error().code;
            if (!result) return RemovalError::fromPlatform(result.error());
            return {};
        };
        const TrashItemMover mover(ops);

        auto parentFd = platform::SafeFs::openRoot(home / "Library/Containers");
        ASSERT_TRUE(parentFd.ok());
        const platform::FileStamp stamp = platform::SafeFs::statEntry(parentFd->get(), "com.example.app").value();
        const TrashItemLocation location{parentFd->get(), "com.example.app", stamp};
        (void)mover.moveToTrash(container, givenLocation ? &location : nullptr);

        ASSERT_TRUE(swapped);
        const std::map<std::string, int> expected = {{container + "/Data/Library", 0}, {container + "/tmp.log", ESTALE}};
        EXPECT_EQ(codes, expected) << "the entry that became a link is refused, not followed";
        struct stat st {};
        EXPECT_EQ(::lstat((outside / "Containers/com.example.app/Data/Library/cache.db").c_str(), &st), 0);
        EXPECT_EQ(::lstat((outside / "Containers/com.example.app/tmp.log").c_str(), &st), 0);
        EXPECT_EQ(::lstat((outside / "secret.txt").c_str(), &st), 0);
        EXPECT_EQ(::lstat((data / "Trash/files/Library/cache.db").c_str(), &st), 0) << "the held container's entry moved";
        EXPECT_NE(::lstat((moved + "/com.example.app/Data/Library").c_str(), &st), 0);
        EXPECT_EQ(::lstat((moved + "/com.example.app/tmp.log").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
}

TEST(TrashItemFailureTest, ReasonsScriptsAndEscalation) {
    EXPECT_EQ(finderDeleteScript("/a\\b\"c"),
              "tell application \"Finder\"\n    delete (POSIX file \"/a\\\\b\\\"c\")\nend tell");
    EXPECT_EQ(finderDeleteScript("/q\"\\\""), "tell application \"Finder\"\n    delete (POSIX file \"/q\\\"\\\\\\\"\")\nend tell");

    const RemovalError noMessage = finderScriptError(std::nullopt, std::nullopt);
    EXPECT_EQ(noMessage.code, 1);
    EXPECT_EQ(noMessage.description, localizedDescription(TrashItemFailure::CouldNotMove));

    EXPECT_EQ(userFacingReason(RemovalError{"x", 3, " \n\t ", {}}, moverEnglish),
              "The item could not be moved to Trash.");
    EXPECT_EQ(userFacingReason(RemovalError{"x", 3, " \n\t ", {}}, moverChinese), "无法移到回收站。");
    EXPECT_EQ(userFacingReason(RemovalError::from(TrashItemFailure::AppInUse), moverChinese),
              "应用仍在运行，无法移到回收站。请先退出后再试。");
    EXPECT_EQ(userFacingReason(RemovalError::from(TrashItemFailure::ContainerProtected), moverEnglish),
              "Permission denied when cleaning this app container. Check that your account can write to it and try again.");
    EXPECT_EQ(userFacingReason(posixError(EACCES), moverEnglish), "posix failure");

    EXPECT_FALSE(isEscalatable(RemovalError{std::string(removal_domain::finderTrash), EPERM, "", {}}));
    EXPECT_FALSE(isEscalatable(fileError(EPERM)));
    EXPECT_FALSE(isEscalatable(posixError(513)));
}

// Running applications with a clock that only moves when the waiter sleeps.
class FakeApplications final : public RunningApplications {
public:
    std::vector<RunningApplication> apps;
    std::map<std::string, std::vector<RunningApplication>> byIdentifier;
    std::map<std::int64_t, int> quitsAfterPolls;  // pid -> polls until it ends; missing: never
    std::vector<std::int64_t> quitRequests;
    std::int64_t polls = 0;

    std::vector<RunningApplication> running() override { return apps; }
    std::vector<RunningApplication> withBundleIdentifier(std::string_view id) override {
        return byIdentifier[std::string(id)];
    }
    bool requestQuit(const RunningApplication& app) override {
        quitRequests.push_back(app.pid);
        return true;
    }
    bool isTerminated(const RunningApplication& app) override {
        const auto found = quitsAfterPolls.find(app.pid);
        return found != quitsAfterPolls.end() && polls >= found->second;
    }
    std::int64_t ownPid() override { return 100; }
    std::int64_t ownProcessGroup() override { return 100; }
    std::string ownBundlePath() override { return "/opt/Sorvi/bin/sorvi"; }
};

RunningApplication app(std::int64_t pid, std::string path, std::int64_t group = 0) {
    return RunningApplication{pid, 1000u + static_cast<std::uint64_t>(pid), group == 0 ? pid : group, std::move(path)};
}

struct FakeTime {
    std::chrono::steady_clock::time_point now{};
    FakeApplications* apps = nullptr;
    QuitClock clock() {
        QuitClock c;
        c.now = [this] { return now; };
        c.sleep = [this](std::chrono::milliseconds d) {
            now += d;
            ++apps->polls;
        };
        return c;
    }
};

TEST(QuitRunningApplicationsTest, QuitsWhatRunsFromTheItemAndWaits) {
    {
        SCOPED_TRACE("the applications running from the bundle are asked to quit, once each");
        FakeApplications apps;
        apps.apps = {app(5, "/opt/Tool/bin/tool"), app(6, "/opt/Toolbox/bin/x"), app(7, "/opt/Tool/lib/helper")};
        apps.quitsAfterPolls = {{5, 3}, {7, 1}};
        FakeTime time{{}, &apps};
        EXPECT_TRUE(quitRunningApplications("/opt/Tool/", apps, time.clock()));
        EXPECT_EQ(apps.quitRequests, (std::vector<std::int64_t>{5, 7}));
        EXPECT_EQ(apps.polls, 3);
    }
    {
        SCOPED_TRACE("one that does not end within 8 seconds: in use");
        FakeApplications apps;
        apps.apps = {app(5, "/opt/Tool/bin/tool")};
        FakeTime time{{}, &apps};
        TrashOutcome result = quitRunningApplications("/opt/Tool", apps, time.clock());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().failure, TrashItemFailure::AppInUse);
        EXPECT_EQ(apps.polls, 80);
    }
    {
        SCOPED_TRACE("our own bundle, our own process or group among them: nothing is quit");
        for (const RunningApplication& self : {app(100, "/opt/Sorvi/bin/sorvi"), app(101, "/opt/Sorvi/bin/helper", 100)}) {
            FakeApplications apps;
            apps.apps = {app(5, "/opt/Sorvi/lib/x"), self};
            FakeTime time{{}, &apps};
            EXPECT_TRUE(quitRunningApplications("/opt/Sorvi", apps, time.clock()));
            EXPECT_TRUE(apps.quitRequests.empty());
        }
        FakeApplications own;
        own.apps = {app(5, "/opt/Sorvi/bin/sorvi")};
        FakeTime time{{}, &own};
        EXPECT_TRUE(quitRunningApplications("/opt/Sorvi/bin/sorvi", own, time.clock()));
        EXPECT_TRUE(own.quitRequests.empty());
    }
    {
        SCOPED_TRACE("a container's owners are found by bundle identifier, duplicates once");
        FakeApplications apps;
        apps.byIdentifier["ABCDE12345.com.example.tool"] = {app(8, "/x/a")};
        apps.byIdentifier["com.example.tool"] = {app(8, "/x/a"), app(9, "/x/b")};
        apps.quitsAfterPolls = {{8, 0}, {9, 0}};
        FakeTime time{{}, &apps};
        EXPECT_TRUE(quitRunningApplications("/h/Library/Containers/ABCDE12345.com.example.tool", apps, time.clock()));
        EXPECT_EQ(apps.quitRequests, (std::vector<std::int64_t>{8, 9}));
    }
}

TEST(QuitRunningApplicationsTest, ProcessTableApplicationsSignalOnlySafeTargets) {
    platform::testing::FakeProcessTable table;
    const std::uint32_t me = 1000;
    auto add = [&](std::int64_t pid, std::int64_t pgrp, std::uint32_t uid, std::string exe) {
        platform::ProcessRecord record;
        record.pid = pid;
        record.pgrp = pgrp;
        record.startTicks = 50 + static_cast<std::uint64_t>(pid);
        record.executable = std::move(exe);
        record.owner = platform::ProcessOwner{uid, uid};
        table.add(record);
    };
    add(1, 1, me, "/opt/Tool/init");
    add(20, 20, me, "/opt/Tool/bin/tool (deleted)");
    add(21, 21, 0, "/opt/Tool/bin/root-tool");
    add(22, 300, me, "/opt/Tool/bin/our-helper");
    add(300, 300, me, "/opt/Sorvi/sorvi");
    ProcessTableApplications apps(table, platform::CurrentProcess{300, 300, me, me}, "/opt/Sorvi/sorvi");

    const std::vector<RunningApplication> listed = apps.running();
    std::vector<std::int64_t> pids;
    for (const RunningApplication& a : listed) pids.push_back(a.pid);
    EXPECT_EQ(pids, (std::vector<std::int64_t>{1, 20, 22, 300})) << "other users' processes are not listed";
    EXPECT_EQ(listed[1].bundlePath, "/opt/Tool/bin/tool");

    EXPECT_FALSE(apps.requestQuit(listed[0])) << "never pid 1";
    EXPECT_FALSE(apps.requestQuit(listed[2])) << "never our own group";
    EXPECT_FALSE(apps.requestQuit(listed[3])) << "never ourselves";
    RunningApplication stale = listed[1];
    stale.startTicks += 1;
    EXPECT_FALSE(apps.requestQuit(stale)) << "a recycled pid is another process";
    EXPECT_TRUE(apps.requestQuit(listed[1]));
    ASSERT_EQ(table.sent().size(), 1u);
    EXPECT_EQ(table.sent()[0].pid, 20);
    EXPECT_EQ(table.sent()[0].signo, SIGTERM);

    EXPECT_FALSE(apps.isTerminated(listed[1]));
    table.remove(20);
    EXPECT_TRUE(apps.isTerminated(listed[1]));
}

// The live quit against a real program of our own, started in its own session from a copy of
// sleep inside the item: it gets SIGTERM through the process table and the wait sees it end.
TEST(QuitRunningApplicationsTest, LiveQuitEndsAProgramRunningFromTheItem) {
    TempDir dir{"sorvi-live-quit"};
    dir.makeDir("Tool/bin");
    const std::string program = dir / "Tool/bin/sleeper";
    std::error_code copyError;
    std::filesystem::copy_file("/bin/sleep", program, copyError);
    if (copyError) GTEST_SKIP() << "cannot copy /bin/sleep: " << copyError.message();
    ::chmod(program.c_str(), 0755);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        ::execl(program.c_str(), "sleeper", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until the child runs the copy.
    const std::string exeLink = "/proc/" + std::to_string(child) + "/exe";
    for (int i = 0; i < 200; ++i) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(exeLink, ignored).string() == program) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int status = 0;
    std::thread reaper([&] { ::waitpid(child, &status, 0); });

    const TrashOutcome quit = TrashItemMover::liveOperations().quitRunning(dir / "Tool");
    if (!quit) ::kill(child, SIGKILL);
    reaper.join();
    EXPECT_TRUE(quit);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;

    // A plain document is never a running program: nothing is read or signalled.
    dir.writeFile("Tool/readme.txt", "x");
    EXPECT_TRUE(TrashItemMover::liveOperations().quitRunning(dir / "Tool/readme.txt"));
}

// The live operations on this system, with only the Trash pointed at a temporary data folder.
TEST(TrashItemMoverTest, LiveOperationsMoveIntoTheFreedesktopTrash) {
    TempDir data{"sorvi-mover-data"};
    TempDir work{"sorvi-mover-work"};
    work.writeFile("old.log", "x");
    platform::FreedesktopTrashOptions options;
    options.dataHome = data.path();
    options.uid = ::getuid();
    auto trash = std::make_shared<platform::FreedesktopTrash>(options);
    TrashItemMover::Operations ops;
    ops.fileManagerTrash = [trash](const std::string& p, const TrashItemLocation* located) -> TrashOutcome {
        auto moved = located != nullptr ? trash->moveEntryToTrash(located->parentFd, located->name, located->stamp, p)
                                        : trash->moveToTrash(p);
        if (!moved) return RemovalError::fromPlatform(moved.error());
        return {};
    };
    ops.quitRunning = [](const std::string&) { return TrashOutcome(); };
    const TrashItemMover mover(ops);
    EXPECT_TRUE(mover.moveToTrash(work / "old.log"));
    struct stat st {};
    EXPECT_NE(::lstat((work / "old.log").c_str(), &st), 0);
    EXPECT_EQ(::lstat((data / "Trash/files/old.log").c_str(), &st), 0);

    // A located item that changed after it was checked stays where it is.
    work.writeFile("held/a.txt", "1");
    auto folderFd = platform::SafeFs::openRoot(work / "held");
    ASSERT_TRUE(folderFd.ok());
    const platform::FileStamp stamp = platform::SafeFs::statEntry(folderFd->get(), "a.txt").value();
    work.writeFile("held/a.txt", "22");
    const TrashItemLocation located{folderFd->get(), "a.txt", stamp};
    TrashOutcome changed = mover.moveToTrash(work / "held/a.txt", &located);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().code, ESTALE);
    EXPECT_EQ(::lstat((work / "held/a.txt").c_str(), &st), 0);
    const platform::FileStamp fresh = platform::SafeFs::statEntry(folderFd->get(), "a.txt").value();
    const TrashItemLocation current{folderFd->get(), "a.txt", fresh};
    EXPECT_TRUE(mover.moveToTrash(work / "held/a.txt", &current));
    EXPECT_EQ(::lstat((data / "Trash/files/a.txt").c_str(), &st), 0);

    // A missing item fails with the Trash's own error, not an escalation hint.
    TrashOutcome missing = mover.moveToTrash(work / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
}

}  // namespace
}  // namespace sorvi::cleanup
