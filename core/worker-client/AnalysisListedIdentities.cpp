#include "core/worker-client/AnalysisListedIdentities.h"

#include "core/scan-model/ScanItemInspector.h"

namespace sorvi::workerclient {

namespace {

void recordIdentity(AnalysisReport::Entry& entry) {
    entry.identity.reset();
    if (!entry.path) return;
    const auto item = scan::ScanItemInspector::inspect(
        *entry.path, std::nullopt, scan::ScanItemSource::storageAnalysis(), std::nullopt,
        scan::DeletionDisposition::notEvaluated(), scan::DeletionRisk::Review);
    if (item) entry.identity = item->objectIdentity();
}

}  // namespace

AnalysisReport withListedIdentities(AnalysisReport report) {
    for (auto& entry : report.entries) recordIdentity(entry);
    for (auto& entry : report.largeFiles) recordIdentity(entry);
    return report;
}

}  // namespace sorvi::workerclient
