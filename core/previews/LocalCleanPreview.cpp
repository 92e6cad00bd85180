/*
 * Measures a fixed catalogue of folders under a home and turns the figures into preview rows of
 * what a clean would take. snapshot drives the path: it tries the cache, runs measureLocations
 * once, lets the entry builders read that one measurement, then passes the rows through
 * underProtection, underRemovalCheck and withOwnContent before totalling the Cleanable ones.
 * Locations nested in one another are measured apart, and each row lists what its clean must leave
 * in its excluded paths. The state kept between runs is one cached report, held under a mutex and
 * keyed by layout, running applications, trash and protection patterns.
 */
#include "core/previews/LocalCleanPreview.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/cleanup/CleanupProtectionList.h"
#include "core/cleanup/CleanupProtectionListMatcher.h"
#include "core/cleanup/RemovalPreCheck.h"
#include "core/previews/SmartCleanHeldBack.h"
#include "core/previews/SmartCleanRunningApps.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/SizeText.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "core/worker-client/WorkerPayloads.h"
#include "platform/Paths.h"
#include "platform/ProtectedLocations.h"
#include "platform/Random.h"
#include "platform/TreeWalker.h"
#include "platform/Saturating.h"

namespace sorvi::previews {

namespace {

using Status = CleanPreviewEntryStatus;
using Clock = std::chrono::system_clock;

// Holds views, not strings, so it may only be built from text that outlives it, such as the
// literals and constants used here. both() makes the owning copies that rows carry.
struct Text {
    std::string_view zh;
    std::string_view en;
    [[nodiscard]] scan::LocalizedText both() const { return {std::string(zh), std::string(en)}; }
};

// A row text in the language in force; rows keep both (CleanPreviewEntryTexts).
std::string currentOf(const scan::LocalizedText& text) { return scan::AppLocalization::currentText(text.zh, text.en); }

// Serves names that have no translation, such as a display name, and notes of which only one
// language is stored.
scan::LocalizedText sameInBoth(std::string_view text) { return {std::string(text), std::string(text)}; }

// The byte count is clamped to the signed range before formatting, so a huge unsigned value cannot
// turn negative in the text.
scan::LocalizedText sizeNoteTexts(std::uint64_t bytes, std::int64_t items, bool isApproximate) {
    const std::string b = scan::SizeText::bytes(platform::saturatingCast<std::int64_t>(bytes));
    const std::string n = std::to_string(items);
    if (!isApproximate) {
        return {"磁盘占用 " + b + ", " + n + " 项", b + " disk usage, " + scan::EnglishCount::text(items, "item", "items")};
    }
    // Approximate figures are lower bounds, because part of the location was not counted. With 3
    // items the exact form reads "3 items" and this one "3+ items".
    return {"已统计磁盘占用至少 " + b + ", " + n + "+ 项", "at least " + b + " disk usage counted, " + n + "+ items"};
}

// A location whose row does not depend on a running application. relativePath is relative to the
// home as designed; HomeLayout::locate turns it into concrete paths, possibly several or none, and
// each of them can give its own row. The status and the extra note default to Cleanable and
// nothing, so the tables state only the exceptions.
struct PlainLocation {
    PlainLocation(Text t, std::string_view relative, Status s = Status::Cleanable,
                  std::optional<Text> extra = std::nullopt)
        : title(t), relativePath(relative), status(s), extraNote(extra) {}

