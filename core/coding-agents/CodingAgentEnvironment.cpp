/*
 * Gathers what the machine tells about coding agents: which processes run and where they work,
 * which applications are installed, and which folders may hold commands. `live` bundles these into
 * one environment, with some answers fixed when it is built and others asked anew through
 * callbacks. The text lists taken from the process table are then the input for deciding which
 * agents run and whether a path is in use, so those decisions can be repeated on the same lists
 * without reading the table again.
 */
#include "core/coding-agents/CodingAgentEnvironment.h"

#include <array>
#include <chrono>
#include <string_view>

#include "core/coding-agents/AgentPaths.h"
#include "core/coding-agents/CodingAgentGit.h"
#include "platform/ApplicationLocator.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/ProcReader.h"
#include "platform/ProcessTable.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents {
namespace {

std::vector<std::int64_t> processIdentifiers(const platform::ProcReader& proc) {
    platform::LinuxProcessTable table(proc);
    auto pids = table.pids();
    if (!pids) return {};
    std::vector<std::int64_t> result;
    for (const std::int64_t pid : *pids) {
        if (pid >= 1) result.push_back(pid);
    }
    return result;
}

// Asks the locator by bundle identifier first, then tries each application name in each folder;
// the first existing path settles it. A path the locator reports must still exist to count.
bool installedByName(const platform::HomeLayout& layout, const std::vector<std::string>& bundleIDs,
                     const std::vector<std::string>& appNames, const platform::ApplicationLocator& locator) {
    for (const auto& bundleID : bundleIDs) {
        for (const auto& path : locator.applicationPaths(bundleID)) {
            if (platform::pathExistsFollowingLinks(path)) return true;
        }
    }
    std::vector<std::string> folders = {"/Applications"};
    for (auto& folder : AgentPaths::locatePaths(layout, "Applications")) folders.push_back(std::move(folder));
    folders.emplace_back("/Applications/Setapp");
    for (const auto& name : appNames) {
        for (const auto& folder : folders) {
            if (platform::pathExistsFollowingLinks(folder + "/" + name)) return true;
        }
    }
    return false;
}

}  // namespace

// `home` is read from the member `layout`, because `layout_` has been moved from by then. This
// needs `layout` to be declared before `home` in the class, since members are initialised in
// declaration order.
CodingAgentEnvironment::CodingAgentEnvironment(platform::HomeLayout layout_, Date now_, ProcessQuery processPaths_,
                                               ProcessQuery workingDirectories_, AppQuery isAppInstalled_,
                                               std::vector<std::string> commandFolders_,
                                               std::optional<std::string> gitURL_, Sizing sizing_,
                                               std::shared_ptr<platform::CommandRunner> runner_)
    : layout(std::move(layout_)),
      home(layout.home()),
      now(now_),
      processPaths(std::move(processPaths_)),
      workingDirectories(std::move(workingDirectories_)),
      isAppInstalled(std::move(isAppInstalled_)),
      commandFolders(std::move(commandFolders_)),
      gitURL(std::move(gitURL_)),
      sizing(sizing_),
      runner(std::move(runner_)) {}

platform::Result<CodingAgentEnvironment> CodingAgentEnvironment::live(const std::string& home) {
    const platform::Environment process = platform::processEnvironment();
    const std::string standardHome = platform::standardizePath(home);
    // Only HOME is replaced, by the standardised `home`; every other variable still comes from the
    // process environment. The lambda holds its own copies, so it does not depend on the locals.
    auto layout = platform::HomeLayout::forThisMachine([process, standardHome](std::string_view name) {
        return name == "HOME" ? std::optional<std::string>(standardHome) : process(name);
    });
    if (!layout) return layout.error();
    auto runner = std::make_shared<platform::LinuxCommandRunner>();
    auto gitURL = CodingAgentGit::locate(*runner, CodingAgentGit::defaultLocations());
    auto folders = commandFoldersFor(*layout);
    // The time, the command folders and the git location are settled here once, while the two
    // process callbacks build a new reader on each call and so see the processes of that moment.
    // The runner is moved in last because `locate` has to use it first.
    return CodingAgentEnvironment(
        *layout, std::chrono::system_clock::now(), [] { return runningProcessPaths(platform::ProcReader()); },
        [] { return runningWorkingDirectories(platform::ProcReader()); },
        [layout = *layout](const std::vector<std::string>& bundleIDs, const std::vector<std::string>& appNames) {
            return installedByName(layout, bundleIDs, appNames, platform::NoApplicationLocator());
        },
        std::move(folders), std::move(gitURL), Sizing::Worker, std::move(runner));
}

