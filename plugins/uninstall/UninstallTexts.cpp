/*
 * Turns an uninstall preview, the current selection and the outcome of a removal into the Chinese
 * or English text and the symbol names shown to the user. The methods keep no changing state:
 * language, current time and data come in as arguments, and fixed texts are function-local statics
 * handed out by reference, so calls need no order. The summary, selection and confirmation lines
 * share one route for sizes, removalSizeText, which falls back to a partial figure when an item's
 * size is unknown. Receipt reasons arrive as stored English text and are matched back to a known
 * reason before they are translated.
 */
#include "plugins/uninstall/UninstallTexts.h"

#include <algorithm>
#include <set>

#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/ListSeparator.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/SizeText.h"
#include "platform/LinuxApplications.h"
#include "plugins/uninstall/UninstallSystemCalls.h"
#include "ui-kit/rules/CapacityTexts.h"

namespace sorvi::uninstall {

using scan::EnglishCount;

namespace {

using apppreviews::AppLifecycleKind;

bool isEnglish(AppResolvedLanguage language) { return language == AppResolvedLanguage::English; }

// Both strings are built before the choice is made, so arguments passed here should be free of
// side effects.
std::string pick(AppResolvedLanguage language, const std::string& zh, const std::string& en) {
    return isEnglish(language) ? en : zh;
}

// The allocated value of `capacity` when it is known (exact or estimated) and not negative.
std::optional<std::int64_t> knownAllocated(const scan::CapacitySummary& capacity) {
    const auto value = capacity.allocated.value();
    // A negative figure is treated like a missing one, which keeps it out of the "at least" texts
    // that depend on this result.
    if (!value || *value < 0) return std::nullopt;
    return value;
}

// The current moment comes from the caller rather than from the clock, so rows formatted with one
// `now` agree with each other. The language is mapped because the formatter takes a preference,
// not a resolved language.
std::string relative(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now,
                     AppResolvedLanguage language) {
    return scan::AppDateFormatting::relativeTime(
        date, now, scan::RelativeUnitsStyle::Short,
        isEnglish(language) ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese, {});
}

// The items a removal of `entries` takes: the allowed ones, each path once.
std::vector<scan::ScanItem> removableItems(const std::vector<const UninstallPreviewEntry*>& entries) {
    std::vector<scan::ScanItem> items;
    // Two entries can list the same path. With entries holding x, y and y, z the result is x, y,
    // z: the first copy of y is kept, and the order of entries and items is preserved.
    std::set<std::string> seen;
    for (const auto* entry : entries) {
        for (const auto& item : entry->scanItems) {
            // Items with another disposition will not be removed, so counting them would overstate
            // what the removal takes.
            if (item.deletionDisposition().kind() != scan::DeletionDisposition::Kind::Allowed) continue;
            if (seen.insert(item.path()).second) items.push_back(item);
        }
    }
    return items;
}

// The size of a removal of `entries`. When every item's size is known: the capacity's own text
// (`capacity`, `partial`). Otherwise what is known, shown as such: the disk usage of the items
// whose size was read (and what of it can be reclaimed), and how many items of unknown size
// are left out of that figure.
std::string removalSizeText(const std::vector<const UninstallPreviewEntry*>& entries,
                            const scan::CapacitySummary& capacity, bool partial, AppResolvedLanguage language) {
    const std::vector<scan::ScanItem> items = removableItems(entries);
    // Both measures must be present for the plain capacity text. An empty list also counts as all
    // known, so a choice with nothing removable still gets the text of the capacity passed in.
    const bool allKnown = std::all_of(items.begin(), items.end(), [](const scan::ScanItem& item) {
        return item.allocatedBytes().bytes().has_value() && item.logicalBytes().bytes().has_value();
    });
    if (allKnown) return UninstallTexts::capacityText(capacity, partial, language);
    std::vector<scan::ScanItem> known;
    std::size_t unknown = 0;
    for (const auto& item : items) {
        // This split asks only for the allocated size, which is looser than the check above. An
        // item with an allocated but no logical size is counted as known, so this branch can be
        // reached with `unknown` still 0 and no closing note about uncounted items.
        if (item.allocatedBytes().bytes()) {
            known.push_back(item);
        } else {
            ++unknown;
        }
    }
    // The capacity is worked out again from the known items alone, since the one passed in may
    // cover items without a size. For three items of which one has no allocated size, the figure
    // covers two and the text ends with "1 item of unknown size not counted".
    const scan::CapacitySummary knownCapacity = UninstallPreviewReport::removalCapacity(known);
    const std::string size = scan::SizeText::bytes(knownCapacity.allocated.bytes().value_or(0));
    std::string text = pick(language, "磁盘占用 " + size, "Disk usage " + size);
    // Reclaimable space is a separate measurement from disk usage and can be missing even when the
    // usage is known; its part is then left out rather than shown as zero.
    if (knownCapacity.reclaimable.bytes()) {
        text += " · " + kit::CapacityTexts::reclaimableDetail(knownCapacity.reclaimable, language);
    }
    if (unknown > 0) {
        text += pick(language, " · 另有 " + std::to_string(unknown) + " 项大小未知，未计入",
                     " · " + EnglishCount::text(unknown, "item", "items") + " of unknown size not counted");
    }
    return text;
}

// What a component's file is when the kind alone does not say it: the desktop's application
// files, by their place.
platform::LinuxApplicationFileKind componentFile(const apppreviews::AppLifecycleComponent& component) {
    const auto file = platform::linuxApplicationFileKind(component.path);
    const bool application = component.kind == AppLifecycleKind::Application;
    const bool applicationFile = file == platform::LinuxApplicationFileKind::AppImage ||
                                 file == platform::LinuxApplicationFileKind::FlatpakApplication;
    // The path's classification is accepted only when it agrees with the component's kind on being
    // an application. An Application at an AppImage path gives AppImage, and a non-application at
    // a desktop entry path gives DesktopEntry. A Preferences component at an AppImage path, or an
    // Application at an icon path, gives Other, so callers fall back to the kind.
    return application == applicationFile ? file : platform::LinuxApplicationFileKind::Other;
}

// The pointers refer to the caller's vector and are valid only while it is alive and not resized.
std::vector<const UninstallPreviewEntry*> entryPointers(const std::vector<UninstallPreviewEntry>& entries) {
    std::vector<const UninstallPreviewEntry*> out;
    for (const auto& entry : entries) out.push_back(&entry);
    return out;
}

}  // namespace

std::optional<std::string> UninstallTexts::lastUninstallLine(double lastUninstallDate, std::int64_t count,
                                                             std::chrono::system_clock::time_point now,
                                                             AppResolvedLanguage language, std::int64_t orphanGroups,
                                                             std::int64_t stayed) {
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // dates; the caller then gets no line at all.
    if (!(lastUninstallDate > 0)) return std::nullopt;
    // The stored number is seconds since the system clock's epoch, with fractions. It is cast
    // explicitly because a floating-point duration does not convert to the clock's integer
    // duration on its own.
    const auto date = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(lastUninstallDate)));
    const std::string when = relative(date, now, language);
    const std::string n = std::to_string(count);
    std::string zh;
    std::string en;
    // Without leftover groups the app count is shown even when it is 0. With groups, a count of 0
    // or less is dropped: 0 apps and 2 groups read "2 leftover groups", while 3 apps and 1 group
    // read "3 apps and 1 leftover group".
    if (orphanGroups <= 0) {
        zh = n + " 个应用";
        en = EnglishCount::text(count, "app", "apps");
    } else {
        const std::string groupsZh = std::to_string(orphanGroups) + " 组无主残留";
        const std::string groupsEn = EnglishCount::text(orphanGroups, "leftover group", "leftover groups");
        zh = count <= 0 ? groupsZh : n + " 个应用和 " + groupsZh;
        en = count <= 0 ? groupsEn : EnglishCount::text(count, "app", "apps") + " and " + groupsEn;
    }
    // Items that stayed are added after a separator and do not reduce the counts before it.
    if (stayed > 0) {
        zh += " · " + std::to_string(stayed) + " 项没能删除";
        en += " · " + EnglishCount::text(stayed, "item", "items") + " could not be removed";
    }
    return pick(language, "上次卸载 " + when + " · 处理 " + zh, "Last uninstall " + when + " · " + en);
}

