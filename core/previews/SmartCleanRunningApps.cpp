/*
 * Collects the names of running processes, either from the process table or from the output of ps.
 * Both ways reduce paths to their last component through addName and gather them in a set. A
 * failed read gives an empty set, which callers cannot tell from finding no names.
 */
#include "core/previews/SmartCleanRunningApps.h"

#include <chrono>

#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"

namespace sorvi::previews {

namespace {

void addName(RunningProcessNames& names, std::string_view pathOrName) {
    const std::string_view name = platform::lastPathComponent(pathOrName);
    if (!name.empty() && name != "/") names.emplace(name);
}

}  // namespace

RunningProcessNames ProcessTableRunningApplications::runningProcessNames() const {
    RunningProcessNames names;
    const auto pids = m_table.pids();
    if (!pids) return names;
    for (const std::int64_t pid : *pids) {
        const auto record = m_table.read(pid, platform::ProcessTable::Detail::Listing);
        if (!record) continue;  // ended in between
        if (record->executable) {
            std::string_view executable = *record->executable;
            // A replaced executable reads "… (deleted)"; the name is still the application's.
            constexpr std::string_view deleted = " (deleted)";
            // "/opt/app (deleted)" becomes "/opt/app" and yields "app"; unstripped, the name would
            // be "app (deleted)" and match no plain name.
            if (executable.ends_with(deleted)) executable.remove_suffix(deleted.size());
            addName(names, executable);
        }
        if (record->firstArgument) addName(names, *record->firstArgument);
        if (!record->comm.empty()) names.insert(record->comm);
    }
    return names;
}

RunningProcessNames parsePsCommandNames(std::string_view output) {
    RunningProcessNames names;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = output.substr(start, end - start);
        if (!line.empty()) addName(names, line);
        // Steps over the newline. For "a\n\n/b/c" the starts are 0, 2 and 3, giving "a", an empty
        // line that is skipped, and "c"; the next start, 8, is past the end.
        start = end + 1;
    }
    return names;
}

RunningProcessNames PsRunningApplications::runningProcessNames() const {
    platform::CommandRequest request;
    request.program = "/bin/ps";
    request.arguments = {"-axo", "comm="};
    request.timeout = std::chrono::seconds(10);
    const auto outcome = m_runner.run(request);
    // Truncated output is refused whole, since a partial list would look like a complete one.
    if (!outcome || !outcome->succeeded() || outcome->outputTruncated ||
        !platform::isValidUtf8(outcome->standardOutput)) {
        return {};
    }
    return parsePsCommandNames(outcome->standardOutput);
}

const RunningApplicationSource& systemRunningApplications() {
    // Declared before `source`, which keeps a reference to it; statics are destroyed in reverse
    // order, so the table outlives its user.
    static platform::LinuxProcessTable table;
    static const ProcessTableRunningApplications source(table);
    return source;
}

}  // namespace sorvi::previews
