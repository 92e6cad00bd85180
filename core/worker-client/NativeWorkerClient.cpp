/*
 * Finds the worker executable and prepares the environment it is started with. live() runs the
 * search, then keeps the found path and the given environment in a client value, so a later start
 * does not search again. The search first reads one process-wide override, which a mutex guards,
 * and looks around the running executable when no override is set.
 */
#include "core/worker-client/NativeWorkerClient.h"

#include <mutex>

#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/ProcReader.h"

extern char** environ;  // NOLINT: the process environment

namespace sorvi::workerclient {

namespace {

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

// The caller must hold overrideMutex() for as long as it uses the returned reference.
std::optional<std::string>& overrideLocation() {
    static std::optional<std::string> location;
    return location;
}

bool qualifies(const std::string& path) { return platform::isExecutableFile(path); }

std::optional<std::string> ownExecutable() {
    auto path = platform::ProcReader().readLink("self/exe");
    return path.ok() ? std::optional(std::move(path).value()) : std::nullopt;
}

}  // namespace

WorkerEnvironment currentEnvironment() {
    WorkerEnvironment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        // Splits at the first '=', so "A=b=c" gives name "A" and value "b=c"; an entry without '='
        // or with an empty name is left out.
        if (equals == std::string_view::npos || equals == 0) {
            continue;
        }
        // emplace keeps the first of two entries with the same name.
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

std::vector<std::string> environmentEntries(const WorkerEnvironment& environment) {
    std::vector<std::string> entries;
    entries.reserve(environment.size());
    for (const auto& [name, value] : environment) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::optional<NativeWorkerClient> NativeWorkerClient::live(WorkerEnvironment environment, StderrHandler onStderr) {
    auto location = workerExecutablePath(environment);
    if (!location) {
        return std::nullopt;
    }
    return NativeWorkerClient{std::move(*location), std::move(environment), kDefaultCancellationGrace,
                              std::move(onStderr)};
}

std::optional<std::string> NativeWorkerClient::workerExecutablePath(const WorkerEnvironment& /*environment*/,
                                                                    const std::optional<std::string>& launchedExecutable) {
    // The override is copied under the lock, so the file check below runs without holding it.
    std::optional<std::string> forced;
    {
        std::lock_guard guard(overrideMutex());
        forced = overrideLocation();
    }
    if (forced) {
        // An override that does not qualify ends the search with nothing instead of falling back
        // to the candidates.
        return qualifies(*forced) ? forced : std::nullopt;
    }
    const std::optional<std::string> base = launchedExecutable ? launchedExecutable : ownExecutable();
    if (!base) {
        return std::nullopt;
    }
    const std::string standardized = platform::standardizePath(*base);
    if (standardized.empty()) {
        return std::nullopt;
    }
    // For /opt/app/bin/tool, folder is /opt/app/bin and above is /opt/app, so the third candidate
    // is /opt/app/libexec/sorvi-scanner-worker.
    const std::string folder = platform::parentPath(standardized);
    const std::string above = platform::parentPath(folder);
    const std::string name(kExecutableName);
    std::vector<std::string> candidates = {
        platform::appendComponent(folder, name),
        platform::appendComponent(platform::appendComponent(folder, "libexec"), name),
        platform::appendComponent(platform::appendComponent(above, "libexec"), name),
        platform::appendComponent(platform::appendComponent(above, "worker"), name),
    };
#ifdef SORVI_WORKER_INSTALL_PATH
    candidates.emplace_back(SORVI_WORKER_INSTALL_PATH);
#endif
    for (const std::string& candidate : candidates) {
        if (qualifies(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Affects later searches only; a client that already exists keeps the path it found.
void NativeWorkerClient::useWorkerForBenchmarks(std::optional<std::string> location) {
    std::lock_guard guard(overrideMutex());
    overrideLocation() = std::move(location);
}

}  // namespace sorvi::workerclient
