/*
 * Builds report data for the uninstall tests in memory: single scan items, and whole entries put
 * together from a short spec. `uninstallEntry` turns an `EntrySpec` into an entry and calls
 * `uninstallItem` for the application and for its leftovers, so a test names just the fields it
 * cares about. No call here touches the disk, so the paths need not exist unless a test creates
 * them.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app-previews/UninstallPreviewReport.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanItemID.h"

namespace sorvi::uninstall::testing {

// One uninstall item: allocated `bytes` (unavailable when none); `partial` keeps the
// reclaimable size unknown while the allocated one is known.
inline scan::ScanItem uninstallItem(const std::string& path, std::optional<std::int64_t> bytes, bool partial = false) {
    scan::ScanItemFields fields;
    fields.id = scan::ScanItemID::deterministic("uninstall", path);
    fields.path = path;
    if (bytes) {
        fields.allocatedBytes = scan::ByteMeasurement::exact(*bytes);
        fields.logicalBytes = scan::ByteMeasurement::exact(*bytes);
        // With 1000 bytes and `partial`, the allocated and logical sizes are 1000 while the
        // reclaimable one keeps its default; without bytes, `partial` changes nothing.
        if (!partial) fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(*bytes);
    }
    fields.deletionDisposition =
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::ApplicationLeftover);
    fields.source = scan::ScanItemSource::uninstall();
    return scan::ScanItem(std::move(fields));
}

struct EntrySpec {
    std::string name;
    std::string path;
    std::optional<std::int64_t> bytes = 1000;
    std::vector<std::string> leftovers{};
    std::optional<std::chrono::system_clock::time_point> lastOpened{};
    bool isSystemApp = false;
    bool isOrphanLeftover = false;
    bool partial = false;
    std::optional<std::string> bundleID{};
    bool isFlatpak = false;
    bool canUninstall = true;
};

// An application (or an orphan group) with an item for itself and one of 100 bytes per leftover.
inline apppreviews::UninstallPreviewEntry uninstallEntry(const EntrySpec& spec) {
    apppreviews::UninstallPreviewEntry entry;
    entry.id = spec.path;
    entry.name = spec.name;
    entry.bundleID = spec.bundleID;
    entry.source = spec.isOrphanLeftover ? "Orphan leftovers" : "User Apps";
    entry.uninstallName = spec.name;
    entry.path = spec.path;
    entry.leftoverPaths = spec.leftovers;
    entry.lastOpened = spec.lastOpened;
    entry.isSystemApp = spec.isSystemApp;
    entry.isOrphanLeftover = spec.isOrphanLeftover;
    entry.isFlatpak = spec.isFlatpak;
    entry.canUninstall = spec.canUninstall;
    // An orphan group gets no item for its own path, so a test that wants its folder removed also
    // lists that folder as a leftover.
    if (!spec.isOrphanLeftover) entry.scanItems.push_back(uninstallItem(spec.path, spec.bytes, spec.partial));
    for (const auto& leftover : spec.leftovers) entry.scanItems.push_back(uninstallItem(leftover, 100));
    // An unknown size becomes 0 here, while the scan item above leaves it unset.
    entry.components.push_back(apppreviews::AppLifecycleComponent::make(
        apppreviews::AppLifecycleKind::Application, spec.path, spec.bytes.value_or(0), true, spec.isSystemApp,
        apppreviews::AppLifecycleManagement::TrashWithApp));
    return entry;
}

// Counts spans of 24 hours back from the moment of the call, so two calls give different times.
inline std::chrono::system_clock::time_point daysAgo(int days) {
    return std::chrono::system_clock::now() - std::chrono::hours(24 * days);
}

}  // namespace sorvi::uninstall::testing
