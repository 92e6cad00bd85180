#include "core/previews/LocalCleanExecutor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include <fcntl.h>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionCheck.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "core/cleanup/CleanupProtectionListCheck.h"
#include "core/cleanup/CleanupSelectionRun.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/previews/ScanRootPartition.h"
#include "core/previews/SmartCleanHeldBack.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/SystemMessageText.h"
#include "platform/AllocatedSize.h"
#include "platform/BoundedCall.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxFileInspector.h"
#include "platform/ProtectedLocations.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/SafeFsBehindLinks.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {

namespace {

using cleanup::CleanupDestination;
using cleanup::CleanupItemReceipt;
using cleanup::CleanupItemResult;
using cleanup::PlanTime;

using HeldBack = SmartCleanHeldBack;

void applyChildRule(const std::string& path, const HeldBack& held, std::vector<std::string>& out) {
    held.sortPath(path, &out, nullptr);
}

std::vector<std::string> discoverTargets(const std::string& location, const HeldBack& held) {
    std::vector<std::string> targets;
    held.sortBelow(location, &targets, nullptr);
    return targets;
}

// The freedesktop trash: items in files/ and their records in info/. `first` gets everything
// that may go at once; `records` maps each record that must wait for its item to that item.
void discoverTrashPairs(const std::string& trash, const HeldBack& held, std::vector<std::string>& first,
                        std::map<std::string, std::string>& records) {
    const auto stat = platform::lstatPath(trash);
    if (!stat || !stat->isDirectory()) return;
    const auto names = platform::listDirectoryNames(trash);
    if (!names) return;
    const std::string filesDir = trash + "/files";
    const std::string infoDir = trash + "/info";
    const auto isRealFolder = [](const std::string& path) {
        const auto s = platform::lstatPath(path);
        return s && s->isDirectory();
    };
    for (const std::string& name : *names) {
        const std::string child = platform::appendComponent(trash, name);
        if (child.empty()) continue;
        if (child == filesDir && isRealFolder(child)) {
            if (held.blocks(child)) continue;
            const auto items = platform::listDirectoryNames(child);
            if (!items) continue;
            for (const std::string& item : *items) {
                const std::string itemPath = platform::appendComponent(child, item);
                const std::string record = infoDir + "/" + item + ".trashinfo";
                if (itemPath.empty()) continue;
                const bool hasRecord = platform::lstatPath(record).ok();
                // A record that must stay keeps its item, so that neither is left alone.
                if (hasRecord && (held.blocks(record) || held.holdsBackBelow(record))) continue;
                std::vector<std::string> part;
                applyChildRule(itemPath, held, part);
                const bool wholeItem = part.size() == 1 && part.front() == itemPath;
                first.insert(first.end(), part.begin(), part.end());
                if (wholeItem && hasRecord) records.emplace(record, itemPath);
            }
        } else if (child == infoDir && isRealFolder(child)) {
            if (held.blocks(child)) continue;
            const auto entries = platform::listDirectoryNames(child);
            if (!entries) continue;
            constexpr std::string_view suffix = ".trashinfo";
            for (const std::string& entry : *entries) {
                const std::string recordPath = platform::appendComponent(child, entry);
                if (recordPath.empty()) continue;
                if (entry.size() > suffix.size() && entry.ends_with(suffix)) {
                    const std::string item = filesDir + "/" + entry.substr(0, entry.size() - suffix.size());
                    if (platform::lstatPath(item).ok()) continue;  // a pair: handled with its item
                }
                applyChildRule(recordPath, held, first);  // a record without item, or anything else
            }
        } else {
            applyChildRule(child, held, first);
        }
    }
}

// Removes the per-call plan folder, never following a link; a folder that was never made
// (nothing reached the store) is simply absent.
void removeTemporaryStore(const std::string& folder) {
    auto located = platform::SafeFs::locateUnder(platform::parentPath(folder), folder);
    if (!located || located->stamp.kind != platform::FileKind::Directory) return;
    // Best effort: the run's own private folder in the temporary folder, after its outcome was
    // told; nothing the user chose is in it.
    (void)platform::SafeFs::remove(located->parent.get(), located->name, located->stamp);
}

// The outcome of one plan of a row: a receipt per target that was looked at (by its
// standardised path), and the application of the plan that removed what went.
struct PlanRun {
    std::vector<CleanupItemReceipt> itemReceipts;
    std::optional<scan::AggregateReclaimable> successfulEstimate;
};

struct Services {
    const cleanup::CleanupPlanStore& store;
    const cleanup::CleanupPlanExecutor& executor;
    const cleanup::CleanupApprovalBroker& broker;
    const cleanup::CleanupProtectionCheck& protection;
    const std::string& policyHome;
    std::function<PlanTime()> clock;
    std::function<void(const cleanup::CleanupPlan&)> beforeApply;
    const platform::PlaceAnswers& answers;
};

// The system's inspector, with the status of one path answered from a read already made.
class ReadOnceInspector final : public platform::FileInspector {
public:
    ReadOnceInspector(std::string standardizedPath, const platform::Result<platform::TreeEntryStat>& read)
        : m_path(std::move(standardizedPath)), m_read(read) {}