const LocalizedText& UninstallTexts::keptPartReason(platform::KeptPartReason reason) {
    static const LocalizedText outside{"保留原处：它不在你的主文件夹内", "Stays in place: it lies outside your home folder"};
    static const LocalizedText throughLink{"保留原处：它位于一个链接到别处的文件夹中，可能不属于这个应用",
                                           "Stays in place: it lies in a folder that links elsewhere, so it may not be "
                                           "this app's"};
    // Any reason other than OutsideHome gets the linked-folder text, so a new KeptPartReason value
    // would need its own case here.
    return reason == platform::KeptPartReason::OutsideHome ? outside : throughLink;
}

// Gathers the paths under their reason so that each reason is stated once. Parts a, b, c with
// reasons X, Y, X give one passage for a and c with X, then one for b with Y. No parts give an
// empty note.
std::string UninstallTexts::stayingNote(const std::vector<StayingPart>& parts, AppResolvedLanguage language) {
    std::vector<std::pair<std::string, std::vector<std::string>>> byReason;
    for (const StayingPart& part : parts) {
        // Groups are compared by the text in the chosen language, so two reasons that read the
        // same there are merged.
        const std::string reason = part.reason.in(language);
        auto found = std::find_if(byReason.begin(), byReason.end(), [&](const auto& group) { return group.first == reason; });
        // Adding to the vector can invalidate iterators, so `found` is taken from insert's result,
        // which points at the new group. A linear search over a vector, not a map, keeps the
        // reasons in the order they first appear.
        if (found == byReason.end()) found = byReason.insert(byReason.end(), {reason, {}});
        found->second.push_back(part.shownPath);
    }
    std::string note;
    for (const auto& [reason, paths] : byReason) {
        const std::string joined = scan::joinedList(paths, language);
        // English needs a space between two passages; the Chinese ones already end in a full-width
        // stop.
        if (!note.empty()) note += pick(language, "", " ");
        note += pick(language, "保留原处：" + joined + "。" + reason + "。", "Stays in place: " + joined + ". " + reason + ".");
    }
    return note;
}