// Adds up to four texts for each process: the executable, the first two command-line arguments and
// the kernel's name. Each source is read on its own, so one that cannot be read does not lose the
// others. The result mixes full paths with bare names and may repeat them.
std::vector<std::string> CodingAgentEnvironment::runningProcessPaths(const platform::ProcReader& proc) {
    std::vector<std::string> result;
    for (const std::int64_t pid : processIdentifiers(proc)) {
        const std::string base = std::to_string(pid) + "/";
        if (auto exe = proc.readLink(base + "exe"); exe && !exe->empty()) {
            constexpr std::string_view deleted = " (deleted)";
            // Linux appends this suffix to the link when the executable was unlinked while
            // running, as an update may do. Without the cut, "/opt/x/tool (deleted)" would end in
            // "tool (deleted)" and miss the name "tool".
            if (exe->ends_with(deleted) && exe->size() > deleted.size()) exe->resize(exe->size() - deleted.size());
            result.push_back(std::move(*exe));
        }
        if (auto cmdline = proc.read(base + "cmdline", 64 * 1024); cmdline) {
            std::size_t start = 0;
            // Arguments are separated by NUL bytes. The second one matters for scripts, where the
            // first names the interpreter: "node\0/usr/bin/tool\0-v" gives "node" and
            // "/usr/bin/tool". An empty argument is not added but still uses up one of the two
            // turns. Without a closing NUL, `end` becomes the size and the loop stops.
            for (int index = 0; index < 2 && start < cmdline->size(); ++index) {
                const std::size_t end = std::min(cmdline->find('\0', start), cmdline->size());
                std::string argument = cmdline->substr(start, end - start);
                if (!argument.empty()) result.push_back(std::move(argument));
                start = end + 1;
            }
        }
        // The kernel's name of the process: its executable's name, cut at 15 bytes.
        if (auto comm = proc.read(base + "comm", 64); comm) {
            while (!comm->empty() && comm->back() == '\n') comm->pop_back();
            if (!comm->empty()) result.push_back(std::move(*comm));
        }
    }
    return result;
}

std::vector<std::string> CodingAgentEnvironment::runningWorkingDirectories(const platform::ProcReader& proc) {
    std::vector<std::string> result;
    for (const std::int64_t pid : processIdentifiers(proc)) {
        auto cwd = proc.readLink(std::to_string(pid) + "/cwd");
        // "/" lies inside no other folder, so keeping it could only ever mark "/" itself as in
        // use.
        if (cwd && !cwd->empty() && *cwd != "/") result.push_back(*cwd);
    }
    return result;
}