    [[nodiscard]] platform::Result<platform::FileStatus> statNoFollow(const std::string& path) const override {
        if (path != m_path) return system().statNoFollow(path);
        if (!m_read) return m_read.error();
        return platform::fileStatusOf(*m_read);
    }
    [[nodiscard]] std::optional<platform::CloneEvidence> cloneEvidence(const std::string& path) const override {
        return system().cloneEvidence(path);
    }
    [[nodiscard]] bool mayHoldDatalessFiles() const override { return system().mayHoldDatalessFiles(); }
    [[nodiscard]] platform::Result<std::string> linkTarget(const std::string& path) const override {
        return system().linkTarget(path);
    }
    [[nodiscard]] platform::Result<std::string> currentDirectory() const override { return system().currentDirectory(); }

private:
    static const platform::FileInspector& system() { return platform::systemFileInspector(); }

    std::string m_path;
    const platform::Result<platform::TreeEntryStat>& m_read;
};

// What removing a target read as `stat` frees (platform::freedBytes of it and, for a folder, of
// every entry at any depth, links never followed): the rule the preview's figures count by.
std::int64_t sizeOf(const std::string& target, const platform::TreeEntryStat& stat) {
    if (!stat.isDirectory()) return platform::freedBytes(stat);
    std::int64_t total = 0;
    const auto visitor = [&](const platform::TreeWalker::Entry& entry) {
        total = platform::saturatingAdd(total, platform::freedBytes(entry.stat));
        return platform::TreeWalker::Visit::Descend;
    };
    (void)platform::TreeWalker::walk(target, {}, visitor, [](const platform::TreeWalker::Failure&) {});
    return total;
}

// Removes a row's targets through one plan. A target that is gone already is not planned (there
// is nothing left to remove); one that cannot be read fails alone; one that changes before the
// plan is checked is refused alone with the executor's reason while the others go. Each target's
// status is read once, for its size (into `sizes`, by the standardised path the receipts name)
// and for its plan item.
PlanRun applyPlan(const std::vector<std::string>& targets, const std::string& location,
                  CleanupDestination destination, const Services& services, std::map<std::string, std::int64_t>& sizes) {
    PlanRun run;
    std::vector<scan::ScanItem> items;
    items.reserve(targets.size());
    const auto disposition =
        scan::DeletionDisposition::allowed(cleanup::deletionMethod(destination), scan::DeletionRationale::RegenerableData);
    for (const std::string& target : targets) {
        const platform::Result<platform::TreeEntryStat> read = platform::lstatPath(target);
        if (read) sizes[cleanup::standardizedPlanPath(target)] = sizeOf(target, *read);
        auto item = scan::ScanItemInspector::inspect(ReadOnceInspector(platform::standardizePath(target), read), target,
                                                     std::nullopt, scan::ScanItemSource::smartCleanup(), std::nullopt,
                                                     disposition, scan::DeletionRisk::Safe);
        if (item) {
            items.push_back(item.value());
            continue;
        }
        if (!item.error().isGone()) {
            run.itemReceipts.push_back({cleanup::standardizedPlanPath(target), CleanupItemResult::Failed,
                                        item.error().isUnreadable()
                                            ? scan::ReceiptReasons::unreadable(item.error().errorNumber)
                                            : scan::ReceiptReasons::stored(scan::ReceiptReason::IdentityUnavailable)});
        }
    }
    if (items.empty()) return run;
    cleanup::CleanupPlanRequest request;
    request.items = std::move(items);
    request.caller = std::string(LocalCleanExecutor::kPlanCaller);
    request.sessionID = platform::makeUuid(platform::UuidLetters::Lower);
    request.scope = cleanup::CleanupPlanScope::SmartClean;
    request.allowedRoots = {location};
    request.destination = destination;
    request.expiresAfter = LocalCleanExecutor::kPlanLifetimeSeconds;
    request.now = services.clock();
    request.protection = &services.protection;
    const cleanup::CleanupPlanPolicy policy(services.policyHome);
    const cleanup::CleanupSelectionServices selection{policy,
                                                      services.store,
                                                      services.broker,
                                                      services.executor,
                                                      LocalCleanExecutor::kApprovalValiditySeconds,
                                                      services.clock,
                                                      services.beforeApply};
    cleanup::CleanupSelectionOutcome outcome =
        cleanup::CleanupSelectionRun::apply(std::move(request), selection, run.itemReceipts);
    if (outcome.application) run.successfulEstimate = outcome.application->receipt.successfulEstimate;
    run.itemReceipts.insert(run.itemReceipts.end(), std::make_move_iterator(outcome.itemReceipts.begin()),
                            std::make_move_iterator(outcome.itemReceipts.end()));
    return run;
}

struct RowOutcome {
    CleanupItemReceipt receipt;
    std::int64_t removed = 0;
    std::int64_t failed = 0;
    // Entries the plan skipped or that were gone all the same, or the row itself when it was
    // refused whole.
    std::int64_t skipped = 0;
    std::int64_t bytes = 0;
    std::vector<scan::AggregateReclaimable> estimates;
    // The receipts of the targets that were not removed (failed, or skipped by the plan), and
    // of those the ones still there once the row is done: what stayed of the row.
    std::vector<CleanupItemReceipt> notRemoved;
    std::vector<CleanupItemReceipt> stayed;
    // The row's own place (standardised), and whether the row was refused for a link on its way
    // (what lay behind that link may have gone with a row above it).
    std::string location;
    bool behindALink = false;
};

// Adds one plan's outcome to a row's; `sizes` are the targets' sizes measured before removal.
// `firstFailure` keeps the reason of the row's first failed target.
void account(RowOutcome& row, const PlanRun& run, const std::map<std::string, std::int64_t>& sizes,
             std::optional<std::string>& firstFailure) {
    std::int64_t removed = 0;
    for (const CleanupItemReceipt& item : run.itemReceipts) {
        if (item.result == CleanupItemResult::Succeeded) {
            ++removed;
            if (const auto size = sizes.find(item.path); size != sizes.end()) row.bytes += size->second;
            continue;
        }
        if (item.result == CleanupItemResult::Failed) {
            ++row.failed;
            // Named by the target that failed (or the entry inside it that its cause names), so
            // that the row's receipt says where to look, not only the row.
            if (!firstFailure && item.reason) firstFailure = scan::SystemMessageText::entryCause(item.path, *item.reason);
        } else {
            ++row.skipped;
        }
        row.notRemoved.push_back(item);
    }
    row.removed += removed;
    if (removed > 0 && run.successfulEstimate) row.estimates.push_back(*run.successfulEstimate);
}

scan::AggregateReclaimable sumEstimates(const std::vector<scan::AggregateReclaimable>& estimates) {
    if (estimates.empty()) return scan::AggregateReclaimable::unavailable();
    std::int64_t total = 0;
    bool upperBound = false;
    for (const auto& estimate : estimates) {
        if (!estimate.bytes()) return scan::AggregateReclaimable::unavailable();
        if (__builtin_add_overflow(total, *estimate.bytes(), &total)) return scan::AggregateReclaimable::unavailable();
        upperBound = upperBound || estimate.kind() == scan::AggregateReclaimable::Kind::UpperBound;
    }
    return upperBound ? scan::AggregateReclaimable::upperBound(total) : scan::AggregateReclaimable::exact(total);
}

std::string environmentHome() {
    const auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    return folders ? folders->home : std::string();
}

std::string temporaryFolder(const std::string& given) {
    if (!given.empty()) return standardizedLocation(given);
    const auto tmp = platform::processEnvironment()("TMPDIR");
    if (tmp && !tmp->empty() && tmp->front() == '/') return platform::standardizePath(*tmp);
    return "/tmp";
}

}  // namespace