// `bytes` is a lower bound, hence "at least". What could be reclaimed is declared unavailable here
// rather than derived from an incomplete figure.
std::string UninstallTexts::partialDiskUsageText(std::int64_t bytes, AppResolvedLanguage language) {
    const std::string size = scan::SizeText::bytes(bytes);
    return pick(language, "已统计磁盘占用至少 " + size + " · 预计可释放不可用",
                "At least " + size + " disk usage observed · Estimated reclaimable unavailable");
}

std::string UninstallTexts::capacityText(const scan::CapacitySummary& capacity, bool partial,
                                         AppResolvedLanguage language) {
    // The "at least" wording needs both incomplete evidence and a usable figure. When partial is
    // set but no allocated value is known, the ordinary summary is used, which describes the
    // capacity as it is.
    if (const auto known = knownAllocated(capacity); partial && known) return partialDiskUsageText(*known, language);
    return kit::CapacityTexts::summaryDetail(capacity, language);
}

// `visible` is expected to be filtered already: the query is not applied here, it only selects the
// wording. With 12 entries and 3 visible, a search reads "Showing 3 of 12 apps"; without a query
// the line counts the visible entries, leftover groups and system apps included.
std::string UninstallTexts::summaryLine(const UninstallPreviewReport& report,
                                        const std::vector<const UninstallPreviewEntry*>& visible,
                                        const std::string& query, AppResolvedLanguage language) {
    // Tests the whole report, not the visible rows, so a search without matches still gets its
    // "Showing 0 of" line.
    if (report.entries.empty()) return page().emptySubtitle.in(language);
    const std::string n = std::to_string(visible.size());
    const std::string m = std::to_string(report.entries.size());
    std::string line = query.empty() ? pick(language, n + " 个应用项目", EnglishCount::text(visible.size(), "app item", "app items"))
                                     : pick(language, "显示 " + n + " / " + m + " 个应用",
                                            "Showing " + n + " of " + EnglishCount::text(report.entries.size(), "app", "apps"));
    std::set<std::string> paths;
    bool partial = false;
    std::size_t system = 0;
    std::size_t orphans = 0;
    for (const auto* entry : visible) {
        paths.insert(entry->path);
        // One visible entry with incomplete evidence is enough to make the total partial, because
        // a sum containing a lower bound is itself a lower bound.
        partial = partial || entry->hasPartialCapacityEvidence();
        system += entry->isSystemApp ? 1 : 0;
        orphans += entry->isOrphanLeftover ? 1 : 0;
    }
    // The paths and the pointers must describe the same entries: the capacity is looked up by
    // path, while the item sizes are read through the pointers.
    line += " · " + removalSizeText(visible, report.capacity(paths), partial, language);
    if (system > 0) {
        const std::string s = std::to_string(system);
        line += pick(language, " · " + s + " 个系统应用不可选",
                     " · " + EnglishCount::text(system, "system app", "system apps") + " not selectable");
    }
    if (orphans > 0) {
        const std::string g = std::to_string(orphans);
        line += pick(language, " · " + g + " 组无主残留", " · " + EnglishCount::text(orphans, "leftover group", "leftover groups"));
    }
    return line;
}

