// The texts a person reads, checked over every source of the application and its features.
//
// Texts live in many shapes (tables of {zh, en} pairs per feature, typed text gadgets, keyed
// tables, texts built inline with `english ? en : zh`), so the sweep reads the sources
// themselves: every C++ and QML file of the product folders, comments left out, adjacent
// C++ literals joined as the compiler joins them. A new feature or table is covered the moment
// its file exists; nothing here lists tables by hand.
//
// Three rules:
// - no text names a thing only macOS has (Mac, macOS, Finder, Apple Account, ⌘, the Dock, its
//   kinds of things: app bundles, Application Support, launch agents, login items, group
//   containers, its settings panes and grants; its tools and services: Xcode, disk images, Time
//   Machine, APFS, Spotlight; "App" and "Terminal" standing for its application bundle and
//   terminal program; its Chinese names for these and for the Trash, Documents and System
//   Settings; its places and albums: Recently Deleted, the home's Library and Caches folders,
//   Movies, a Photos or Music library; a folder access it grants) unless the allow-list below
//   says why that literal is never shown or names what it must; a Mac location as the catalogues
//   write it ("Library/Application Support/…", "Movies") is no text. The market's disclosures
//   are texts of their plugins' and the market's sources like any other;
// - no Chinese text leaves an English word in it, in any case, that Chinese has a word for (App,
//   Agent, LaunchAgent, iCloud Drive: "iCloud 云盘");
// - no pair of two literals side by side (a table entry {"中文", "English"}, a call
//   text("中文", "English"), a choice english ? "English" : "中文") has the same text in both
//   languages, unless the text is a name or a path that reads the same in Chinese.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tests/rules/ProductSources.h"
#include "app/model/tests/rules/SourceLiterals.h"
#include "platform/testing/BuildPath.h"

namespace {

namespace fs = std::filesystem;

using sorvi::testing::Literal;
using sorvi::testing::Pair;
using sorvi::testing::readSource;
using sorvi::testing::SourceTexts;

// Names of macOS-only things, in English and in Chinese (访达 is the Finder, 程序坞 the Dock), and of
// video editors that do not run on Linux, with the edit packages (剪辑工程包) only a Mac keeps.
const std::regex& macOnlyName() {
    static const std::regex pattern(
        R"(\bMacs?\b|macOS|Finder|Apple Account|Apple ?账户|⌘|\bDock\b|访达|程序坞|Final Cut|Premiere|[Ee]dit packages?|剪辑工程包)");
    return pattern;
}

// The kinds of things only macOS has, its tools and services, and the Chinese names macOS gives
// what a Linux desktop calls otherwise: 废纸篓 (回收站), 文稿 (文档), 系统设置 and its panes (the
// desktop's settings), 偏好设置, 登录项, 磁盘映像 (a disk image), 时间机器 (Time Machine) and 聚焦
// (Spotlight). "App" or "Terminal" capitalised after a lower-case word ("the default App size",
// "changes Terminal") is the Mac's name for an application bundle or its terminal program;
// running English writes "app" and "terminal", and a title ("Uninstall Apps") stays allowed.
const std::regex& macOnlyKind() {
    static const std::regex pattern(
        R"(App Bundles?|Application Support|\bLaunch ?Agents?\b|Login Items?\b|[Ll]ogin [Aa]gents?|Group Containers?|)"
        R"(Full Disk Access|App Data Access|System Settings|System Preferences|Privacy & Security|废纸篓|文稿|系统设置|)"
        R"(偏好设置|登录项|隐私与安全性|完整磁盘访问|)"
        R"(Xcode|Spotlight|\bAPFS\b|Time Machine|[Dd]isk [Ii]mages?|\bDMGs?\b|磁盘映像|时间机器|聚焦|)"
        R"(\b[a-z]+ (Apps?|Terminal)\b)");
    return pattern;
}

// The places and albums only macOS has, as its texts name them: the Photos app's Recently Deleted
// album (最近删除), the home's Library folder (资源库), the Movies folder (影片), a Photos library
// (照片图库, 「照片」图库) and a Music library (资料库). A Linux desktop keeps photos, films and
// music in its Pictures, Videos and Music folders, has no home Library, and its Trash holds what
// was removed. "Library" counts as the folder where a text puts it among places ("in your home
// folder and Library", "the Library folder"); a photo library of any program ("photo library")
// is no macOS name.
const std::regex& macOnlyPlace() {
    static const std::regex pattern(
        R"(Recently Deleted|最近删除|Photos librar(y|ies)|「照片」(App|应用)?(图库|的)|照片图库|Music librar(y|ies)|资料库|)"
        R"(\bMovies\b|影片|资源库)",
        std::regex::icase);
    return pattern;
}

// The home's Library folder and its Caches folder in running English (case matters: "a photo
// library" or "the cache folder" is no Mac folder), and the folder access macOS grants: here a
// chosen folder is only remembered, nothing is allowed or granted.
const std::regex& macLibraryFolderOrGrant() {
    static const std::regex pattern(
        R"(\b(in|and|the|your|to|from|of) Library\b|\bLibrary folders?\b|\bCaches folders?\b|)"
        R"(\bfolders? you allow|\b[Aa]ccess to (that|this|the) folder|访问授权|你授权的)");
    return pattern;
}

// English words left in a Chinese text where Chinese has its own, in any case ("3 个子 agent").
const std::regex& englishInChinese() {
    static const std::regex pattern(R"(\bApps?\b|\bAgents?\b|LaunchAgent|iCloud Drive)", std::regex::icase);
    return pattern;
}

bool hasHan(std::string_view text) {
    // The CJK Unified Ideographs (U+4E00..U+9FFF) are E4..E9 lead bytes in UTF-8.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xE4 && byte <= 0xE9;
    });
}

