/*
 * Helpers for tests that drive a NativeWorkerClient against a stub executable. A test builds
 * output lines with envelope, passes them in the environment given to stubClient, and collects the
 * resulting events with drain. The remaining helpers look at what a run leaves behind, such as
 * lines in a file or ended children not yet reaped.
 */
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerJob.h"
#include "platform/TreeWalker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace sorvi::workerclient::testsupport {

// The event text is inserted unquoted and unescaped, so it must already be valid JSON. With
// sequence 3 and event {} the tail reads "sequence":3,"event":{}} and a newline. The default id is
// a placeholder that the stub replaces with the identifier from the request it read.
inline std::string envelope(std::uint64_t sequence, const std::string& event, const std::string& id = "@ID@",
                            const std::string& schema = "1") {
    return R"({"schemaVersion":")" + schema + R"(","requestID":")" + id + R"(","sequence":)" +
           std::to_string(sequence) + R"(,"event":)" + event + "}\n";
}

inline NativeWorkerClient stubClient(WorkerEnvironment environment, StderrHandler onStderr = {}) {
    return NativeWorkerClient{::sorvi::testing::buildPath(SORVI_STUB_WORKER), std::move(environment), NativeWorkerClient::kDefaultCancellationGrace,
                              std::move(onStderr)};
}

// Every event of the run, up to and including the terminal one (or until 10 s pass).
inline std::vector<NativeWorkerEvent> drain(NativeWorkerJob& job) {
    std::vector<NativeWorkerEvent> events;
    for (;;) {
        // The limit applies to each wait, not to the whole run, so a run that keeps sending events
        // can take longer.
        auto event = job.events().next(std::chrono::milliseconds(10'000));
        if (!event) break;
        events.push_back(std::move(*event));
        if (isTerminal(events.back())) break;
    }
    return events;
}

inline std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using sorvi::testing::openDescriptorCount;

// Children of this process that have ended but were not reaped.
inline int zombieChildren() {
    int zombies = 0;
    const pid_t self = ::getpid();
    auto names = platform::listDirectoryNames("/proc");
    if (!names) return 0;
    for (const std::string& name : names.value()) {
        if (name[0] < '0' || name[0] > '9') continue;
        const std::string content = sorvi::testing::readFileText("/proc/" + name + "/stat");
        // The command name stands in parentheses and may itself contain spaces or a closing
        // parenthesis, so only the last one marks its end. From "42 (a) b) Z 7" the rest is "Z 7":
        // state Z, parent 7.
        const auto close = content.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(content.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == self && state == 'Z') ++zombies;
    }
    return zombies;
}

}  // namespace sorvi::workerclient::testsupport
