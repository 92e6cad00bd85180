#include "platform/UserDirs.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/ProtectedLocations.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::platform {
namespace {

// What a call run in a child process returned, and what it wrote to standard error.
struct GuardedRun {
    std::string answer;
    std::vector<std::string> logLines;
};

std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Runs `body` in a child process that may map 256 MiB more than this one and gets a generous
// 20 s: std::nullopt when the child is still blocked then (it is killed) or dies, such as when a
// read without a size limit runs out of memory. The files go to `scratch` (an existing folder).
std::optional<GuardedRun> runGuarded(const std::string& scratch, const std::function<std::string()>& body) {
    const std::string answerPath = scratch + "/answer";
    const std::string logPath = scratch + "/log";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log < 0 || ::dup2(log, STDERR_FILENO) < 0) ::_exit(3);
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        if (pages <= 0) ::_exit(4);
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        const auto mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlim_t wanted = mapped + (rlim_t{256} << 20);
        if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max) limit.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(5);
        const std::string answer = body();
        const int out = ::open(answerPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::write(out, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) ::_exit(6);
        ::_exit(0);
    }
    if (pid < 0) return std::nullopt;
    int status = 0;
    const bool ended = sorvi::testing::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "still blocked after 20 s";
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child ended with status " << status;
        return std::nullopt;
    }
    return GuardedRun{sorvi::testing::readFileText(answerPath), textLines(sorvi::testing::readFileText(logPath))};
}

enum class UserDirsFixture { Missing, Fifo, Oversized, LinkToDevZero, LinkToRealFile };

struct UserDirsCase {
    std::string_view name;
    UserDirsFixture fixture;
    bool parsed;  // whether the file's "Lataukset" downloads folder is taken
};

// The user-dirs file is read by the home layout and by every removal's protected-folder check.
// Whatever sits at its name, the read returns at once (a FIFO without a writer never blocks it,
// a file of 200 MB or /dev/zero is not read into memory), the refused file is named once in the
// log however often it is read, and both fall back to the default places; a real file behind a final link (a dotfile manager's
// setup) still counts.
TEST(UserDirsTest, OnlyASmallRegularFileIsReadAndAnythingElseGivesTheDefaultPlaces) {
    const std::vector<UserDirsCase> cases = {
        {"missing", UserDirsFixture::Missing, false},
        {"FIFO without a writer", UserDirsFixture::Fifo, false},
        {"200 MB file", UserDirsFixture::Oversized, false},
        {"link to /dev/zero", UserDirsFixture::LinkToDevZero, false},
        {"link to a real file", UserDirsFixture::LinkToRealFile, true},
    };
    constexpr std::string_view kValid = "XDG_DOWNLOAD_DIR=\"$HOME/Lataukset\"\n";
    for (const UserDirsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const sorvi::testing::TempDir home("sorvi-user-dirs");
        const sorvi::testing::TempDir scratch("sorvi-user-dirs-run");
        home.makeDir("conf");
        const std::string file = home / "conf/user-dirs.dirs";
        const Environment environment = [&](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home.path();
            if (name == "XDG_CONFIG_HOME") return home / "conf";
            return std::nullopt;
        };
        const Result<UserFolders> folders = UserFolders::fromEnvironment(environment);
        ASSERT_TRUE(folders.ok());
        const std::vector<std::string> defaultKeptWhole = ProtectedLocations::forUser(*folders).keptWhole;

        switch (c.fixture) {
            case UserDirsFixture::Missing:
                break;
            case UserDirsFixture::Fifo:
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                break;
            case UserDirsFixture::Oversized: {
                // A valid line, then a hole up to 200 MB: read whole, it would name the folder.
                home.writeFile("conf/user-dirs.dirs", kValid);
                ASSERT_EQ(::truncate(file.c_str(), off_t{200} << 20), 0);
                break;
            }
            case UserDirsFixture::LinkToDevZero:
                home.makeSymlink("/dev/zero", "conf/user-dirs.dirs");
                break;
            case UserDirsFixture::LinkToRealFile:
                home.writeFile("dotfiles/user-dirs.dirs", kValid);
                home.makeSymlink("../dotfiles/user-dirs.dirs", "conf/user-dirs.dirs");
                break;
        }

        const std::optional<GuardedRun> run = runGuarded(scratch.path(), [&] {
            const std::string text = readUserDirsFile(home / "conf");
            const Result<HomeLayout> layout = HomeLayout::forThisMachine(environment);
            std::string answer = std::to_string(text.size()) + "\n";
            answer += (layout ? layout->userFolder(UserFolder::Downloads).value_or("none") : "no layout") + "\n";
            for (const std::string& kept : ProtectedLocations::forUser(*folders).keptWhole) answer += kept + "\n";
            return answer;
        });
        if (!run) continue;  // the failure is reported
        const std::vector<std::string> answer = textLines(run->answer);
        ASSERT_GE(answer.size(), 2U);
        const std::vector<std::string> keptWhole(answer.begin() + 2, answer.end());
        if (c.parsed) {
            EXPECT_EQ(answer[0], std::to_string(kValid.size()));
            EXPECT_EQ(answer[1], home / "Lataukset");
            std::vector<std::string> expected = defaultKeptWhole;
            expected.push_back(home / "Lataukset");
            for (const std::string& folder : expected) {
                EXPECT_NE(std::find(keptWhole.begin(), keptWhole.end(), folder), keptWhole.end()) << folder;
            }
            EXPECT_EQ(keptWhole.size(), expected.size());
        } else {
            EXPECT_EQ(answer[0], "0");
            EXPECT_EQ(answer[1], home / "Downloads");
            EXPECT_EQ(keptWhole, defaultKeptWhole);
        }

        if (c.fixture == UserDirsFixture::Missing || c.parsed) {
            EXPECT_TRUE(run->logLines.empty()) << run->logLines.front();
        } else {
            // The file itself, the layout's and the protected folders' reads: the refused file is
            // named once, not once per read.
            EXPECT_EQ(run->logLines.size(), 1U);
            for (const std::string& line : run->logLines) EXPECT_NE(line.find(file), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace sorvi::platform