// A Mac location as the catalogues write it ("Library/Caches/…", or a home folder's name alone,
// "Movies", "Library"): mapped by the home layout, never shown as written.
bool isDesignedLocation(std::string_view text) {
    return text.find("Library/") != std::string_view::npos || text == "Library" || text == "Movies";
}

// A literal that names a macOS-only thing yet is never shown as it is, or names what it must, and why.
struct MacNameAllowance {
    std::string_view file;
    std::string_view literalPart;
    std::string_view why;
};

constexpr std::array macNameAllowances{
    MacNameAllowance{"core/system-status/HardwareOverview.h", "macOS",
                     "the system profiler's own name for the system, replaced by \"Linux\" before it is shown"},
    MacNameAllowance{"core/system-status/HardwareOverview.cpp", "macOS", "the same name, where it is replaced"},
    MacNameAllowance{"core/cleanup/TrashItemMover.cpp", "Finder",
                     "the scripted Finder move and its service name: a road this system never takes"},
    MacNameAllowance{"core/cleanup/CleanupProtectionListMatcher.cpp", "com.apple.Finder",
                     "a protected folder's name pattern, matched against paths, never shown"},
    MacNameAllowance{"core/cleanup/SkipReasonClassifier.cpp", "macOS Software Update",
                     "the reason given only for files in /Library/Updates, a folder Linux does not have"},
    MacNameAllowance{"core/cleanup/SkipReasonClassifier.cpp", "macOS 软件更新", "the same reason in Chinese"},
    MacNameAllowance{"core/previews/CleanupCacheCatalog.cpp", "Application Support",
                     "a component of a Mac location, compared with a catalogue path's components, never shown"},
    MacNameAllowance{"core/cleanup/SandboxContainer.cpp", "Group Containers",
                     "a component of a Mac location, compared with a path's components, never shown"},
    MacNameAllowance{"core/previews/LocalCleanPreview.cpp", "Xcode",
                     "Smart Clean's rows for Xcode's own folders: the Linux layout places no such folder, so the rows "
                     "never appear here"},
    MacNameAllowance{"core/previews/CategoryCleanupScanner.cpp", "Xcode Archives",
                     "the label of Xcode's archives folder, which the Linux layout places nowhere: never listed here"},
    MacNameAllowance{"core/previews/HiddenSpaceInsights.cpp", "Time Machine",
                     "the notice of a Mac's local snapshots, raised only when the Mac's snapshot tool lists one; "
                     "Linux has no such tool"},
    MacNameAllowance{"core/previews/HiddenSpaceInsights.cpp", "APFS", "the same notice's text"},
    MacNameAllowance{"core/previews/DeveloperCleanupRules.cpp", "Xcode DerivedData",
                     "a project folder named DerivedData is Xcode's build data, made on a Mac: the row names its maker"},
    MacNameAllowance{"core/previews/DeveloperCleanupRules.cpp", "Xcode 中编译", "the same row: what makes it again"},
    MacNameAllowance{"core/previews/DeveloperCleanupRules.cpp", "Xcode recreates", "the same row in English"},
    MacNameAllowance{"core/previews/CreatorCacheCleanup.cpp", "Final Cut",
                     "the makers of creator folders found by their own names (Render Files, Proxy Media, Transcoded "
                     "Media) and of a cache folder the Linux layout places nowhere"},
    MacNameAllowance{"core/previews/CreatorCacheCleanup.cpp", "Premiere",
                     "the maker of the preview and waveform folders found by their own names"},
    MacNameAllowance{"core/app-previews/LocalInstallerPreview.cpp", "资源库",
                     "the label of the Library's Downloads folder, which the Linux layout places nowhere: never listed "
                     "here"},
    // The photo library's own road: this platform supplies no photo library (the Photo Cleanup page
    // offers folders alone and says so), so these texts of a library run are never shown here.
    MacNameAllowance{"plugins/photo-cleanup/PhotoCleanupTexts.cpp", "Recently Deleted",
                     "the task texts of a removal from the photo library, which this platform does not have"},
    MacNameAllowance{"plugins/photo-cleanup/PhotoCleanupTexts.cpp", "最近删除", "the same texts in Chinese"},
    MacNameAllowance{"plugins/photo-cleanup/PhotoCleanupTexts.cpp", "Photos library",
                     "the photo library's missing access, asked only when there is a library"},
    MacNameAllowance{"plugins/photo-cleanup/PhotoCleanupTexts.cpp", "「照片」图库", "the same text in Chinese"},
    MacNameAllowance{"plugins/photo-cleanup/PhotoCleanupPageTexts.cpp", "Recently Deleted",
                     "the sheet, bar and receipt texts of a photo library's report, which this platform never makes"},
    MacNameAllowance{"plugins/photo-cleanup/PhotoCleanupPageTexts.cpp", "最近删除", "the same texts in Chinese"},
    MacNameAllowance{"plugins/photo-cleanup/PhotoCleanupPageTexts.cpp", "Photos library",
                     "the empty text of a photo library's report, which this platform never makes"},
    MacNameAllowance{"plugins/photo-cleanup/PhotoCleanupPageTexts.cpp", "「照片」图库", "the same text in Chinese"},
    MacNameAllowance{"plugin-kit/PluginServices.cpp", "Photos library",
                     "the refusal of the photo library service, which this platform does not have"},
    MacNameAllowance{"plugin-kit/PluginServices.cpp", "「照片」图库", "the same refusal in Chinese"},
    MacNameAllowance{"plugins/space-history/SpaceHistoryTexts.cpp", "Recently Deleted",
                     "the recovery of a photo library's run in the history, which no run here records"},
    MacNameAllowance{"plugins/space-history/SpaceHistoryTexts.cpp", "最近删除", "the same label in Chinese"},
};