// The message is an opening that says what was chosen, joined to a tail that says what happens to
// it. The tail is settled first, from the Flatpak and autostart checks, and the opening is then
// picked from three forms: apps, apps with leftover groups, or leftover groups alone.
std::string UninstallTexts::confirmationMessage(const std::vector<UninstallPreviewEntry>& entries,
                                                const scan::CapacitySummary& capacity, bool partial,
                                                AppResolvedLanguage language) {
    std::size_t groups = 0;
    std::vector<std::string> flatpaks;
    for (const auto& entry : entries) {
        groups += entry.isOrphanLeftover ? 1 : 0;
        // Leftovers of a Flatpak app that is already gone are excluded: they are files for the
        // Trash, and Flatpak has no application to uninstall for them.
        if (entry.isFlatpak && !entry.isOrphanLeftover) flatpaks.push_back(entry.name);
    }
    // Cannot go below zero, because an entry adds at most one to `groups`.
    const std::size_t apps = entries.size() - groups;
    const bool autostart = std::any_of(entries.begin(), entries.end(), [](const UninstallPreviewEntry& entry) {
        return !entry.loginItems.empty();
    });
    const std::string t = removalSizeText(entryPointers(entries), capacity, partial, language);
    const std::string a = std::to_string(apps);
    const std::string g = std::to_string(groups);
    // The tails continue a sentence begun by the returns below, so the English one starts with a
    // space and a verb and neither can stand alone.
    std::string tailZh = "移入回收站，不会直接永久删除。" + t + "。移入回收站不代表空间已立即释放。";
    std::string tailEn = " will move to Trash, not be permanently deleted. " + t +
                         ". Moving to Trash does not mean space was immediately reclaimed.";
    // Replaces the whole tail instead of adding to it, because the promise that everything moves
    // to Trash does not hold for a Flatpak application.
    if (!flatpaks.empty()) {
        // Flatpak's own uninstall removes the application for good; only its data can come back.
        const std::string namesZh = scan::joinedList(flatpaks, AppResolvedLanguage::Chinese);
        const std::string namesEn = scan::joinedList(flatpaks, AppResolvedLanguage::English);
        const bool one = flatpaks.size() == 1;
        tailZh = "一并处理。" + namesZh + " 由 Flatpak 直接卸载，无法从回收站恢复；" + (one ? "它的" : "它们的") +
                 "数据和其他项目会移入回收站，不会直接永久删除。" + t + "。移入回收站不代表空间已立即释放。";
        tailEn = " will be removed. Flatpak uninstalls " + namesEn + " for good: " + (one ? "it" : "they") +
                 " cannot be restored from the Trash. " + (one ? "Its" : "Their") +
                 " data and the other items will move to Trash, not be permanently deleted. " + t +
                 ". Moving to Trash does not mean space was immediately reclaimed.";
    }
    // Has to come after the Flatpak branch, which assigns both tails anew and would wipe out a
    // sentence added earlier.
    if (autostart) {
        tailZh += "自启动项会留在原处：Sorvi 只会停用它们，不会移走。";
        tailEn += " Autostart entries stay where they are: Sorvi only ever disables them, never moves them.";
    }
    if (apps > 0 && groups == 0) {
        return pick(language, "会把选中的 " + a + " 个应用及相关残留" + tailZh,
                    "The selected " + EnglishCount::text(apps, "app", "apps") + " and related leftovers" + tailEn);
    }
    if (apps > 0) {
        return pick(language, "会把选中的 " + a + " 个应用和 " + g + " 组无主残留" + tailZh,
                    "The selected " + EnglishCount::text(apps, "app", "apps") + " and " +
                        EnglishCount::text(groups, "leftover group", "leftover groups") + tailEn);
    }
    // Reached only without apps, so the number of entries equals the number of leftover groups.
    const std::string all = std::to_string(entries.size());
    return pick(language, "会把选中的 " + all + " 组无主残留" + tailZh,
                "The selected " + EnglishCount::text(entries.size(), "leftover group", "leftover groups") + tailEn);
}

