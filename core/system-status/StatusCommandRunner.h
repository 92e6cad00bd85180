#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorvi::platform {
class CommandRunner;
}

namespace sorvi::status {

// Runs the status sampler's system commands and caches the slowly changing ones.
// `runCommand` answers the command's standard output, trimmed, only when the command exited
// with status 0 and printed valid UTF-8 that is not only white space; anything else
// (not found, refused, non-zero status, killed, timed out) is absent. Every run has a time
// limit and both pipes are drained while it runs.
//
// Thread-safe: several threads may run commands at once; the cache lock is held only for
// the lookup and the store, never while a command runs.
class StatusCommandRunner {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit StatusCommandRunner(platform::CommandRunner& runner, Clock clock = {},
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

    [[nodiscard]] std::optional<std::string> runCommand(const std::string& path,
                                                        const std::vector<std::string>& arguments);

    // The output of an earlier run of the same command when that run began less than `maxAge`
    // seconds ago (an absent output is reused too; a start time in the future counts as
    // fresh); otherwise a new run, stored with the time this call began.
    [[nodiscard]] std::optional<std::string> cachedCommandOutput(const std::string& path,
                                                                 const std::vector<std::string>& arguments,
                                                                 double maxAge);

    // The path and each argument joined by NUL characters.
    [[nodiscard]] static std::string cacheKey(const std::string& path, const std::vector<std::string>& arguments);

private:
    struct Entry {
        std::optional<std::string> output;
        std::chrono::system_clock::time_point capturedAt;
    };

    platform::CommandRunner& m_runner;
    Clock m_clock;
    std::chrono::milliseconds m_timeout;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_cache;
};

}  // namespace sorvi::status
