#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/previews/ProjectCleanupGrouping.h"
#include "core/previews/ProjectCleanupReport.h"
#include "plugins/project-cleanup/ProjectCleanupTexts.h"

namespace sorvi::previews {
struct DeveloperCleanupRule;
}

namespace sorvi::projectcleanup {

using previews::PurgePreviewEntry;
using previews::PurgePreviewReport;
using previews::PurgeProjectGroup;

// The reason of a requested path that is no entry of the preview the user saw.
inline constexpr const char* kNotInPreview = "not in the preview";

// What a removal request carries besides its paths: the folder the preview looked at, the
// paths of the entries it offered, and the reason of each entry it showed locked (its removal
// road refuses it: PurgePreviewEntry::removalRefusal). Only the offered paths are ever removed.
struct ProjectCleanupPreviewScope {
    std::string rootPath;
    std::set<std::string> entryPaths;
    std::map<std::string, std::string> lockedReasons;

    [[nodiscard]] static ProjectCleanupPreviewScope of(const PurgePreviewReport& report);
    friend bool operator==(const ProjectCleanupPreviewScope&, const ProjectCleanupPreviewScope&) = default;
};

// The requested paths split by the preview: those of its offered entries, and a skipped receipt
// for every other one (a locked entry's refusal reason, else "not in the preview"), each list in
// the given order.
struct ProjectPreviewSplit {
    std::vector<std::string> allowed;
    std::vector<cleanup::CleanupItemReceipt> rejected;
};

// The selection and list rules of the Project Cleanup page. Pure; thread-safe.
struct ProjectCleanupRules {
    ProjectCleanupRules() = delete;

    // The rule of an entry: by its target's folder name first, then by its path; none when no
    // rule knows it.
    [[nodiscard]] static const previews::DeveloperCleanupRule* ruleOf(const PurgePreviewEntry& entry);
    // An entry the user must look at before it goes: its rule is not selected by default, or no
    // rule knows it. Such an entry is never selected for the user.
    [[nodiscard]] static bool needsReview(const PurgePreviewEntry& entry);
    // An entry its removal road will refuse: shown with the reason, never selected nor counted.
    [[nodiscard]] static bool isLocked(const PurgePreviewEntry& entry) noexcept { return entry.removalRefusal.has_value(); }
    // A project's mark from how many of its entries are ticked.
    [[nodiscard]] static ProjectSelection selectionOf(std::size_t selected, std::size_t entries) noexcept;

    // The entries of the report whose path is among `paths`, in report order.
    [[nodiscard]] static std::vector<PurgePreviewEntry> entriesFor(const PurgePreviewReport* report,
                                                                   const std::vector<std::string>& paths);
    // What the scan saw of the given entries: their accounting items, concatenated.
    [[nodiscard]] static std::vector<scan::ScanItem> accountingItems(const std::vector<PurgePreviewEntry>& entries);
    // What the scan saw of the given entries' folders themselves: one item per folder read with
    // its whole identity (an entry without one has none, and its folder is never removed).
    [[nodiscard]] static std::vector<scan::ScanItem> folderItems(const std::vector<PurgePreviewEntry>& entries);

    [[nodiscard]] static ProjectPreviewSplit splitByPreview(const std::vector<std::string>& paths,
                                                            const ProjectCleanupPreviewScope& scope);
};

}  // namespace sorvi::projectcleanup