std::vector<std::string> LocalCleanExecutor::cleanupTargets(const std::string& location,
                                                            const std::vector<std::string>& excludedPaths,
                                                            const cleanup::CleanupProtectionList& protection) {
    const HeldBack held{excludedPaths, protection};
    return discoverTargets(location, held);
}

std::vector<std::string> LocalCleanExecutor::cleanupTargets(const std::string& location,
                                                            const std::vector<std::string>& excludedPaths,
                                                            const std::vector<std::string>& protectionPatterns,
                                                            const std::string& protectionHome) {
    return cleanupTargets(location, excludedPaths, cleanup::CleanupProtectionList(protectionPatterns, protectionHome, false));
}

std::int64_t LocalCleanExecutor::measuredSize(const std::string& target) {
    const auto stat = platform::lstatPath(target);
    return stat ? sizeOf(target, *stat) : 0;
}

cleanup::CleanupExecutionReceipt LocalCleanResult::executionReceipt(cleanup::CleanupDestination destination,
                                                                    scan::AggregateReclaimable estimatedBytesBefore) const {
    cleanup::CleanupExecutionReceipt receipt;
    receipt.estimatedBytesBefore = estimatedBytesBefore;
    receipt.itemReceipts = itemReceipts;
    receipt.destination = destination;
    // Counted by the rows chosen, as every page counts its rows: a row's entries that stayed
    // count with it, and a receipt that follows no row is a row of its own.
    cleanup::ShownReceipt::Options byRow;
    byRow.counting = cleanup::ShownReceipt::Counting::ByRow;
    byRow.rowOf = [this](const std::string& path) -> std::optional<std::string> {
        const auto row = rowOfEntry.find(path);
        if (row == rowOfEntry.end()) return std::nullopt;
        return row->second;
    };
    const cleanup::CleanupExecutionReceipt counted = cleanup::ShownReceipt::of(receipt, byRow).receipt();
    receipt.requestedCount = counted.requestedCount;
    receipt.succeededCount = counted.succeededCount;
    receipt.failedCount = counted.failedCount;
    receipt.skippedCount = counted.skippedCount;
    return receipt;
}

namespace {

using Executor = LocalCleanExecutor;

// Where one run may remove: the home of the plan policy, the locations the catalogue names for
// that home's layout (the mapping the preview measures through) and the allowed roots.
struct CleanScope {
    std::string policyHome;
    std::optional<std::string> pairedTrash;
    platform::HomeLayout layout;
    std::vector<std::string> catalogue;
    std::vector<std::string> trashLocations;
    // Inside the home or a catalogued location; "/" never.
    std::vector<std::string> roots;

