/*
 * Builds the client's own failures, each pairing a fixed code with a message and a retry flag, so
 * callers can branch on the code instead of the text.
 */
#include "core/worker-client/NativeWorkerFailure.h"

namespace sorvi::workerclient {

NativeWorkerFailure NativeWorkerFailure::launchFailed(std::string_view reason) {
    return {std::string(kLaunchFailed), "Could not launch native scanner worker: " + std::string(reason), true};
}

NativeWorkerFailure NativeWorkerFailure::streamCreationFailed() {
    return {std::string(kStreamCreationFailed), "Could not create worker event stream.", false};
}

NativeWorkerFailure NativeWorkerFailure::workerExited(int status, std::string_view trimmedStderr) {
    std::string message = "Native scanner worker exited with status " + std::to_string(status) + ".";
    // Status 3 with the text "disk gone" gives "Native scanner worker exited with status 3.
    // stderr: disk gone".
    if (!trimmedStderr.empty()) {
        message += " stderr: ";
        message += trimmedStderr;
    }
    return {std::string(kWorkerExited), std::move(message), true};
}

NativeWorkerFailure NativeWorkerFailure::protocolError(std::string message) {
    return {std::string(kProtocolError), std::move(message), false};
}

}  // namespace sorvi::workerclient
