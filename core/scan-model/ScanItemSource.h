#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/scan-model/RawValue.h"

namespace sorvi::scan {

// The feature that produced a scan item.
enum class ScanFeature {
    SmartCleanup,
    CategoryCleanup,
    Uninstall,
    StorageAnalysis,
    ProjectCleanup,
    InstallerCleanup,
    ICloudCleanup,
    DuplicateCleanup,
    CodingAgentCleanup,
    Unknown,
};

template <>
struct RawValueTraits<ScanFeature> {
    static constexpr std::string_view typeName = "ScanFeature";
    static constexpr std::array<std::string_view, 10> names{
        "smartCleanup",     "categoryCleanup", "uninstall",        "storageAnalysis",    "projectCleanup",
        "installerCleanup", "iCloudCleanup",   "duplicateCleanup", "codingAgentCleanup", "unknown"};
};

// The producing feature and its stable identifier; the stable identifier is also the prefix
// material of deterministic item identifiers (ScanItemID::deterministic).
struct ScanItemSource {
    ScanFeature feature = ScanFeature::Unknown;
    std::string stableID = "unknown";

    [[nodiscard]] static ScanItemSource smartCleanup();        // "smart-cleanup"
    [[nodiscard]] static ScanItemSource categoryCleanup();     // "category"
    [[nodiscard]] static ScanItemSource uninstall();           // "uninstall"
    [[nodiscard]] static ScanItemSource storageAnalysis();     // "storage-analysis"
    [[nodiscard]] static ScanItemSource projectCleanup();      // "project-cleanup"
    [[nodiscard]] static ScanItemSource installerCleanup();    // "installer-cleanup"
    [[nodiscard]] static ScanItemSource iCloudCleanup();       // "icloud-cleanup"
    [[nodiscard]] static ScanItemSource duplicateCleanup();    // "duplicate-cleanup"
    [[nodiscard]] static ScanItemSource codingAgentCleanup();  // "coding-agents"
    [[nodiscard]] static ScanItemSource unknown();             // "unknown"

    // The source of one cleanup category: feature categoryCleanup, stable identifier
    // "category." followed by the category's raw value ("category.music").
    [[nodiscard]] static ScanItemSource category(std::string_view categoryRawValue);

    friend bool operator==(const ScanItemSource&, const ScanItemSource&) = default;
    friend auto operator<=>(const ScanItemSource&, const ScanItemSource&) = default;
};

}  // namespace sorvi::scan

template <>
struct std::hash<sorvi::scan::ScanItemSource> {
    std::size_t operator()(const sorvi::scan::ScanItemSource& source) const noexcept {
        return std::hash<std::string>{}(source.stableID) * 31u + static_cast<std::size_t>(source.feature);
    }
};
