#include "engine/EngineResult.h"

#include <cmath>

// The results converted from the worker's reports. They need nothing but the report types, so
// they sit apart from the application-scan results and can be linked on their own.

namespace sorvi::engine {

namespace {

AnalysisResult::Entry resultEntry(const workerclient::AnalysisReport::Entry& entry) {
    return {entry.name, entry.path, entry.size, entry.isDirectory, entry.identity};
}

workerclient::AnalysisReport::Entry reportEntry(const AnalysisResult::Entry& entry) {
    workerclient::AnalysisReport::Entry out;
    out.name = entry.name;
    out.path = entry.path;
    out.size = entry.sizeBytes;
    out.isDirectory = entry.isDirectory;
    out.identity = entry.identity;
    return out;
}

// A percentage that is not a finite number is not a figure: it is left out rather than carried
// to a writer that must refuse it.
std::optional<double> finitePercent(std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

}  // namespace

SystemStatusResult SystemStatusResult::from(const status::SystemReport& report) {
    SystemStatusResult result;
    result.host = report.host;
    result.platform = report.platform;
    result.healthScore = report.healthScore;
    result.uptimeSeconds = report.uptimeSeconds;
    if (report.cpu) result.cpuUsagePercent = finitePercent(report.cpu->usage);
    if (report.memory) result.memory = Memory{report.memory->total, report.memory->used, finitePercent(report.memory->usedPercent)};
    if (report.disks) {
        result.disks.reserve(report.disks->size());
        for (const auto& disk : *report.disks) {
            Disk out;
            out.name = disk.name;
            out.mountPath = disk.mount;
            out.totalBytes = disk.total;
            out.usedBytes = disk.used;
            if (disk.total && disk.used) {
                // Subtract without overflow: a used figure above the total gives 0.
                out.availableBytes = *disk.used >= *disk.total ? 0 : *disk.total - *disk.used;
                if (*out.availableBytes < 0) out.availableBytes = 0;
            }
            out.usedPercent = finitePercent(disk.usedPercent);
            out.fileSystem = disk.fstype;
            out.isExternal = disk.external;
            result.disks.push_back(std::move(out));
        }
    }
    return result;
}

AnalysisResult AnalysisResult::from(const workerclient::AnalysisReport& report) {
    AnalysisResult result;
    result.rootPath = report.path;
    result.entries.reserve(report.entries.size());
    for (const auto& entry : report.entries) result.entries.push_back(resultEntry(entry));
    result.largeFiles.reserve(report.largeFiles.size());
    for (const auto& entry : report.largeFiles) result.largeFiles.push_back(resultEntry(entry));
    result.totalSizeBytes = report.totalSize;
    result.totalFiles = report.totalFiles;
    return result;
}

workerclient::AnalysisReport AnalysisResult::makeAnalysisReport() const {
    workerclient::AnalysisReport report;
    report.path = rootPath;
    report.overview = false;
    for (const auto& entry : entries) report.entries.push_back(reportEntry(entry));
    for (const auto& entry : largeFiles) report.largeFiles.push_back(reportEntry(entry));
    report.totalSize = totalSizeBytes;
    report.totalFiles = totalFiles;
    return report;
}

}  // namespace sorvi::engine