// Texts that read the same in Chinese: names of products, tools and folders.
const std::set<std::string, std::less<>>& sameInBothLanguages() {
    static const std::set<std::string, std::less<>> names{
        // This application and a unit.
        "Sorvi", "CPU",
        // Services, tools and folders named as they name themselves.
        "iCloud", "Homebrew", "Homebrew Cask", "Telegram", "Xcode DerivedData", "Xcode ModuleCache",
        // Coding agents and editors.
        "Cursor", "Windsurf", "Kiro", "Trae", "Trae CN", "Qoder", "CodeBuddy", "Antigravity",
        // Creative applications.
        "Adobe", "Adobe Premiere Pro", "Adobe Premiere / Audition", "DaVinci Resolve", "Final Cut Pro",
    };
    return names;
}

// Files whose literal pairs are not texts in two languages.
constexpr std::array<std::string_view, 2> filesWithoutTextPairs{
    "ui-kit/rules/SymbolCatalogue.cpp",  // designed symbol names beside the icon font's names
    "platform/HomeLayout.cpp",           // folder names beside their XDG keys
};

bool hasLetter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

bool isPath(std::string_view text) { return text.starts_with("~/") || text.starts_with('/'); }

// The problems of one source: `file` is its path below the source root.
std::vector<std::string> problemsOf(const std::string& file, std::string_view source) {
    const bool cpp = !(file.ends_with(".qml") || file.ends_with(".js"));
    const SourceTexts texts = readSource(source, cpp);
    std::vector<std::string> out;
    for (const Literal& literal : texts.literals) {
        const bool macOnly = std::regex_search(literal.text, macOnlyName()) ||
                             (!isDesignedLocation(literal.text) && (std::regex_search(literal.text, macOnlyKind()) ||
                                                                    std::regex_search(literal.text, macOnlyPlace()) ||
                                                                    std::regex_search(literal.text, macLibraryFolderOrGrant())));
        const bool allowed = std::any_of(macNameAllowances.begin(), macNameAllowances.end(), [&](const auto& allowance) {
            return allowance.file == file && literal.text.find(allowance.literalPart) != std::string::npos;
        });
        if (macOnly && !allowed) {
            out.push_back(file + ":" + std::to_string(literal.line) + " names a macOS-only thing: " + literal.text);
        }
        if (hasHan(literal.text) && std::regex_search(literal.text, englishInChinese())) {
            out.push_back(file + ":" + std::to_string(literal.line) + " leaves English in Chinese: " + literal.text);
        }
    }
    if (std::find(filesWithoutTextPairs.begin(), filesWithoutTextPairs.end(), file) != filesWithoutTextPairs.end()) {
        return out;
    }
    for (const Pair& pair : texts.pairs) {
        const std::string& text = pair.first.text;
        if (text != pair.second.text || !hasLetter(text) || isPath(text) || sameInBothLanguages().contains(text)) continue;
        out.push_back(file + ":" + std::to_string(pair.first.line) + " has the same text in both languages: " + text);
    }
    return out;
}