std::vector<std::string> CodingAgentEnvironment::commandFoldersFor(const platform::HomeLayout& layout) {
    // The array size must match the list: with one name fewer, the last slot would be an empty
    // text and would be looked up like a folder.
    static constexpr std::array<std::string_view, 14> homeFolders = {
        ".local/bin", "Library/pnpm", ".npm-global/bin", ".bun/bin",  ".volta/bin",  ".cargo/bin", ".deno/bin",
        ".yarn/bin",  "bin",          ".opencode/bin",   ".claude/local", ".amp/bin", ".grok/bin",  ".factory/bin"};
    std::vector<std::string> folders;
    for (const auto relative : homeFolders) {
        for (auto& path : AgentPaths::locatePaths(layout, relative)) folders.push_back(std::move(path));
    }
    // Linux keeps packaged commands in /usr/bin and snaps in /snap/bin.
    for (const char* folder : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/snap/bin"}) folders.emplace_back(folder);
    for (const auto relative :
         {".nvm/versions/node", "Library/Application Support/fnm/node-versions", ".local/share/fnm/node-versions"}) {
        for (const auto& versions : AgentPaths::locatePaths(layout, relative)) {
            auto names = platform::listDirectoryNames(versions);
            if (!names) continue;
            for (const auto& name : *names) {
                // Both places are added for each version without checking that they exist, as
                // version managers differ in where they put `bin`. A version "v20.1.0" gives
                // "v20.1.0/bin" and "v20.1.0/installation/bin".
                folders.push_back(versions + "/" + name + "/bin");
                folders.push_back(versions + "/" + name + "/installation/bin");
            }
        }
    }
    return folders;
}

namespace {

// The names the agent's processes run under here: the catalogue's, and what the layout gives
// for them and for the agent's application names without ".app".
std::set<std::string> agentProcessNames(const CodingAgent& agent, const platform::HomeLayout& layout) {
    // The catalogue's names go in unchanged first, so they match even if the layout returns
    // nothing for them.
    std::set<std::string> names(agent.processNames.begin(), agent.processNames.end());
    const auto add = [&](std::string_view name) {
        if (name.empty()) return;
        for (auto& process : layout.processNames(name)) names.insert(std::move(process));
    };
    for (const auto& name : agent.processNames) add(name);
    for (std::string_view app : agent.appNames) {
        // Cuts the four characters of ".app", so "Foo.app" is looked up as "Foo"; a bare ".app"
        // leaves an empty name, which `add` ignores.
        if (app.ends_with(".app")) add(app.substr(0, app.size() - 4));
    }
    return names;
}

}  // namespace

// A process counts when its last path component equals one of the names exactly, or when its path
// runs through one of the agent's application folders. As the list also holds the first two
// arguments, a program merely given such a path as its first argument counts too, which errs
// towards "running".
bool isAgentRunning(const CodingAgent& agent, const std::vector<std::string>& processPaths,
                    const platform::HomeLayout& layout) {
    const std::set<std::string> names = agentProcessNames(agent, layout);
    for (const auto& process : processPaths) {
        if (names.contains(std::string(platform::lastPathComponent(process)))) return true;
        for (const auto& app : agent.appNames) {
            // The slashes on both sides demand a whole folder name:
            // "/Applications/Foo.app/Contents/helper" matches "Foo.app", but
            // "/Applications/MyFoo.app/Contents/helper" does not.
            if (process.find("/" + app + "/") != std::string::npos) return true;
        }
    }
    return false;
}

// Returns the identifiers of the running agents, all judged against the same list of processes.
std::set<std::string> runningAgents(const std::vector<CodingAgent>& catalog, const std::vector<std::string>& processPaths,
                                    const platform::HomeLayout& layout) {
    std::set<std::string> running;
    for (const auto& agent : catalog) {
        if (isAgentRunning(agent, processPaths, layout)) running.insert(agent.id);
    }
    return running;
}

bool isPathInUse(const std::string& path, const std::vector<std::string>& workingDirectories) {
    // The kernel reports working directories with links resolved, so the path must be resolved as
    // well: if "/home/u/wt" links to "/data/wt", a process in "/data/wt/src" is found only through
    // the resolved form. When resolving gives nothing, the path is compared as it was passed.
    std::string resolved = platform::SafeFs::resolvedPath(path);
    if (resolved.empty()) resolved = path;
    for (const auto& directory : workingDirectories) {
        // The equality test is needed because the strict check leaves out the folder itself. A
        // process working in a parent of the path does not count.
        if (directory == resolved || AgentPaths::isStrictlyInside(directory, resolved)) return true;
    }
    return false;
}

}  // namespace sorvi::codingagents
