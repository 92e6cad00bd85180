#pragma once

#include <string>
#include <string_view>

namespace sorvi::workerclient {

// A failure of a worker run: a snake_case code, an English message for logs and the user, and
// whether the caller may simply try again. Either one of the client's own codes below or a
// code the worker sent in its failed event.
struct NativeWorkerFailure {
    std::string code;
    std::string message;
    bool retryable = false;

    static constexpr std::string_view kLaunchFailed = "worker_launch_failed";
    static constexpr std::string_view kStreamCreationFailed = "stream_creation_failed";
    static constexpr std::string_view kWorkerExited = "worker_exited";
    static constexpr std::string_view kProtocolError = "worker_protocol_error";

    // "Could not launch native scanner worker: <reason>", retryable.
    [[nodiscard]] static NativeWorkerFailure launchFailed(std::string_view reason);
    // "Could not create worker event stream.", not retryable.
    [[nodiscard]] static NativeWorkerFailure streamCreationFailed();
    // "Native scanner worker exited with status <status>." plus " stderr: <text>" when the
    // trimmed standard error is not empty; retryable.
    [[nodiscard]] static NativeWorkerFailure workerExited(int status, std::string_view trimmedStderr);
    // A line of the worker's output broke the protocol; not retryable.
    [[nodiscard]] static NativeWorkerFailure protocolError(std::string message);

    friend bool operator==(const NativeWorkerFailure&, const NativeWorkerFailure&) = default;
};

}  // namespace sorvi::workerclient
