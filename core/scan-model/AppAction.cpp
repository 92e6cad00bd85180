/*
 * Builds the actions the app can offer, each pairing a title and detail in the current language
 * with a kind that says what to run and with which options. The factory methods choose the texts
 * and the kind, and a single local helper assembles the result. Most commands that change
 * something come as a pair: the preview is not marked destructive, the real one is. Nothing is
 * executed here.
 */
#include "core/scan-model/AppAction.h"

#include <cstdint>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/UnicodeTrim.h"
#include "platform/Random.h"

namespace sorvi::scan {
namespace {

// All four fields have the same type and are filled by position, so swapping two of them still
// compiles and shows the wrong language or the title in place of the detail.
struct Texts {
    std::string_view titleZh;
    std::string_view titleEn;
    std::string_view detailZh;
    std::string_view detailEn;
};

// The language is chosen when the action is built and the chosen text is stored in it, so an
// action made before a language change has to be built again to show the new one. Each call also
// draws a new ID, so two actions for the same command do not share one.
AppAction make(const Texts& texts, AppActionKind kind, bool isDestructive) {
    std::string title = AppLocalization::currentText(texts.titleZh, texts.titleEn);
    std::string detail = AppLocalization::currentText(texts.detailZh, texts.detailEn);
    return AppAction{platform::makeUuid(platform::UuidLetters::Upper), std::move(title), std::move(detail), std::move(kind), isDestructive, false};
}

// The detail texts from here on are shared by the preview and the real form of an action, so both
// tell the user the same thing.
constexpr std::string_view kTouchIDDetailZh = "Sorvi 暂不支持 Touch ID 配置。";
constexpr std::string_view kTouchIDDetailEn = "Touch ID configuration is not available in Sorvi yet.";
constexpr std::string_view kCompletionDetailZh = "Sorvi 暂不支持快捷输入配置。";
constexpr std::string_view kCompletionDetailEn = "Shell completion setup is not available in Sorvi yet.";
constexpr std::string_view kRemoveDetailZh = "Sorvi 暂不支持从这里移除应用。";
constexpr std::string_view kRemoveDetailEn = "Removing Sorvi from this screen is not supported yet.";

}  // namespace

// Only the debug option is set; the other options stay as the constructor left them. The builders
// below follow the same pattern for their own options.
AppActionKind AppActionKind::withDebug(Case kind, bool debug) {
    AppActionKind k(kind);
    k.m_debug = debug;
    return k;
}

AppActionKind AppActionKind::withDryRun(Case kind, bool dryRun) {
    AppActionKind k(kind);
    k.m_dryRun = dryRun;
    return k;
}

AppActionKind AppActionKind::clean(CleanupDestination destination) {
    AppActionKind k(Case::Clean);
    k.m_destination = destination;
    return k;
}

AppActionKind AppActionKind::analyze(std::string path, bool json) {
    AppActionKind k(Case::Analyze);
    k.m_path = std::move(path);
    k.m_json = json;
    return k;
}

AppActionKind AppActionKind::status(bool json) {
    AppActionKind k(Case::Status);
    k.m_json = json;
    return k;
}

AppActionKind AppActionKind::update(bool nightly, bool force) {
    AppActionKind k(Case::Update);
    k.m_nightly = nightly;
    k.m_force = force;
    return k;
}

// For commands that carry no options. A caller that has flags to pass on must use one of the
// builders above, because nothing is recorded here beyond the case.
AppActionKind AppActionKind::plain(Case kind) { return AppActionKind(kind); }

// The dry run is decided first, so a preview ignores the destination. In turn, `debug` reaches the
// kind only for a preview: clean(false, true, destination) carries the destination and no debug
// option.
AppAction AppActionFactory::clean(bool dryRun, bool debug, CleanupDestination destination) {
    if (dryRun) {
        return make({"预览清理项目", "Preview Cleanup Items", "只检查可清理项目，不会删除任何内容。",
                     "Only check cleanable items. Nothing will be deleted."},
                    AppActionKind::cleanPreview(debug), false);
    }
    // The wording has to match the destination, since it tells the user whether the items can be
    // restored. A destination other than Trash falls through to the text about permanent deletion,
    // so a value added to the enum later would show that text too.
    if (destination == CleanupDestination::Trash) {
        return make({"开始清理", "Start Cleaning",
                     "确认后将把缓存、日志、残留文件等内容移到回收站；需要管理员权限的系统缓存会跳过。",
                     "After confirmation, caches, logs, leftovers, and related items will move to Trash. System caches "
                     "requiring admin access will be skipped."},
                    AppActionKind::clean(destination), true);
    }
    // The title is the same as for Trash, so the detail text is the only wording that tells the
    // two apart. It also names the Trash contents among what is deleted.
    return make({"开始清理", "Start Cleaning",
                 "确认后将直接删除缓存、日志、残留文件和回收站内容，无法从回收站恢复；需要管理员权限的系统缓存会跳过。",
                 "After confirmation, caches, logs, leftovers, and Trash contents will be permanently deleted and cannot "
                 "be restored from Trash. System caches requiring admin access will be skipped."},
                AppActionKind::clean(destination), true);
}

AppAction AppActionFactory::cleanWhitelist() {
    return make({"编辑保护名单", "Edit Protection List", "选择永远不要被清理的位置。",
                 "Choose locations that should never be cleaned."},
                AppActionKind::plain(AppActionKind::Case::CleanWhitelist), false);
}

// `debug` is passed on for the preview alone; the real action is a plain kind without options,
// whatever the flag says.
AppAction AppActionFactory::uninstall(bool dryRun, bool debug) {
    if (dryRun) {
        return make({"预览卸载项目", "Preview Uninstall Items", "查看可移除的应用残留，不会删除任何内容。",
                     "Review removable app leftovers. Nothing will be deleted."},
                    AppActionKind::uninstallPreview(debug), false);
    }
    return make({"选择应用卸载", "Choose Apps to Uninstall", "选择要卸载的应用和相关文件。",
                 "Choose the apps and related files to uninstall."},
                AppActionKind::plain(AppActionKind::Case::Uninstall), true);
}

AppAction AppActionFactory::optimize(bool dryRun, bool debug) {
    if (dryRun) {
        return make({"预览优化项目", "Preview Optimization Items", "预览可优化的项目，不会改动电脑。",
                     "Preview optimization items without changing your computer."},
                    AppActionKind::optimizePreview(debug), false);
    }
    // Marked destructive like the real cleanup, although the text speaks of refreshing and
    // rebuilding and not of deleting.
    return make({"开始优化", "Start Optimizing", "确认后刷新系统服务、重建缓存并整理诊断数据。",
                 "After confirmation, refresh services, rebuild caches, and organize diagnostics."},
                AppActionKind::plain(AppActionKind::Case::Optimize), true);
}

AppAction AppActionFactory::optimizeWhitelist() {
    return make({"编辑优化保护项", "Edit Optimization Safeguards", "选择优化时要跳过的项目。",
                 "Choose items to skip during optimization."},
                AppActionKind::plain(AppActionKind::Case::OptimizeWhitelist), false);
}

AppAction AppActionFactory::analyze(std::string_view path, bool json) {
    // The path is trimmed before the branch, so both forms carry the same cleaned path: " /tmp "
    // becomes "/tmp". A path of nothing but spaces becomes empty and is passed on as such.
    AppActionKind kind = AppActionKind::analyze(trimUnicode(path), json);
    // The flag picks the wording as well as the option stored in the kind. Just one of the two
    // returns runs, so moving `kind` in both is fine.
    if (json) {
        return make({"分析空间", "Analyze Storage", "检查所选位置，并汇总空间占用。",
                     "Scan the selected location and summarize storage usage."},
                    std::move(kind), false);
    }
    return make({"打开详细查看", "Open Advanced View", "打开更详细的空间查看窗口。", "Open a more detailed storage view."},
                std::move(kind), false);
}

// Here `json` changes only the kind; the user sees the same text either way.
AppAction AppActionFactory::status(bool json) {
    return make({"刷新状态", "Refresh Status", "刷新 CPU、内存、磁盘、电池和网络状态。",
                 "Refresh CPU, memory, disk, battery, and network status."},
                AppActionKind::status(json), false);
}

// Works like uninstall: the preview keeps `debug`, while the real action is a plain kind that does
// not record it.
AppAction AppActionFactory::purge(bool dryRun, bool debug) {
    if (dryRun) {
        return make({"预览项目文件", "Preview Project Files", "查找可整理的项目文件，不会删除任何内容。",
                     "Find project files that can be cleaned up without deleting anything."},
                    AppActionKind::purgePreview(debug), false);
    }
    return make({"选择项目清理", "Choose Project Cleanup", "选择要清理的项目文件。", "Choose the project files to clean up."},
                AppActionKind::plain(AppActionKind::Case::Purge), true);
}

AppAction AppActionFactory::purgePaths() {
    return make({"配置检查范围", "Set Scan Scope", "选择项目瘦身要检查的位置。",
                 "Choose the locations to scan for project cleanup."},
                AppActionKind::plain(AppActionKind::Case::PurgePaths), false);
}

AppAction AppActionFactory::installer(bool dryRun, bool debug) {
    if (dryRun) {
        return make({"预览安装包", "Preview Installer Files", "查找安装包文件，不会删除任何内容。",
                     "Find installer files without deleting anything."},
                    AppActionKind::installerPreview(debug), false);
    }
    return make({"选择安装包清理", "Choose Installer Cleanup", "选择要清理的安装包文件。",
                 "Choose the installer files to clean up."},
                AppActionKind::plain(AppActionKind::Case::Installer), true);
}

// Unlike the commands above, both forms use the same builder and keep the dry-run flag in the
// kind, so whoever handles the action must look at that flag and not only at the case.
AppAction AppActionFactory::touchID(bool dryRun) {
    if (dryRun) {
        return make({"预览 Touch ID", "Preview Touch ID", kTouchIDDetailZh, kTouchIDDetailEn}, AppActionKind::touchID(true),
                    false);
    }
    return make({"启用 Touch ID", "Enable Touch ID", kTouchIDDetailZh, kTouchIDDetailEn}, AppActionKind::touchID(false), true);
}

AppAction AppActionFactory::completion(bool dryRun) {
    if (dryRun) {
        return make({"预览快捷输入", "Preview Shell Completion", kCompletionDetailZh, kCompletionDetailEn},
                    AppActionKind::completion(true), false);
    }
    return make({"启用快捷输入", "Enable Shell Completion", kCompletionDetailZh, kCompletionDetailEn},
                AppActionKind::completion(false), true);
}

// The two flags travel in the kind and do not alter the wording. The action is not marked
// destructive, even with `force` set.
AppAction AppActionFactory::update(bool nightly, bool force) {
    return make({"检查 Sorvi 更新", "Check for Sorvi Updates", "从配置的更新源检查是否有新版本。",
                 "Check the configured update feed for a newer version."},
                AppActionKind::update(nightly, force), false);
}

// The destructive mark is the opposite of `dryRun`, while the detail text stays the same for both
// forms.
AppAction AppActionFactory::remove(bool dryRun) {
    if (dryRun) {
        return make({"预览移除", "Preview Removal", kRemoveDetailZh, kRemoveDetailEn}, AppActionKind::remove(true), false);
    }
    return make({"移除 Sorvi", "Remove Sorvi", kRemoveDetailZh, kRemoveDetailEn}, AppActionKind::remove(false), true);
}

// This and the next two are fixed actions without options; only their ID and the language of their
// text vary between calls.
AppAction AppActionFactory::menu() {
    return make({"打开高级菜单", "Open Advanced Menu", "打开高级辅助窗口。", "Open the advanced helper window."},
                AppActionKind::plain(AppActionKind::Case::Menu), false);
}

AppAction AppActionFactory::help() {
    return make({"查看帮助", "View Help", "查看帮助信息。", "View help information."},
                AppActionKind::plain(AppActionKind::Case::Help), false);
}

AppAction AppActionFactory::version() {
    return make({"查看版本", "View Version", "查看当前版本。", "View the current version."},
                AppActionKind::plain(AppActionKind::Case::Version), false);
}

}  // namespace sorvi::scan
