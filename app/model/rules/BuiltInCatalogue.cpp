/*
 * Holds the table of built-in plugins and the small queries over it. Each query takes the
 * catalogue as an argument and keeps nothing between calls. The order of the rows carries meaning,
 * because marketOrder keeps it within a category. The ids do too: PluginInstallState.cpp names
 * several of them as literals, such as clean, purge and notchOverview, so an id changed here alone
 * would no longer match stored settings and install lists.
 */
#include "app/model/rules/BuiltInCatalogue.h"

#include <algorithm>

namespace sorvi::appmodel {

// Builds a new vector on each call, so callers that want pointers into it must keep their own copy
// alive.
std::vector<CatalogueEntry> builtInCatalogue() {
    using C = CatalogueCategory;
    // Names and summaries are the plugins' own, so a plugin not linked into this build still
    // shows what it is called and does.
    return {
        {"clean", {"智能清理", "Smart Clean"}, C::Clean, true, true, "sparkles", "2",
         {"一次预览缓存、日志、浏览器残留和废纸篓，复核后清理。",
          "Preview caches, logs, browser leftovers, and the Trash, then clean after review."}},
        {"categoryCleanup", {"分类清理", "Category Cleanup"}, C::Clean, false, true, "square.grid.2x2", "3",
         {"按开发者、创作者、文稿、音乐、视频、照片等类别整理文件。",
          "Sort files by category, such as developer, creator, documents, music, videos, and photos."}},
        {"uninstall", {"卸载应用", "Uninstall Apps"}, C::Apps, true, true, "app.dashed", "4",
         {"移除应用和它留下的缓存、偏好设置与自启动项。", "Remove apps with their leftover caches, preferences, and autostart entries."}},
        {"optimize", {"优化", "Optimize"}, C::Apps, false, true, "speedometer", "5",
         {"刷新 DNS 缓存和缩略图缓存。", "Refresh the DNS and thumbnail caches."}},
        {"analyze", {"空间分析", "Storage Analysis"}, C::Analyze, true, true, "chart.pie", "6",
         {"找出一个位置里最占空间的文件夹和文件，逐层查看。", "Find the largest folders and files in a location, level by level."}},
        {"purge", {"项目瘦身", "Project Cleanup"}, C::Clean, false, true, "shippingbox", "7",
         {"清理项目里可以重新生成的依赖和构建产物。", "Clean dependencies and build output that projects can regenerate."}},
        {"installer", {"安装包整理", "Installer Cleanup"}, C::Clean, false, true, "externaldrive.badge.minus", "8",
         {"找出下载、桌面等位置里用过的安装包和压缩包。",
          "Find used installers and archives in Downloads, the Desktop, and similar places."}},
        {"duplicates", {"重复文件", "Duplicates"}, C::Clean, false, true, "doc.on.doc", "0",
         {"按完整内容找出重复文件，每组至少保留一个。", "Find files with identical content and keep at least one in each group."}},
        {"storageHistory", {"空间变化", "Space History"}, C::Analyze, false, true, "chart.line.uptrend.xyaxis", "=",
         {"每天记录常用位置的占用，看空间被什么吃掉了。", "Record common locations once a day to see what is using space."}},
        {"iCloudCleanup", {"iCloud 清理", "iCloud Cleanup"}, C::Clean, false, true, "icloud", "9",
         {"清理 iCloud 云盘（~/Library/Mobile Documents/com~apple~CloudDocs）里不再需要的文件。没有这个文件夹的电脑就没有 iCloud 云盘，也没有可清理的内容。",
          "Clean files you no longer need from iCloud Drive (~/Library/Mobile Documents/com~apple~CloudDocs). A "
          "computer without that folder has no iCloud Drive and nothing to clean here."}},
        {"notchOverview", {"刘海概览", "Notch Overview"}, C::Apps, false, false, "menubar.rectangle", "",
         {"在刘海两侧显示两项概览数据，点开看详情；没有刘海的屏幕显示在系统托盘。",
          "Shows two overview numbers beside the notch, with details on click. Screens without a notch show them in "
          "the system tray."}},
        {"photoCleanup", {"照片清理", "Photo Cleanup"}, C::Clean, false, true, "photo.stack", "",
         {"找出相似照片、旧截图和模糊照片，挑最好的留下，其余复核后清理。",
          "Find similar shots, old screenshots, and blurry photos. Keep the best and clean the rest after review."}},
        {"codingAgents", {"编程助手清理", "Coding Agents"}, C::Clean, false, true, "terminal", "",
         {"清理 Claude Code、Codex、Cursor 等编程助手的缓存、日志、旧版本和旧对话。",
          "Clean caches, logs, old versions and old chats that coding agents leave behind."}},
    };
}

// Groups the ids by category and keeps the table order inside each group. In the built-in table
// purge comes right after categoryCleanup, both being Clean, although uninstall, optimize and
// analyze stand between them.
std::vector<std::string> marketOrder(const std::vector<CatalogueEntry>& catalogue) {
    std::vector<const CatalogueEntry*> sorted;
    sorted.reserve(catalogue.size());
    // Sorting pointers avoids moving whole entries with their texts; they stay valid because the
    // catalogue does not change during the call.
    for (const CatalogueEntry& entry : catalogue) sorted.push_back(&entry);
    // Stability is what keeps the table order for entries of equal category; a plain sort could
    // shuffle them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CatalogueEntry* a, const CatalogueEntry* b) {
        // The numeric values of the enumerators decide the order of the groups, so renumbering
        // CatalogueCategory reorders the market.
        return static_cast<int>(a->category) < static_cast<int>(b->category);
    });
    std::vector<std::string> ids;
    ids.reserve(sorted.size());
    for (const CatalogueEntry* entry : sorted) ids.push_back(entry->id);
    return ids;
}

// The set is ordered by id text and not by the catalogue, so a caller that needs the display order
// must walk marketOrder and test membership, as bootstrapInstalledPlugins does.
std::set<std::string> recommendedSet(const std::vector<CatalogueEntry>& catalogue) {
    std::set<std::string> ids;
    for (const CatalogueEntry& entry : catalogue) {
        if (entry.recommended) ids.insert(entry.id);
    }
    return ids;
}

// Compares the whole id, case included, and returns null when nothing matches. The pointer leads
// into the caller's vector: it dangles once that vector is destroyed or reallocated, so do not
// pass a temporary.
const CatalogueEntry* findEntry(const std::vector<CatalogueEntry>& catalogue, std::string_view id) {
    for (const CatalogueEntry& entry : catalogue) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

}  // namespace sorvi::appmodel
