#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvi::worker {

struct WorkerScanPath {
    std::string path;
    std::string source;
};

struct AnalysisOperation {
    std::string path;
    std::optional<std::string> indexPath;  // absent or null: no index file
};

struct PurgeOperation {
    std::string path;
    std::uint64_t maxDepth = 0;
    bool fast = false;
};

struct InstallerOperation {
    std::vector<WorkerScanPath> scanPaths;
    std::uint64_t maxDepth = 0;
};

struct SummariesOperation {
    std::vector<std::string> paths;
    std::uint64_t itemLimit = 0;
    bool partition = false;
    // "stayingFolders" (optional, partitioned mode): set the folders the user may not empty
    // apart (DirectorySummary::stayingFolders).
    bool stayingFolders = false;
};

using FsOperation = std::variant<AnalysisOperation, PurgeOperation, InstallerOperation, SummariesOperation>;

// The one request line a worker process serves.
struct WorkerRequest {
    std::string schemaVersion;
    std::string requestID;
    FsOperation operation;
};

// "analysis", "purge", "installer" or "summaries".
[[nodiscard]] std::string_view operationKind(const FsOperation& operation);

// Outcome of reading a request line: the request, or the message of the invalid-request
// reply ("malformed worker request: …", "unsupported worker schema version: …", "worker
// requestID must not be empty").
struct RequestIntake {
    std::optional<WorkerRequest> request;
    std::string errorMessage;
};

// Reads and validates one request line (without its newline; known to be valid UTF-8).
// Duplicate and unknown members, wrong types, non-integers, negative or too large integers
// and nesting beyond 127 levels are refused; the fault reported is the first in text order.
[[nodiscard]] RequestIntake readWorkerRequest(std::string_view line);

// The requestID to answer an invalid request with: the "requestID" member of the line read
// as generic JSON (last one wins, at most 127 levels deep) when it is a non-empty string,
// else "unknown".
[[nodiscard]] std::string replyRequestID(std::string_view line);

// True when `line` is a valid control line that cancels the request `requestID`: schema
// version exactly "1", the same requestID byte for byte, and control "cancel" (or the object
// form {"cancel":null}).
[[nodiscard]] bool isMatchingCancelLine(std::string_view line, std::string_view requestID);

// Unicode White_Space trimmed from both ends is empty.
[[nodiscard]] bool isBlankText(std::string_view text) noexcept;

}  // namespace sorvi::worker