    Text title;
    std::string_view relativePath;
    Status status;
    std::optional<Text> extraNote;
};

// Groups the paths that share one running check: if one of processNames is running, browserEntries
// replaces all the paths with a single skipped row.
struct Browser {
    std::string_view name;
    std::vector<std::string_view> relativePaths;
    std::vector<std::string_view> processNames;
};

constexpr Text kUserEssentials{"用户基础项目", "User essentials"};
constexpr Text kBrowsers{"浏览器", "Browsers"};
constexpr Text kDeveloperTools{"开发者工具", "Developer tools"};
constexpr Text kAiEditorCaches{"AI / 编辑器缓存", "AI / editor caches"};
constexpr Text kRunningApps{"正在运行的应用", "Running apps"};
constexpr Text kDiagnostics{"诊断与崩溃报告", "Diagnostics and crash reports"};
// The titles come from constants shared beyond this table, because withOwnContent later recognises
// a Trash row by its section text.
constexpr Text kTrash{kTrashSectionChinese, kTrashSectionEnglish};
// Both texts begin with a space because runningEntry appends them straight to the name, as in
// "Safari is running, cache cleanup skipped".
constexpr Text kRunningSkipped{" 正在运行，缓存清理已跳过", " is running, cache cleanup skipped"};

const std::vector<PlainLocation>& userEssentialLocations() {
    // A function-local static is built on first use, with thread-safe initialisation, and the
    // returned reference stays valid afterwards. The order here is the order of the rows.
    // Library/Caches and Library/Logs contain locations from the other tables; those are measured
    // apart and end up in the excluded paths of these broader rows.
    static const std::vector<PlainLocation> locations{
        {{"用户应用缓存", "User app caches"}, "Library/Caches"},
        {{"用户应用日志", "User app logs"}, "Library/Logs"},
        {{"应用保存状态", "Saved app states"}, "Library/Saved Application State"},
        {{"网页临时存储", "Web temporary storage"}, "Library/HTTPStorages"},
    };
    return locations;
}

const std::vector<Browser>& browsers() {
    // In the designed layout the paths under Library/Caches also lie inside the "User app caches"
    // location, so adding one here moves its bytes from that row to the browser's own.
    static const std::vector<Browser> list{
        {"Safari", {"Library/Caches/com.apple.Safari"}, {"Safari"}},
        {"Google Chrome",
         {"Library/Caches/Google/Chrome", "Library/Application Support/Google/Chrome/Default/Service Worker/CacheStorage",
          "Library/Application Support/Google/Chrome/Default/Code Cache"},
         {"Google Chrome", "Google Chrome Helper"}},
        {"Microsoft Edge",
         {"Library/Caches/Microsoft Edge", "Library/Application Support/Microsoft Edge/Default/Service Worker/CacheStorage",
          "Library/Application Support/Microsoft Edge/Default/Code Cache"},
         {"Microsoft Edge", "Microsoft Edge Helper"}},
        {"Brave Browser",
         {"Library/Caches/BraveSoftware/Brave-Browser",
          "Library/Application Support/BraveSoftware/Brave-Browser/Default/Service Worker/CacheStorage",
          "Library/Application Support/BraveSoftware/Brave-Browser/Default/Code Cache"},
         {"Brave Browser", "Brave Browser Helper"}},
        {"Firefox", {"Library/Caches/Firefox", "Library/Caches/Mozilla"}, {"Firefox"}},
    };
    return list;
}

const std::vector<PlainLocation>& developerLocations() {
    // Archives is the one entry with Review status: its row is shown with the extra note, but
    // snapshot adds up only Cleanable rows, so its size stays out of the totals.
    // ModuleCache.noindex lies inside DerivedData and is therefore taken out of the DerivedData
    // row and listed by itself.
    static const std::vector<PlainLocation> locations{
        {{"Xcode DerivedData", "Xcode DerivedData"}, "Library/Developer/Xcode/DerivedData"},
        {{"Xcode 归档", "Xcode Archives"},
         "Library/Developer/Xcode/Archives",
         Status::Review,
         Text{"无法重新生成", "Can't be rebuilt"}},
        {{"Xcode ModuleCache", "Xcode ModuleCache"}, "Library/Developer/Xcode/DerivedData/ModuleCache.noindex"},
        {{"CoreSimulator 缓存", "CoreSimulator Caches"}, "Library/Developer/CoreSimulator/Caches"},
        {{"npm 缓存", "npm cache"}, ".npm"},
        {{"Yarn 缓存", "Yarn cache"}, "Library/Caches/Yarn"},
        {{"pnpm 存储", "pnpm store"}, "Library/pnpm/store"},
        {{"Gradle 缓存", "Gradle cache"}, ".gradle/caches"},
        {{"Cargo 注册表缓存", "Cargo registry cache"}, ".cargo/registry/cache"},
    };
    return locations;
}

const std::vector<PlainLocation>& diagnosticLocations() {
    // DiagnosticReports and InstallAssistant lie below Library/Logs, so their bytes belong to
    // these rows and not to "User app logs".
    static const std::vector<PlainLocation> locations{
        {{"崩溃报告", "Crash reports"}, "Library/Application Support/CrashReporter"},
        {{"诊断报告", "Diagnostic reports"}, "Library/Logs/DiagnosticReports"},
        {{"旧更新日志", "Old update logs"}, "Library/Logs/InstallAssistant"},
    };
    return locations;
}

constexpr Text kUserTrashTitle{"用户回收站", "User Trash"};
constexpr std::string_view kTrashRelativePath = ".Trash";

// What a row's clean leaves below it: the other locations inside it and the folders inside it
// that the user may not empty.
std::vector<std::string> excludedFor(const std::string& location, const LocalCleanPreview::Measurement& measurement) {
    // A location missing from either map has nothing to exclude from that source; the lookup must
    // not insert an entry, since the measurement is shared by all the builders.
    const auto found = measurement.excludedDescendantsByPath.find(location);
    std::vector<std::string> excluded =
        found == measurement.excludedDescendantsByPath.end() ? std::vector<std::string>{} : found->second;
    if (const auto staying = measurement.stayingFoldersByPath.find(location);
        staying != measurement.stayingFoldersByPath.end()) {
        excluded.insert(excluded.end(), staying->second.begin(), staying->second.end());
    }
    return excluded;
}

// A location measured with nothing in it at all, neither to clean nor staying, gives no row.
bool isEmptyMeasurement(const LocalCleanPreview::CleanSummary& summary) {
    // Staying items alone keep a location alive here, although its clean could take nothing:
    // withOwnContent later either explains such a row as not removable or drops it.
    return summary.bytes == 0 && summary.items < 1 && summary.stayingItems < 1;
}

// Joins the parts in the order given, so "a" and "b" become "a · b". Each language is tested for
// itself, which means a separator appears only after text already present in that language.
scan::LocalizedText joinNote(std::initializer_list<scan::LocalizedText> parts) {
    scan::LocalizedText note;
    for (const scan::LocalizedText& part : parts) {
        if (!note.zh.empty()) note.zh += " · ";
        if (!note.en.empty()) note.en += " · ";
        note.zh += part.zh;
        note.en += part.en;
    }
    return note;
}

CleanPreviewEntry locationEntry(const scan::LocalizedText& section, const std::string& location,
                                scan::LocalizedText note, Status status, const LocalCleanPreview::CleanSummary& summary,
                                const LocalCleanPreview::Measurement& measurement) {
    // The plain fields hold the text of the language now in force, and withTexts adds both
    // languages for a later switch. Moving note in the chained call is sound because the object
    // expression, which reads note through currentOf, is evaluated before the arguments of
    // withTexts.
    return CleanPreviewEntry(platform::makeUuid(), currentOf(section), location, currentOf(note), status,
                             platform::saturatingCast<std::int64_t>(summary.bytes), summary.items,
                             summary.isApproximate, excludedFor(location, measurement))
        .withTexts(CleanPreviewEntryTexts{section, std::move(note), std::nullopt})
        .withIdentity(summary.identity);
}

// One skipped row for a running application: its message stands in the path field.
CleanPreviewEntry runningEntry(const scan::LocalizedText& section, std::string_view name,
                               const std::vector<LocalCleanPreview::CleanSummary>& measured) {
    // Adds the figures of all the application's locations into one row. The bytes saturate instead
    // of wrapping, and one approximate part makes the whole sum approximate: 3 exact items and 4
    // approximate ones are shown as "7+ items".
    std::uint64_t bytes = 0;
    std::int64_t items = 0;
    bool approximate = false;
    for (const auto& summary : measured) {
        bytes = platform::saturatingAdd<std::uint64_t>(bytes, summary.bytes);
        items += summary.items;
        approximate = approximate || summary.isApproximate;
    }
    scan::LocalizedText message{std::string(name) + std::string(kRunningSkipped.zh),
                                std::string(name) + std::string(kRunningSkipped.en)};
    scan::LocalizedText note = sizeNoteTexts(bytes, items, approximate);
    // The excluded list is empty and no identity is attached, because the path field holds a
    // sentence and not a location that could be cleaned.
    return CleanPreviewEntry(platform::makeUuid(), currentOf(section), currentOf(message), currentOf(note),
                             Status::Skipped, platform::saturatingCast<std::int64_t>(bytes), items, approximate, {})
        .withTexts(CleanPreviewEntryTexts{section, std::move(note), std::move(message)});
}

// Appends to out, so a caller may collect several tables in one list. A location yields one row
// for each path the layout gives it, and none for a path that measuredSummary refuses or that was
// found empty.
void plainEntries(LocalCleanPreview::Entries& out, const Text& group, const std::vector<PlainLocation>& locations,
                  const platform::HomeLayout& layout, const LocalCleanPreview::Measurement& measurement) {
    const scan::LocalizedText section = group.both();
    for (const PlainLocation& location : locations) {
        for (const std::string& path : layout.locate(location.relativePath)) {
            const auto summary = LocalCleanPreview::measuredSummary(layout.home(), path, measurement);
            if (!summary || isEmptyMeasurement(*summary)) continue;
            scan::LocalizedText note =
                joinNote({location.title.both(), sizeNoteTexts(summary->bytes, summary->items, summary->isApproximate)});
            // The extra note goes last, giving "title · size · extra".
            if (location.extraNote) note = joinNote({note, location.extraNote->both()});
            out.push_back(locationEntry(section, path, std::move(note), location.status, *summary, measurement));
        }
    }
}

constexpr Text kOnProtectionList{"在保护名单中，不会清理", "On the protection list, not cleaned"};
constexpr Text kProtectionUnreadable{"无法读取保护名单，不会清理", "The protection list could not be read, not cleaned"};

// The folders whose contents the protection list keeps, as concrete paths: a pattern without
// wildcards, or one whose only wildcard is a trailing "/*". The preview measures them apart so
// that no row counts their bytes.
std::vector<std::string> protectedTrees(const std::vector<std::string>& patterns, const std::string& home) {
    std::vector<std::string> trees;
    for (std::string pattern : patterns) {
        // This keyword is not a path, so it cannot name a tree; what it covers is found by
        // keptBelowLocations instead.
        if (pattern == cleanup::CleanWhitelistMatcher::finderMetadataKeyword) continue;
        if (pattern == "~" || pattern.starts_with("~/")) pattern = home + pattern.substr(1);
        // The search resumes after the inserted home, so a home path that itself contained "$HOME"
        // could not make this loop run forever. The 5 is the length of "$HOME".
        for (std::size_t at = pattern.find("$HOME"); at != std::string::npos; at = pattern.find("$HOME", at + home.size())) {
            pattern.replace(at, 5, home);
        }
        if (pattern.ends_with("/*")) pattern.resize(pattern.size() - 2);
        if (pattern.find('*') != std::string::npos || !pattern.starts_with('/')) continue;
        trees.push_back(standardizedLocation(pattern));
    }
    return trees;
}

// A removable row the protection list covers (the row itself, or every child through a
// "<row>/*" pattern) becomes a skipped row that says so: the cleanup would leave it, so the
// preview neither suggests nor counts it. A list that could not be read covers every row (the
// cleanup refuses them all) and the row says that instead.
CleanPreviewEntry underProtection(CleanPreviewEntry entry, const cleanup::CleanupProtectionList& protection) {
    // Rows that are already not removable keep their own explanation. This also keeps the rows of
    // running applications, whose path field is a sentence, away from the path checks.
    if (!isRemovableStatus(entry.status())) return entry;
    const Text* reason = nullptr;
    if (protection.isUnreadable()) {
        reason = &kProtectionUnreadable;
    } else if (protection.isProtected(entry.path()) || protection.isProtected(entry.path() + "/\x1f")) {
        // A child name no narrower pattern can name: only a pattern covering every child matches it.
        reason = &kOnProtectionList;
    } else {
        return entry;
    }
    const std::optional<CleanPreviewEntryTexts>& texts = entry.texts();
    // The bilingual note is preferred; a row that has only the single-language note gets that text
    // in both languages, so nothing it said is lost when the reason is put in front.
    std::optional<scan::LocalizedText> entryNote;
    if (texts && texts->note) entryNote = texts->note;
    else if (entry.note()) entryNote = sameInBoth(*entry.note());
    scan::LocalizedText note = entryNote ? joinNote({reason->both(), *entryNote}) : reason->both();
    // Section and message are carried over and only the note changes, so the reason also appears
    // after a switch of language. A row without texts stays without them.
    std::optional<CleanPreviewEntryTexts> kept;
    if (texts) kept = CleanPreviewEntryTexts{texts->section, note, texts->message};
    // The row is rebuilt under its old id, so whoever refers to it by id still finds it. Its
    // measured figures stay visible, but the Skipped status takes them out of the totals in
    // snapshot.
    return CleanPreviewEntry(entry.id(), entry.section(), entry.path(), currentOf(note), Status::Skipped,
                             entry.allocatedBytes(), entry.measuredItemCount(), entry.isCapacityPartial(),
                             entry.excludedDescendantPaths())
        .withTexts(std::move(kept));
}

// A removable row whose contents its cleanup would be refused for a reason known now (the user
// may not change the location: a folder another user owns, or a read-only one) is not offered:
// it is skipped and says why, as a row the protection list covers does. A row only a move to the
// Trash would refuse (its disk has no Trash for the user) stays removable and keeps that lock:
// the page shows it locked when the person's method is the Trash (CleanPreviewReport::onRoad).
CleanPreviewEntry underRemovalCheck(CleanPreviewEntry entry, const cleanup::RemovalPreCheck& check) {
    // Rows that underProtection has already skipped return here, so the protection reason is not
    // joined by a second one.
    if (!isRemovableStatus(entry.status())) return entry;
    const auto status = platform::lstatPath(entry.path());
    if (!status) return entry;  // nothing there to ask about: the cleanup tells it
    // A folder's clean takes its contents and leaves the folder, so the question is about the
    // contents; for a file or a link it is about the object itself.
    const cleanup::RoadRefusals refusals =
        status->isDirectory() ? check.contentsRefusals(entry.path()) : check.refusals(entry.path(), false);
    // A permanent refusal decides first, because it blocks the row whatever method is chosen.
    // Without one, a Trash refusal only adds a lock, and a row with neither is returned unchanged.
    if (!refusals.permanent) {
        if (!refusals.trash) return entry;
        return entry.withRoadLocks({.trash = refusals.trash->text(), .permanent = std::nullopt});
    }
    const cleanup::RemovalRefusal& refusal = *refusals.permanent;
    const std::optional<CleanPreviewEntryTexts>& texts = entry.texts();
    std::optional<scan::LocalizedText> entryNote;
    if (texts && texts->note) entryNote = texts->note;
    else if (entry.note()) entryNote = sameInBoth(*entry.note());
    // The refusal goes before the row's former note, in the form "reason · title · size".
    scan::LocalizedText note = entryNote ? joinNote({refusal.text(), *entryNote}) : refusal.text();
    std::optional<CleanPreviewEntryTexts> kept;
    if (texts) kept = CleanPreviewEntryTexts{texts->section, note, texts->message};
    return CleanPreviewEntry(entry.id(), entry.section(), entry.path(), currentOf(note), Status::Skipped,
                             entry.allocatedBytes(), entry.measuredItemCount(), entry.isCapacityPartial(),
                             entry.excludedDescendantPaths())
        .withTexts(std::move(kept))
        .withIdentity(entry.identity());
}

// A removable row is offered only for what its clean would take: what the clean's own rule
// (SmartCleanHeldBack, with the row's excluded paths and the protection list) finds below it.
// A row with nothing of its own (all it holds lies in nested rows, or what was counted is gone)
// gives no row; one whose every content stays because the user may not empty the folders that
// hold it is shown not removable with the pre-check's reason and the figures of what stays.
std::optional<CleanPreviewEntry> withOwnContent(CleanPreviewEntry entry, const cleanup::CleanupProtectionList& protection,
                                                const cleanup::RemovalPreCheck& check,
                                                const LocalCleanPreview::Measurement& measurement) {
    // Returning the entry keeps the row and returning nullopt drops it. Rows skipped by the two
    // earlier passes leave here, with the reason those passes gave them.
    if (!isRemovableStatus(entry.status())) return entry;
    const std::vector<std::string> excluded = entry.excludedDescendantPaths();
    std::vector<std::string> removable;
    // Only the removable half of the sorting is asked for; keptBelowLocations makes the same call
    // for the held half, so the preview's figures and its offers follow one rule.
    SmartCleanHeldBack{excluded, protection}.sortBelow(entry.path(), &removable, nullptr);
    if (isTrashSection(entry.section())) {
        // A Trash's own folders (files/, info/) are its frame: emptied, they hold nothing to clean.
        std::erase_if(removable, [](const std::string& path) {
            // Only a folder that can be listed and proves empty is taken out. A file, or a folder
            // whose listing fails, still counts as content, so the row is not lost through a
            // failed read.
            const auto stat = platform::lstatPath(path);
            if (!stat || !stat->isDirectory()) return false;
            const auto names = platform::listDirectoryNames(path);
            return names && names->empty();
        });
    }
    // One removable path is enough to offer the row, even if other folders below it stay; those
    // are already in its excluded paths.
    if (!removable.empty()) return entry;
    const auto staying = measurement.stayingFoldersByPath.find(entry.path());
    // Nothing removable and no staying folders means that whatever is left belongs to nested rows,
    // is kept, or is gone, so there is nothing to explain.
    if (staying == measurement.stayingFoldersByPath.end()) return std::nullopt;
    std::optional<cleanup::RemovalRefusal> refusal;
    // What stays whatever the road: folders the user may not empty.
    for (const std::string& folder : staying->second) {
        // The assignment in the condition is deliberate: it stores the answer and stops at the
        // first folder that is refused, whose reason then speaks for the whole row.
        if ((refusal = check.contentsRefusals(folder).permanent)) break;
    }
    if (!refusal) return std::nullopt;
    // at() finds its key because a removable row was built by measuredSummary from this same map,
    // under the same path. It would throw if this function were given another measurement than the
    // one behind the row.
    const auto& figures = measurement.summariesByPath.at(entry.path());
    // The bytes shown are those of the staying folders plus what the row had counted as its own,
    // since neither will go: 8192 staying and 4096 own give 12288. The sum saturates, and a row
    // without a size adds 0.
    const std::int64_t bytes = platform::saturatingAdd(figures.stayingBytes, entry.allocatedBytes().value_or(0));
    const std::int64_t items = figures.stayingItems;
    // A negative value cast to unsigned would show as an enormous size, hence the clamp to 0
    // before the cast.
    scan::LocalizedText note = joinNote({refusal->text(), sizeNoteTexts(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)),
                                                                       items, entry.isCapacityPartial())});
    std::optional<CleanPreviewEntryTexts> kept;
    if (entry.texts()) kept = CleanPreviewEntryTexts{entry.texts()->section, note, entry.texts()->message};
    return CleanPreviewEntry(entry.id(), entry.section(), entry.path(), currentOf(note), Status::Skipped, bytes, items,
                             entry.isCapacityPartial(), excluded)
        .withTexts(std::move(kept))
        .withIdentity(entry.identity());
}

