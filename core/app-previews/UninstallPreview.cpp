/*
 * Builds the uninstall report: the listed applications with their leftovers, autostart entries and
 * sizes, followed by leftovers that no known application claims. snapshot() finds applications,
 * prepares them, matches leftovers against all of them, measures bundles and leftovers in one
 * batch and then turns the results into entries. Applications that are known but not listed still
 * take part in matching, so their files do not appear as orphans. A single cached report, guarded
 * by a mutex, is shared between calls and is used only by scans that prefer the native scanner.
 */
#include "core/app-previews/UninstallPreview.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>

#include "core/app-previews/AppLifecycleClassifier.h"
#include "core/app-previews/LaunchAgentIndex.h"
#include "core/app-previews/LaunchAgentManager.h"
#include "core/app-previews/LeftoverMatchIndex.h"
#include "core/app-previews/OrphanLeftoverGrouping.h"
#include "core/cleanup/SandboxContainer.h"
#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/WalkStart.h"
#include "platform/ApplicationLastUse.h"
#include "platform/CommandRunner.h"
#include "platform/LinuxApplications.h"
#include "platform/Paths.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

// A report together with what has to match before it is handed out again: the same home, the same
// language and an age below the cache lifetime.
struct UninstallReportCache {
    std::string homePath;
    // The language its names and lines were written in: a report of another language is not reused.
    scan::AppResolvedLanguage language = scan::AppResolvedLanguage::English;
    // The moment the scan began, not when it ended, so a long scan uses up part of the report's
    // lifetime.
    std::chrono::system_clock::time_point date;
    UninstallPreviewReport report;
};

// Guards s_uninstallCache. It is held while the slot is compared, copied, replaced or reset, not
// during a scan, so a slow scan does not block invalidateCache().
std::mutex s_uninstallCacheLock;
std::optional<UninstallReportCache> s_uninstallCache;

// Needs at least one character before ".app"; hidden names are refused as well.
bool isUninstallAppBundleName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.size() > 4 && name.ends_with(".app");
}

std::vector<std::string> uninstallVisibleNames(std::string_view folder) {
    auto names = platform::listDirectoryNames(folder, true);
    // A folder that is missing or cannot be read counts as empty, so one bad folder does not stop
    // the scan.
    if (!names) return {};
    std::vector<std::string> visible;
    for (auto& name : *names) {
        if (!name.empty() && name.front() != '.') visible.push_back(std::move(name));
    }
    // Directory order is arbitrary; byte order makes discovery, and with it the choice between
    // duplicates, repeatable.
    std::sort(visible.begin(), visible.end());
    return visible;
}

bool isUninstallScanCancelled(const std::shared_ptr<const scan::ScanCancellationToken>& token) {
    return token && token->isCancelled();
}

scan::LocalizedText uninstallCountText(std::size_t n, std::string_view zhSuffix, std::string_view enOne,
                                       std::string_view enMany) {
    return {std::to_string(n) + std::string(zhSuffix), scan::EnglishCount::text(n, enOne, enMany)};
}

// Appends " · piece" to the line in both languages.
void appendUninstallPiece(scan::LocalizedText& line, const scan::LocalizedText& piece) {
    line.zh += " · " + piece.zh;
    line.en += " · " + piece.en;
}

// The applications of the Linux desktop as prepared applications, with whether each is listed.
void addLinuxApplications(const UninstallHomeLayout& layout, std::vector<UninstallPreparedApp>& prepared,
                          std::set<std::string>& listedPaths, std::set<std::string>& installedFlatpakIds) {
    const auto& folders = layout.linuxApplications();
    if (!folders) return;
    // Names localised for the Chinese interface come from the entries' "Name[zh_CN]" / "Name[zh]".
    const std::string locale = scan::AppLocalization::currentText("zh_CN", "");
    // Taken by mutable reference because the strings are moved out below; the id and path sets
    // must be filled before that, or they would receive moved-from strings.
    for (auto& app : platform::discoverLinuxApplications(*folders, locale)) {
        const bool isFlatpak = app.kind == platform::LinuxApplicationKind::Flatpak;
        // Ids of system-wide Flatpaks count as installed too, which keeps their per-user data
        // folders out of the orphans.
        if ((isFlatpak || app.kind == platform::LinuxApplicationKind::SystemFlatpak) && app.identifier) {
            installedFlatpakIds.insert(*app.identifier);
        }
        // A system-wide Flatpak is listed for review only: it belongs to the system's installation.
        const bool isSystemFlatpak = app.kind == platform::LinuxApplicationKind::SystemFlatpak;
        if (app.isListed() || isSystemFlatpak) listedPaths.insert(app.path);
        UninstallPreparedApp entry;
        entry.path = std::move(app.path);
        entry.root = std::move(app.root);
        entry.name = std::move(app.name);
        entry.bundleID = std::move(app.identifier);
        entry.lastOpened = app.lastOpened;
        entry.ownComponents = std::move(app.components);
        entry.keptParts = std::move(app.keptParts);
        // Set for a user's own Flatpak only; a system-wide one sets isSystem instead, which later
        // blocks its item.
        entry.isFlatpak = isFlatpak;
        entry.isSystem = isSystemFlatpak;
        prepared.push_back(std::move(entry));
    }
}

