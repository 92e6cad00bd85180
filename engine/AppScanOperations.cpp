#include "engine/AppScanOperations.h"

#include "platform/HomeLayout.h"

namespace sorvi::engine {

void AppScanRun::progress(const scan::ScanProgress& value) const { stream->yield(signal::Progress{value}); }

void AppScanRun::progressCount(std::int64_t count) const {
    progress(scan::ScanProgress(count < 0 ? 0 : count, 0, 0, 0, false, false));
}

void AppScanRun::publish(AppScanResult report) const { stream->yield(signal::Items{EngineResult(std::move(report))}); }

void AppScanRun::finish(bool partial) const {
    if (token->isCancelled()) return stream->finish(CancellationError{});
    stream->yield(signal::Completed{{partial}});
    stream->finish();
}

void AppScanRun::refuse(SorviError error) const { stream->finish(std::move(error)); }

void AppScanOperations::add(ScanKind::Case kind, AppScanOperation operation) {
    m_operations[kind] = std::move(operation);
}

void AppScanOperations::runHere(const AppScanRun& run) const {
    const auto found = m_operations.find(run.kind.kind());
    if (found == m_operations.end() || !found->second) {
        return run.refuse(SorviError(SorviErrorCode::Unsupported, "This scan kind does not use the application scan service.",
                                     false, std::nullopt));
    }
    found->second(run);
}

}  // namespace sorvi::engine