// What the protection list keeps below the measured locations, found the way the cleanup
// finds what it leaves (wildcards, other letter cases, "FINDER_METADATA" and links
// included): each is measured apart so that no row counts it. A location the list covers whole
// is left out (its row is skipped), and so is everything when the list is unreadable.
std::vector<std::string> keptBelowLocations(const std::vector<std::string>& locations,
                                            const std::vector<std::string>& neverPlanned,
                                            const cleanup::CleanupProtectionList& protection) {
    std::vector<std::string> kept;
    if (protection.isUnreadable()) return kept;
    for (const std::string& location : locations) {
        if (protection.isProtected(location) || protection.isProtected(location + "/\x1f")) continue;
        // Rebuilds the excluded paths that a row for this location would have: the other locations
        // nested in it and the trees no cleanup may plan. What the list keeps inside a nested
        // location is found when the outer loop reaches that location.
        std::vector<std::string> excluded;
        for (const std::string& other : locations) {
            if (locationStrictlyContains(location, other)) excluded.push_back(other);
        }
        for (const std::string& tree : neverPlanned) {
            if (locationStrictlyContains(location, tree)) excluded.push_back(tree);
        }
        SmartCleanHeldBack{excluded, protection}.sortBelow(location, nullptr, &kept);
    }
    return kept;
}

