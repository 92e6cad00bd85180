#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/app-previews/DuplicateScanReport.h"
#include "core/app-previews/ICloudCleanupReport.h"
#include "core/app-previews/InstallerPreviewReport.h"
#include "core/app-previews/UninstallPreviewReport.h"
#include "core/cleanup/CleanupPlan.h"
#include "core/coding-agents/CodingAgentReport.h"
#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/previews/ProjectCleanupReport.h"
#include "core/scan-model/ScanItem.h"
#include "core/worker-client/AnalysisReport.h"
#include "core/system-report/SystemReport.h"
#include "engine/EngineCommand.h"

namespace sorvi::engine {

// The report of one application scan, one case per application scan kind.
using AppScanResult = std::variant<previews::CleanPreviewReport, previews::CategoryCleanupReport,
                                   apppreviews::DuplicateScanReport, previews::PurgePreviewReport, apppreviews::InstallerPreviewReport,
                                   apppreviews::UninstallPreviewReport, apppreviews::ICloudCleanupReport,
                                   codingagents::CodingAgentReport>;

// The report's scan items in report order (outer lists first, then inner ones). Smart Clean
// entries become new items of source "smart-clean.preview" (risk safe when cleanable, else
// review); category entries their review items with the summary's kind; duplicate members new
// items of source "duplicates" (reclaimable an upper bound only for the group's default Trash paths); project entries all of
// their accounting items; installer entries their item; iCloud entries their review item; coding
// agents the report's items with a 30-day retention.
[[nodiscard]] std::vector<scan::ScanItem> scanItems(const AppScanResult& result);

// A reduced system status: host facts, processor use, memory and disks.
struct SystemStatusResult {
    struct Memory {
        std::optional<std::int64_t> totalBytes;
        std::optional<std::int64_t> usedBytes;
        std::optional<double> usedPercent;
        friend bool operator==(const Memory&, const Memory&) = default;
    };
    struct Disk {
        std::optional<std::string> name;
        std::optional<std::string> mountPath;
        std::optional<std::int64_t> totalBytes;
        std::optional<std::int64_t> usedBytes;
        // total minus used, never below 0; absent when either is absent.
        std::optional<std::int64_t> availableBytes;
        std::optional<double> usedPercent;
        std::optional<std::string> fileSystem;
        std::optional<bool> isExternal;
        friend bool operator==(const Disk&, const Disk&) = default;
    };

    std::optional<std::string> host;
    std::optional<std::string> platform;
    std::optional<std::int64_t> healthScore;
    std::optional<std::int64_t> uptimeSeconds;
    std::optional<double> cpuUsagePercent;
    std::optional<Memory> memory;
    std::vector<Disk> disks;

    [[nodiscard]] static SystemStatusResult from(const status::SystemReport& report);
    friend bool operator==(const SystemStatusResult&, const SystemStatusResult&) = default;
};

// A folder analysis with camel-case fields of its own.
struct AnalysisResult {
    struct Entry {
        std::optional<std::string> name;
        std::optional<std::string> path;
        std::optional<std::int64_t> sizeBytes;
        std::optional<bool> isDirectory;
        // What the report recorded of the entry's object (workerclient::withListedIdentities);
        // left out of equality and of the JSON form, as in the report.
        std::optional<scan::ObjectIdentity> identity{};
        friend bool operator==(const Entry& a, const Entry& b) {
            return a.name == b.name && a.path == b.path && a.sizeBytes == b.sizeBytes && a.isDirectory == b.isDirectory;
        }
    };
    std::optional<std::string> rootPath;
    std::vector<Entry> entries;
    std::vector<Entry> largeFiles;
    std::optional<std::int64_t> totalSizeBytes;
    std::optional<std::int64_t> totalFiles;

    [[nodiscard]] static AnalysisResult from(const workerclient::AnalysisReport& report);
    // The report the result stands for, with `overview` present and false.
    [[nodiscard]] workerclient::AnalysisReport makeAnalysisReport() const;
    friend bool operator==(const AnalysisResult&, const AnalysisResult&) = default;
};

struct CategorySummaryResult {
    std::string kind;  // the category's case name, such as "creatorCaches"
    std::int64_t itemCount = 0;
    std::int64_t discoveredCount = 0;
    std::optional<std::int64_t> allocatedBytes;
    std::optional<std::int64_t> logicalBytes;

    [[nodiscard]] static CategorySummaryResult from(const previews::CategoryCleanupSummary& summary);
    friend bool operator==(const CategorySummaryResult&, const CategorySummaryResult&) = default;
};

struct ScanItemResult {
    enum class Accuracy { Exact, Estimated, UpperBound, Shared, Unavailable };
    struct Capacity {
        std::optional<std::int64_t> bytes;
        Accuracy accuracy = Accuracy::Unavailable;
        friend bool operator==(const Capacity&, const Capacity&) = default;
    };

    std::string id;
    std::string path;
    scan::ScanItemKind kind = scan::ScanItemKind::Other;
    std::string source;  // the source's stable identifier
    scan::DeletionRisk risk = scan::DeletionRisk::Review;
    Capacity logical;
    Capacity allocated;
    Capacity reclaimable;

    [[nodiscard]] static ScanItemResult from(const scan::ScanItem& item);
    friend bool operator==(const ScanItemResult&, const ScanItemResult&) = default;
};

[[nodiscard]] std::string_view rawValue(ScanItemResult::Accuracy accuracy) noexcept;
[[nodiscard]] std::optional<ScanItemResult::Accuracy> accuracyFromRawValue(std::string_view text) noexcept;

// The status report with the whole process list it was sampled with.
struct AppStatusResult {
    status::SystemReport report;
    std::vector<status::SystemReport::ProcessInfo> processes;
    friend bool operator==(const AppStatusResult&, const AppStatusResult&) = default;
};

using ScanItemResults = std::vector<ScanItemResult>;

// The product of an engine command, carried in an `items` event.
using EngineResult = std::variant<SorviCapabilities, SorviVersionInfo, SystemStatusResult, AnalysisResult,
                                  ScanItemResults, AppScanResult, AppStatusResult, cleanup::CleanupPlanRecord,
                                  cleanup::CleanupPlanExecutionReceipt>;

}  // namespace sorvi::engine
