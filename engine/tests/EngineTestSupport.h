/*
 * Gives engine tests a default set of dependencies and two helpers for looking at what a job
 * reported. A test takes the set and replaces the functions it expects to be used; the rest answer
 * with a failure that names the call. Events then go from the job through drain into a vector, and
 * kindsOf turns that vector into names to compare.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineDependencies.h"
#include "engine/SorviEngine.h"

namespace sorvi::engine::testsupport {

// Dependencies that fail loudly when an operation the test did not expect is called, with a
// fixed clock and counted job identifiers.
inline SorviEngineDependencies strictDependencies() {
    SorviEngineDependencies d;
    // Shared ownership keeps the counter alive after this function returns, and copies of
    // makeJobID go on counting from the same place.
    auto ids = std::make_shared<std::atomic<std::uint8_t>>(0);
    d.authorize = [](const ScanRequest&) { return EngineAuthorizationDecision{}; };
    d.status = [](ScannerBackend, const CancellationPointer&) -> OperationResult<EngineOperationOutput> {
        return UnknownFailure{"status not expected"};
    };
    d.analysis = [](const std::string&, ScannerBackend, const CancellationPointer&) {
        // This dependency returns a stream, so the failure has to travel as the stream's ending.
        auto stream = std::make_shared<EngineSignalStream>();
        stream->finish(UnknownFailure{"analysis not expected"});
        return stream;
    };
    d.appScan = [](const ScanKind&, const CancellationPointer&) {
        auto stream = std::make_shared<EngineSignalStream>();
        stream->finish(UnknownFailure{"app scan not expected"});
        return stream;
    };
    d.cleanupPrepare = [](const CleanupPrepareRequest&) -> OperationResult<cleanup::CleanupPlan> {
        return UnknownFailure{"prepare not expected"};
    };
    d.cleanupShow = [](const cleanup::CleanupPlanID&) -> OperationResult<cleanup::CleanupPlanRecord> {
        return UnknownFailure{"show not expected"};
    };
    d.cleanupApply = [](const CleanupApplyRequest&) -> OperationResult<cleanup::CleanupPlanExecutionReceipt> {
        return UnknownFailure{"apply not expected"};
    };
    d.now = [] { return EngineTime(std::chrono::milliseconds(1'700'000'000'123)); };
    d.makeJobID = [ids] {
        JobID::Bytes bytes{};
        // The first identifier ends in byte 1, the second in 2. The count is one byte wide, so the
        // 256th ends in 0.
        bytes[15] = ids->fetch_add(1) + 1;
        return JobID(bytes);
    };
    d.workerAvailable = [] { return false; };
    d.version = [] { return SorviVersionInfo{"1.2.3", std::nullopt}; };
    return d;
}

// Reads a job's events to the end of its stream (or until `limit` passes without one).
inline std::vector<EngineEvent> drain(SorviJob& job, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The limit applies to each wait, so a long run of events may take longer in total.
    std::vector<EngineEvent> events;
    while (auto event = job.events().next(limit)) events.push_back(std::move(*event));
    return events;
}

// The events' kinds by name, in order, to compare whole sequences at a glance.
inline std::vector<std::string> kindsOf(const std::vector<EngineEvent>& events) {
    // Indexed by the variant's alternative number, so the names must follow the order of
    // EngineEventKind's alternatives.
    static const char* const names[] = {"started",      "progress",  "items",  "warning",  "authorization_required",
                                        "plan_prepared", "item_applied", "completed", "failed", "accepted",
                                        "cancelled"};
    std::vector<std::string> kinds;
    for (const auto& e : events) kinds.emplace_back(names[e.kind.index()]);
    return kinds;
}

}  // namespace sorvi::engine::testsupport