std::string UninstallTexts::selectionDetail(const UninstallPreviewReport& report,
                                            const std::set<std::string>& selectedPaths, AppResolvedLanguage language) {
    // With nothing selected there is no size to report, so the space holds a hint about Select All
    // instead.
    if (selectedPaths.empty()) return pick(language, "全选会跳过系统应用", "Select All skips system apps");
    std::vector<const UninstallPreviewEntry*> chosen;
    // Walks the report rather than the selection, so a selected path that is no longer in the
    // report adds no items.
    for (const auto& entry : report.entries) {
        if (selectedPaths.contains(entry.path)) chosen.push_back(&entry);
    }
    return removalSizeText(chosen, report.capacity(selectedPaths), report.hasPartialCapacityEvidence(selectedPaths),
                           language);
}

UninstallTexts::Badge UninstallTexts::badge(const UninstallPreviewEntry& entry, AppResolvedLanguage language) {
    // Linux has no wrapped iPhone or iPad applications, so the third badge never applies here.
    if (entry.isSystemApp) return {pick(language, "系统", "System"), true};
    if (entry.isOrphanLeftover) return {pick(language, "残留", "Leftover"), true};
    return {};
}

std::string UninstallTexts::lastOpened(const UninstallPreviewEntry& entry, std::chrono::system_clock::time_point now,
                                       AppResolvedLanguage language) {
    // An absent date is shown as "Never", so an app whose last use could not be found reads the
    // same as one that was not opened.
    if (!entry.lastOpened) return pick(language, "从未", "Never");
    return relative(*entry.lastOpened, now, language);
}

std::string UninstallTexts::sizeColumn(const UninstallPreviewEntry& entry, AppResolvedLanguage language) {
    const scan::CapacitySummary capacity = entry.capacity();
    // Marks the figure as a lower bound when evidence is incomplete. Without a usable figure there
    // is nothing to put "At least" in front of, and the measurement's own text is shown.
    if (const auto known = knownAllocated(capacity); entry.hasPartialCapacityEvidence() && known) {
        return pick(language, "至少 ", "At least ") + scan::SizeText::bytes(*known);
    }
    return kit::CapacityTexts::measurementDetail(capacity.allocated, language);
}

std::string UninstallTexts::sizeTooltip(const UninstallPreviewEntry& entry, AppResolvedLanguage language) {
    // The tooltip explains the short "At least" of the size column, so an entry with complete
    // evidence gets an empty one.
    if (!entry.hasPartialCapacityEvidence()) return {};
    // Partial is passed as true because the check above has just established it.
    return capacityText(entry.capacity(), true, language);
}

// Joins the row's columns into one spoken text with ". " between the parts, for example "Name.
// System app. Last opened: Never." and then the size. The kind is spelled out more fully than on
// the badge, which relies on being seen beside the name.
std::string UninstallTexts::accessibilityLabel(const UninstallPreviewEntry& entry,
                                               std::chrono::system_clock::time_point now, AppResolvedLanguage language) {
    std::string label = entry.name;
    if (entry.isSystemApp) {
        label += ". " + pick(language, "系统应用", "System app");
    } else if (entry.isOrphanLeftover) {
        label += ". " + pick(language, "无主残留", "Orphan leftovers");
    }
    // The prefix carries its own colon and, in English, the space after it, so nothing is inserted
    // between it and the time.
    label += ". " + page().lastOpenedPrefix.in(language) + lastOpened(entry, now, language);
    label += ". " + kit::CapacityTexts::measurementDetail(entry.capacity().allocated, language);
    return label;
}

std::string UninstallTexts::sourceLine(const UninstallPreviewEntry& entry, AppResolvedLanguage language) {
    const std::string& line = entry.sourceText.in(language);
    // The localized text is preferred; the plain source string stands in when that language has
    // none.
    return line.empty() ? entry.source : line;
}

std::string UninstallTexts::lifecycleNote(const UninstallPreviewEntry& entry, AppResolvedLanguage language) {
    // Comes before the other checks, so a system app or leftover group that has login items gets
    // no note either.
    if (!entry.loginItems.empty()) return {};
    if (entry.isSystemApp) {
        return pick(language, "系统应用仅供查看，不会默认卸载或停用相关服务。",
                    "System apps are view-only here and are never uninstalled or disabled by default.");
    }
    if (entry.isOrphanLeftover) {
        return pick(language, "对应的应用已经不在这台电脑上。这里只列出还能核对的残留，移到回收站前请先展开确认。",
                    "The app is no longer on this computer. These leftovers are listed for review — expand the row before "
                    "moving them to Trash.");
    }
    return {};
}

