#include "plugins/project-cleanup/ProjectCleanupRules.h"

#include <algorithm>

#include "core/previews/DeveloperCleanupRules.h"

namespace sorvi::projectcleanup {

ProjectCleanupPreviewScope ProjectCleanupPreviewScope::of(const PurgePreviewReport& report) {
    ProjectCleanupPreviewScope scope;
    scope.rootPath = report.rootPath;
    for (const auto& entry : report.entries) scope.entryPaths.insert(entry.path);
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

std::vector<std::string> ProjectCleanupRules::safeByDefault(const std::vector<PurgePreviewEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) {
        if (!needsReview(entry)) out.push_back(entry.path);
    }
    return out;
}

std::vector<std::string> ProjectCleanupRules::displayOrder(const std::vector<PurgeProjectGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& group : groups) {
        for (const auto& entry : group.entries) out.push_back(entry.path);
    }
    return out;
}

ProjectSelection ProjectCleanupRules::selectionOf(const PurgeProjectGroup& group, const std::set<std::string>& selected) {
    const auto count = std::count_if(group.entries.begin(), group.entries.end(),
                                     [&](const PurgePreviewEntry& entry) { return selected.contains(entry.path); });
    if (count == 0) return ProjectSelection::None;
    return static_cast<std::size_t>(count) == group.entries.size() ? ProjectSelection::All : ProjectSelection::Some;
}

std::set<std::string> ProjectCleanupRules::togglingProject(const PurgeProjectGroup& group, std::set<std::string> selected) {
    if (selectionOf(group, selected) != ProjectSelection::None) {
        for (const auto& entry : group.entries) selected.erase(entry.path);
        return selected;
    }
    for (auto& path : safeByDefault(group.entries)) selected.insert(std::move(path));
    return selected;
}

std::set<std::string> ProjectCleanupRules::narrowed(const std::set<std::string>& selected, const PurgePreviewReport* report) {
    std::set<std::string> out;
    if (report == nullptr) return out;
    for (const auto& entry : report->entries) {
        if (selected.contains(entry.path)) out.insert(entry.path);
    }
    return out;
}

std::vector<PurgePreviewEntry> ProjectCleanupRules::entriesFor(const PurgePreviewReport* report,
                                                               const std::vector<std::string>& paths) {
    std::vector<PurgePreviewEntry> out;
    if (report == nullptr) return out;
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

ProjectPreviewSplit ProjectCleanupRules::splitByPreview(const std::vector<std::string>& paths,
                                                        const ProjectCleanupPreviewScope& scope) {
    ProjectPreviewSplit split;
    for (const auto& path : paths) {
        if (scope.entryPaths.contains(path)) {
            split.allowed.push_back(path);
        } else {
            split.rejected.push_back({path, cleanup::CleanupItemResult::Skipped, std::string(kNotInPreview)});
        }
    }
    return split;
}

}  // namespace sorvi::projectcleanup
