/*
 * Replays prepared outcomes in place of starting processes. The set-up methods fill a table keyed
 * by program and argument list, and run looks requests up there while logging them for later
 * checks. One mutex guards both the table and the log.
 */
#include "platform/testing/FakeCommandRunner.h"

#include <algorithm>
#include <cerrno>

namespace sorvi::platform::testing {

void FakeCommandRunner::respond(const std::string& program, const std::vector<std::string>& arguments,
                                CommandOutcome outcome) {
    std::lock_guard lock(m_mutex);
    // Setting up the same command again replaces its earlier answer, whether that was an outcome
    // or a failure.
    m_answers.insert_or_assign(Key{program, arguments}, Result<CommandOutcome>(std::move(outcome)));
}

void FakeCommandRunner::respondOutput(const std::string& program, const std::vector<std::string>& arguments,
                                      std::string standardOutput) {
    CommandOutcome outcome;
    outcome.ending = CommandEnding::Exited;
    outcome.exitCode = 0;
    outcome.standardOutput = std::move(standardOutput);
    // No lock is held here, since respond takes the same non-recursive mutex.
    respond(program, arguments, std::move(outcome));
}

void FakeCommandRunner::fail(const std::string& program, const std::vector<std::string>& arguments, Error error) {
    std::lock_guard lock(m_mutex);
    m_answers.insert_or_assign(Key{program, arguments}, Result<CommandOutcome>(std::move(error)));
}

Result<CommandOutcome> FakeCommandRunner::run(const CommandRequest& request) {
    std::lock_guard lock(m_mutex);
    // Logged before the lookup, so commands without an answer count as calls too.
    m_calls.push_back(request);
    auto found = m_answers.find(Key{request.program, request.arguments});
    if (found == m_answers.end()) {
        return Error{ENOENT, "posix_spawn", request.program, "no answer set up for this command"};
    }
    // The answer stays in the table, so repeated runs get it again.
    return found->second;
}

std::vector<CommandRequest> FakeCommandRunner::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeCommandRunner::callCount(const std::string& program, const std::vector<std::string>& arguments) const {
    std::lock_guard lock(m_mutex);
    // Argument order counts: {"-a", "-b"} does not match {"-b", "-a"}.
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [&](const CommandRequest& call) {
        return call.program == program && call.arguments == arguments;
    }));
}

}  // namespace sorvi::platform::testing