// The file's place decides first and the kind second, so a desktop entry or icon gets its own
// symbol whatever leftover kind it was filed under.
std::string UninstallTexts::componentSymbol(const apppreviews::AppLifecycleComponent& component) {
    switch (componentFile(component)) {
        case platform::LinuxApplicationFileKind::DesktopEntry: return "doc.text";
        case platform::LinuxApplicationFileKind::Icon: return "photo";
        // AppImage and Flatpak applications also leave here. componentFile reports them only for
        // the Application kind, so they end up with "app" below.
        default: break;
    }
    switch (component.kind) {
        case AppLifecycleKind::Application: return "app";
        case AppLifecycleKind::Container:
        case AppLifecycleKind::GroupContainer: return "shippingbox";
        case AppLifecycleKind::Cache: return "internaldrive";
        case AppLifecycleKind::ApplicationSupport: return "folder";
        case AppLifecycleKind::Preferences: return "gearshape";
        case AppLifecycleKind::Logs: return "text.alignleft";
        case AppLifecycleKind::SavedState: return "arrow.counterclockwise";
        case AppLifecycleKind::WebKit:
        case AppLifecycleKind::HttpStorage: return "globe";
        case AppLifecycleKind::LoginItemBundle: return "person.crop.circle";
        case AppLifecycleKind::LaunchAgent: return "bolt.horizontal.circle";
        case AppLifecycleKind::OtherLeftover: return "doc";
    }
    // The switch has no default, which lets compilers warn when a new kind is added without a
    // symbol; this line covers a value outside the listed ones.
    return "doc";
}

// Follows the same order as componentSymbol, but here AppImage and Flatpak applications have
// titles of their own, because the kind's title would not tell them apart.
std::string UninstallTexts::componentTitle(const apppreviews::AppLifecycleComponent& component,
                                          AppResolvedLanguage language) {
    switch (componentFile(component)) {
        case platform::LinuxApplicationFileKind::AppImage: return pick(language, "AppImage 应用", "AppImage");
        case platform::LinuxApplicationFileKind::FlatpakApplication: return pick(language, "Flatpak 应用", "Flatpak App");
        case platform::LinuxApplicationFileKind::DesktopEntry: return pick(language, "桌面入口", "Desktop Entry");
        case platform::LinuxApplicationFileKind::Icon: return pick(language, "图标", "Icon");
        case platform::LinuxApplicationFileKind::Other: break;
    }
    const AppLifecycleKind kind = component.kind;
    return std::string(isEnglish(language) ? apppreviews::titleEN(kind) : apppreviews::titleZH(kind));
}

// Shorter wording than primaryActionTitle before the first report; once a report exists both read
// "Rescan". A change to that word has to be made in both.
const LocalizedText& UninstallTexts::previewButtonTitle(bool hasReport) {
    static const LocalizedText before{"预览", "Preview"};
    static const LocalizedText after{"重新扫描", "Rescan"};
    return hasReport ? after : before;
}

const LocalizedText& UninstallTexts::primaryActionTitle(bool hasReport) {
    static const LocalizedText before{"预览卸载项目", "Preview Uninstall Items"};
    static const LocalizedText after{"重新扫描", "Rescan"};
    return hasReport ? after : before;
}

const LocalizedText& UninstallTexts::refusal() {
    static const LocalizedText text{"系统应用不能通过 Sorvi 卸载。请取消勾选后再试。",
                                    "System apps cannot be uninstalled with Sorvi. Deselect them and try again."};
    return text;
}

const LocalizedText& UninstallTexts::flatpakMissingRefusal() {
    static const LocalizedText text{"这台电脑没有安装 Flatpak，所以不能在这里卸载 Flatpak 应用。请取消勾选后再试。",
                                    "Flatpak is not installed on this computer, so Flatpak apps cannot be uninstalled "
                                    "here. Deselect them and try again."};
    return text;
}

// Pass true when the selection holds a Flatpak application: that one is uninstalled for good, so a
// title promising only the Trash would be untrue. confirmButtonTitle must get the same value, or
// title and button contradict each other.
const LocalizedText& UninstallTexts::confirmationTitle(bool holdsFlatpak) {
    static const LocalizedText uninstall{"卸载所选应用？", "Uninstall the Selected Apps?"};
    return holdsFlatpak ? uninstall : page().confirmationTitle;
}

const LocalizedText& UninstallTexts::confirmButtonTitle(bool holdsFlatpak) {
    static const LocalizedText uninstall{"卸载", "Uninstall"};
    return holdsFlatpak ? uninstall : page().moveToTrash;
}

