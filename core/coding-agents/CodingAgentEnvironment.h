#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/coding-agents/CodingAgent.h"
#include "platform/HomeLayout.h"

namespace sorvi::platform {
class CommandRunner;
class ProcReader;
}  // namespace sorvi::platform

namespace sorvi::codingagents {

// The scanner's view of the running system. Built once per scan; a value with fixed lists and
// answers can stand in for the live one. The closures may be called from any thread.
struct CodingAgentEnvironment {
    using ProcessQuery = std::function<std::vector<std::string>()>;
    using AppQuery = std::function<bool(const std::vector<std::string>& bundleIDs, const std::vector<std::string>& appNames)>;

    enum class Sizing { Worker, InProcess };

    // Stores the layout, its (standardised) home folder and everything else as given.
    CodingAgentEnvironment(platform::HomeLayout layout, Date now, ProcessQuery processPaths, ProcessQuery workingDirectories,
                           AppQuery isAppInstalled, std::vector<std::string> commandFolders,
                           std::optional<std::string> gitURL, Sizing sizing,
                           std::shared_ptr<platform::CommandRunner> runner);

    // Where the catalogue's home-relative locations are on this system.
    platform::HomeLayout layout;
    std::string home;
    Date now;
    // Executable paths and the first two arguments of every process.
    ProcessQuery processPaths;
    // Current folders of the running processes ("/" and empty ones left out).
    ProcessQuery workingDirectories;
    AppQuery isAppInstalled;
    std::vector<std::string> commandFolders;
    // The git executable; nothing when none was found.
    std::optional<std::string> gitURL;
    // Worker: the scanning worker sizes the roots and folders (falling back in process).
    Sizing sizing;
    // The runner of every child process (git).
    std::shared_ptr<platform::CommandRunner> runner;

    // The production environment for `home`: this machine's home layout for that home, the
    // time of the call, the live process queries (/proc), the command folders computed now, and
    // git located now (may start a child). Fails only when the layout cannot be built.
    [[nodiscard]] static platform::Result<CodingAgentEnvironment> live(const std::string& home);

    // Every process's executable path, argv[0], argv[1] and command name (in that order per
    // process), empty strings dropped, duplicates kept. An executable whose file was replaced
    // since it started (an updated editor) is named without the kernel's " (deleted)" mark.
    // Read afresh on every call.
    [[nodiscard]] static std::vector<std::string> runningProcessPaths(const platform::ProcReader& proc);
    // Current folders of the processes this user may inspect, "/" and empty ones dropped.
    [[nodiscard]] static std::vector<std::string> runningWorkingDirectories(const platform::ProcReader& proc);
    // The folders an agent's commands are looked for in.
    [[nodiscard]] static std::vector<std::string> commandFoldersFor(const platform::HomeLayout& layout);
};

// The ids of the agents of `catalog` that run according to `processPaths`: a process string
// whose last component is one of the agent's process names, or that holds "/<app name>/".
// The process names are the catalogue's and those `layout` gives for them and for the agent's
// application names ("Cursor.app" runs as "cursor" on Linux); names compare byte for byte.
[[nodiscard]] std::set<std::string> runningAgents(const std::vector<CodingAgent>& catalog,
                                                  const std::vector<std::string>& processPaths,
                                                  const platform::HomeLayout& layout);
[[nodiscard]] bool isAgentRunning(const CodingAgent& agent, const std::vector<std::string>& processPaths,
                                  const platform::HomeLayout& layout);

// True when some working directory is `path` (links resolved) or lies inside it.
[[nodiscard]] bool isPathInUse(const std::string& path, const std::vector<std::string>& workingDirectories);

}  // namespace sorvi::codingagents
