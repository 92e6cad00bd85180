#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/CommandRunner.h"

namespace sorvi::platform::testing {

// A CommandRunner that answers from a table set up by the test and records every call.
// A command with no answer fails to start (ENOENT). Thread-safe.
class FakeCommandRunner final : public CommandRunner {
public:
    // The outcome for `program` with exactly these arguments.
    void respond(const std::string& program, const std::vector<std::string>& arguments, CommandOutcome outcome);
    // Shorthand: exits 0 with `standardOutput`.
    void respondOutput(const std::string& program, const std::vector<std::string>& arguments,
                       std::string standardOutput);
    // The command fails to start with `error`.
    void fail(const std::string& program, const std::vector<std::string>& arguments, Error error);

    [[nodiscard]] Result<CommandOutcome> run(const CommandRequest& request) override;

    // Every request received, in order.
    [[nodiscard]] std::vector<CommandRequest> calls() const;
    // How many times this exact command was run.
    [[nodiscard]] int callCount(const std::string& program, const std::vector<std::string>& arguments) const;

private:
    using Key = std::pair<std::string, std::vector<std::string>>;
    mutable std::mutex m_mutex;
    std::map<Key, Result<CommandOutcome>> m_answers;
    std::vector<CommandRequest> m_calls;
};

}  // namespace sorvi::platform::testing
