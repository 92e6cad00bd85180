#include "core/previews/CleanupCacheCatalog.h"

#include <algorithm>

#include "platform/HomeLayout.h"

namespace sorvi::previews {

namespace {

using Kind = CleanupCacheTarget::Kind;

std::vector<CleanupCacheTarget> makeAiEditorTargets() {
    const auto support = [](std::string_view app, std::initializer_list<std::string_view> names) {
        std::vector<std::string> paths;
        for (std::string_view name : names) {
            paths.push_back("Library/Application Support/" + std::string(app) + "/" + std::string(name));
        }
        return paths;
    };
    auto cursor = support("Cursor", {"Cache", "CachedData", "Code Cache", "GPUCache", "CachedExtensionVSIXs", "logs"});
    cursor.emplace_back("Library/Caches/Cursor");
    return {
        {"cursor", "Cursor", Kind::AiEditor, {"Cursor", "Cursor Helper"}, std::move(cursor)},
        {"vscode",
         "Visual Studio Code",
         Kind::AiEditor,
         {"Code", "Code Helper", "Visual Studio Code"},
         support("Code", {"Cache", "CachedData", "Code Cache", "GPUCache", "CachedExtensionVSIXs", "logs"})},
        {"windsurf",
         "Windsurf",
         Kind::AiEditor,
         {"Windsurf", "Windsurf Helper"},
         support("Windsurf", {"Cache", "CachedData", "Code Cache", "GPUCache", "logs"})},
        {"zed", "Zed", Kind::AiEditor, {"Zed"}, {"Library/Caches/dev.zed.Zed", "Library/Logs/Zed"}},
        {"warp", "Warp", Kind::AiEditor, {"Warp"}, {"Library/Caches/dev.warp.Warp-Stable", "Library/Logs/warp.log"}},
        {"ghostty",
         "Ghostty",
         Kind::AiEditor,
         {"ghostty"},
         {"Library/Caches/com.mitchellh.ghostty", "Library/Logs/com.mitchellh.ghostty"}},
        {"claude-code", "Claude Code", Kind::AiEditor, {"claude"}, {".claude/cache", ".claude/debug"}},
        {"codex", "Codex", Kind::AiEditor, {"codex"}, {".codex/cache", ".codex/tmp"}},
        {"playwright",
         "Playwright",
         Kind::AiEditor,
         {},
         {"Library/Caches/ms-playwright", "Library/Caches/com.microsoft.playwright"}},
    };
}

std::vector<CleanupCacheTarget> makeRunningAppTargets() {
    return {
        {"wechat",
         "WeChat",
         Kind::RunningApp,
         {"WeChat", "微信"},
         {"Library/Caches/com.tencent.xinWeChat", "Library/Caches/com.tencent.WeChat"}},
        {"qq", "QQ", Kind::RunningApp, {"QQ"}, {"Library/Caches/com.tencent.qq"}},
        {"dingtalk", "DingTalk", Kind::RunningApp, {"DingTalk", "钉钉"}, {"Library/Caches/com.alibaba.DingTalkMac"}},
        {"douyin", "Douyin", Kind::RunningApp, {"抖音", "Douyin"}, {"Library/Caches/com.bytedance.douyin.desktop"}},
        {"slack", "Slack", Kind::RunningApp, {"Slack"}, {"Library/Caches/com.tinyspeck.slackmacgap"}},
        {"discord", "Discord", Kind::RunningApp, {"Discord"}, {"Library/Caches/com.hnc.Discord"}},
        {"telegram", "Telegram", Kind::RunningApp, {"Telegram"}, {"Library/Caches/ru.keepcoder.Telegram"}},
    };
}

void appendAll(std::vector<std::string>& out, std::vector<std::string> more) {
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::string appendRelativePath(std::string_view home, std::string_view relativePath) {
    std::string result(home);
    if (result.empty() || result.back() != '/') result.push_back('/');
    result.append(relativePath);
    return result;
}

std::vector<std::string> CleanupCacheTarget::urls(const platform::HomeLayout& layout) const {
    std::vector<std::string> result;
    result.reserve(relativePaths.size());
    for (const std::string& relative : relativePaths) appendAll(result, layout.locate(relative));
    return result;
}

bool CleanupCacheTarget::isRunning(const RunningProcessNames& running, const platform::HomeLayout& layout) const {
    return std::any_of(processNames.begin(), processNames.end(), [&](const std::string& name) {
        const std::vector<std::string> names = layout.processNames(name);
        return std::any_of(names.begin(), names.end(), [&](const std::string& process) { return running.contains(process); });
    });
}

const std::vector<CleanupCacheTarget>& CleanupCacheCatalog::aiEditorTargets() {
    static const std::vector<CleanupCacheTarget> targets = makeAiEditorTargets();
    return targets;
}

const std::vector<CleanupCacheTarget>& CleanupCacheCatalog::runningAppTargets() {
    static const std::vector<CleanupCacheTarget> targets = makeRunningAppTargets();
    return targets;
}

const std::vector<CleanupCacheTarget>& CleanupCacheCatalog::allTargets() {
    static const std::vector<CleanupCacheTarget> targets = [] {
        std::vector<CleanupCacheTarget> all = aiEditorTargets();
        const auto& running = runningAppTargets();
        all.insert(all.end(), running.begin(), running.end());
        return all;
    }();
    return targets;
}

std::vector<std::string> CleanupCacheCatalog::urls(const platform::HomeLayout& layout, CleanupCacheTarget::Kind kind) {
    std::vector<std::string> result;
    for (const CleanupCacheTarget& target : allTargets()) {
        if (target.kind == kind) appendAll(result, target.urls(layout));
    }
    return result;
}

std::vector<std::string> CleanupCacheCatalog::runningSensitiveURLs(const platform::HomeLayout& layout,
                                                                   const RunningProcessNames& running) {
    std::vector<std::string> result;
    if (running.empty()) return result;
    for (const CleanupCacheTarget& target : allTargets()) {
        if (target.isRunning(running, layout)) appendAll(result, target.urls(layout));
    }
    return result;
}

bool CleanupCacheCatalog::isSafeRelativePath(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) components.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (components.empty()) return false;
    static constexpr std::array<std::string_view, 7> bareToolFolders{".cursor", ".local", ".config", ".cache",
                                                                     ".aider",  ".claude", ".codex"};
    const std::string_view first = components.front();
    if (components.size() == 1 &&
        std::find(bareToolFolders.begin(), bareToolFolders.end(), first) != bareToolFolders.end()) {
        return false;
    }
    if (first == ".cursor") return false;
    if (std::find(components.begin(), components.end(), "User") != components.end()) return false;
    if (first == ".local" || first == ".config") return false;
    if (components.size() != 3) return true;
    const std::string_view third = components[2];
    return !(first == "Library" && components[1] == "Application Support" &&
             (third == "Cursor" || third == "Code" || third == "Windsurf"));
}

}  // namespace sorvi::previews