// Translates a reason stored in English. The order of checks matters: Flatpak's quoted message
// first, then the English shortcut, the route's own reasons, the classifier's kinds, and last the
// text unchanged.
std::string UninstallTexts::receiptReason(const std::string& reason, AppResolvedLanguage language) {
    // Checked before the English shortcut because English is reworded too. "Flatpak could not
    // uninstall it: no space" becomes a sentence with “no space” in quotation marks, so the
    // program's words stand apart from the page's.
    if (reason.starts_with(kReasonFlatpakFailedPrefix)) {
        // Flatpak's own message is its program's output: quoted as Flatpak wrote it, after our lead.
        const std::string said = reason.substr(std::string_view(kReasonFlatpakFailedPrefix).size());
        return pick(language, "Flatpak 无法卸载它。Flatpak 的原话：“" + said + "”",
                    "Flatpak could not uninstall it. Flatpak said: “" + said + "”");
    }
    // Stored reasons are already English and can be shown as they are.
    if (isEnglish(language)) return reason;
    // The route's own reasons, each a receipt reason of its own.
    if (const auto code = scan::ReceiptReasons::fromStored(reason);
        code && cleanup::CleanupSkipClassifier::kind(reason, {}) == cleanup::CleanupSkipKind::Unknown) {
        return std::string(scan::ReceiptReasons::chinese(*code));
    }
    // A reason of the guarded road ("symbolic link", "changed since it was scanned", ...): its
    // kind's title in the page's language.
    if (const auto kind = cleanup::CleanupSkipClassifier::kind(reason, {}); kind != cleanup::CleanupSkipKind::Unknown) {
        return cleanup::CleanupSkipClassifier::title(kind).in(language);
    }
    // Nothing recognized the reason, so a Chinese page shows the English text rather than losing
    // the explanation.
    return reason;
}

std::string UninstallTexts::flatpakReceiptLine(const std::vector<std::string>& names, AppResolvedLanguage language) {
    // Without names there was no Flatpak uninstall to report, and an empty string lets the caller
    // leave the line out.
    if (names.empty()) return {};
    const bool one = names.size() == 1;
    return pick(language, "已由 Flatpak 卸载：" + scan::joinedList(names, AppResolvedLanguage::Chinese) + "。Flatpak 卸载的应用无法从回收站恢复。",
                "Uninstalled by Flatpak: " + scan::joinedList(names, AppResolvedLanguage::English) + ". " + (one ? "It" : "They") +
                    " cannot be restored from the Trash.");
}

