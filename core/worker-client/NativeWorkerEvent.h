#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/worker-client/AnalysisIndexRecord.h"
#include "core/worker-client/AnalysisReport.h"
#include "core/worker-client/NativeWorkerFailure.h"

namespace sorvi::workerclient {

// One event of a streaming worker run, as the job hands it to its consumer.
namespace worker_events {

struct Started {
    std::string operation;
    friend bool operator==(const Started&, const Started&) = default;
};
struct Progress {
    std::int64_t objectsScanned = 0;
    std::int64_t bytesScanned = 0;
    friend bool operator==(const Progress&, const Progress&) = default;
};
// Index rows the worker sent instead of writing them (only without an index sink).
struct AnalysisIndex {
    std::vector<AnalysisIndexRecord> records;
    friend bool operator==(const AnalysisIndex&, const AnalysisIndex&) = default;
};
struct AnalysisIndexWritten {
    std::int64_t records = 0;
    friend bool operator==(const AnalysisIndexWritten&, const AnalysisIndexWritten&) = default;
};
struct Analysis {
    AnalysisReport report;
    friend bool operator==(const Analysis& a, const Analysis& b) { return a.report == b.report; }
};
struct Warning {
    std::string code;
    std::string message;
    friend bool operator==(const Warning&, const Warning&) = default;
};
struct Completed {
    bool partial = false;
    friend bool operator==(const Completed&, const Completed&) = default;
};
struct Failed {
    NativeWorkerFailure failure;
    friend bool operator==(const Failed&, const Failed&) = default;
};
struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
};

}  // namespace worker_events

using NativeWorkerEvent =
    std::variant<worker_events::Started, worker_events::Progress, worker_events::AnalysisIndex,
                 worker_events::AnalysisIndexWritten, worker_events::Analysis, worker_events::Warning,
                 worker_events::Completed, worker_events::Failed, worker_events::Cancelled>;

// Completed, failed and cancelled end a run; nothing follows them.
[[nodiscard]] inline bool isTerminal(const NativeWorkerEvent& event) noexcept {
    return std::holds_alternative<worker_events::Completed>(event) ||
           std::holds_alternative<worker_events::Failed>(event) ||
           std::holds_alternative<worker_events::Cancelled>(event);
}

}  // namespace sorvi::workerclient