TEST(UserTextSweepTest, ReadsLiteralsAsTheCompilerAndTheQmlEngineSeeThem) {
    // A table split over lines, a comment that names the Dock, an escaped quote, a raw string.
    const std::string cpp = R"cpp(
        // Restart Dock: a comment is not a text.
        static const LocalizedText text{"在菜单栏显示", "Shown in the menu bar; "
                                                        "other Macs differ."};
        const std::string quoted = "say \"hi\"";
        const char quote = '"';
        const long big = 1'000;
        const std::string raw = R"x(Finder ", ")x";
        {"npm cache", "npm cache"}, {"key", {"名字", "Name"}}, u8"Sorvi", u8"Sorvi";
    )cpp";
    const SourceTexts read = readSource(cpp, true);
    ASSERT_EQ(read.literals.size(), 11u);
    EXPECT_EQ(read.literals[1].text, "Shown in the menu bar; other Macs differ.");
    EXPECT_EQ(read.literals[1].line, 3);
    EXPECT_EQ(read.literals[2].text, R"(say \"hi\")");
    EXPECT_EQ(read.literals[3].text, R"(Finder ", ")");
    ASSERT_EQ(read.pairs.size(), 4u);
    EXPECT_EQ(read.pairs[0].second.text, "Shown in the menu bar; other Macs differ.");
    EXPECT_EQ(read.pairs[1].first.text, "npm cache");
    EXPECT_EQ(read.pairs[2].first.text, "名字");
    EXPECT_EQ(read.pairs[3].first.text, "Sorvi");

    const std::vector<std::string> problems = problemsOf("plugins/x/X.cpp", cpp);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "plugins/x/X.cpp:3 names a macOS-only thing: Shown in the menu bar; other Macs differ.",
                            "plugins/x/X.cpp:8 names a macOS-only thing: Finder \", \"",
                            "plugins/x/X.cpp:9 has the same text in both languages: npm cache",
                        }));

    // QML: single quotes, a choice by language, an object's key and value are no pair of texts.
    const std::string qml = R"qml(
        text: page.english ? 'Open Finder' : "打开访达"
        title: english ? "Scan" : "Scan"
        model: [{ symbol: "trash", text: "Trash" }]
    )qml";
    EXPECT_EQ(problemsOf("plugins/x/X.qml", qml),
              (std::vector<std::string>{"plugins/x/X.qml:2 names a macOS-only thing: Open Finder",
                                        "plugins/x/X.qml:2 names a macOS-only thing: 打开访达",
                                        "plugins/x/X.qml:3 has the same text in both languages: Scan"}));

    // A macOS kind or a Chinese macOS term is named; a Mac location as the catalogues write it is
    // no text; a Chinese text keeps no English word that Chinese has its own for.
    const std::string kinds = R"cpp(
        {"后台 LaunchAgent", "Background LaunchAgent"},
        {"移到废纸篓", "Move to Trash"},
        const char* place = "Library/Application Support/Zed";
        {"随 App 一起更新", "updates with the app"},
        {"授权管理 iCloud 云盘", "Allow iCloud Drive Management"},
    )cpp";
    EXPECT_EQ(problemsOf("plugins/x/Y.cpp", kinds),
              (std::vector<std::string>{"plugins/x/Y.cpp:2 names a macOS-only thing: 后台 LaunchAgent",
                                        "plugins/x/Y.cpp:2 leaves English in Chinese: 后台 LaunchAgent",
                                        "plugins/x/Y.cpp:2 names a macOS-only thing: Background LaunchAgent",
                                        "plugins/x/Y.cpp:3 names a macOS-only thing: 移到废纸篓",
                                        "plugins/x/Y.cpp:5 leaves English in Chinese: 随 App 一起更新"}));

    // macOS's tools and services in both languages, and "App" or "Terminal" standing for the
    // Mac's application or terminal program in running English; a title's "Apps", an
    // application's name with "app" in it and a Mac location stay.
    const std::string tools = R"cpp(
        {"从磁盘映像安装", "Install from Disk Image"},
        {"Xcode 缓存", "Xcode caches"}, {"时间机器快照", "APFS snapshots"}, {"用聚焦搜索", "Use Spotlight"},
        {"不会增加体积", "it does not add to the default App size"}, {"不会改终端", "never changes Terminal"},
        {"卸载应用", "Uninstall Apps"}, {"选择应用", "Choose Apps to Uninstall"}, {"Mapp 的缓存", "Mapp caches"},
        const char* place = "Library/Developer/Xcode/DerivedData";
    )cpp";
    EXPECT_EQ(problemsOf("plugins/x/Z.cpp", tools),
              (std::vector<std::string>{"plugins/x/Z.cpp:2 names a macOS-only thing: 从磁盘映像安装",
                                        "plugins/x/Z.cpp:2 names a macOS-only thing: Install from Disk Image",
                                        "plugins/x/Z.cpp:3 names a macOS-only thing: Xcode 缓存",
                                        "plugins/x/Z.cpp:3 names a macOS-only thing: Xcode caches",
                                        "plugins/x/Z.cpp:3 names a macOS-only thing: 时间机器快照",
                                        "plugins/x/Z.cpp:3 names a macOS-only thing: APFS snapshots",
                                        "plugins/x/Z.cpp:3 names a macOS-only thing: 用聚焦搜索",
                                        "plugins/x/Z.cpp:3 names a macOS-only thing: Use Spotlight",
                                        "plugins/x/Z.cpp:4 names a macOS-only thing: it does not add to the default App size",
                                        "plugins/x/Z.cpp:4 names a macOS-only thing: never changes Terminal"}));
}