// Takes what lies at each of `paths` off the figures of the measured location that holds it
// (the innermost one): entries kept below a row whose names cannot be handed to a measurement
// as a location of their own (they are not UTF-8), so that the row counts what its clean
// removes and nothing the clean keeps.
void takeOffHeldLocations(SmartCleanTraversalPlan::Result& result, const std::vector<std::string>& paths,
                          std::int64_t itemLimit, const scan::ScanCancellationToken* cancellation) {
    if (paths.empty()) return;
    // A second, separate walk over just these paths, without progress or a staying-folder test;
    // the caller's result already has its figures and is only corrected.
    const SmartCleanTraversalPlan apart(paths, itemLimit);
    const SmartCleanTraversalPlan::Result measured = apart.scan(cancellation, {});
    for (const auto& [path, summary] : measured.summariesByPath) {
        SmartCleanTraversalPlan::Summary* owner = nullptr;
        std::size_t ownerLength = 0;
        // Every location that contains path is one of its ancestors, so the longest one is the
        // deepest. If /h/a and /h/a/b both hold /h/a/b/x, the figures come off /h/a/b, which is
        // where the walk had counted them.
        for (auto& [location, figures] : result.summariesByPath) {
            if (location.size() >= ownerLength && locationStrictlyContains(location, path)) {
                owner = &figures;
                ownerLength = location.size();
            }
        }
        if (owner == nullptr) continue;
        // A folder measured as a location does not count itself; the row counted it.
        const auto own = platform::lstatPath(path);
        // For a kept folder holding 4 items 5 are taken off, the extra one being the folder
        // itself; a kept file takes off only its own count.
        const std::int64_t items = summary.itemCount + (own && own->isDirectory() ? 1 : 0);
        // The two walks happen at different moments, and a kept entry may have grown in between,
        // so the differences are held at 0 instead of going negative.
        owner->allocatedBytes = std::max<std::int64_t>(owner->allocatedBytes - summary.allocatedBytes, 0);
        owner->itemCount = std::max<std::int64_t>(owner->itemCount - items, 0);
        // If the kept entry could not be measured fully, the amount taken off is itself uncertain.
        // Raising the inaccessible count makes measuredSummary mark the row as approximate.
        if (!summary.isComplete()) owner->inaccessibleItemCount = platform::saturatingAdd<std::int64_t>(owner->inaccessibleItemCount, 1);
    }
}

// Each application name is first translated by the layout into the process names used there, and
// one match is enough. An empty list of applications is never running.
bool isAnyRunning(const std::vector<std::string_view>& applications, const RunningProcessNames& running,
                  const platform::HomeLayout& layout) {
    return std::any_of(applications.begin(), applications.end(), [&](std::string_view application) {
        const std::vector<std::string> names = layout.processNames(application);
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return running.contains(name); });
    });
}

// Tells one layout from another for the preview cache: the same home in two layouts is two previews.
std::string layoutKey(const platform::HomeLayout& layout) {
    // The separators keep neighbouring parts from running together: without them "ab" followed by
    // "c" would give the same key as "a" followed by "bc". The two different characters also tell
    // a designed path from the places it maps to.
    std::string key = layout.home();
    for (const auto& mapping : layout.mappings()) {
        key += '\x1f' + mapping.designed;
        for (const std::string& place : mapping.places) key += '\x1e' + place;
    }
    return key;
}

// homePath holds the whole result of layoutKey, and runningAppsKey also carries the trash and the
// protection patterns, so both must match before the report is reused. capturedAt is the moment
// before measuring began.
struct PreviewCacheEntry {
    std::string homePath;
    std::string runningAppsKey;
    Clock::time_point capturedAt;
    CleanPreviewReport report;
};

// Being local to a function, the mutex exists from its first use, whatever the order in which
// other globals are initialised. It must be held for each access to previewCache.
std::mutex& previewCacheLock() {
    static std::mutex lock;
    return lock;
}

// There is a single slot: storing a report for another layout or another set of applications
// replaces the one before.
std::optional<PreviewCacheEntry>& previewCache() {
    static std::optional<PreviewCacheEntry> cache;
    return cache;
}

// Because the set is sorted, the same applications give the same key however they were collected.
// An empty set gives an empty key.
std::string runningAppsKey(const RunningProcessNames& running) {
    std::string key;
    bool first = true;
    for (const std::string& name : running) {  // the set is sorted by plain byte order
        if (!first) key += '\x1e';
        key += name;
        first = false;
    }
    return key;
}

// An empty list alone could be read as "nothing to clean"; the missing byte total and the partial
// flag set to true tell the two apart.
CleanPreviewReport cancelledReport() {
    return CleanPreviewReport({}, Clock::now(), scan::AppLocalization::currentText("预览已取消", "Preview cancelled"),
                              scan::AggregateReclaimable::unavailable(), std::nullopt, true);
}


}  // namespace

