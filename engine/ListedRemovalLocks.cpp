#include "engine/ListedRemovalLocks.h"

#include <algorithm>

#include "core/app-previews/DuplicateKeepPolicy.h"
#include "core/scan-model/ObjectIdentity.h"

namespace sorvi::engine {

namespace {

using cleanup::RemovalPreCheck;

template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

using Road = scan::CleanupDestination;

std::optional<scan::NonDeletableRationale> rationaleOf(const std::optional<cleanup::RemovalRefusal>& refusal) {
    return refusal ? std::optional(refusal->rationale) : std::nullopt;
}

// The rationale of the Trash road's refusal of a file (or a folder, whole), none when it takes it
// up: for a page that only moves to the Trash.
std::optional<scan::NonDeletableRationale> refusalOf(const RemovalPreCheck& check, const std::string& path,
                                                     bool isFolder) {
    return rationaleOf(check.refusals(path, isFolder).trash);
}

// `item` blocked for the Trash road's refusal when it is offered now and the road refuses it.
scan::ScanItem lockedItem(const RemovalPreCheck& check, const scan::ScanItem& item) {
    if (item.deletionDisposition().kind() == scan::DeletionDisposition::Kind::Blocked) return item;
    const bool isFolder = item.kind() == scan::ScanItemKind::Directory;
    const auto refusal = check.refusals(item.path(), isFolder).trash;
    return refusal ? refusal->applied(item) : item;
}

// Both roads' refusals: developer data goes by the method chosen in Settings, which the person
// may change while the list is shown; the page reads the one of its kind's road then.
previews::CategoryCleanupReport categoryLocks(const previews::CategoryCleanupReport& report,
                                              const RemovalPreCheck& check) {
    return report.withRemovalRefusals([&check](const previews::CategoryCleanupEntry& entry) {
        const cleanup::RoadRefusals refusals = check.refusals(entry.path, entry.isDirectory);
        return previews::CategoryCleanupEntry::RoadRationales{rationaleOf(refusals.trash), rationaleOf(refusals.permanent)};
    });
}

apppreviews::DuplicateScanReport duplicateLocks(apppreviews::DuplicateScanReport report, const RemovalPreCheck& check) {
    for (apppreviews::DuplicateGroup& group : report.groups) {
        bool locked = false;
        for (apppreviews::DuplicateFileMember& member : group.members) {
            member.removalRefusal = refusalOf(check, member.path, false);
            locked = locked || member.removalRefusal.has_value();
        }
        if (!locked) continue;
        // A locked copy stays whatever is chosen: it leaves the copies proposed for removal.
        std::erase_if(group.defaultTrashPaths, [&group](const std::string& path) {
            return std::any_of(group.members.begin(), group.members.end(), [&path](const auto& member) {
                return member.path == path && member.removalRefusal;
            });
        });
        group.reclaimableBytes = std::max<std::int64_t>(
            apppreviews::DuplicateKeepPolicy::reclaimableBytes(group.members, group.defaultTrashPaths), 0);
    }
    return report;
}

// A project's build or dependency folder goes whole to the Trash: the road asks for its folder
// and for the folder itself. One the scan could not read the identity of is never removed and
// needs no lock.
previews::PurgePreviewReport projectLocks(previews::PurgePreviewReport report, const RemovalPreCheck& check) {
    for (previews::PurgePreviewEntry& entry : report.entries) {
        if (!entry.identity) continue;
        const bool folder = scan::isSameObjectKind(entry.identity->kind, scan::ScanItemKind::Directory);
        entry.removalRefusal = check.refusals(entry.path, folder).trash;
    }
    return report;
}

// A coding agent's member goes by its entry's road: the Trash, or for a suggested entry the
// method the person chose, which can change while the report shows; both roads' answers are
// kept (CodingAgentEntry::refusalOf picks). A member the scan could not read the identity of is
// never removed and needs no lock.
codingagents::CodingAgentReport agentLocks(const codingagents::CodingAgentReport& report, const RemovalPreCheck& check) {
    using codingagents::CodingAgentEntry;
    return report.withRemovalRefusals([&check](const CodingAgentEntry&, const CodingAgentEntry::Member& member) {
        if (!member.identity()) return cleanup::RoadRefusals{};
        const bool folder = scan::isSameObjectKind(member.identity()->kind, scan::ScanItemKind::Directory);
        return check.refusals(member.path(), folder);
    });
}

apppreviews::InstallerPreviewReport installerLocks(const apppreviews::InstallerPreviewReport& report,
                                                   const RemovalPreCheck& check) {
    std::vector<apppreviews::InstallerPreviewEntry> entries = report.entries();
    for (apppreviews::InstallerPreviewEntry& entry : entries) entry.scanItem = lockedItem(check, entry.scanItem);
    return apppreviews::InstallerPreviewReport(std::move(entries), report.generatedAt(), report.inaccessibleItemCount());
}

apppreviews::UninstallPreviewReport uninstallLocks(apppreviews::UninstallPreviewReport report,
                                                   const RemovalPreCheck& check) {
    for (apppreviews::UninstallPreviewEntry& entry : report.entries) {
        if (entry.isSystemApp) continue;  // listed for review only
        for (scan::ScanItem& item : entry.scanItems) {
            // A Flatpak application goes by Flatpak's own uninstall, not by the Trash road.
            if (entry.isFlatpak && item.path() == entry.path) continue;
            item = lockedItem(check, item);
        }
    }
    return report;
}

}  // namespace

AppScanResult withListedRemovalLocks(AppScanResult report, const RemovalPreCheck& check) {
    return std::visit(
        Overloaded{
            [](previews::CleanPreviewReport&& smartClean) -> AppScanResult { return std::move(smartClean); },
            [&check](previews::CategoryCleanupReport&& category) -> AppScanResult {
                return categoryLocks(category, check);
            },
            [&check](apppreviews::DuplicateScanReport&& duplicates) -> AppScanResult {
                return duplicateLocks(std::move(duplicates), check);
            },
            [&check](previews::PurgePreviewReport&& projects) -> AppScanResult {
                return projectLocks(std::move(projects), check);
            },
            [&check](apppreviews::InstallerPreviewReport&& installers) -> AppScanResult {
                return installerLocks(installers, check);
            },
            [&check](apppreviews::UninstallPreviewReport&& uninstall) -> AppScanResult {
                return uninstallLocks(std::move(uninstall), check);
            },
            [&check](apppreviews::ICloudCleanupReport&& icloud) -> AppScanResult {
                return icloud.withRemovalRefusals([&check](const previews::CategoryCleanupEntry& entry) {
                    return refusalOf(check, entry.path, entry.isDirectory);
                });
            },
            [&check](codingagents::CodingAgentReport&& agents) -> AppScanResult { return agentLocks(agents, check); },
        },
        std::move(report));
}

}  // namespace sorvi::engine