// The disclosures and category texts that once spoke of a Mac's places in either language, the
// places as this desktop names them, and English of any case in Chinese.
TEST(UserTextSweepTest, FindsTheMacsPlacesAlbumsAndGrantsInEitherLanguage) {
    const std::string mac = R"cpp(
        {"把照片移到「照片」应用的「最近删除」，30 天内可恢复", "Moves photos to Recently Deleted in Photos, recoverable for 30 days"},
        {"「照片」图库里的照片（需要你允许访问）", "Photos in your Photos library (with your permission)"},
        {"你授权的 iCloud 云盘文件夹", "The iCloud Drive folder you allow"}, {"文件夹访问授权", "Access to that folder"},
        {"编程助手在主目录和资源库里的数据文件夹", "The data folders coding agents keep in your home folder and Library"},
        {"分析索引", "An analysis index in the Caches folder"},
        {"音乐文件；Music 资料库本身会受到保护。", "Audio files. The Music library itself stays protected."},
        {"影片和图片目录中的独立视频；照片图库会受到保护。", "Loose videos in Movies and Pictures. Photos libraries stay protected."},
        {"3 个子 agent", "3 subagents"}, {"随 APP 更新", "updates with the app"},
    )cpp";
    const std::vector<std::string> problems = problemsOf("plugins/x/M.cpp", mac);
    std::vector<std::string> flagged;
    for (const std::string& problem : problems) flagged.push_back(problem.substr(problem.find(": ") + 2));
    EXPECT_EQ(flagged, (std::vector<std::string>{
                           "把照片移到「照片」应用的「最近删除」，30 天内可恢复",
                           "Moves photos to Recently Deleted in Photos, recoverable for 30 days",
                           "「照片」图库里的照片（需要你允许访问）",
                           "Photos in your Photos library (with your permission)",
                           "你授权的 iCloud 云盘文件夹",
                           "The iCloud Drive folder you allow",
                           "文件夹访问授权",
                           "Access to that folder",
                           "编程助手在主目录和资源库里的数据文件夹",
                           "The data folders coding agents keep in your home folder and Library",
                           "An analysis index in the Caches folder",
                           "音乐文件；Music 资料库本身会受到保护。",
                           "Audio files. The Music library itself stays protected.",
                           "影片和图片目录中的独立视频；照片图库会受到保护。",
                           "Loose videos in Movies and Pictures. Photos libraries stay protected.",
                           "3 个子 agent",
                           "随 APP 更新",
                       })) << ::testing::PrintToString(problems);

    // What a Linux desktop has: its Trash, its user folders, a photo library of any program, its
    // cache folder; a Mac location as the catalogues write it is no text.
    const std::string linux = R"cpp(
        {"把照片移到回收站", "Moves photos to the Trash"}, {"这台电脑上没有照片库。", "This computer has no photo library."},
        {"视频和图片目录中的视频文件。", "Video files in Videos and Pictures."},
        {"分析索引，保存在 Sorvi 的缓存文件夹里", "An analysis index in Sorvi's cache folder (usually ~/.cache/Sorvi)"},
        {"你选择的文件夹位置", "The folder you chose"}, {"3 个子助手", "3 subagents"},
        const char* places[] = {"Library/Caches/Homebrew", "Movies", "Library"};
    )cpp";
    EXPECT_EQ(problemsOf("plugins/x/L.cpp", linux), std::vector<std::string>{});
}

TEST(UserTextSweepTest, NoTextOfTheApplicationOrAnyFeatureNamesMacOnlyThingsOrLeavesEnglishInChinese) {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    // The product's sources; tests, snapshot tools and the benchmarks are not what a person reads.
    std::vector<std::string> problems;
    std::size_t files = 0;
    std::size_t pairs = 0;
    sorvi::testing::forEachProductSource(
        root, {".cpp", ".h", ".qml", ".js"},
        [&](const std::string& relative, const fs::path& path, const std::string& extension) {
            const std::string source = sorvi::testing::readWholeFile(path);
            pairs += readSource(source, extension == ".cpp" || extension == ".h").pairs.size();
            for (std::string& problem : problemsOf(relative, source)) problems.push_back(std::move(problem));
            ++files;
        });
    // The sweep saw the product (a wrong root would pass with nothing read).
    EXPECT_GT(files, 500u);
    EXPECT_GT(pairs, 2000u);
    std::string report;
    for (const std::string& problem : problems) report += problem + "\n";
    EXPECT_TRUE(problems.empty()) << report;
}

}  // namespace
