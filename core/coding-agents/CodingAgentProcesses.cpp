#include "core/coding-agents/CodingAgentProcesses.h"

#include <unicode/unistr.h>

#include "platform/BoundedCall.h"
#include "platform/CommandRunner.h"
#include "platform/OpenFileScanner.h"
#include "platform/ProcessTable.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::CodingAgentProcesses {
namespace {

std::string repairedUtf8(const std::string& bytes) {
    std::string text;
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(text);
    return text;
}

}  // namespace

std::optional<std::string> runCommand(platform::CommandRunner& runner, const std::string& executable,
                                      const std::vector<std::string>& arguments, ExitStatus status,
                                      const CommandLimits& limits) {
    platform::CommandRequest request;
    request.program = executable;
    request.arguments = arguments;
    request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "GIT_OPTIONAL_LOCKS=0", "LC_ALL=C"};
    request.timeout = limits.timeout;
    auto outcome = runner.run(request);
    if (!outcome) return std::nullopt;
    if (outcome->ending != platform::CommandEnding::Exited) return std::nullopt;
    if (status == ExitStatus::MustBeZero && outcome->exitCode != 0) return std::nullopt;
    // Output cut at the runner's limit is not the whole answer.
    if (outcome->outputTruncated) return std::nullopt;
    return repairedUtf8(outcome->standardOutput);
}

bool hasOpen(const std::vector<std::string>& paths, platform::OpenFileScanner& scanner, std::int64_t ownPid) {
    std::vector<std::string> existing;
    for (const auto& path : paths) {
        if (platform::pathExistsFollowingLinks(path)) existing.push_back(path);
    }
    if (existing.empty()) return false;
    auto holders = scanner.holders(existing);
    if (!holders) return true;
    for (const std::int64_t pid : *holders) {
        if (pid != ownPid) return true;
    }
    return false;
}

}  // namespace sorvi::codingagents::CodingAgentProcesses

namespace sorvi::codingagents::CodingAgentProcesses {

bool hasOpen(const std::vector<std::string>& paths, std::chrono::milliseconds deadline) {
    const std::int64_t ownPid = platform::currentProcess().pid;
    // The check reads the files themselves, which on a share that stopped answering waits as
    // long as the share does; given up on, it ends on its own whenever the share answers.
    const auto answer = platform::callWithin(deadline, [paths, ownPid] {
        platform::ProcOpenFileScanner scanner;
        return hasOpen(paths, scanner, ownPid);
    });
    return answer.value_or(true);
}

}  // namespace sorvi::codingagents::CodingAgentProcesses
