// Every report an application scan publishes reaches its page with the entries the removal road
// will refuse locked (AppScanRun::publish): a copy, a category row or an installer in a folder the
// user may not change stays listed, blocked "permission denied", and is never proposed.
#include <gtest/gtest.h>

#include <set>
#include <stop_token>

#include "core/app-previews/DuplicateGroup.h"
#include "core/app-previews/DuplicateKeepPolicy.h"
#include "core/cleanup/RemovalPreCheck.h"
#include "engine/AppScanOperations.h"
#include "engine/EngineDependencies.h"
#include "engine/EngineResult.h"
#include "platform/testing/TempDir.h"

namespace sorvi::engine {
namespace {

using apppreviews::DuplicateFileMember;
using apppreviews::DuplicateGroup;
using scan::NonDeletableRationale;

// What a run with `report` published, the folder `locked` refused to the user (the removal road
// asks the same of the system; here the answer is given so that the test runs as any user).
// `noTrash`: a folder whose disk has no Trash for the user (none: every disk has one).
AppScanResult published(AppScanResult report, const std::string& home, const std::string& locked,
                        const std::string& noTrash = {}) {
    auto stream = std::make_shared<EngineSignalStream>();
    AppScanRun run{ScanKind::uninstall(), std::make_shared<scan::ScanCancellationToken>(), stream, home, {}};
    run.places.removalPermission = [locked](const std::string& folder) { return folder != locked; };
    run.places.trashPresence = [noTrash](const std::string& folder) { return noTrash.empty() || folder != noTrash; };
    run.publish(std::move(report));
    run.finish(false);
    std::optional<AppScanResult> out;
    for (;;) {
        auto next = stream->next(std::stop_token{});
        if (std::holds_alternative<EngineSignalStream::End>(next)) break;
        if (const auto* items = std::get_if<signal::Items>(&std::get<EngineOperationSignal>(next)))
            out = std::get<AppScanResult>(items->result);
    }
    EXPECT_TRUE(out.has_value()) << "nothing was published";
    return out.value();  // throws, failing the test, when nothing was published
}

TEST(ListedRemovalLocksTest, ACopyTheRoadRefusesIsLockedAndNeverProposedNorKeptAway) {
    const testing::TempDir home{"sorvi-locks"};
    const std::string mine = home / "Downloads/set/mine.bin";
    const std::string other = home / "Downloads/set/other.bin";
    const std::string rootCopy = home / "Downloads/sudo-saved/mine.bin";
    std::vector<DuplicateFileMember> members;
    for (const auto& path : {mine, other, rootCopy}) members.push_back(DuplicateFileMember::make(path, 4096, std::nullopt, std::nullopt, std::nullopt));
    // As scanned: the user's own copy kept, the two others proposed.
    const DuplicateGroup scanned = DuplicateGroup::make("", members, mine, {other, rootCopy}, 8192,
                                                        apppreviews::DuplicateKeepReason::ShortestPath);
    apppreviews::DuplicateScanReport report;
    report.groups = {scanned};

    const auto shown = std::get<apppreviews::DuplicateScanReport>(
        published(std::move(report), home.path(), home / "Downloads/sudo-saved"));
    ASSERT_EQ(shown.groups.size(), 1u);
    const DuplicateGroup& group = shown.groups.front();
    EXPECT_EQ(group.keepPath, mine);
    EXPECT_EQ(group.defaultTrashPaths, std::vector<std::string>{other});
    EXPECT_EQ(group.reclaimableBytes, 4096);
    for (const auto& member : group.members) {
        const auto refusal = cleanup::RemovalRefusal::of(group.memberScanItem(member));
        if (member.path == rootCopy) {
            EXPECT_EQ(refusal, (cleanup::RemovalRefusal{NonDeletableRationale::PermissionDenied, "permission denied"}));
        } else {
            EXPECT_EQ(refusal, std::nullopt) << member.path;
        }
    }
    // "Keep This" on the other copy proposes the user's own copy, never the locked one; keeping
    // the locked copy proposes both of the user's.
    EXPECT_EQ(group.keeping(other).defaultTrashPaths, std::vector<std::string>{mine});
    EXPECT_EQ(group.keeping(rootCopy).defaultTrashPaths, (std::vector<std::string>{mine, other}));
}

TEST(ListedRemovalLocksTest, CategoryRowsAndInstallersTheRoadRefusesAreLockedWithTheirReason) {
    const testing::TempDir home{"sorvi-locks"};
    const std::string own = home / "Documents/thesis.odt";
    const std::string rootCopy = home / "Documents/rootcopies/thesis-copy.odt";
    const std::string outside = "/etc/thesis-draft.odt";
    std::vector<previews::CategoryCleanupEntry> entries;
    for (const auto& path : {own, rootCopy, outside})
        entries.push_back(previews::CategoryCleanupEntry::make("", path, "documents", 10, std::nullopt, false, std::nullopt,
                                                               std::nullopt, std::nullopt, std::nullopt));
    auto category = previews::CategoryCleanupReport::deduplicating(
        {previews::CategoryCleanupSummary::make(previews::CategoryCleanupKind::Documents, entries, 30, 3, 0)});
    const auto shownCategory = std::get<previews::CategoryCleanupReport>(
        published(std::move(category), home.path(), home / "Documents/rootcopies"));
    std::map<std::string, std::optional<NonDeletableRationale>> refusals;
    for (const auto& summary : shownCategory.summaries())
        for (const auto& entry : summary.entries) {
            refusals[entry.path] = entry.removalRefusal(scan::CleanupDestination::Trash);
            // A folder the user may not change refuses both roads alike.
            EXPECT_EQ(entry.removalRefusal(scan::CleanupDestination::Permanent), refusals[entry.path]) << entry.path;
            EXPECT_EQ(entry.reviewScanItem().deletionDisposition().blockedReason(), refusals[entry.path]) << entry.path;
        }
    EXPECT_EQ(refusals[own], std::nullopt);
    EXPECT_EQ(refusals[rootCopy], NonDeletableRationale::PermissionDenied);
    EXPECT_EQ(refusals[outside], NonDeletableRationale::OutsideAllowedScope);
    // What a removal leaves keeps the locks (the report is rebuilt from every entry kept aside).
    const auto afterRemoval = shownCategory.removing({own});
    ASSERT_FALSE(afterRemoval.summaries().empty());
    for (const auto& entry : afterRemoval.summaries().front().entries)
        EXPECT_TRUE(entry.removalRefusal(scan::CleanupDestination::Trash).has_value()) << entry.path;

    const std::string driver = home / "Downloads/sudo-saved/vendor-driver.deb";
    const std::string ownInstaller = home / "Downloads/tool_1.0_amd64.deb";
    apppreviews::InstallerPreviewReport installers(
        {apppreviews::InstallerPreviewEntry::make("a", "driver", driver, "Downloads", 10),
         apppreviews::InstallerPreviewEntry::make("b", "tool", ownInstaller, "Downloads", 10)},
        {}, 0);
    const auto shownInstallers = std::get<apppreviews::InstallerPreviewReport>(
        published(std::move(installers), home.path(), home / "Downloads/sudo-saved"));
    for (const auto& entry : shownInstallers.entries()) {
        EXPECT_EQ(entry.scanItem.deletionDisposition().blockedReason(),
                  entry.path == driver ? std::optional(NonDeletableRationale::PermissionDenied) : std::nullopt)
            << entry.path;
    }
}

// A category row keeps what each road refuses: developer data on a disk without a Trash for the
// user is locked for a move to the Trash and offered for deleting for good, and only the road that
// offers it counts it as reclaimable.
TEST(ListedRemovalLocksTest, ACategoryRowKeepsEachRoadsRefusalAndItsFigures) {
    const testing::TempDir home{"sorvi-locks"};
    const std::string disk = home / ".config/Code/Cache";
    const std::string onDisk = disk + "/data_1";
    const std::string own = home / ".config/Code/CachedData/bundle.js";
    const std::string rootCopy = home / ".config/Code/rootcache/blob";
    std::vector<previews::CategoryCleanupEntry> entries;
    for (const auto& path : {onDisk, own, rootCopy})
        entries.push_back(previews::CategoryCleanupEntry::make("", path, "developer", 4096, std::nullopt, false,
                                                               std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    auto category = previews::CategoryCleanupReport::deduplicating(
        {previews::CategoryCleanupSummary::make(previews::CategoryCleanupKind::Developer, entries, 3 * 4096, 3, 0)});
    const auto shown = std::get<previews::CategoryCleanupReport>(
        published(std::move(category), home.path(), home / ".config/Code/rootcache", disk));
    const auto* summary = shown.summary(previews::CategoryCleanupKind::Developer);
    ASSERT_NE(summary, nullptr);
    std::map<std::string, previews::CategoryCleanupEntry::RoadRationales> refusals;
    for (const auto& entry : summary->entries) refusals[entry.path] = entry.removalRefusals();
    using Rationales = previews::CategoryCleanupEntry::RoadRationales;
    EXPECT_EQ(refusals[onDisk], (Rationales{NonDeletableRationale::NoTrashOnDisk, std::nullopt}));
    EXPECT_EQ(refusals[own], Rationales{});
    EXPECT_EQ(refusals[rootCopy], (Rationales{NonDeletableRationale::PermissionDenied, NonDeletableRationale::PermissionDenied}));
    // Listed figures stay; what may be freed is what each road offers.
    EXPECT_EQ(summary->offered(scan::CleanupDestination::Trash).allocated, summary->capacity.allocated);
    EXPECT_EQ(summary->offered(scan::CleanupDestination::Trash).reclaimable, scan::AggregateReclaimable::upperBound(4096));
    EXPECT_EQ(summary->offered(scan::CleanupDestination::Permanent).reclaimable,
              scan::AggregateReclaimable::upperBound(2 * 4096));
    // The same after a removal rebuilds the report.
    const auto after = shown.removing({own});
    ASSERT_NE(after.summary(previews::CategoryCleanupKind::Developer), nullptr);
    EXPECT_EQ(after.summary(previews::CategoryCleanupKind::Developer)->offered(scan::CleanupDestination::Trash).reclaimable,
              scan::AggregateReclaimable::exact(0));
    EXPECT_EQ(shown.capacity({onDisk, own, rootCopy}, scan::CleanupDestination::Permanent).reclaimable,
              scan::AggregateReclaimable::upperBound(2 * 4096));
    EXPECT_EQ(shown.capacity({onDisk, own, rootCopy}, scan::CleanupDestination::Trash).reclaimable,
              scan::AggregateReclaimable::upperBound(4096));
}

}  // namespace
}  // namespace sorvi::engine