// The returned function captures nothing and may be kept. It answers nullopt when there is no
// payload, which measureLocations takes as the signal to walk the folders itself.
LocalCleanPreview::WorkerRun LocalCleanPreview::nativeWorkerRun() {
    return [](const nlohmann::json& operation, const scan::ScanCancellationToken* cancellation,
              const std::function<void(std::int64_t)>& onProgress) -> std::optional<std::string> {
        workerclient::CancellationProbe probe;
        // The probe keeps the bare pointer, so the token must live until the run returns. Without
        // a token the probe stays empty.
        if (cancellation != nullptr) probe = [cancellation] { return cancellation->isCancelled(); };
        return workerclient::NativeWorkerSnapshotBridge::runOperation(operation, "summaries",
                                                                      workerclient::currentEnvironment(), probe,
                                                                      onProgress);
    };
}

std::vector<std::string> LocalCleanPreview::catalogueLocations(const platform::HomeLayout& layout,
                                                               const std::optional<std::string>& freedesktopTrash) {
    // Passing the process names of every target as if they were running makes traversalLocations
    // include every location that depends on a running application. The result does not change
    // with what is open at the moment, which is what the removal pre-check needs for its roots.
    RunningProcessNames everyone;
    for (const CleanupCacheTarget& target : CleanupCacheCatalog::allTargets()) {
        everyone.insert(target.processNames.begin(), target.processNames.end());
    }
    return traversalLocations(layout, everyone, freedesktopTrash);
}

// The trash is taken as given, without being standardised or compared with the Trash places of the
// layout.
std::vector<std::string> LocalCleanPreview::catalogueTrashLocations(const platform::HomeLayout& layout,
                                                                    const std::optional<std::string>& freedesktopTrash) {
    std::vector<std::string> locations = layout.locate(kTrashRelativePath);
    if (freedesktopTrash) locations.push_back(*freedesktopTrash);
    return locations;
}

// Lists the locations that get figures of their own. The builders look their figures up by exact
// path, so a location they use that is absent here is never measured and gives no row.
std::vector<std::string> LocalCleanPreview::traversalLocations(const platform::HomeLayout& layout,
                                                               const RunningProcessNames& running,
                                                               const std::optional<std::string>& freedesktopTrash) {
    std::vector<std::string> locations;
    const auto addRelative = [&](std::string_view relative) {
        for (std::string& place : layout.locate(relative)) locations.push_back(std::move(place));
    };
    for (const auto& location : userEssentialLocations()) addRelative(location.relativePath);
    for (const auto& browser : browsers()) {
        for (std::string_view relative : browser.relativePaths) addRelative(relative);
    }
    for (const auto& location : developerLocations()) addRelative(location.relativePath);
    for (const auto& location : diagnosticLocations()) addRelative(location.relativePath);
    addRelative(kTrashRelativePath);
    // AI and editor caches are added whether or not their application runs, since
    // aiEditorCacheEntries needs the figures in both cases. The caches in the next loop depend on
    // the running set.
    for (std::string& url : CleanupCacheCatalog::urls(layout, CleanupCacheTarget::Kind::AiEditor)) {
        locations.push_back(std::move(url));
    }
    for (std::string& url : CleanupCacheCatalog::runningSensitiveURLs(layout, running)) {
        locations.push_back(std::move(url));
    }
    if (freedesktopTrash) locations.push_back(*freedesktopTrash);

    // The set only detects repeats, while the vector keeps the order of first appearance. insert
    // stores a copy, so the string can still be moved afterwards. The comparison is by exact text,
    // so two spellings of one path would both remain.
    std::set<std::string> seen;
    std::vector<std::string> unique;
    for (std::string& location : locations) {
        if (seen.insert(location).second) unique.push_back(std::move(location));
    }
    return unique;
}

// Walks from the home down to the parent of the location and requires each folder on the way to be
// a real directory. lstat does not follow links, so a link in the middle fails the test; otherwise
// a clean could be led out of the home.
bool LocalCleanPreview::isReachableWithoutLinks(std::string_view home, std::string_view location) {
    const std::string root = standardizedLocation(home);
    const std::string path = standardizedLocation(location);
    // A location outside the home is refused, whatever it is. The home itself passes without any
    // further test, since the loop then has nothing to look at.
    if (root.empty() || path.empty() || !locationContains(root, path)) return false;
    // next is the index where the first name below the home starts. For the home /h/u and the
    // location /h/u/a/b/c it is 5; the loop tests /h/u/a and /h/u/a/b and stops at c. The root "/"
    // already ends in its slash, hence 1.
    std::size_t next = root == "/" ? 1 : root.size() + 1;
    while (next < path.size()) {
        const std::size_t slash = path.find('/', next);
        if (slash == std::string::npos) break;  // the location itself is checked by its caller
        const auto stat = platform::lstatPath(std::string_view(path).substr(0, slash));
        if (!stat || !stat->isDirectory()) return false;
        next = slash + 1;
    }
    return true;
}

// Gives the figures for one location, or nothing if it should have no row. The file system is
// asked again here, after the walk, so a location that has vanished or become a link since then is
// dropped even though figures for it exist.
std::optional<LocalCleanPreview::CleanSummary> LocalCleanPreview::measuredSummary(
    std::string_view home, const std::string& location, const SmartCleanTraversalPlan::Result& measurement) {
    if (!platform::pathExistsFollowingLinks(location)) return std::nullopt;
    const auto own = platform::lstatPath(location);
    // A location that is itself a link is refused: its contents lie elsewhere and are not this
    // row's to clean.
    if (!own || own->isSymbolicLink()) return std::nullopt;
    if (!isReachableWithoutLinks(home, location)) return std::nullopt;
    const auto found = measurement.summariesByPath.find(location);
    if (found == measurement.summariesByPath.end()) return std::nullopt;
    const auto& summary = found->second;
    // Unknown (0, 0) when no walk measured the location itself: it is never confirmed.
    const scan::WalkedObject walked(summary.walkedAs, std::nullopt, std::nullopt);
    // The figures are approximate if the walk stopped at its limit or met something it could not
    // read. The identity is worked out from the start of the walk and the object the walk saw, so
    // that a row can be tied to what was actually measured.
    return CleanSummary{summary.bytes(), summary.itemCount, summary.isTruncated || summary.inaccessibleItemCount != 0,
                        scan::identitySinceWalk(location, measurement.walkStart, walked), summary.stayingItems};
}

// The one-language form of the text that rows carry in both languages.
std::string LocalCleanPreview::sizeNote(std::uint64_t bytes, std::int64_t items, bool isApproximate) {
    return currentOf(sizeNoteTexts(bytes, items, isApproximate));
}

LocalCleanPreview::Entries LocalCleanPreview::userEssentialEntries(const platform::HomeLayout& layout,
                                                                   const Measurement& measurement) {
    Entries entries;
    plainEntries(entries, kUserEssentials, userEssentialLocations(), layout, measurement);
    return entries;
}

LocalCleanPreview::Entries LocalCleanPreview::browserEntries(const platform::HomeLayout& layout, const Measurement& measurement,
                                                             const RunningProcessNames& running) {
    Entries entries;
    const scan::LocalizedText section = kBrowsers.both();
    for (const Browser& browser : browsers()) {
        // The paths are collected before any row is made, because the running check is for the
        // browser as a whole and decides between one row for all and one row each.
        std::vector<std::pair<std::string, CleanSummary>> measured;
        for (std::string_view relative : browser.relativePaths) {
            for (std::string& path : layout.locate(relative)) {
                if (auto summary = measuredSummary(layout.home(), path, measurement)) {
                    measured.emplace_back(std::move(path), *summary);
                }
            }
        }
        if (measured.empty()) continue;
        // Caches of an open browser are not offered. Their sizes are still shown, added up in one
        // skipped row.
        if (isAnyRunning(browser.processNames, running, layout)) {
            std::vector<CleanSummary> summaries;
            for (const auto& [path, summary] : measured) summaries.push_back(summary);
            entries.push_back(runningEntry(section, browser.name, summaries));
            continue;
        }
        // Empty locations are not filtered out here; withOwnContent later drops a row that has
        // neither removable content nor staying folders.
        for (const auto& [path, summary] : measured) {
            entries.push_back(locationEntry(section, path, sizeNoteTexts(summary.bytes, summary.items, summary.isApproximate),
                                            Status::Cleanable, summary, measurement));
        }
    }
    return entries;
}

