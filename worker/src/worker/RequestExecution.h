#pragma once

#include <optional>
#include <string>

namespace sorvi::worker {

class EventWriter;
struct WorkerFlags;
struct WorkerRequest;

struct ExecutionOptions {
    std::optional<std::string> home;  // $HOME, for the analysis's protected folders
    unsigned threads = 0;             // scan threads; 0: from the processors available
};

// Carries out one accepted request: "started", then the operation's progress, warnings,
// result and terminal event through `writer`. Returns an error message only when the request
// must end the process with status 1 (a walker thread failed); cancellation and a lost
// output end in success. Runs on the calling thread, which alone writes events.
[[nodiscard]] std::optional<std::string> runRequest(const WorkerRequest& request, EventWriter& writer,
                                                    WorkerFlags& flags, const ExecutionOptions& options);

}  // namespace sorvi::worker
