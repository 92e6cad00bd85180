/*
 * Runs external programs through the platform runner and turns a run into either trimmed text or
 * nothing. The cached path looks up a key built from program and arguments, and falls through to a
 * real run when the stored result is too old or missing. Absent results are stored like any other,
 * so a failing command is not started again until its entry ages out.
 */
#include "core/system-status/StatusCommandRunner.h"

#include "core/scan-model/UnicodeTrim.h"
#include "core/system-status/StatusText.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"

namespace sorvi::status {

StatusCommandRunner::StatusCommandRunner(platform::CommandRunner& runner, Clock clock, std::chrono::milliseconds timeout)
    : m_runner(runner), m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_timeout(timeout) {}

std::optional<std::string> StatusCommandRunner::runCommand(const std::string& path,
                                                           const std::vector<std::string>& arguments) {
    platform::CommandRequest request;
    request.program = path;
    request.arguments = arguments;
    request.timeout = m_timeout;
    auto outcome = m_runner.run(request);
    // Truncated output counts as a failure, since a caller parsing it could take a cut-off number
    // or list for a whole one.
    if (!outcome.ok() || !outcome->succeeded() || outcome->outputTruncated) return std::nullopt;
    // Checked before trimming, so trimUnicode only gets well-formed text.
    if (!platform::isValidUtf8(outcome->standardOutput)) return std::nullopt;
    std::string text = scan::trimUnicode(outcome->standardOutput);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> StatusCommandRunner::cachedCommandOutput(const std::string& path,
                                                                    const std::vector<std::string>& arguments,
                                                                    double maxAge) {
    // Read once, before the run: a command that takes 5 s is already 5 s old when its output is
    // stored.
    const auto now = m_clock();
    const std::string key = cacheKey(path, arguments);
    {
        std::lock_guard lock(m_mutex);
        auto found = m_cache.find(key);
        if (found != m_cache.end()) {
            const double age = std::chrono::duration<double>(now - found->second.capturedAt).count();
            // Strictly less: with maxAge 60, an entry aged 59.9 s is reused and one aged 60 s is
            // not; a maxAge of 0 reruns unless the clock went back.
            if (age < maxAge) return found->second.output;
        }
    }
    auto output = runCommand(path, arguments);
    std::lock_guard lock(m_mutex);
    // Two threads that both miss each run the command, and the one storing last replaces the
    // other's entry.
    m_cache.insert_or_assign(key, Entry{output, now});
    return output;
}

std::string StatusCommandRunner::cacheKey(const std::string& path, const std::vector<std::string>& arguments) {
    std::string key = path;
    for (const std::string& argument : arguments) {
        // A C string argument cannot contain NUL, so {"a b"} and {"a", "b"} get different keys,
        // which a space as separator would not ensure.
        key += '\0';
        key += argument;
    }
    return key;
}

}  // namespace sorvi::status