LocalCleanPreview::Entries LocalCleanPreview::developerToolEntries(const platform::HomeLayout& layout,
                                                                   const Measurement& measurement) {
    Entries entries;
    plainEntries(entries, kDeveloperTools, developerLocations(), layout, measurement);
    return entries;
}

LocalCleanPreview::Entries LocalCleanPreview::aiEditorCacheEntries(const platform::HomeLayout& layout,
                                                                   const Measurement& measurement,
                                                                   const RunningProcessNames& running) {
    Entries entries;
    const scan::LocalizedText section = kAiEditorCaches.both();
    for (const CleanupCacheTarget& target : CleanupCacheCatalog::aiEditorTargets()) {
        std::vector<std::pair<std::string, CleanSummary>> measured;
        for (std::string& path : target.urls(layout)) {
            // The same steps as in browserEntries: collect first, then choose one skipped row for
            // a running target or one row for each location.
            if (auto summary = measuredSummary(layout.home(), path, measurement)) {
                measured.emplace_back(std::move(path), *summary);
            }
        }
        if (measured.empty()) continue;
        if (target.isRunning(running, layout)) {
            std::vector<CleanSummary> summaries;
            for (const auto& [path, summary] : measured) summaries.push_back(summary);
            entries.push_back(runningEntry(section, target.displayName, summaries));
            continue;
        }
        for (const auto& [path, summary] : measured) {
            if (summary.bytes == 0 && summary.items <= 0) continue;
            // The display name is put before the size, because the section covers many tools and
            // the path alone may not tell which one owns the cache.
            entries.push_back(locationEntry(
                section, path,
                joinNote({sameInBoth(target.displayName),
                          sizeNoteTexts(summary.bytes, summary.items, summary.isApproximate)}),
                Status::Cleanable, summary, measurement));
        }
    }
    return entries;
}

LocalCleanPreview::Entries LocalCleanPreview::runningAppCacheEntries(const platform::HomeLayout& layout,
                                                                     const Measurement& measurement,
                                                                     const RunningProcessNames& running) {
    Entries entries;
    const scan::LocalizedText section = kRunningApps.both();
    for (const CleanupCacheTarget& target : CleanupCacheCatalog::runningAppTargets()) {
        // A target that is not running gets no row, so this section consists of skipped rows only.
        // For a running one, its caches are measured as locations of their own and so stay out of
        // the offered row that would otherwise contain them.
        if (!target.isRunning(running, layout)) continue;
        std::vector<CleanSummary> measured;
        for (const std::string& path : target.urls(layout)) {
            if (auto summary = measuredSummary(layout.home(), path, measurement)) {
                measured.push_back(*summary);
            }
        }
        if (!measured.empty()) entries.push_back(runningEntry(section, target.displayName, measured));
    }
    return entries;
}

LocalCleanPreview::Entries LocalCleanPreview::diagnosticEntries(const platform::HomeLayout& layout,
                                                                const Measurement& measurement) {
    Entries entries;
    plainEntries(entries, kDiagnostics, diagnosticLocations(), layout, measurement);
    return entries;
}

LocalCleanPreview::Entries LocalCleanPreview::trashEntries(const platform::HomeLayout& layout, const Measurement& measurement,
                                                           const std::optional<std::string>& freedesktopTrash) {
    Entries entries;
    // The layout's Trash goes through the same path as the other tables, as a table of one entry.
    plainEntries(entries, kTrash, {PlainLocation(kUserTrashTitle, kTrashRelativePath)}, layout, measurement);
    // The freedesktop trash is an absolute path and not part of the layout, so it is handled
    // apart. It is standardised because measureLocations recorded its figures under that spelling,
    // and a different one would not be found.
    if (freedesktopTrash) {
        const std::string path = standardizedLocation(*freedesktopTrash);
        const auto summary = measuredSummary(layout.home(), path, measurement);
        if (summary && !isEmptyMeasurement(*summary)) {
            entries.push_back(locationEntry(
                kTrash.both(), path,
                joinNote({kUserTrashTitle.both(), sizeNoteTexts(summary->bytes, summary->items, summary->isApproximate)}),
                Status::Cleanable, *summary, measurement));
        }
    }
    return entries;
}

// Reads the protection list itself. snapshot calls the other overload with the list it has already
// read, so that its cache key, its figures and its rows all rest on the same list.
SmartCleanTraversalPlan::Result LocalCleanPreview::measureLocations(const Options& options,
                                                                    const RunningProcessNames& running) {
    const platform::HomeLayout layout = options.layout ? *options.layout : platform::HomeLayout::forHome(options.home);
    return measureLocations(options, running, cleanup::CleanupProtectionList::current(layout.home(), layout));
}

