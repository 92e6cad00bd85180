#pragma once

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerJob.h"

namespace sorvi::workerclient::testsupport {

inline std::string envelope(std::uint64_t sequence, const std::string& event, const std::string& id = "@ID@",
                            const std::string& schema = "1") {
    return R"({"schemaVersion":")" + schema + R"(","requestID":")" + id + R"(","sequence":)" +
           std::to_string(sequence) + R"(,"event":)" + event + "}\n";
}

inline NativeWorkerClient stubClient(WorkerEnvironment environment, StderrHandler onStderr = {}) {
    return NativeWorkerClient{SORVI_STUB_WORKER, std::move(environment), NativeWorkerClient::kDefaultCancellationGrace,
                              std::move(onStderr)};
}

// Every event of the run, up to and including the terminal one (or until 10 s pass).
inline std::vector<NativeWorkerEvent> drain(NativeWorkerJob& job) {
    std::vector<NativeWorkerEvent> events;
    for (;;) {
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

inline int openDescriptorCount() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) ++count;
        ::closedir(dir);
    }
    return count;
}

// Children of this process that have ended but were not reaped.
inline int zombieChildren() {
    int zombies = 0;
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = content.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(content.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == self && state == 'Z') ++zombies;
    }
    ::closedir(proc);
    return zombies;
}

}  // namespace sorvi::workerclient::testsupport