    [[nodiscard]] static CleanScope make(const std::vector<std::string>& allowedRoots,
                                         const Executor::Environment& environment) {
        std::string policyHome = standardizedLocation(environment.home.empty() ? environmentHome() : environment.home);
        std::optional<std::string> pairedTrash;
        if (environment.freedesktopTrash) pairedTrash = standardizedLocation(*environment.freedesktopTrash);
        platform::HomeLayout layout = environment.layout ? *environment.layout : platform::HomeLayout::forHome(policyHome);
        std::vector<std::string> catalogue = LocalCleanPreview::catalogueLocations(layout, pairedTrash);
        std::vector<std::string> trashLocations = LocalCleanPreview::catalogueTrashLocations(layout, pairedTrash);
        std::vector<std::string> roots;
        for (const std::string& root : allowedRoots) {
            std::string standardized = standardizedLocation(root);
            if (standardized.empty() || standardized == "/") continue;
            const bool inside = (!policyHome.empty() && locationContains(policyHome, standardized)) ||
                                std::any_of(catalogue.begin(), catalogue.end(), [&](const std::string& named) {
                                    return locationContains(named, standardized);
                                });
            if (inside) roots.push_back(std::move(standardized));
        }
        return CleanScope{std::move(policyHome), std::move(pairedTrash), std::move(layout),
                          std::move(catalogue),  std::move(trashLocations), std::move(roots)};
    }

    // The home whose protection list applies: the first allowed root, else the policy's home.
    [[nodiscard]] const std::string& protectionHome() const { return roots.empty() ? policyHome : roots.front(); }

    // A row elsewhere than the catalogue names was not made by the preview, whatever the report
    // says.
    [[nodiscard]] bool isCatalogued(const std::string& location) const {
        if (std::find(catalogue.begin(), catalogue.end(), location) != catalogue.end()) return true;
        return std::any_of(catalogue.begin(), catalogue.end(), [&](const std::string& named) {
            const bool isTrash = std::find(trashLocations.begin(), trashLocations.end(), named) != trashLocations.end();
            return !isTrash && locationStrictlyContains(named, location);
        });
    }