SmartCleanTraversalPlan::Result LocalCleanPreview::measureLocations(const Options& options,
                                                                    const RunningProcessNames& running,
                                                                    const cleanup::CleanupProtectionList& protection) {
    const platform::HomeLayout layout = options.layout ? *options.layout : platform::HomeLayout::forHome(options.home);
    std::optional<std::string> trash;
    if (options.freedesktopTrash) trash = standardizedLocation(*options.freedesktopTrash);
    // The trees no cleanup may plan (the application's own caches and data, private folders)
    // are measured on their own where a location holds them: they are never part of a row's
    // bytes, and each row lists them with its excluded paths.
    std::vector<std::string> locations = traversalLocations(layout, running, trash);
    const platform::ProtectedLocations neverPlanned = platform::ProtectedLocations::forUser(
        platform::ProtectedLocations::foldersForHome(layout.home(), platform::processEnvironment()));
    // Remembers how many entries are true locations, because kept trees are appended to the same
    // vector below. The containment test must look at the locations only, not at trees added a
    // moment ago.
    const std::size_t measuredCount = locations.size();
    std::vector<std::string> keptTrees = neverPlanned.trees;
    for (std::string& kept : protectedTrees(protection.matchedPatterns(), layout.home())) keptTrees.push_back(std::move(kept));
    std::vector<std::string> unnamed;  // kept entries whose names are not UTF-8: taken off below
    // The worker receives its paths as JSON, which nlohmann::json by default refuses to write from
    // text that is not UTF-8. Such names go to the second list and are subtracted afterwards by
    // takeOffHeldLocations.
    for (std::string& kept : keptBelowLocations(locations, neverPlanned.trees, protection)) {
        (platform::isValidUtf8(kept) ? keptTrees : unnamed).push_back(std::move(kept));
    }
    for (const std::string& kept : keptTrees) {
        // A kept tree outside all locations changes no row and would only cost a walk, so it is
        // left out. begin() is taken afresh in each round, since the push_back below can
        // reallocate the vector.
        const bool inside = std::any_of(locations.begin(), locations.begin() + static_cast<std::ptrdiff_t>(measuredCount),
                                        [&](const std::string& location) { return locationStrictlyContains(location, kept); });
        if (inside && std::find(locations.begin(), locations.end(), kept) == locations.end()) locations.push_back(kept);
    }
    // The plan divides the locations into roots, so that what is nested in another location is
    // counted once, under its own root.
    const SmartCleanTraversalPlan plan(locations, kItemLimit);
    const auto report = [&](const scan::ScanProgress& progress) {
        if (options.onProgress) options.onProgress(progress);
    };

    // The folders inside a location that the user may not empty stay whatever its clean does:
    // the one pre-check is asked of each folder the walk meets, and what it refuses is counted
    // apart from the row.
    const cleanup::RemovalPreCheck removal(catalogueLocations(layout, trash), options.removalPermission);
    const auto stays = [&removal](const std::string& folder) { return removal.contentsRefusals(folder).permanent.has_value(); };

    // The worker is tried first. If there is no payload, or one that cannot be decoded, control
    // falls through to plan.scan at the end, which fills the same kind of result.
    if (options.preferNativeScanner && !isCancelled(options.cancellation)) {
        // Before the worker reads anything: the locations it measured are held to it.
        const scan::WalkStart walkStart = scan::WalkStart::now();
        nlohmann::json paths = nlohmann::json::array();
        for (const auto& root : plan.partition().roots()) paths.push_back(root.path);
        if (!paths.empty()) {
            // The worker gets the plan's own roots and the same item limit, so that its figures
            // can be matched to the partition and compared with an in-process walk.
            const nlohmann::json operation{
                {"kind", "summaries"}, {"paths", paths}, {"itemLimit", kItemLimit}, {"partition", true},
                {"stayingFolders", true}};
            const WorkerRun worker = options.worker ? options.worker : nativeWorkerRun();
            // The worker reports only a running count of items, so the byte fields stay 0 until
            // its answer arrives. A negative count is raised to 0.
            const auto relay = [&](std::int64_t scanned) {
                const std::int64_t n = std::max<std::int64_t>(scanned, 0);
                report(scan::ScanProgress(n, n, 0, 0, false, false));
            };
            const auto payload = worker(operation, options.cancellation, relay);
            // A missing payload is turned into an error, so the single test below covers both no
            // answer and an unreadable one.
            const auto decoded = payload ? workerclient::decodeSummaryReport(*payload)
                                         : platform::Result<workerclient::NativeSummaryReport>(
                                               platform::Error::make("summaries", "no payload", ""));
            if (decoded) {
                SmartCleanTraversalPlan::Result result;
                result.walkStart = walkStart;
                std::int64_t byteTotal = 0;
                for (const auto& record : decoded->summaries) {
                    // A repeated path in the answer: the later record wins.
                    result.summariesByPath[record.path] = SmartCleanTraversalPlan::Summary{
                        std::max<std::int64_t>(record.bytes, 0), record.items,
                        record.inaccessibleItemCount.value_or(0), record.truncated.value_or(false),
                        record.walkedAs, std::max<std::int64_t>(record.stayingBytes, 0),
                        std::max<std::int64_t>(record.stayingItems, 0)};
                    // The worker answers for its user; the pre-check is asked of each folder it
                    // met, and only what it refuses stays out of the row's clean.
                    std::vector<std::string> staying;
                    for (const std::string& folder : record.stayingFolders) {
                        if (stays(folder)) staying.push_back(folder);
                    }
                    if (staying.empty()) {
                        // An earlier record for the same path may have left a list here. Erasing
                        // it keeps the folders in step with the summary that has just been
                        // replaced.
                        result.stayingFoldersByPath.erase(record.path);
                    } else {
                        result.stayingFoldersByPath[record.path] = std::move(staying);
                    }
                }
                // The totals come from the map and not from the records, so a path that was
                // repeated in the answer is counted once.
                for (const auto& [path, summary] : result.summariesByPath) {
                    result.scannedItems += summary.itemCount;
                    byteTotal = platform::saturatingAdd(byteTotal, summary.allocatedBytes);
                }
                for (const auto& root : plan.partition().roots()) {
                    // The excluded paths are taken from the local partition, the one whose roots
                    // were sent to the worker, so they need not come back in its answer.
                    result.excludedDescendantsByPath[root.path] = plan.partition().excludedDescendants(root.ownershipID);
                }
                report(scan::ScanProgress(result.scannedItems, result.scannedItems, byteTotal, byteTotal, false, false));
                // A decoded answer counts as a finished measurement. snapshot asks the token
                // itself whether the run was cancelled in the meantime.
                result.isCancelled = false;
                takeOffHeldLocations(result, unnamed, kItemLimit, options.cancellation);
                return result;
            }
        }
    }
    SmartCleanTraversalPlan::Result result = plan.scan(options.cancellation, report, stays);
    // Both ways of measuring end with this correction, so a row's figures mean the same whichever
    // of them ran.
    takeOffHeldLocations(result, unnamed, kItemLimit, options.cancellation);
    return result;
}