// The items no application claimed that count as orphans: all of them where every installed
// application is known; on the Linux desktop only Flatpak data folders whose id no installed
// Flatpak has.
std::vector<std::string> orphanCandidates(const UninstallHomeLayout& layout, const std::vector<std::string>& unmatched,
                                          const std::set<std::string>& installedFlatpakIds) {
    if (layout.knowsInstalledApplications()) return unmatched;
    const auto folder = layout.orphanFolder();
    if (!folder) return {};
    std::vector<std::string> out;
    for (const auto& path : unmatched) {
        // Only direct children of the data folder qualify; the comparison is textual, so both
        // sides must be written in standard form.
        if (platform::parentPath(path) != *folder) continue;
        const std::string id = platform::lastComponent(path);
        // The folder name is the id. A name that is no valid Flatpak id is left out, since nothing
        // then ties it to a removed Flatpak.
        if (platform::isFlatpakApplicationId(id) && !installedFlatpakIds.contains(id)) out.push_back(path);
    }
    return out;
}

// An application item that cannot be removed here: shown, never offered.
scan::ScanItem refusedApplicationItem(const scan::ScanItem& item) {
    scan::ScanItemFields fields = item.fields();
    fields.deletionDisposition = scan::DeletionDisposition::blocked(scan::NonDeletableRationale::Other);
    fields.risk = scan::DeletionRisk::Protected;
    return scan::ScanItem(std::move(fields));
}

// The status of a path that is a symbolic link; nothing for anything else.
std::optional<platform::TreeEntryStat> linkStatus(const std::string& path) {
    auto status = platform::lstatPath(path);
    // A failed lstat is treated like a non-link, so callers fall back to ordinary measuring.
    if (!status || !status->isSymbolicLink()) return std::nullopt;
    return status.value();
}

// The item of an application that is a link (an AppImage link), sized as the link itself, all its
// removal frees. Like every link item it offers nothing a link leads to; the uninstall route
// removes the link as the link.
scan::ScanItem linkApplicationItem(const scan::ScanItem& item, std::int64_t linkBytes) {
    scan::ScanItemFields fields = item.fields();
    fields.allocatedBytes = scan::ByteMeasurement::exact(linkBytes);
    fields.reclaimableBytes = scan::ReclaimableBytes::exact(linkBytes);
    return scan::ScanItem(std::move(fields));
}

}  // namespace

platform::Result<UninstallScanSetup> UninstallScanSetup::currentUser() {
    auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    if (!folders) return folders.error();
    auto layout = UninstallHomeLayout::forThisMachine(platform::processEnvironment());
    if (!layout) return layout.error();
    UninstallScanSetup setup{std::move(layout).value()};
    // The home comes from the same environment as the layout, so snapshot() recognises this layout
    // as the current user's.
    setup.currentUserHome = folders->home;
    setup.lastUse = std::make_shared<platform::NoApplicationLastUse>();
    setup.batchSizer = UninstallTargetSizing::workerBatchSizer();
    // Without the command, snapshot() shows a user's Flatpaks but offers none of their files.
    setup.canUninstallFlatpaks = platform::resolveProgram("flatpak", platform::trustedProgramFolders()).ok();
    return setup;
}

// Looks only at names directly inside each folder, keeping the order of folders; what lies in
// subfolders is left to nestedApplications().
std::vector<std::string> LocalUninstallPreview::applications(const std::vector<std::string>& folders) {
    std::vector<std::string> found;
    for (const auto& folder : folders) {
        for (const auto& name : uninstallVisibleNames(folder)) {
            if (isUninstallAppBundleName(name)) found.push_back(platform::appendComponent(platform::standardizePath(folder), name));
        }
    }
    return found;
}