// Several texts are also used by methods above: emptySubtitle by summaryLine, lastOpenedPrefix by
// accessibilityLabel, confirmationTitle and moveToTrash by the confirmation methods. The
// initializers name their fields, and C++ requires them in the order PageTexts declares them, so a
// new text has to go in at the matching position.
const UninstallTexts::PageTexts& UninstallTexts::page() {
    static const PageTexts texts{
        .title = {"卸载应用", "Uninstall Apps"},
        .subtitle = {"查看 AppImage、Flatpak 应用和它们的数据、缓存、设置、桌面入口、用户自启动项，以及应用已卸载后留下的无主残留；可按长期未使用排序。系统服务默认不动。",
                     "Inspect AppImages, Flatpak apps and their data, caches, settings, desktop entries, user "
                     "autostart entries, and leftovers from apps that are already gone. Sort by long unused. System "
                     "services stay untouched by default."},
        .noUninstallsYet = {"还没卸载过", "No uninstalls yet"},
        .headerNote = {"先看应用列表，再决定要处理哪个应用。", "Check the app list first, then choose what to remove."},
        .chooseApps = {"选择应用", "Choose Apps"},
        .doneSelecting = {"完成选择", "Done Selecting"},
        .blockedAction = {"预览", "preview"},
        .resultsTitle = {"预览结果", "Preview Results"},
        .emptyTitle = {"当前没有可显示的应用项目", "No app items to show"},
        .emptySubtitle = {"没有找到可列出的应用。", "No apps were found to list."},
        .noMatchTitle = {"没有匹配的应用", "No matching apps"},
        .noMatchSubtitle = {"试试应用名称、应用 ID 或路径。", "Try an app name, app ID, or path."},
        .searchPlaceholder = {"搜索应用、应用 ID 或路径", "Search apps, app IDs, or paths"},
        .clearSearch = {"清除搜索", "Clear Search"},
        .nameColumn = {"名称", "Name"},
        .lastOpenedColumn = {"未使用优先", "Unused first"},
        .sourceColumn = {"来源", "Source"},
        .sizeColumn = {"磁盘占用", "Disk usage"},
        .confirmationTitle = {"移到回收站？", "Move to Trash?"},
        .cancel = {"取消", "Cancel"},
        .moveToTrash = {"移到回收站", "Move to Trash"},
        .ok = {"好", "OK"},
        .permissionsHint = {"桌面环境的设置里可能还留着这个应用的权限，比如 Flatpak 权限或通知。Sorvi 不会改动系统权限，需要的话可以在桌面环境的设置里手动移除。",
                            "Your desktop's settings may still list permissions for this app, such as Flatpak "
                            "permissions or notifications. Sorvi doesn't change system permissions; remove them in your "
                            "desktop's settings if you like."},
        .contractTitle = {"扫描说明", "About This Scan"},
        .contractSubtitle = {"检查以下位置的应用及残留", "Checks apps and leftovers in these locations"},
        .contractNote = {"系统应用（包括系统级 Flatpak）与系统服务只供查看，不会被选中或停用；用户自启动项可单独停用并恢复。桌面共用的文件夹（如图标、字体、自启动）不会被当作任何应用的残留。应用已经不在时，仍会列出可核对的无主残留。后台助手不会出现在应用列表里。",
                         "System apps (system-wide Flatpaks included) and system services are view-only: never "
                         "selected or disabled. User autostart entries can be disabled and restored individually. Folders "
                         "the desktop shares, such as icons, fonts and autostart, are never taken as any app's leftovers. "
                         "Leftovers from apps that are already gone stay listed for review. Background-only helpers are "
                         "omitted from the app list."},
        .lifecycleHeading = {"生命周期组成", "Lifecycle Components"},
        .agentsHeading = {"用户自启动项（可停用/恢复）", "User Autostart Entries (disable / restore)"},
        .agentDisabled = {"已停用（可恢复）", "Disabled (restorable)"},
        .agentEnabled = {"当前启用", "Currently enabled"},
        .disable = {"停用", "Disable"},
        .restore = {"恢复", "Restore"},
        .reveal = {"在文件管理器中显示", "Show in File Manager"},
        .showComponents = {"展开组成明细", "Show Components"},
        .hideComponents = {"收起组成明细", "Hide Components"},
        .systemViewOnly = {"系统应用只供查看", "System apps are view-only"},
        .flatpakMissing = {"没有安装 Flatpak，不能在这里卸载", "Flatpak is not installed, so it cannot be uninstalled here"},
        .lastOpenedPrefix = {"上次打开：", "Last opened: "},
    };
    return texts;
}

// These rows are display text, so editing them changes what the page claims about the scan, not a
// list read by code here. The first eight name places and the last two describe features. Paths
// are the same in both languages, except where a translated remark is attached.
const std::vector<UninstallTexts::SymbolText>& UninstallTexts::checkedPlaces() {
    // This platform's counterparts of the places: system-wide Flatpaks (listed view-only), the
    // user's AppImages, Flatpak's per-application data, caches, application data and autostart.
    static const std::vector<SymbolText> places{
        {{"~/Applications", "~/Applications"}, "folder"},
        {{"~/.local/bin", "~/.local/bin"}, "folder"},
        {{"/var/lib/flatpak（仅供查看）", "/var/lib/flatpak (view-only)"}, "folder"},
        {{"~/.var/app", "~/.var/app"}, "shippingbox"},
        {{"~/.config", "~/.config"}, "gearshape"},
        {{"~/.cache", "~/.cache"}, "internaldrive"},
        {{"~/.local/share", "~/.local/share"}, "doc"},
        {{"~/.config/autostart", "~/.config/autostart"}, "bolt.horizontal.circle"},
        {{"长期未使用排序", "Sort by unused"}, "clock.arrow.circlepath"},
        {{"无主残留", "Orphan leftovers"}, "tray"},
    };
    return places;
}

// Each label pairs its text with a symbol name, as in checkedPlaces, and the order here is the
// order in which callers receive them.
const std::vector<UninstallTexts::SymbolText>& UninstallTexts::safeguards() {
    static const std::vector<SymbolText> labels{
        {{"先预览再卸载", "Preview before uninstall"}, "eye"},
        {{"卸载前逐项确认", "Confirm each"}, "hand.raised"},
        {{"同时清理残留文件", "Cleans leftovers too"}, "sparkles"},
    };
    return labels;
}

}  // namespace sorvi::uninstall