    [[nodiscard]] bool isTrashRow(const std::string& location) const {
        return (!roots.empty() && location == appendRelativePath(roots.front(), ".Trash")) ||
               (pairedTrash && location == *pairedTrash);
    }
};

// The rows asked for: the selection (a set, so already ascending), else every removable row.
std::vector<std::string> requestedPaths(const CleanPreviewReport& report,
                                        const std::optional<std::set<std::string>>& selectedPaths) {
    std::vector<std::string> paths;
    if (selectedPaths) {
        paths.assign(selectedPaths->begin(), selectedPaths->end());
    } else {
        for (const CleanPreviewEntry& entry : report.entries()) {
            if (isRemovableStatus(entry.status())) paths.push_back(entry.path());
        }
    }
    return paths;
}

RowOutcome skippedRow(const std::string& path, std::string_view reason) {
    RowOutcome outcome;
    outcome.receipt = {path, CleanupItemResult::Skipped, std::string(reason)};
    outcome.skipped = 1;
    return outcome;
}

// A row that could not be worked out at all: it counts as one failed thing.
RowOutcome failedRow(const std::string& path, std::string_view reason) {
    RowOutcome outcome;
    outcome.receipt = {path, CleanupItemResult::Failed, std::string(reason)};
    outcome.failed = 1;
    return outcome;
}

// The first folder strictly between `root` and `location` (both standardised, `root` holding
// `location`) that is a symbolic link. Stops at the first component that cannot be read.
std::optional<std::string> firstLinkOnTheWay(const std::string& root, const std::string& location) {
    std::size_t next = root == "/" ? 1 : root.size() + 1;
    while (next < location.size()) {
        const std::size_t slash = location.find('/', next);
        if (slash == std::string::npos) return std::nullopt;
        const std::string folder = location.substr(0, slash);
        const auto stat = platform::lstatPath(folder);
        if (!stat) return std::nullopt;
        if (stat->isSymbolicLink()) return folder;
        next = slash + 1;
    }
    return std::nullopt;
}

// A row's folder as it was before any row was cleaned, reached past a link on its way: held
// open, with the folders that held it then, innermost first.
struct BehindTheLink {
    platform::UniqueFd folder;
    std::vector<platform::FileStamp> within;
};

// The same object: device and inode, whatever else changed since.
bool sameObject(const platform::FileStamp& a, const platform::FileStamp& b) {
    return a.device == b.device && a.inode == b.inode;
}

// How long a look behind a link may take: past it lies any disk, a share that stopped answering
// among them, and a receipt never holds up the clean.
constexpr std::chrono::milliseconds kBehindTheLinkDeadline{5000};

// The folder at `location`, reached from `root` past the link `link` on its way as the kernel
// follows it (the link's text is never read as a path), and the folders that held it. None when
// nothing is there, when it is no folder, or when it does not answer in time.
std::optional<BehindTheLink> readBehindTheLink(const std::string& root, const std::string& link,
                                               const std::string& location) {
    auto answer = platform::callWithin(kBehindTheLinkDeadline, [root, link, location]() -> std::optional<BehindTheLink> {
        const std::string from = platform::parentPath(link);
        auto fromFolder = platform::SafeFs::openRootBelow(root, from);
        if (!fromFolder) return std::nullopt;
        auto folder = platform::behindlinks::openPastLinks(fromFolder->get(), std::string_view(location).substr(from.size() + 1));
        if (!folder) return std::nullopt;
        auto within = platform::behindlinks::enclosingFolders(folder->get());
        if (!within) return std::nullopt;
        return BehindTheLink{std::move(folder).value(), std::move(within).value()};
    });
    if (!answer) return std::nullopt;
    return std::move(*answer);
}

// Whether the folder held open at `folder` no longer lies inside the folder `place`: removed, or
// moved out of it (into the Trash). Not when that cannot be told in time.
bool goneFrom(const platform::UniqueFd& folder, const platform::FileStamp& place) {
    platform::UniqueFd held(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    if (!held) return false;
    const auto answer = platform::callWithin(kBehindTheLinkDeadline, [held = std::move(held), place] {
        const auto within = platform::behindlinks::enclosingFolders(held.get());
        if (!within) return within.error().code == ENOENT;
        return std::none_of(within->begin(), within->end(),
                            [&](const platform::FileStamp& above) { return sameObject(above, place); });
    });
    return answer.value_or(false);
}

// What the rows' places were before any row was cleaned: for each row behind a link on its way,
// what lay behind it; for each other row, its own folder. Nothing is read when no row lies
// behind a link.
struct BeforeTheClean {
    std::map<std::string, BehindTheLink> behind;
    std::map<std::string, platform::FileStamp> places;
};

// The receipt reason of a folder at `location` that is there but cannot be listed ("could not
// be read: Permission denied"); none when it can be, or is no folder, or is gone.
std::optional<std::string> unreadableFolder(const std::string& location) {
    const auto stat = platform::lstatPath(location);
    if (!stat || !stat->isDirectory()) return std::nullopt;
    const auto names = platform::listDirectoryNames(location);
    if (names || names.error().code == ENOENT) return std::nullopt;
    const platform::Error& error = names.error();
    const std::string cause = !error.message.empty() ? error.message
                              : error.code != 0      ? std::string(std::strerror(error.code))
                                                     : std::string();
    return scan::ReceiptReasons::unreadable(cause);
}

// Removes the rows of one report, one at a time, within a scope.
class RowCleaner {
public:
    RowCleaner(const CleanScope& scope, const CleanPreviewReport& report, CleanupDestination destination,
               const cleanup::CleanupProtectionList& protection, const Services& services)
        : m_scope(scope),
          m_destination(destination),
          m_protection(protection),
          m_services(services),
          // The trees no plan may hold (the application's own data, caches and settings,
          // private folders), as the plan policy of this home sees them. One inside a row stays
          // like an excluded path: planned with the rest, it would fail the whole row.
          m_neverPlanned(platform::ProtectedLocations::forUser(
              platform::ProtectedLocations::foldersForHome(scope.policyHome, platform::processEnvironment()))) {
        for (const CleanPreviewEntry& entry : report.entries()) m_rows[entry.path()] = &entry;
    }

    // True when the row at `path` empties a Trash: those go before any other row.
    [[nodiscard]] bool isTrashRow(const std::string& path) const {
        const auto found = m_rows.find(path);
        return found != m_rows.end() && m_scope.isTrashRow(standardizedLocation(found->second->path()));
    }

    [[nodiscard]] RowOutcome clean(const std::string& path) const {
        const auto found = m_rows.find(path);
        if (found == m_rows.end() || !isRemovableStatus(found->second->status())) {
            return skippedRow(path, Executor::kNotEligible);
        }
        const CleanPreviewEntry& row = *found->second;
        const std::string location = standardizedLocation(row.path());
        RowOutcome outcome;
        // Nothing of a row is read before its disk answered: one that does not stays.
        const platform::PlaceAnswer answer = m_services.answers.ask(location);
        if (answer != platform::PlaceAnswer::Answered) {
            outcome = skippedRow(path, answer == platform::PlaceAnswer::Stopped ? cleanup::CleanupPlanExecutor::stoppedReason()
                                                                                : std::string(Executor::kDiskNotAnswering));
        } else if (const auto refused = refusal(location)) {
            outcome = refused->result == CleanupItemResult::Failed ? failedRow(path, refused->reason)
                                                                   : skippedRow(path, refused->reason);
            outcome.behindALink = refused->behindALink;
        } else {
            outcome = removeRow(path, row, location);
        }
        outcome.location = location;
        return outcome;
    }

    // What the rows at `paths` were before any of them is cleaned (BeforeTheClean).
    [[nodiscard]] BeforeTheClean readBeforeTheClean(const std::vector<std::string>& paths) const {
        BeforeTheClean before;
        std::vector<std::pair<std::string, std::string>> others;  // (path, location) of the rows reached without a link
        for (const std::string& path : paths) {
            const auto found = m_rows.find(path);
            if (found == m_rows.end()) continue;
            const std::string location = standardizedLocation(found->second->path());
            const std::string* root = rootOf(location);
            if (root == nullptr || *root == location) continue;
            if (const auto link = firstLinkOnTheWay(*root, location)) {
                if (auto behind = readBehindTheLink(*root, *link, location)) before.behind.emplace(path, std::move(*behind));
            } else {
                others.emplace_back(path, location);
            }
        }
        if (before.behind.empty()) return before;
        for (const auto& [path, location] : others) {
            const auto place = platform::SafeFs::statBelow(*rootOf(location), location);
            if (place && place->kind == platform::FileKind::Directory) before.places.emplace(path, *place);
        }
        return before;
    }

private:
    struct Refusal {
        CleanupItemResult result = CleanupItemResult::Skipped;
        std::string_view reason;
        // Refused for a link in a folder on the way.
        bool behindALink = false;
    };

    // The allowed root that holds `location`; none outside them all.
    [[nodiscard]] const std::string* rootOf(const std::string& location) const {
        const auto root = std::find_if(m_scope.roots.begin(), m_scope.roots.end(),
                                       [&](const std::string& r) { return locationContains(r, location); });
        return root == m_scope.roots.end() ? nullptr : &*root;
    }

    // Why the row at `location` is not touched at all; nothing when what lies below it may be
    // worked out.
    [[nodiscard]] std::optional<Refusal> refusal(const std::string& location) const {
        const auto skipped = [](std::string_view reason) { return Refusal{CleanupItemResult::Skipped, reason}; };
        if (location.empty() || !m_scope.isCatalogued(location)) return skipped(Executor::kNotEligible);
        const std::string* root = rootOf(location);
        if (root == nullptr) return skipped(Executor::kOutsideScope);
        if (m_protection.isUnreadable()) return skipped(Executor::kProtectionUnreadable);
        if (m_protection.isProtected(location)) return skipped(Executor::kProtected);
        // What lies at the row itself, its final link not followed, as every road reads it:
        // nothing there is "missing"; a place that cannot be read (a folder on the way that may
        // not be searched) fails as not read, since what is there was never seen; a link in the row's place
        // is a link, whether or not it leads anywhere.
        // A link in a folder on the way is a link too: what lies past it is somewhere else.
        if (firstLinkOnTheWay(*root, location)) {
            return Refusal{CleanupItemResult::Skipped, Executor::kSymbolicLink, true};
        }
        const auto own = platform::lstatPath(location);
        if (!own) {
            const scan::ScanItemInspectionError error{location, own.error().code};
            if (error.isGone()) return skipped(Executor::kMissing);
            // A denied access is the one denial (ScanItemInspectionError::isUnreadable).
            static const std::string unreadable = scan::ReceiptReasons::unreadable(EACCES);
            if (error.isUnreadable()) return Refusal{CleanupItemResult::Failed, unreadable};
            return Refusal{CleanupItemResult::Failed, Executor::kIdentityUnavailable};
        }
        if (own->isSymbolicLink()) return skipped(Executor::kSymbolicLink);
        // A link anywhere between the allowed root and the row would carry the removal somewhere
        // the user never saw.
        if (!LocalCleanPreview::isReachableWithoutLinks(*root, location)) return skipped(Executor::kNotEligible);
        return std::nullopt;
    }

    // What stays below the row: its excluded paths and the trees no plan may hold.
    [[nodiscard]] std::vector<std::string> excludedBelow(const CleanPreviewEntry& row, const std::string& location) const {
        std::vector<std::string> excluded;
        for (const std::string& e : row.excludedDescendantPaths()) {
            std::string standardized = standardizedLocation(e);
            if (!standardized.empty()) excluded.push_back(std::move(standardized));
        }
        for (const std::string& kept : m_neverPlanned.trees) {
            if (locationStrictlyContains(location, kept)) excluded.push_back(kept);
        }
        return excluded;
    }

    [[nodiscard]] RowOutcome removeRow(const std::string& path, const CleanPreviewEntry& row,
                                       const std::string& location) const {
        const std::vector<std::string> excluded = excludedBelow(row, location);
        const HeldBack held{excluded, m_protection};
        const bool trashRow = m_scope.isTrashRow(location);
        const bool pairs = trashRow && m_scope.pairedTrash && location == *m_scope.pairedTrash;
        // Emptying a Trash deletes; moving its contents into the Trash would free nothing.
        const CleanupDestination effective = trashRow ? CleanupDestination::Permanent : m_destination;

        std::vector<std::string> targets;
        std::vector<std::string> kept;
        std::map<std::string, std::string> records;
        if (pairs) {
            discoverTrashPairs(location, held, targets, records);
        } else {
            held.sortBelow(location, &targets, &kept);
        }
        // The preview offers a row only for content of its own: none left, and nothing the
        // list keeps there, means it is gone.
        if (targets.empty() && records.empty()) {
            // A folder still there that could not be listed is not gone: it could not be read.
            if (auto unreadable = unreadableFolder(location)) return failedRow(path, *unreadable);
            return skippedRow(path, kept.empty() ? Executor::kMissing : Executor::kNoTargets);
        }

        // The targets' sizes measured before removal, by the standardised path the plans'
        // receipts name.
        std::map<std::string, std::int64_t> sizes;
        RowOutcome outcome;
        // The reason of the first failed item.
        std::optional<std::string> firstFailure;
        if (!targets.empty()) {
            const PlanRun run = applyPlan(targets, location, effective, m_services, sizes);
            account(outcome, run, sizes, firstFailure);
        }
        // A freedesktop record goes once its item is gone.
        std::vector<std::string> freedRecords;
        for (const auto& [record, item] : records) {
            const auto itemStat = platform::lstatPath(item);
            if (!itemStat && itemStat.error().code == ENOENT) freedRecords.push_back(record);
        }
        if (!freedRecords.empty()) {
            const PlanRun run = applyPlan(freedRecords, location, effective, m_services, sizes);
            account(outcome, run, sizes, firstFailure);
        }
        // A target not removed that is gone all the same (taken away by its own program
        // meanwhile) did not stay.
        for (CleanupItemReceipt& item : outcome.notRemoved) {
            if (!scan::ScanItemInspector::isGone(item.path)) {
                outcome.stayed.push_back(std::move(item));
                continue;
            }
            // Counted by its result so far; it did not stay, so it is not a failure either.
            if (item.result == CleanupItemResult::Failed) {
                --outcome.failed;
                ++outcome.skipped;
            }
        }
        outcome.notRemoved.clear();
        outcome.receipt = rowReceipt(path, outcome, trashRow, firstFailure);
        return outcome;
    }

    [[nodiscard]] CleanupItemReceipt rowReceipt(const std::string& path, const RowOutcome& outcome, bool trashRow,
                                                const std::optional<std::string>& firstFailure) const {
        // Something went: the row succeeded, whole or in part. In part, the receipt says how
        // much went, and what stayed follows it with receipts of its own.
        if (outcome.removed > 0) {
            CleanupItemReceipt receipt{path, CleanupItemResult::Succeeded, std::nullopt};
            if (trashRow && m_destination == CleanupDestination::Trash) receipt.reason = std::string(Executor::kTrashEmptied);
            if (!outcome.stayed.empty()) receipt.removedPart = cleanup::CleanupRemovedPart{outcome.removed, outcome.bytes};
            return receipt;
        }
        if (outcome.failed == 0) {
            // Nothing went and nothing failed: what the plan left is named by its own reason.
            if (!outcome.stayed.empty() && outcome.stayed.front().reason) {
                return {path, CleanupItemResult::Skipped, *outcome.stayed.front().reason};
            }
            // Every target was gone by the time it was planned or checked.
            return {path, CleanupItemResult::Skipped, std::string(Executor::kMissing)};
        }
        std::string reason(Executor::kRemovalFailed);
        if (firstFailure) reason = *firstFailure;
        return {path, CleanupItemResult::Failed, std::move(reason)};
    }

    const CleanScope& m_scope;
    CleanupDestination m_destination;
    const cleanup::CleanupProtectionList& m_protection;
    const Services& m_services;
    platform::ProtectedLocations m_neverPlanned;
    std::map<std::string, const CleanPreviewEntry*> m_rows;
};

// A row refused for a link on its way whose folder, behind the link, lay inside another chosen
// row that was cleaned, and no longer lies there: its files went with that row. Both are told by
// identity, read before the clean (`before`), never by what a link's text says. The row was not
// taken on its own, and is told so (neither kept nor failed). The innermost such row is named.
void tellRowsThatWentWithAFolderAbove(std::vector<RowOutcome>& outcomes, const std::vector<std::string>& paths,
                                      const BeforeTheClean& before) {
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        RowOutcome& outcome = outcomes[i];
        if (!outcome.behindALink || outcome.receipt.result != CleanupItemResult::Skipped) continue;
        const auto behind = before.behind.find(paths[i]);
        if (behind == before.behind.end()) continue;
        const std::vector<platform::FileStamp>& within = behind->second.within;
        const RowOutcome* taker = nullptr;
        const platform::FileStamp* takerPlace = nullptr;
        std::size_t takerDepth = within.size();
        for (std::size_t j = 0; j < outcomes.size(); ++j) {
            if (j == i || outcomes[j].removed == 0) continue;
            const auto place = before.places.find(paths[j]);
            if (place == before.places.end()) continue;
            const auto held = std::find_if(within.begin(), within.end(),
                                           [&](const platform::FileStamp& folder) { return sameObject(folder, place->second); });
            const auto depth = static_cast<std::size_t>(held - within.begin());
            if (depth >= takerDepth) continue;
            taker = &outcomes[j];
            takerPlace = &place->second;
            takerDepth = depth;
        }
        if (taker == nullptr || !goneFrom(behind->second.folder, *takerPlace)) continue;
        outcome.receipt = {outcome.receipt.path, CleanupItemResult::Succeeded,
                           scan::ReceiptReasons::stored(scan::ReceiptReason::WentWithFolderAbove) + ": " +
                               taker->receipt.path};
        outcome.skipped = 0;
    }
}

// The rows' outcomes in the order asked for, Trash rows run first: nothing this run moves into
// the Trash may be emptied by it.
std::vector<RowOutcome> cleanTrashRowsFirst(const RowCleaner& cleaner, const std::vector<std::string>& paths) {
    const BeforeTheClean before = cleaner.readBeforeTheClean(paths);
    std::vector<std::optional<RowOutcome>> outcomes(paths.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if ((pass == 0) == cleaner.isTrashRow(paths[i])) outcomes[i] = cleaner.clean(paths[i]);
        }
    }
    std::vector<RowOutcome> done;
    done.reserve(outcomes.size());
    for (auto& outcome : outcomes) done.push_back(std::move(*outcome));
    tellRowsThatWentWithAFolderAbove(done, paths, before);
    return done;
}

