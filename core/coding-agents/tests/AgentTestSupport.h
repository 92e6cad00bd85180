/*
 * Shared support for the agent tests: fixed dates, file times, an environment with canned answers
 * and a runner for real git repositories. Tests derive file ages from referenceNow through
 * daysBefore and put them on disk with setModified. Failures in setModified and GitFixture throw,
 * so a test can't go on with a half-made setup.
 */
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "core/coding-agents/CodingAgentEnvironment.h"
#include "platform/CommandRunner.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents::testsupport {

// A fixed reference time for scans: 2026-06-01 12:00:00 UTC.
inline Date referenceNow() { return Date(std::chrono::seconds(1'780'315'200)); }

// Fractions of a day work: 1.0 / 24 goes back 3600 seconds.
inline Date daysBefore(Date now, double days) {
    return now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(days * 86'400.0));
}

// Sets the modification time of `path` (not following a final link).
inline void setModified(const std::string& path, Date when) {
    const auto since = when.time_since_epoch();
    // timespec wants whole seconds and the remaining nanoseconds apart. For times from 1970 on the
    // remainder is never negative, as utimensat requires.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    // The first slot is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {{seconds.count(), nanos.count()}, {seconds.count(), nanos.count()}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("cannot set the time of " + path);
    }
}

// An environment with fixed answers: no process, no application, no command folder.
inline CodingAgentEnvironment fixedEnvironment(const std::string& home, Date now = referenceNow(),
                                               std::optional<std::string> git = std::nullopt) {
    // The two list callbacks return nothing and the third answers false, so programs running on
    // the test machine can't change a result. Without a git argument the environment has no git
    // path. The command runner is a real one.
    return CodingAgentEnvironment(
        platform::HomeLayout::macOS(home), now, [] { return std::vector<std::string>{}; }, [] { return std::vector<std::string>{}; },
        [](const std::vector<std::string>&, const std::vector<std::string>&) { return false; }, {}, std::move(git),
        CodingAgentEnvironment::Sizing::InProcess, std::make_shared<platform::LinuxCommandRunner>());
}

// Runs git for fixtures with a private, empty configuration: never the user's own.
class GitFixture {
public:
    explicit GitFixture(std::string configHome) : m_configHome(std::move(configHome)) {}

    std::string run(const std::string& folder, std::vector<std::string> arguments) const {
        // With an empty configuration git has no identity to commit with, so name and address are
        // given on each call. The branch name and signing are fixed for the same reason.
        std::vector<std::string> all = {"-C", folder, "-c", "user.name=Sorvi Test", "-c", "user.email=test@example.invalid",
                                        "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false"};
        // The caller's arguments go last, because git takes -C and -c only before the subcommand.
        all.insert(all.end(), arguments.begin(), arguments.end());
        platform::CommandRequest request;
        request.program = "/usr/bin/git";
        request.arguments = all;
        // HOME points at the private folder, and the two GIT_CONFIG variables shut out global and
        // system settings. LC_ALL=C keeps git's messages untranslated.
        request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + m_configHome,
                                                       "GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_NOSYSTEM=1",
                                                       "LC_ALL=C"};
        platform::LinuxCommandRunner runner;
        auto outcome = runner.run(request);
        if (!outcome || !outcome->succeeded()) {
            throw std::runtime_error("git failed in " + folder + ": " + (outcome ? outcome->standardError : std::string()));
        }
        return outcome->standardOutput;
    }

    // A repository at `folder` with one commit on "main".
    void makeRepository(const std::string& folder, const sorvi::testing::TempDir& base, const std::string& relative) const {
        // Writing the file first also creates the folder, which git -C needs. folder must be the
        // same place as relative inside base.
        base.writeFile(relative + "/README", "hello\n");
        run(folder, {"init", "-q"});
        run(folder, {"add", "README"});
        run(folder, {"commit", "-q", "-m", "first"});
    }

private:
    std::string m_configHome;
};

}  // namespace sorvi::codingagents::testsupport
