#pragma once

// Sample projects for the page's snapshots, Qt Quick tests and model tests: a report as the
// project scan gives it for a home under /home/you, with one entry of every kind the list shows
// (safe by default, needing review, incomplete), and the counted files behind each entry; and a
// report of many like projects. Nothing on disk is read.
#include <cstdio>
#include <string>
#include <vector>

#include "core/previews/ProjectCleanupReport.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::projectcleanup::samples {

inline scan::ScanItem sampleFile(const std::string& path, std::int64_t bytes) {
    scan::ScanItemFields fields;
    fields.id = scan::ScanItemID(path);
    fields.path = path;
    fields.fileIdentity = scan::FileIdentity{1, std::hash<std::string>{}(path)};
    fields.hardLinkCount = 1;
    fields.logicalBytes = scan::ByteMeasurement::exact(bytes);
    fields.allocatedBytes = scan::ByteMeasurement::exact(bytes);
    fields.reclaimableBytes = scan::ReclaimableBytes::exact(bytes);
    fields.deletionDisposition =
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::RegenerableData);
    fields.risk = scan::DeletionRisk::Safe;
    fields.source = scan::ScanItemSource::projectCleanup();
    fields.kind = scan::ScanItemKind::File;
    return scan::ScanItem(std::move(fields));
}

inline previews::PurgePreviewEntry sampleEntry(const std::string& path, std::int64_t bytes, bool complete = true) {
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<scan::ScanItem> items{sampleFile(path + "/data", bytes)};
    if (!complete) items.push_back(previews::makeIncompleteScanMarker("project-cleanup.incomplete", path));
    return previews::PurgePreviewEntry::make(path + "#id", name, path, name, bytes, 1200, 140, std::move(items), complete);
}

inline previews::PurgePreviewReport sampleReport() {
    return previews::PurgePreviewReport::make(
        "/home/you",
        {sampleEntry("/home/you/Projects/web/node_modules", 812'000'000),
         sampleEntry("/home/you/Projects/web/dist", 24'000'000),
         sampleEntry("/home/you/Projects/rusty/target", 1'640'000'000),
         sampleEntry("/home/you/Projects/py/.venv", 210'000'000),
         sampleEntry("/home/you/Projects/py/__pycache__", 1'200'000),
         sampleEntry("/home/you/Projects/a-project-with-a-rather-long-name-to-see-how-it-fits/.gradle", 96'000'000,
                     false)},
        std::chrono::system_clock::now(), true);
}

// The folder of project `index` of manyProjects: "<root>/project-00042".
inline std::string manyProjectsFolder(const std::string& root, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "/project-%05d", index);
    return root + name;
}

// `count` projects under `root` of two entries each, a dependency folder (node_modules, 3000
// bytes, selected by default) and a build folder (dist, 1000 bytes, needs review): every project
// of the same size, so the list orders them by path.
inline previews::PurgePreviewReport manyProjects(const std::string& root, int count) {
    std::vector<previews::PurgePreviewEntry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(sampleEntry(manyProjectsFolder(root, i) + "/node_modules", 3000));
        entries.push_back(sampleEntry(manyProjectsFolder(root, i) + "/dist", 1000));
    }
    return previews::PurgePreviewReport::make(root, std::move(entries), std::chrono::system_clock::now(), true);
}

}  // namespace sorvi::projectcleanup::samples