LocalCleanResult summedRows(std::vector<RowOutcome> outcomes) {
    LocalCleanResult result;
    std::vector<scan::AggregateReclaimable> estimates;
    for (RowOutcome& outcome : outcomes) {
        result.removedCount += outcome.removed;
        result.failedCount += outcome.failed;
        result.skippedCount += outcome.skipped;
        result.removedBytes += outcome.bytes;
        estimates.insert(estimates.end(), outcome.estimates.begin(), outcome.estimates.end());
        ++result.rowCount;
        // What stayed of a row removed in part, or of a row that failed, follows the row's
        // receipt, so that every entry that failed is named; less what the failed row's own
        // reason already says (its first failure, or a cause of the whole plan).
        const bool inPart = outcome.receipt.removedPart.has_value();
        const std::optional<std::string> failure =
            outcome.receipt.result == CleanupItemResult::Failed ? outcome.receipt.reason : std::nullopt;
        const std::string row = outcome.receipt.path;
        result.rowOfEntry[row] = row;
        result.itemReceipts.push_back(std::move(outcome.receipt));
        if (!inPart && !failure) continue;
        for (CleanupItemReceipt& item : outcome.stayed) {
            if (failure && item.reason && scan::SystemMessageText::entryCause(item.path, *item.reason) == *failure) continue;
            result.rowOfEntry[item.path] = row;
            result.itemReceipts.push_back(std::move(item));
        }
    }
    result.successfulEstimate = sumEstimates(estimates);
    return result;
}

}  // namespace