std::vector<std::string> LocalUninstallPreview::subfolders(std::string_view folder) {
    std::vector<std::string> found;
    const std::string base = platform::standardizePath(folder);
    for (const auto& name : uninstallVisibleNames(base)) {
        // A bundle is itself a folder; entering it would report helper applications inside it as
        // separate ones.
        if (name.ends_with(".app")) continue;
        const std::string child = platform::appendComponent(base, name);
        const auto status = platform::lstatPath(child);
        // lstat does not follow links, so a linked folder is not entered and the search stays
        // inside the given folder.
        if (status && status->isDirectory()) found.push_back(child);
    }
    return found;
}

std::vector<std::string> LocalUninstallPreview::nestedApplications(const std::vector<std::string>& folders) {
    std::vector<std::string> found;
    for (const auto& folder : folders) {
        // Exactly one level down: Tools/Example.app below a given folder is found,
        // Tools/Old/Example.app is not.
        for (const auto& sub : subfolders(folder)) {
            auto inside = applications({sub});
            found.insert(found.end(), inside.begin(), inside.end());
        }
    }
    return found;
}

std::vector<std::string> LocalUninstallPreview::discoverApplications(const std::vector<std::string>& topLevel,
                                                                     const UninstallScanSetup& setup) {
    const std::string home = setup.layout.home();
    const bool currentUser = setup.currentUserHome && platform::standardizePath(*setup.currentUserHome) == home;
    std::vector<std::string> all = topLevel;
    // System folders belong to the current user's view only; a scan of another home leaves them
    // out.
    if (currentUser) {
        auto system = applications(setup.systemApplicationFolders);
        all.insert(all.end(), system.begin(), system.end());
    }
    std::vector<std::string> nestedRoots{setup.applicationsFolder};
    if (const auto userApps = setup.layout.userApplicationsFolder()) nestedRoots.push_back(*userApps);
    auto nested = nestedApplications(nestedRoots);
    all.insert(all.end(), nested.begin(), nested.end());
    std::unordered_set<std::string> seen;
    std::vector<std::string> unique;
    for (auto& path : all) {
        // Compared by standardized path, but kept as first written. The earliest source wins, so
        // top-level paths go before system and nested ones and still match the listing set in
        // snapshot().
        if (seen.insert(standardizedAppPath(path)).second) unique.push_back(std::move(path));
    }
    return unique;
}

UninstallPreparedApp LocalUninstallPreview::prepare(const std::string& applicationPath,
                                                    const ApplicationMetadataIndex& metadata) {
    UninstallPreparedApp app;
    app.path = applicationPath;
    app.root = platform::parentPath(applicationPath);
    if (const auto* entry = metadata.entry(applicationPath)) {
        app.name = entry->displayName;
        app.bundleID = entry->bundleID;
        app.lastOpened = entry->lastOpened;
        app.isBackgroundOnly = entry->isBackgroundOnly;
    } else {
        std::string name = platform::lastComponent(applicationPath);
        const auto dot = name.rfind('.');
        // Cuts the last extension: "Foo.Beta.app" becomes "Foo.Beta". A dot at position 0 is kept,
        // or the name would become empty.
        if (dot != std::string::npos && dot != 0) name.erase(dot);
        app.name = std::move(name);
    }
    return app;
}

std::vector<std::string> LocalUninstallPreview::loginItemBundles(std::string_view applicationPath) {
    const std::string folder = platform::standardizePath(std::string(applicationPath) + "/Contents/Library/LoginItems");
    std::vector<std::string> found;
    // These helpers lie inside the bundle, so they are found from its path alone; an application
    // without the folder gives an empty list.
    for (const auto& name : uninstallVisibleNames(folder)) {
        if (isUninstallAppBundleName(name)) found.push_back(platform::appendComponent(folder, name));
    }
    return found;
}

void LocalUninstallPreview::invalidateCache() {
    const std::lock_guard lock(s_uninstallCacheLock);
    s_uninstallCache.reset();
}

