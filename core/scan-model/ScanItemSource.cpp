/*
 * Builds the fixed pairs of feature and stable identifier that mark where a scan item came from.
 * The identifiers are literals separate from the features' raw values, and they feed stored JSON
 * and deterministic item identifiers, so editing one changes both.
 */
#include "core/scan-model/ScanItemSource.h"

namespace sorvi::scan {

ScanItemSource ScanItemSource::smartCleanup() { return {ScanFeature::SmartCleanup, "smart-cleanup"}; }
ScanItemSource ScanItemSource::categoryCleanup() { return {ScanFeature::CategoryCleanup, "category"}; }
ScanItemSource ScanItemSource::uninstall() { return {ScanFeature::Uninstall, "uninstall"}; }
ScanItemSource ScanItemSource::storageAnalysis() { return {ScanFeature::StorageAnalysis, "storage-analysis"}; }
ScanItemSource ScanItemSource::projectCleanup() { return {ScanFeature::ProjectCleanup, "project-cleanup"}; }
ScanItemSource ScanItemSource::installerCleanup() { return {ScanFeature::InstallerCleanup, "installer-cleanup"}; }
ScanItemSource ScanItemSource::iCloudCleanup() { return {ScanFeature::ICloudCleanup, "icloud-cleanup"}; }
ScanItemSource ScanItemSource::duplicateCleanup() { return {ScanFeature::DuplicateCleanup, "duplicate-cleanup"}; }
// The two texts differ here: the feature's raw value is "codingAgentCleanup".
ScanItemSource ScanItemSource::codingAgentCleanup() { return {ScanFeature::CodingAgentCleanup, "coding-agents"}; }
ScanItemSource ScanItemSource::unknown() { return {ScanFeature::Unknown, "unknown"}; }

// Shares its feature with categoryCleanup(); only the identifier tells them apart. An empty raw
// value gives "category.", still distinct from "category".
ScanItemSource ScanItemSource::category(std::string_view categoryRawValue) {
    std::string stableID = "category.";
    stableID.append(categoryRawValue);
    return {ScanFeature::CategoryCleanup, std::move(stableID)};
}

}  // namespace sorvi::scan
