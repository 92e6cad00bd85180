/*
 * Checks the actions built by AppActionFactory and the raw and JSON forms of the enums beside
 * them. A table pairs a maker call with the kind, the destructive flag and the texts expected in
 * Chinese and English, and one test runs the whole table once per language. The language comes
 * from sources shared through AppLocalization, so a guard object swaps them for the length of a
 * scope and puts the former ones back. The remaining tests cover option handling, path trimming,
 * identifiers and the treatment of unknown values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/scan-model/AppAction.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanItemJson.h"

namespace sorvi::scan {
namespace {

using C = AppActionKind::Case;

// Replaces the shared language sources while it lives. The member initialiser saves the old
// sources before the constructor body installs the new ones; the other way round, the destructor
// would restore the test's own. Guards must end in the reverse order of their creation, as scopes
// do, for the first sources to come back.
class ActionSourcesGuard {
public:
    ActionSourcesGuard(AppLanguagePreference preference, std::vector<std::string> languages)
        : m_saved(AppLocalization::standardSources()) {
        // Both lambdas capture by value because they are called after the constructor has
        // returned, when its parameters are gone.
        AppLocalization::setStandardSources({[preference] { return preference; }, [languages] { return languages; }});
    }
    // Running in the destructor, the restore also happens when a failed ASSERT returns early from
    // the test, so later tests in the process do not inherit its language.
    ~ActionSourcesGuard() { AppLocalization::setStandardSources(m_saved); }

private:
    LanguageSources m_saved;
};

// The wording expected of one action. The order is title then detail, Chinese before English
// within each; the rows fill it by position, so swapping two strings still compiles and shows up
// only as a failed comparison.
struct Texts {
    std::string titleZh, titleEn, detailZh, detailEn;
};

struct CatalogueRow {
    // A callable rather than a finished action, so that the action is built anew while each
    // language is in force and one row can serve both.
    std::function<AppAction()> make;
    // Built straight from AppActionKind, not through the factory, so the comparison is against an
    // independently made value.
    AppActionKind kind;
    // In the table the dry runs expect false, and so do makers that only show or configure
    // something. The real form of a maker that also has a dry run expects true, even where the
    // detail text says the feature is not available yet.
    bool destructive;
    Texts texts;
};

// Each row is one maker call, with the preview and real forms of a maker as separate rows. The
// flags passed differ from row to row so that a kind which carries an option is seen to carry the
// right one: uninstallPreview(false) beside optimizePreview(true). The second analyze row also
// shows that the path is trimmed at its ends only, since "  /Users/a b \t\n" becomes "/Users/a b"
// with its inner space kept.
std::vector<CatalogueRow> catalogue() {
    return {
    // clean, dry run
        {[] { return AppActionFactory::clean(true, true, CleanupDestination::Permanent); }, AppActionKind::cleanPreview(true), false,
         {"预览清理项目", "Preview Cleanup Items", "只检查可清理项目，不会删除任何内容。",
     "Only check cleanable items. Nothing will be deleted."}},
    // clean, real, destination trash
        {[] { return AppActionFactory::clean(false, true, CleanupDestination::Trash); }, AppActionKind::clean(CleanupDestination::Trash), true,
         {"开始清理", "Start Cleaning", "确认后将把缓存、日志、残留文件等内容移到回收站；需要管理员权限的系统缓存会跳过。",
     "After confirmation, caches, logs, leftovers, and related items will move to Trash. System caches requiring admin access will be skipped."}},
    // clean, real, destination permanent
        {[] { return AppActionFactory::clean(false, false, CleanupDestination::Permanent); }, AppActionKind::clean(CleanupDestination::Permanent), true,
         {"开始清理", "Start Cleaning", "确认后将直接删除缓存、日志、残留文件和回收站内容，无法从回收站恢复；需要管理员权限的系统缓存会跳过。",
     "After confirmation, caches, logs, leftovers, and Trash contents will be permanently deleted and cannot be restored from Trash. System caches requiring admin access will be skipped."}},
    // cleanWhitelist
        {[] { return AppActionFactory::cleanWhitelist(); }, AppActionKind::plain(C::CleanWhitelist), false,
         {"编辑保护名单", "Edit Protection List", "选择永远不要被清理的位置。",
     "Choose locations that should never be cleaned."}},
    // uninstall, dry run
        {[] { return AppActionFactory::uninstall(true, false); }, AppActionKind::uninstallPreview(false), false,
         {"预览卸载项目", "Preview Uninstall Items", "查看可移除的应用残留，不会删除任何内容。",
     "Review removable app leftovers. Nothing will be deleted."}},
    // uninstall, real
        {[] { return AppActionFactory::uninstall(false, true); }, AppActionKind::plain(C::Uninstall), true,
         {"选择应用卸载", "Choose Apps to Uninstall", "选择要卸载的应用和相关文件。",
     "Choose the apps and related files to uninstall."}},
    // optimize, dry run
        {[] { return AppActionFactory::optimize(true, true); }, AppActionKind::optimizePreview(true), false,
         {"预览优化项目", "Preview Optimization Items", "预览可优化的项目，不会改动电脑。",
     "Preview optimization items without changing your computer."}},
    // optimize, real
        {[] { return AppActionFactory::optimize(false, true); }, AppActionKind::plain(C::Optimize), true,
         {"开始优化", "Start Optimizing", "确认后刷新系统服务、重建缓存并整理诊断数据。",
     "After confirmation, refresh services, rebuild caches, and organize diagnostics."}},
    // optimizeWhitelist
        {[] { return AppActionFactory::optimizeWhitelist(); }, AppActionKind::plain(C::OptimizeWhitelist), false,
         {"编辑优化保护项", "Edit Optimization Safeguards", "选择优化时要跳过的项目。",
     "Choose items to skip during optimization."}},
    // analyze, `json` true
        {[] { return AppActionFactory::analyze("/Users/a", true); }, AppActionKind::analyze("/Users/a", true), false,
         {"分析空间", "Analyze Storage", "检查所选位置，并汇总空间占用。",
     "Scan the selected location and summarize storage usage."}},
    // analyze, `json` false
        {[] { return AppActionFactory::analyze("  /Users/a b \t\n", false); }, AppActionKind::analyze("/Users/a b", false), false,
         {"打开详细查看", "Open Advanced View", "打开更详细的空间查看窗口。",
     "Open a more detailed storage view."}},
    // status
        {[] { return AppActionFactory::status(true); }, AppActionKind::status(true), false,
         {"刷新状态", "Refresh Status", "刷新 CPU、内存、磁盘、电池和网络状态。",
     "Refresh CPU, memory, disk, battery, and network status."}},
    // purge, dry run
        {[] { return AppActionFactory::purge(true, true); }, AppActionKind::purgePreview(true), false,
         {"预览项目文件", "Preview Project Files", "查找可整理的项目文件，不会删除任何内容。",
     "Find project files that can be cleaned up without deleting anything."}},
    // purge, real
        {[] { return AppActionFactory::purge(false, true); }, AppActionKind::plain(C::Purge), true,
         {"选择项目清理", "Choose Project Cleanup", "选择要清理的项目文件。",
     "Choose the project files to clean up."}},
    // purgePaths
        {[] { return AppActionFactory::purgePaths(); }, AppActionKind::plain(C::PurgePaths), false,
         {"配置检查范围", "Set Scan Scope", "选择项目瘦身要检查的位置。",
     "Choose the locations to scan for project cleanup."}},
    // installer, dry run
        {[] { return AppActionFactory::installer(true, false); }, AppActionKind::installerPreview(false), false,
         {"预览安装包", "Preview Installer Files", "查找安装包文件，不会删除任何内容。",
     "Find installer files without deleting anything."}},
    // installer, real
        {[] { return AppActionFactory::installer(false, false); }, AppActionKind::plain(C::Installer), true,
         {"选择安装包清理", "Choose Installer Cleanup", "选择要清理的安装包文件。",
     "Choose the installer files to clean up."}},
    // touchID, dry run
        {[] { return AppActionFactory::touchID(true); }, AppActionKind::touchID(true), false,
         {"预览 Touch ID", "Preview Touch ID", "Sorvi 暂不支持 Touch ID 配置。",
     "Touch ID configuration is not available in Sorvi yet."}},
    // touchID, real
        {[] { return AppActionFactory::touchID(false); }, AppActionKind::touchID(false), true,
         {"启用 Touch ID", "Enable Touch ID", "Sorvi 暂不支持 Touch ID 配置。",
     "Touch ID configuration is not available in Sorvi yet."}},
    // completion, dry run
        {[] { return AppActionFactory::completion(true); }, AppActionKind::completion(true), false,
         {"预览快捷输入", "Preview Shell Completion", "Sorvi 暂不支持快捷输入配置。",
     "Shell completion setup is not available in Sorvi yet."}},
    // completion, real
        {[] { return AppActionFactory::completion(false); }, AppActionKind::completion(false), true,
         {"启用快捷输入", "Enable Shell Completion", "Sorvi 暂不支持快捷输入配置。",
     "Shell completion setup is not available in Sorvi yet."}},
    // update
        {[] { return AppActionFactory::update(true, false); }, AppActionKind::update(true, false), false,
         {"检查 Sorvi 更新", "Check for Sorvi Updates", "从配置的更新源检查是否有新版本。",
     "Check the configured update feed for a newer version."}},
    // remove, dry run
        {[] { return AppActionFactory::remove(true); }, AppActionKind::remove(true), false,
         {"预览移除", "Preview Removal", "Sorvi 暂不支持从这里移除应用。",
     "Removing Sorvi from this screen is not supported yet."}},
    // remove, real
        {[] { return AppActionFactory::remove(false); }, AppActionKind::remove(false), true,
         {"移除 Sorvi", "Remove Sorvi", "Sorvi 暂不支持从这里移除应用。",
     "Removing Sorvi from this screen is not supported yet."}},
    // menu
        {[] { return AppActionFactory::menu(); }, AppActionKind::plain(C::Menu), false,
         {"打开高级菜单", "Open Advanced Menu", "打开高级辅助窗口。",
     "Open the advanced helper window."}},
    // help
        {[] { return AppActionFactory::help(); }, AppActionKind::plain(C::Help), false,
         {"查看帮助", "View Help", "查看帮助信息。",
     "View help information."}},
    // version
        {[] { return AppActionFactory::version(); }, AppActionKind::plain(C::Version), false,
         {"查看版本", "View Version", "查看当前版本。",
     "View the current version."}},
    };
}

TEST(AppActionFactoryTest, EveryMakerInBothLanguages) {
    const auto rows = catalogue();
    // Guards against a row lost or added unnoticed: a new row has to change this number too.
    // ASSERT ends the test here, before either language is run.
    ASSERT_EQ(rows.size(), 27u);
    // The guard is local to the loop body, so the Chinese one is gone before the English one saves
    // the sources. In each round the system language is the opposite of the preference, so an
    // action that followed the system would show the wrong texts.
    for (const bool chinese : {true, false}) {
        // The stored preference wins over the system's first language.
        const ActionSourcesGuard guard(chinese ? AppLanguagePreference::Chinese : AppLanguagePreference::English,
                                         {chinese ? "en-US" : "zh-Hans"});
        for (const auto& row : rows) {
            const AppAction action = row.make();
            // Also printed with the later checks, to tell which row failed; the title check needs
            // no such hint, as a mismatch prints both strings.
            const std::string& expectedTitle = chinese ? row.texts.titleZh : row.texts.titleEn;
            EXPECT_EQ(action.title, expectedTitle);
            EXPECT_EQ(action.detail, chinese ? row.texts.detailZh : row.texts.detailEn) << expectedTitle;
            EXPECT_EQ(action.kind, row.kind) << expectedTitle;
            EXPECT_EQ(action.isDestructive, row.destructive) << expectedTitle;
            EXPECT_FALSE(action.prefersTerminal) << expectedTitle;
        }
    }
}

TEST(AppActionFactoryTest, KindsCarryOnlyTheirOwnOptions) {
    // The preview drops the destination; the real forms drop debug.
    EXPECT_EQ(AppActionFactory::clean(true, true, CleanupDestination::Trash).kind,
              AppActionFactory::clean(true, true, CleanupDestination::Permanent).kind);
    // The two calls differ only in debug, so equal kinds show that the real form does not carry
    // it; the next line shows that a preview kind does.
    EXPECT_EQ(AppActionFactory::optimize(false, true).kind, AppActionFactory::optimize(false, false).kind);
    EXPECT_NE(AppActionKind::cleanPreview(true), AppActionKind::cleanPreview(false));
    // Trimming belongs to the factory: a kind made directly keeps the trailing space, so "/a" and
    // "/a " stay different.
    EXPECT_NE(AppActionKind::analyze("/a", true), AppActionKind::analyze("/a ", true));
    // The same two values in swapped places, which would compare equal if the flags were mixed up
    // or only one were kept.
    EXPECT_NE(AppActionKind::update(true, false), AppActionKind::update(false, true));
    // U+3000 (ideographic space) and U+00A0 (no-break space) lie outside ASCII, so a byte-wise
    // ASCII trim would leave them in front of the path.
    EXPECT_EQ(AppActionFactory::analyze("\u3000\u00a0/x y\r\n", true).kind.path(), "/x y");
    // A path of nothing but spaces is not refused: it becomes an empty one.
    EXPECT_EQ(AppActionFactory::analyze("   ", true).kind.path(), "");
}

TEST(AppActionFactoryTest, EveryActionHasItsOwnIdentifier) {
    const AppAction a = AppActionFactory::help();
    const AppAction b = AppActionFactory::help();
    // Equality includes the identifier, so two actions from the same maker differ. Copying the
    // identifier over makes them equal, which shows that nothing else in them varies between
    // calls.
    EXPECT_NE(a, b);
    AppAction sameId = b;
    sameId.id = a.id;
    EXPECT_EQ(a, sameId);
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        const std::string id = AppActionFactory::version().id;
        // The length of a UUID in text form: 32 hexadecimal digits and 4 hyphens. As an ASSERT it
        // also protects the index on the next line.
        ASSERT_EQ(id.size(), 36u);
        // In the 8-4-4-4-12 layout the third group starts at 8 + 1 + 4 + 1 = 14, and its first
        // digit is the version; 4 marks a random UUID.
        EXPECT_EQ(id[14], '4');
        ids.insert(id);
    }
    // The set drops repeats, so 200 entries mean that no two of the 200 actions shared an
    // identifier.
    EXPECT_EQ(ids.size(), 200u);
}

TEST(AppFeatureTest, RawValues) {
    EXPECT_EQ(fromRawValue<AppFeature>("storageHistory"), AppFeature::StorageHistory);
    // Raw values match by exact case, and an unknown one gives nothing rather than a default.
    EXPECT_EQ(fromRawValue<AppFeature>("StorageHistory"), std::nullopt);
    const auto all = allCases<AppFeature>();
    // Has to stop the test on failure, because front() and back() on an empty list would be
    // undefined. The two checks after it pin the ends of the order, so a feature added last
    // changes them as well.
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all.front(), AppFeature::Dashboard);
    EXPECT_EQ(all.back(), AppFeature::Maintenance);
    // The raw value is not always the enumerator with its first letter lowered in the way one
    // might expect: ICloudCleanup is spelled with a capital C after the small i.
    EXPECT_EQ(rawValue(AppFeature::ICloudCleanup), "iCloudCleanup");
}

TEST(CleanupDestinationTest, ResolvesToPermanentUnlessTrash) {
    EXPECT_EQ(resolveCleanupDestination("trash"), CleanupDestination::Trash);
    // Resolving never fails: only the exact text "trash" gives Trash, while another case or no
    // value at all falls back to Permanent.
    EXPECT_EQ(resolveCleanupDestination("Trash"), CleanupDestination::Permanent);
    EXPECT_EQ(resolveCleanupDestination("permanent"), CleanupDestination::Permanent);
    EXPECT_EQ(resolveCleanupDestination(std::nullopt), CleanupDestination::Permanent);
    // The strict counterpart: the same "Trash" that resolves to Permanent above is no raw value
    // here, so callers must choose between a fallback and a visible miss.
    EXPECT_EQ(fromRawValue<CleanupDestination>("Trash"), std::nullopt);
    EXPECT_EQ(deletionMethod(CleanupDestination::Trash), DeletionMethod::MoveToTrash);
    EXPECT_EQ(deletionMethod(CleanupDestination::Permanent), DeletionMethod::Permanent);
    // dump() gives JSON text, so the quotes are part of the expected string.
    EXPECT_EQ(toJson(CleanupDestination::Trash).dump(), R"("trash")");
    EXPECT_EQ(fromJson<CleanupDestination>(nlohmann::json("permanent")).value(), CleanupDestination::Permanent);
    // Reading from JSON is strict as well: a wrong case and a value of the wrong type both come
    // back as a failed result, not as an exception or as Permanent.
    EXPECT_FALSE(fromJson<CleanupDestination>(nlohmann::json("Trash")).ok());
    EXPECT_FALSE(fromJson<CleanupDestination>(nlohmann::json(1)).ok());
}

}  // namespace
}  // namespace sorvi::scan
