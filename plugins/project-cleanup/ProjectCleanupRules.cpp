/*
 * Decides what may be done with the entries of a preview report. ProjectCleanupPreviewScope::of
 * reduces the report the user saw to offered and locked paths, and splitByPreview later judges a
 * removal request by that scope alone, without the report. The other functions look up the rule
 * behind an entry, collect entries by path and gather the scan items that go with them. Paths are
 * compared as exact strings, so another spelling of the same folder counts as a different path.
 */
#include "plugins/project-cleanup/ProjectCleanupRules.h"

#include <algorithm>

#include "core/previews/DeveloperCleanupRules.h"

namespace sorvi::projectcleanup {

ProjectCleanupPreviewScope ProjectCleanupPreviewScope::of(const PurgePreviewReport& report) {
    ProjectCleanupPreviewScope scope;
    scope.rootPath = report.rootPath;
    for (const auto& entry : report.entries) {
        if (entry.removalRefusal) {
            // try_emplace keeps the first reason when two locked entries share a path; a later one
            // changes nothing.
            scope.lockedReasons.try_emplace(entry.path, entry.removalRefusal->reason);
        } else {
            scope.entryPaths.insert(entry.path);
        }
    }
    return scope;
}

const previews::DeveloperCleanupRule* ProjectCleanupRules::ruleOf(const PurgePreviewEntry& entry) {
    if (const auto* rule = previews::DeveloperCleanupRule::matchingDirectoryName(entry.target)) return rule;
    return previews::DeveloperCleanupRule::matching(entry.path);
}

bool ProjectCleanupRules::needsReview(const PurgePreviewEntry& entry) {
    const auto* rule = ruleOf(entry);
    return rule == nullptr || !rule->isDefaultSelected;
}

ProjectSelection ProjectCleanupRules::selectionOf(std::size_t selected, std::size_t entries) noexcept {
    // Zero is tested first so that a project without entries reads None; the comparison below
    // would call 0 of 0 All. With 5 entries, 2 selected gives Some and 5 gives All.
    if (selected == 0) return ProjectSelection::None;
    return selected >= entries ? ProjectSelection::All : ProjectSelection::Some;
}

std::vector<PurgePreviewEntry> ProjectCleanupRules::entriesFor(const PurgePreviewReport* report,
                                                               const std::vector<std::string>& paths) {
    std::vector<PurgePreviewEntry> out;
    if (report == nullptr) return out;
    // The set drops repeated paths, so an entry comes out once however often it was asked for. A
    // path that no entry has adds nothing and raises no error.
    const std::set<std::string> wanted(paths.begin(), paths.end());
    for (const auto& entry : report->entries) {
        if (wanted.contains(entry.path)) out.push_back(entry);
    }
    return out;
}

std::vector<scan::ScanItem> ProjectCleanupRules::accountingItems(const std::vector<PurgePreviewEntry>& entries) {
    std::vector<scan::ScanItem> out;
    for (const auto& entry : entries) out.insert(out.end(), entry.accountingItems.begin(), entry.accountingItems.end());
    return out;
}

std::vector<scan::ScanItem> ProjectCleanupRules::folderItems(const std::vector<PurgePreviewEntry>& entries) {
    std::vector<scan::ScanItem> out;
    for (const auto& entry : entries) {
        // This check has to stay ahead of the item below, which dereferences the identity to read
        // its kind.
        if (!entry.identity) continue;
        out.emplace_back(scan::ScanItemFields{
            .id = scan::ScanItemID::deterministic(scan::ScanItemSource::projectCleanup().stableID, entry.path),
            .path = entry.path,
            .deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                      scan::DeletionRationale::RegenerableData),
            .risk = scan::DeletionRisk::Review,
            .source = scan::ScanItemSource::projectCleanup(),
            .kind = entry.identity->kind,
            .objectIdentity = entry.identity});
    }
    return out;
}

ProjectPreviewSplit ProjectCleanupRules::splitByPreview(const std::vector<std::string>& paths,
                                                        const ProjectCleanupPreviewScope& scope) {
    ProjectPreviewSplit split;
    for (const auto& path : paths) {
        // Each requested path lands in exactly one of the two lists and repeats are kept, so the
        // sizes of both add up to the number of paths given.
        if (scope.entryPaths.contains(path)) {
            split.allowed.push_back(path);
        } else if (const auto locked = scope.lockedReasons.find(path); locked != scope.lockedReasons.end()) {
            split.rejected.push_back({path, cleanup::CleanupItemResult::Skipped, locked->second});
        } else {
            split.rejected.push_back({path, cleanup::CleanupItemResult::Skipped, std::string(kNotInPreview)});
        }
    }
    return split;
}

}  // namespace sorvi::projectcleanup