CleanPreviewReport LocalCleanPreview::snapshot(const Options& options) {
    const platform::HomeLayout layout = options.layout ? *options.layout : platform::HomeLayout::forHome(options.home);
    const std::string homePath = layoutKey(layout);
    // An explicit set wins, then a source supplied by the caller, and only without either is the
    // system asked. The set is read once, so the key, the measurement and the rows agree on what
    // is running.
    const RunningProcessNames running = options.runningApps ? *options.runningApps
                                        : options.runningApplications != nullptr
                                            ? options.runningApplications->runningProcessNames()
                                            : systemRunningApplications().runningProcessNames();
    std::string key = runningAppsKey(running);
    std::optional<std::string> trash;
    if (options.freedesktopTrash) {
        trash = standardizedLocation(*options.freedesktopTrash);
        key += '\x1d' + *trash;  // a different trash is a different preview
    }
    // The user's list as the cleanup reads it: for the run's layout, so that its Mac-like
    // patterns protect the data where this layout keeps it. A changed list (or one that can no
    // longer be read) is a different preview too.
    const cleanup::CleanupProtectionList protection = cleanup::CleanupProtectionList::current(layout.home(), layout);
    // The mark is added separately because the patterns alone might not show that the list could
    // not be read, and a report made under that condition must not be reused once it can be.
    if (protection.isUnreadable()) key += "\x1e\x1f";
    for (const std::string& pattern : protection.matchedPatterns()) key += '\x1e' + pattern;
    // Taken before measuring, so the age of a cached report counts from the state of the disk it
    // describes and not from the end of a long walk.
    const Clock::time_point capturedAt = Clock::now();
    const scan::ScanCancellationToken* token = options.cancellation;

    // The cache is read only for a caller without a token; one that passes a token gets a fresh
    // measurement, which is still stored below for others. Reading and storing both require
    // preferNativeScanner, so a run asked to avoid the worker neither takes nor leaves a cached
    // report.
    if (token == nullptr) {
        const std::lock_guard lock(previewCacheLock());
        const auto& cache = previewCache();
        if (options.preferNativeScanner && cache && cache->homePath == homePath && cache->runningAppsKey == key &&
            capturedAt - cache->capturedAt < kCacheLifetime) {
            return cache->report;
        }
    } else if (token->isCancelled()) {
        // Even a run cancelled before it began sends one last progress event, so a listener
        // waiting for the end is released.
        if (options.onProgress) options.onProgress(scan::ScanProgress(0, 0, 0, 0, false, true));
        return cancelledReport();
    }

    // Works on a copy with home, layout and trash already resolved, so that measureLocations uses
    // the very paths under which the builders will look up the figures.
    Options measuring = options;
    measuring.home = layout.home();
    measuring.layout = layout;
    measuring.freedesktopTrash = trash;
    measuring.onProgress = [&options](const scan::ScanProgress& progress) {
        // End events from the measurement are held back, because rows are still to be built after
        // it; the listener gets its one final event at the bottom of this method.
        if (options.onProgress && !progress.isComplete() && !progress.isCancelled()) options.onProgress(progress);
    };
    const Measurement measurement = measureLocations(measuring, running, protection);

    Entries entries;
    // The order of the groups is the order of the sections in the report. Keeping them as
    // functions lets the loop below check for cancellation between one and the next.
    const std::vector<std::function<Entries()>> groups{
        [&] { return userEssentialEntries(layout, measurement); },
        [&] { return browserEntries(layout, measurement, running); },
        [&] { return developerToolEntries(layout, measurement); },
        [&] { return aiEditorCacheEntries(layout, measurement, running); },
        [&] { return runningAppCacheEntries(layout, measurement, running); },
        [&] { return diagnosticEntries(layout, measurement); },
        [&] { return trashEntries(layout, measurement, trash); },
    };
    for (const auto& group : groups) {
        if (isCancelled(token)) break;
        Entries more = group();
        entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }

    // The three passes depend on their order. Each one leaves rows that are no longer removable
    // alone, so the protection list has the first say on the reason, the pre-check comes second,
    // and withOwnContent looks below only those rows that could still be cleaned.
    for (CleanPreviewEntry& entry : entries) entry = underProtection(std::move(entry), protection);
    // The question the cleanup asks first: its locations are the roots it removes in; both roads
    // are asked, the Trash's with the disks' Trash.
    const cleanup::RemovalPreCheck removal(
        catalogueLocations(layout, trash), options.removalPermission,
        options.trashPresence ? options.trashPresence : cleanup::RemovalPreCheck::systemTrashPresence(layout.home()));
    for (CleanPreviewEntry& entry : entries) entry = underRemovalCheck(std::move(entry), removal);
    Entries offered;
    offered.reserve(entries.size());
    for (CleanPreviewEntry& entry : entries) {
        // Rows answered with nullopt are left out, and the others keep their order.
        if (auto kept = withOwnContent(std::move(entry), protection, removal, measurement)) offered.push_back(std::move(*kept));
    }
    entries = std::move(offered);

    // Only Cleanable rows are added up. Rows for review and skipped ones are listed in the report
    // but promise no space, and their sections do not count as categories.
    std::int64_t byteTotal = 0;
    bool overflowed = false;
    std::int64_t itemTotal = 0;
    std::int64_t cleanableCount = 0;
    bool partialRow = false;
    std::set<std::string> sections;
    for (const CleanPreviewEntry& entry : entries) {
        if (entry.status() != Status::Cleanable) continue;
        ++cleanableCount;
        sections.insert(entry.section());
        if (entry.allocatedBytes()) {
            // The builtin returns true on overflow instead of running into undefined behaviour.
            // Once that happens the sum means nothing, so adding stops for good, the shown size
            // becomes 0 and the report carries no byte total.
            if (!overflowed && __builtin_add_overflow(byteTotal, *entry.allocatedBytes(), &byteTotal)) overflowed = true;
        } else {
            // A row without a size adds nothing, so the sum can only be a lower bound and the
            // report must say so.
            partialRow = true;
        }
        if (entry.measuredItemCount()) itemTotal += *entry.measuredItemCount();
        partialRow = partialRow || entry.isCapacityPartial();
    }
    const std::int64_t shownBytes = overflowed ? 0 : std::max<std::int64_t>(byteTotal, 0);
    const bool cancelledNow = isCancelled(token);
    // Any single source of doubt makes the whole report partial: an incomplete row, an overflow,
    // gaps noted by the measurement, or a cancellation that may have left out whole groups.
    const bool partial = partialRow || overflowed || measurement.hasPartialCapacityEvidence() || cancelledNow;
    const std::string b = scan::SizeText::bytes(shownBytes);
    const std::string n = std::to_string(itemTotal);
    const std::string c = std::to_string(sections.size());
    std::string summary =
        partial ? scan::AppLocalization::currentText("已统计磁盘占用：" + b + "+ | 项目：" + n + "+ | 分类：" + c,
                                                     "Disk usage counted: " + b + "+ | Items: " + n +
                                                         "+ | Categories: " + c)
                : scan::AppLocalization::currentText("磁盘占用：" + b + " | 项目：" + n + " | 分类：" + c,
                                                     "Disk usage: " + b + " | Items: " + n + " | Categories: " + c);
    // entries is moved away here, so everything computed from the rows has to come before.
    // Complete figures are passed on as an upper bound of what can be reclaimed; partial ones give
    // no such promise.
    CleanPreviewReport report(std::move(entries), Clock::now(), std::move(summary),
                              partial ? scan::AggregateReclaimable::unavailable()
                                      : scan::AggregateReclaimable::upperBound(shownBytes),
                              overflowed ? std::nullopt : std::optional(shownBytes), partial, protection.isUnreadable());

    // A cancelled run may lack whole sections and must not be served to later callers as the full
    // preview.
    if (options.preferNativeScanner && !cancelledNow) {
        const std::lock_guard lock(previewCacheLock());
        previewCache() = PreviewCacheEntry{homePath, key, capturedAt, report};
    }
    if (options.onProgress) {
        // Sent after the lock has been released, so the callback may itself call snapshot or
        // invalidateCache without blocking on the mutex. The event says either complete or
        // cancelled, never both.
        options.onProgress(scan::ScanProgress(std::max<std::int64_t>(measurement.scannedItems, 0), cleanableCount,
                                              shownBytes, shownBytes, !cancelledNow, cancelledNow));
    }
    return report;
}

// Makes the next snapshot measure again, where it could otherwise return the stored report until
// kCacheLifetime has passed.
void LocalCleanPreview::invalidateCache() {
    const std::lock_guard lock(previewCacheLock());
    previewCache().reset();
}

CleanPreviewReport CleanPreviewService::snapshot(LocalCleanPreview::Options options,
                                                std::shared_ptr<const scan::ScanCancellationToken> cancellation) {
    // Options holds a bare pointer, and the shared pointer parameter keeps the token alive until
    // this call returns. A token already set in options is replaced, even by null, and null allows
    // the cached report to be used.
    options.cancellation = cancellation.get();
    return LocalCleanPreview::snapshot(options);
}

CleanPreviewReport CleanPreviewService::snapshot(std::shared_ptr<const scan::ScanCancellationToken> cancellation,
                                                LocalCleanPreview::ProgressCallback onProgress) {
    LocalCleanPreview::Options options;
    options.onProgress = std::move(onProgress);
    const auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    // The folders come from the process environment, and the layout and the trash below depend on
    // them, so this is settled before anything is measured.
    if (!folders) {
        // Without a home folder there is nothing to look at; the answer is an empty, partial report.
        return CleanPreviewReport({}, std::chrono::system_clock::now(), std::nullopt,
                                  scan::AggregateReclaimable::unavailable(), std::nullopt, true);
    }
    options.home = folders->home;
    // If no layout can be made for this machine, options.layout stays empty and snapshot falls
    // back to HomeLayout::forHome with the home set above.
    if (auto layout = platform::HomeLayout::forThisMachine(platform::processEnvironment())) {
        options.layout = std::move(layout).value();
    }
    // The freedesktop trash specification places the user's trash in a folder named Trash below
    // the data home.
    options.freedesktopTrash = folders->dataHome + "/Trash";
    return snapshot(std::move(options), std::move(cancellation));
}

}  // namespace sorvi::previews