LocalCleanResult LocalCleanExecutor::clean(const CleanPreviewReport& report, const std::vector<std::string>& allowedRoots,
                                           cleanup::CleanupDestination destination,
                                           const std::optional<std::set<std::string>>& selectedPaths,
                                           const std::optional<cleanup::CleanupPlanStore>& planStore,
                                           const cleanup::CleanupPlanExecutor& planExecutor,
                                           const Environment& environment) {
    const CleanScope scope = CleanScope::make(allowedRoots, environment);
    // The temporary store lives for this call only.
    std::optional<std::string> temporaryStore;
    if (!planStore) {
        temporaryStore = temporaryFolder(environment.temporaryFolder) + "/sorvi-clean-plan-" + platform::makeUuid();
    }
    const cleanup::CleanupPlanStore store = planStore ? *planStore : cleanup::CleanupPlanStore(*temporaryStore);
    // The user's list, read once per call; the plan road consults the same copy. Its Mac-like
    // patterns protect the data where the catalogue's layout keeps it, when that layout is the
    // one of the list's home. Each folder's links are followed once for the whole call.
    const std::string& protectionHome = scope.protectionHome();
    const cleanup::CleanupProtectionListCheck protectionCheck(
        cleanup::CleanupProtectionList::current(
            protectionHome,
            scope.layout.home() == protectionHome ? scope.layout : platform::HomeLayout::forHome(protectionHome))
            .withParentsResolvedOnce());
    const cleanup::CleanupApprovalBroker defaultBroker;
    const platform::PlaceAnswers answers(environment.placeAnswerDeadline, environment.stopRequested);
    const Services services{store,
                            planExecutor,
                            environment.approvalBroker != nullptr ? *environment.approvalBroker : defaultBroker,
                            protectionCheck,
                            scope.policyHome,
                            environment.clock ? environment.clock : [] { return PlanTime::now(); },
                            environment.beforeApply,
                            answers};

    const RowCleaner cleaner(scope, report, destination, protectionCheck.list(), services);
    LocalCleanResult result = summedRows(cleanTrashRowsFirst(cleaner, requestedPaths(report, selectedPaths)));
    if (temporaryStore) removeTemporaryStore(*temporaryStore);
    return result;
}

LocalCleanResult LocalCleanExecutor::clean(const CleanPreviewReport& report, const std::vector<std::string>& allowedRoots,
                                           cleanup::CleanupDestination destination,
                                           const std::optional<std::set<std::string>>& selectedPaths,
                                           const std::optional<cleanup::CleanupPlanStore>& planStore,
                                           const cleanup::CleanupPlanExecutor& planExecutor) {
    return clean(report, allowedRoots, destination, selectedPaths, planStore, planExecutor, Environment{});
}

}  // namespace sorvi::previews