UninstallPreviewReport LocalUninstallPreview::snapshot(const UninstallScanSetup& setup, bool preferNativeScanner,
                                                       const std::shared_ptr<const scan::ScanCancellationToken>& cancellation,
                                                       const UninstallProgressHandler& onProgress) {
    const std::string homePath = setup.layout.home();
    // Read once, so the age test and the date stored with a new report use the same moment.
    const auto now = setup.clock ? setup.clock() : std::chrono::system_clock::now();
    // A scan that does not prefer the native scanner neither reads nor fills the cache, so its
    // results come from its own measuring.
    if (preferNativeScanner) {
        const std::lock_guard lock(s_uninstallCacheLock);
        if (s_uninstallCache && s_uninstallCache->homePath == homePath &&
            s_uninstallCache->language == scan::AppLocalization::currentLanguage() &&
            now - s_uninstallCache->date < kCacheLifetime) {
            return s_uninstallCache->report;
        }
    }

    // The machine-wide applications folder is listed only when the scanned home is the current
    // user's; a fixture home must not list what this machine has installed.
    const bool currentUser = setup.currentUserHome && platform::standardizePath(*setup.currentUserHome) == homePath;
    std::vector<std::string> roots;
    if (currentUser) roots.push_back(setup.applicationsFolder);
    if (const auto userApps = setup.layout.userApplicationsFolder()) roots.push_back(*userApps);
    const std::vector<std::string> topLevel = applications(roots);
    // topLevel is what the report lists, known is what can claim leftovers. The wider set keeps
    // the files of a nested or system application from being taken for orphans.
    const std::vector<std::string> known = discoverApplications(topLevel, setup);

    const platform::NoApplicationLastUse noDates;
    const ApplicationMetadataIndex metadata =
        ApplicationMetadataIndex::build(known, setup.lastUse ? *setup.lastUse : noDates);
    std::vector<UninstallPreparedApp> prepared;
    prepared.reserve(known.size());
    for (const auto& path : known) prepared.push_back(prepare(path, metadata));

    std::set<std::string> topLevelPaths(topLevel.begin(), topLevel.end());
    std::set<std::string> installedFlatpakIds;
    addLinuxApplications(setup.layout, prepared, topLevelPaths, installedFlatpakIds);
    // These pointers lead into prepared, so they may be taken only now, after the last append;
    // further growth could move the elements and leave them dangling.
    std::vector<const UninstallPreparedApp*> listed;
    for (const auto& app : prepared) {
        // A background-only application gets no entry but remains in prepared and still claims its
        // files.
        if (topLevelPaths.contains(app.path) && !app.isBackgroundOnly) listed.push_back(&app);
    }

    std::vector<UninstallApplicationCandidate> candidates;
    candidates.reserve(prepared.size());
    for (const auto& app : prepared) candidates.push_back({app.path, app.root, app.name, app.bundleID, app.lastOpened});
    const LeftoverMatchIndex leftovers = LeftoverMatchIndex::build(candidates, setup.layout);
    const std::vector<std::string> orphanPaths = orphanCandidates(setup.layout, leftovers.unmatchedPaths(), installedFlatpakIds);
    std::vector<OrphanLeftoverGroup> orphans;
    if (setup.layout.knowsInstalledApplications()) {
        // Bundle-style names are grouped by their first three parts, so several files of one
        // removed application become one entry.
        orphans = OrphanLeftoverGrouping::make(orphanPaths);
    } else {
        // A Flatpak's data folder is named by its exact id: one group each, the id as written
        // (Flatpak ids are case-sensitive, "com.spotify.Client").
        for (const auto& path : orphanPaths) {
            const std::string id = platform::lastComponent(path);
            orphans.push_back(OrphanLeftoverGroup::make(id, id, {path}));
        }
    }

    // Each listed application's leftovers: the matched items and its own files, once each.
    std::vector<std::vector<std::string>> appLeftovers;
    appLeftovers.reserve(listed.size());
    for (const auto* app : listed) {
        std::vector<std::string> own = leftovers.matches(app->path);
        for (const auto& component : app->ownComponents) {
            // An own component can also have been matched already; adding it twice would count its
            // size twice and offer it twice.
            if (std::find(own.begin(), own.end(), component) == own.end()) own.push_back(component);
        }
        // Appending may have disturbed the order the paths are shown in; without own components
        // the matcher's order stands.
        if (!app->ownComponents.empty()) {
            std::stable_sort(own.begin(), own.end(), [](const std::string& a, const std::string& b) {
                return previews::compareNamesCaseInsensitive(a, b) < 0;
            });
        }
        appLeftovers.push_back(std::move(own));
    }

    // Leftovers and applications go into one batch, so progress and cancellation cover them
    // together. The order here is not relied on later, since results are looked up by path.
    std::vector<std::string> targets;
    for (std::size_t a = 0; a < listed.size(); ++a) {
        targets.insert(targets.end(), appLeftovers[a].begin(), appLeftovers[a].end());
        targets.push_back(listed[a]->path);
    }
    for (const auto& group : orphans) targets.insert(targets.end(), group.paths.begin(), group.paths.end());
    // Every item's identity is of the object its measuring read, made before this moment.
    const scan::WalkStart walkStart = scan::WalkStart::now();
    const auto batch = UninstallTargetSizing::allocatedSummaries(
        targets, preferNativeScanner, cancellation, onProgress,
        setup.batchSizer ? setup.batchSizer : UninstallTargetSizing::workerBatchSizer());
    const auto measured = [&batch](const std::string& path) {
        // A link goes as the link itself (an AppImage link, an entry that is a link): its own
        // size, never its target's.
        if (const auto link = linkStatus(path)) {
            // Negative sizes are raised to 0, and the size counts as complete because a link has
            // nothing below it.
            return AllocatedSummary{std::max<std::int64_t>(link->allocatedBytes, 0), true, scan::walkedIdentityOf(*link)};
        }
        const auto found = batch.find(path);
        // A path the batch did not return is measured by itself instead of being shown as zero.
        return found != batch.end() ? found->second : UninstallTargetSizing::allocatedSummary(path);
    };

    // Cancelled measuring can leave sizes out, so an empty report is returned; as this comes
    // before the store, it is not cached.
    if (isUninstallScanCancelled(cancellation)) return {};

    const AppLaunchAgentManager agents(setup.layout, std::nullopt);
    auto records = agents.indexRecords(agents.userLaunchAgentsDirectory(), false);
    auto archived = agents.indexRecords(agents.archiveDirectory(), true);
    // Live and archived agents share one index, so a disabled entry still appears with its
    // application.
    records.insert(records.end(), std::make_move_iterator(archived.begin()), std::make_move_iterator(archived.end()));
    const LaunchAgentIndex agentIndex(std::move(records), setup.layout.launchAgentFormat());

    std::vector<UninstallPreviewEntry> entries;
    for (std::size_t a = 0; a < listed.size(); ++a) {
        const UninstallPreparedApp* app = listed[a];
        if (isUninstallScanCancelled(cancellation)) return {};
        const auto& matched = appLeftovers[a];
        // True for a system-wide Flatpak and for what the classifier takes for a system
        // application. Such an entry gets no autostart entries and offers no leftovers.
        const bool isSystem = app->isSystem || AppLifecycleClassifier::isSystemApp(app->path, app->bundleID);
        std::vector<AppLoginItemState> loginStates;
        if (!isSystem) loginStates = agentIndex.states({app->name, app->bundleID, app->path});
        const auto bundles = loginItemBundles(app->path);
        const auto appStatus = app->isFlatpak || isSystem ? std::nullopt : linkStatus(app->path);
        const AllocatedSummary appSize = measured(app->path);

        std::vector<AllocatedSummary> leftoverSizes;
        // The same sizes by path, because the items are later built from a filtered list whose
        // positions no longer match leftoverSizes.
        std::map<std::string, AllocatedSummary> leftoverSizeOf;
        std::int64_t leftoverTotal = 0;
        for (const auto& leftover : matched) {
            leftoverSizes.push_back(measured(leftover));
            leftoverSizeOf.try_emplace(leftover, leftoverSizes.back());
            // The saturating sum stays at the limit rather than overflowing the signed total,
            // which would be undefined.
            leftoverTotal = platform::saturatingAdd(leftoverTotal, leftoverSizes.back().bytes);
        }

        std::vector<AppLifecycleComponent> components;
        // The application itself comes first and is informational for a system application, so it
        // is not marked for removal there.
        components.push_back(AppLifecycleComponent::make(
            AppLifecycleKind::Application, app->path, appSize.bytes, appSize.isComplete, isSystem,
            isSystem ? AppLifecycleManagement::Informational : AppLifecycleManagement::TrashWithApp));
        for (std::size_t i = 0; i < matched.size(); ++i) {
            const AppLifecycleKind kind = AppLifecycleClassifier::kind(matched[i], setup.layout);
            // Agents are added below from the index as disable-only components; taking them here
            // too would put them among the files to remove.
            if (kind == AppLifecycleKind::LaunchAgent) continue;
            components.push_back(AppLifecycleComponent::make(kind, matched[i], leftoverSizes[i].bytes,
                                                             leftoverSizes[i].isComplete, false,
                                                             AppLifecycleManagement::TrashWithApp));
        }
        // What stays although it is the application's (behind a linked folder, outside the
        // home): shown with its reason, never removed.
        for (const auto& kept : app->keptParts) {
            // Not measured, hence size 0 and marked incomplete; informational management keeps it
            // out of removable.
            AppLifecycleComponent component = AppLifecycleComponent::make(
                AppLifecycleClassifier::kind(kept.path, setup.layout), kept.path, 0, false, false,
                AppLifecycleManagement::Informational);
            component.keptReason = kept.reason;
            components.push_back(std::move(component));
        }
        for (const auto& state : loginStates) {
            // A disabled agent's file is in the archive, so its size is read there; without a
            // recorded archive path the original path is used.
            const std::string agentPath =
                state.isDisabled && state.disabledArchivePath ? *state.disabledArchivePath : state.plistPath;
            const AllocatedSummary size = UninstallTargetSizing::allocatedSummary(agentPath);
            components.push_back(AppLifecycleComponent::make(AppLifecycleKind::LaunchAgent, agentPath, size.bytes,
                                                             size.isComplete, false, AppLifecycleManagement::DisableOnly,
                                                             state.label));
        }
        for (const auto& bundle : bundles) {
            const AllocatedSummary size = UninstallTargetSizing::allocatedSummary(bundle);
            // Informational, since the helper is part of the bundle and goes with it; offering it
            // would name the same bytes twice.
            components.push_back(AppLifecycleComponent::make(AppLifecycleKind::LoginItemBundle, bundle, size.bytes,
                                                             size.isComplete, isSystem,
                                                             AppLifecycleManagement::Informational));
        }
        // Points into components, which is complete from here on: another append could move the
        // elements. The application is left out because its item is built separately.
        std::vector<const AppLifecycleComponent*> removable;
        for (const auto& component : components) {
            if (component.management == AppLifecycleManagement::TrashWithApp &&
                component.kind != AppLifecycleKind::Application) {
                removable.push_back(&component);
            }
        }

        std::vector<scan::ScanItem> items{UninstallTargetSizing::scanItem(app->path, appSize,
                                                                          scan::ScanItemKind::ApplicationPackage,
                                                                          scan::DeletionRationale::UserSelected, walkStart)};
        // A Flatpak without the `flatpak` command cannot be uninstalled here, and its leftovers
        // go only with it: the whole entry is shown for review, never offered.
        const bool canUninstall = !(app->isFlatpak && !setup.canUninstallFlatpaks);
        // These branches cannot compete: appStatus is empty for every Flatpak and system
        // application.
        if (!canUninstall || app->isSystem) {
            items.front() = refusedApplicationItem(items.front());
        } else if (appStatus) {
            items.front() = linkApplicationItem(items.front(), appSize.bytes);
        }
        // Leftovers are offered only along with an application that can go; otherwise the entry
        // has just its first item.
        if (!isSystem && canUninstall) {
            for (const auto* component : removable) {
                // at() throws for an unknown path, so every removable component must carry the
                // path of a matched leftover unchanged.
                items.push_back(UninstallTargetSizing::scanItem(component->path, leftoverSizeOf.at(component->path),
                                                                std::nullopt, scan::DeletionRationale::ApplicationLeftover,
                                                                walkStart));
            }
        }

        scan::LocalizedText detail;
        if (isSystem) {
            detail = {"系统应用", "System App"};
        } else if (app->root == platform::standardizePath(setup.applicationsFolder)) {
            detail = {"应用", "App"};
        } else {
            // Reached for every other root, including folders nested inside the main applications
            // folder.
            detail = {"用户应用", "User Apps"};
        }
        if (!removable.empty()) appendUninstallPiece(detail, UninstallPreviewEntry::leftoverCountText(removable.size()));
        if (!loginStates.empty()) {
            appendUninstallPiece(detail, uninstallCountText(loginStates.size(), " 个自启动项", "autostart entry", "autostart entries"));
        }
        if (cleanup::WrappedApplication::isIOSWrapper(app->path)) appendUninstallPiece(detail, {"iPhone/iPad 应用", "iPhone/iPad app"});

        const std::string appSizeText = scan::SizeText::bytes(appSize.bytes);
        UninstallPreviewEntry::Fields fields;
        fields.name = app->name;
        fields.bundleID = app->bundleID;
        // Rendered before detail is moved into sourceText on the next line.
        fields.source = detail.in(scan::AppLocalization::currentLanguage());
        fields.sourceText = std::move(detail);
        fields.uninstallName = app->bundleID ? *app->bundleID : app->name;
        fields.path = app->path;
        fields.size = appSizeText;
        fields.appSizeText = appSizeText;
        fields.appSizeBytes = appSize.bytes;
        fields.leftoverSizeText = scan::SizeText::bytes(leftoverTotal);
        for (const auto* component : removable) fields.leftoverPaths.push_back(component->path);
        fields.lastOpened = app->lastOpened;
        fields.scanItems = std::move(items);
        fields.components = std::move(components);
        fields.loginItems = std::move(loginStates);
        fields.isSystemApp = isSystem;
        fields.isFlatpak = app->isFlatpak;
        fields.canUninstall = canUninstall;
        entries.push_back(UninstallPreviewEntry::make(std::move(fields), setup.layout));
    }

    // An orphan entry has no application item: all its paths are leftovers, and their sum serves
    // as both size and leftover size.
    for (const auto& group : orphans) {
        std::int64_t total = 0;
        std::vector<AppLifecycleComponent> components;
        std::vector<scan::ScanItem> items;
        std::vector<std::string> paths;
        for (const auto& path : group.paths) {
            const AllocatedSummary size = measured(path);
            total = platform::saturatingAdd(total, size.bytes);
            components.push_back(AppLifecycleComponent::make(AppLifecycleClassifier::kind(path, setup.layout), path,
                                                             size.bytes, size.isComplete, false,
                                                             AppLifecycleManagement::TrashWithApp));
            items.push_back(UninstallTargetSizing::scanItem(path, size, std::nullopt,
                                                            scan::DeletionRationale::ApplicationLeftover, walkStart));
            paths.push_back(standardizedAppPath(path));
        }
        const std::string sizeText = scan::SizeText::bytes(total);
        UninstallPreviewEntry entry;
        // The first path in sorted order doubles as the entry's id. Groups built above hold at
        // least one path, so the empty case is only a guard.
        entry.path = paths.empty() ? std::string() : paths.front();
        entry.id = entry.path;
        entry.name = group.displayName;
        entry.bundleID = group.key;
        entry.uninstallName = group.key;
        entry.sourceText = UninstallPreviewEntry::orphanSourceText(group.paths.size());
        entry.source = entry.sourceText.in(scan::AppLocalization::currentLanguage());
        entry.size = sizeText;
        entry.leftoverSizeText = sizeText;
        entry.leftoverPaths = std::move(paths);
        entry.scanItems = std::move(items);
        entry.components = std::move(components);
        entry.isOrphanLeftover = true;
        entries.push_back(std::move(entry));
    }

    // Applications come before orphans whatever their names; within each part names are compared
    // without case, and the stable sort keeps equal names in the order they were built.
    std::stable_sort(entries.begin(), entries.end(), [](const UninstallPreviewEntry& a, const UninstallPreviewEntry& b) {
        if (a.isOrphanLeftover != b.isOrphanLeftover) return !a.isOrphanLeftover;
        return previews::compareNamesCaseInsensitive(a.name, b.name) < 0;
    });
    UninstallPreviewReport report{std::move(entries)};
    if (preferNativeScanner) {
        const std::lock_guard lock(s_uninstallCacheLock);
        // Stores a copy under the date read at the start. Cancelled scans returned earlier and
        // leave the previous report in place.
        s_uninstallCache = UninstallReportCache{homePath, scan::AppLocalization::currentLanguage(), now, report};
    }
    return report;
}

UninstallPreviewReport UninstallPreviewService::snapshot(const std::shared_ptr<const scan::ScanCancellationToken>& cancellation,
                                                        const UninstallProgressHandler& onProgress) {
    auto setup = UninstallScanSetup::currentUser();
    // Without a usable home there is nothing to scan, and the caller gets an empty report rather
    // than an error.
    if (!setup) return UninstallPreviewReport{};
    return LocalUninstallPreview::snapshot(setup.value(), true, cancellation, onProgress);
}

}  // namespace sorvi::apppreviews
