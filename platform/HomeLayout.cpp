#include "platform/HomeLayout.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "platform/DesktopOwnedNames.h"

namespace sorvi::platform {

namespace {

struct UserFolderName {
    UserFolder folder;
    std::string_view designed;  // the Mac folder name the catalogues write; empty: a Mac has none
    std::string_view english;   // the fallback name below home on Linux
};

constexpr std::array<UserFolderName, kUserFolderCount> kUserFolderNames{{
    {UserFolder::Music, "Music", "Music"},
    {UserFolder::Videos, "Movies", "Videos"},
    {UserFolder::Pictures, "Pictures", "Pictures"},
    {UserFolder::Documents, "Documents", "Documents"},
    {UserFolder::Downloads, "Downloads", "Downloads"},
    {UserFolder::Desktop, "Desktop", "Desktop"},
    {UserFolder::Templates, "", "Templates"},
    {UserFolder::PublicShare, "Public", "Public"},
}};

// Where a place on Linux is rooted.
enum class LayoutBase { Cache, Config, Data };

struct LayoutPlace {
    LayoutBase base;
    std::string_view relative;
};

// The Linux location table: one row per designed prefix. A row with no places is a Mac-only
// kind of data. "Library" itself maps to none, so anything below it that no longer row
// names has no counterpart here. Rows are looked up by the longest matching prefix, so the
// order only decides the order of places within one row.
struct LayoutRow {
    std::string_view designed;
    std::vector<LayoutPlace> places;
};

const std::vector<LayoutRow>& linuxLayoutRows() {
    using B = LayoutBase;
    static const std::vector<LayoutRow> rows{
        {"Library", {}},

        // Caches: the XDG cache folder holds only data its programs can rebuild.
        {"Library/Caches", {{B::Cache, ""}}},
        {"Library/Caches/Google/Chrome", {{B::Cache, "google-chrome"}}},
        {"Library/Caches/Microsoft Edge", {{B::Cache, "microsoft-edge"}}},
        {"Library/Caches/BraveSoftware/Brave-Browser", {{B::Cache, "BraveSoftware/Brave-Browser"}}},
        {"Library/Caches/Firefox", {{B::Cache, "mozilla/firefox"}}},
        // On Linux Mozilla's cache folder is the Firefox one above; naming it twice would count it twice.
        {"Library/Caches/Mozilla", {}},
        {"Library/Caches/Yarn", {{B::Cache, "yarn"}}},
        {"Library/Caches/dev.zed.Zed", {{B::Cache, "zed"}}},
        {"Library/Caches/Zed", {{B::Cache, "zed"}}},
        {"Library/Caches/dev.warp.Warp-Stable", {{B::Cache, "warp-terminal"}}},
        {"Library/Caches/com.mitchellh.ghostty", {{B::Cache, "ghostty"}}},
        // R's per-package user caches (renv among them): "org.R-project.R/R/<package>" on a Mac,
        // "R/<package>" in the cache folder here.
        {"Library/Caches/org.R-project.R/R", {{B::Cache, "R"}}},
        // Electron chat applications keep their web caches in their configuration folder.
        {"Library/Caches/com.tinyspeck.slackmacgap",
         {{B::Config, "Slack/Cache"}, {B::Config, "Slack/Code Cache"}, {B::Config, "Slack/GPUCache"}}},
        {"Library/Caches/com.hnc.Discord",
         {{B::Config, "discord/Cache"}, {B::Config, "discord/Code Cache"}, {B::Config, "discord/GPUCache"}}},
        {"Library/Caches/com.apple.Safari", {}},
        {"Library/Caches/com.apple.FinalCut", {}},

        // Application data: Chromium and Electron programs keep their profile (with its
        // Code Cache, Service Worker CacheStorage, GPUCache, logs) in the configuration folder,
        // other programs in the data folder.
        {"Library/Application Support", {{B::Config, ""}, {B::Data, ""}}},
        {"Library/Application Support/Google/Chrome", {{B::Config, "google-chrome"}}},
        {"Library/Application Support/Microsoft Edge", {{B::Config, "microsoft-edge"}}},
        {"Library/Application Support/BraveSoftware/Brave-Browser", {{B::Config, "BraveSoftware/Brave-Browser"}}},
        // Zed keeps its settings in the configuration folder and its downloads, database and
        // logs in the data folder, both under a lower-case name.
        {"Library/Application Support/Zed", {{B::Config, "zed"}, {B::Data, "zed"}}},
        {"Library/Logs/Zed", {{B::Data, "zed/logs"}}},
        {"Library/Application Support/CrashReporter", {}},
        {"Library/Application Support/MobileSync", {}},

        {"Library/pnpm", {{B::Data, "pnpm"}}},

        // The Trash here is the freedesktop one in the data folder; a plain "~/.Trash" folder is
        // just a folder of the user's.
        {".Trash", {}},
    };
    return rows;
}

// Where developer tools keep their own data below a Linux home when nothing moves it: Android's
// emulator images and SDK, the Rust, Go, JVM, Node, Python, Ruby, .NET, Dart, Haskell, OCaml and
// Julia toolchains and package stores. What the tools keep in the XDG folders is counted there.
constexpr std::array<std::string_view, 22> kLinuxDeveloperFolders{
    ".android", "Android/Sdk", ".cargo", ".rustup", "go",      ".gradle", ".m2",    ".npm",
    ".nvm",     ".bun",        ".deno",  ".pyenv",  ".conda",  ".rbenv",  ".dotnet", ".nuget",
    ".pub-cache", ".sdkman",   ".ghcup", ".stack",  ".opam",   ".julia"};

struct ProcessAliasRow {
    std::string_view application;
    std::vector<std::string_view> processes;
};

// Linux process names (executable or command name; the kernel cuts command names at 15 bytes,
// hence "telegram-deskto").
const std::vector<ProcessAliasRow>& linuxProcessAliasRows() {
    static const std::vector<ProcessAliasRow> rows{
        {"Google Chrome", {"chrome", "google-chrome"}},
        {"Google Chrome Helper", {"chrome"}},
        {"Microsoft Edge", {"msedge", "microsoft-edge"}},
        {"Microsoft Edge Helper", {"msedge"}},
        {"Brave Browser", {"brave", "brave-browser"}},
        {"Brave Browser Helper", {"brave"}},
        {"Firefox", {"firefox", "firefox-esr", "firefox-bin"}},
        {"Code", {"code"}},
        {"Code Helper", {"code"}},
        {"Visual Studio Code", {"code"}},
        {"Cursor", {"cursor"}},
        {"Cursor Helper", {"cursor"}},
        {"Windsurf", {"windsurf"}},
        {"Windsurf Helper", {"windsurf"}},
        {"Zed", {"zed", "zed-editor", "zeditor"}},
        {"Kiro", {"kiro"}},
        {"Trae", {"trae"}},
        {"Trae CN", {"trae-cn"}},
        {"Qoder", {"qoder"}},
        {"CodeBuddy", {"codebuddy"}},
        {"Antigravity", {"antigravity"}},
        {"Warp", {"warp", "warp-terminal"}},
        {"Slack", {"slack"}},
        {"Discord", {"Discord", "discord"}},
        {"Telegram", {"telegram-desktop", "telegram-deskto", "Telegram"}},
    };
    return rows;
}

// Splits a designed location into components; false when it is not one (see the header).
bool homeLayoutComponents(std::string_view designed, std::vector<std::string_view>& out) {
    out.clear();
    if (designed.empty() || designed.front() == '/' || designed.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= designed.size()) {
        const std::size_t slash = std::min(designed.find('/', start), designed.size());
        const std::string_view component = designed.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") return false;
        out.push_back(component);
        start = slash + 1;
    }
    return true;
}

std::string homeLayoutJoin(std::string_view base, std::string_view relative) {
    if (relative.empty()) return standardizePath(base);
    std::string joined(base);
    joined.push_back('/');
    joined.append(relative);
    return standardizePath(joined);
}

void appendUnique(std::vector<std::string>& out, std::string value) {
    if (value.empty()) return;
    if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(std::move(value));
}

}  // namespace

HomeLayout HomeLayout::macOS(std::string_view home) {
    HomeLayout layout;
    layout.m_home = standardizePath(home);
    layout.m_userFolders.assign(kUserFolderCount, std::nullopt);
    if (layout.m_home.empty()) return layout;
    for (const UserFolderName& name : kUserFolderNames) {
        if (name.designed.empty()) continue;
        layout.m_userFolders[static_cast<std::size_t>(name.folder)] = homeLayoutJoin(layout.m_home, name.designed);
    }
    for (const char* base : {"Library/Caches", "Library/Application Support"}) {
        appendUnique(layout.m_bases, homeLayoutJoin(layout.m_home, base));
    }
    layout.m_developer.push_back(homeLayoutJoin(layout.m_home, "Library/Developer"));
    layout.m_applications.push_back(homeLayoutJoin(layout.m_home, "Applications"));
    return layout;
}

HomeLayout HomeLayout::linuxDesktop(const UserFolders& folders, std::string_view userDirsText,
                                    std::string_view stateHome) {
    HomeLayout layout;
    layout.m_home = standardizePath(folders.home);
    layout.m_userFolders.assign(kUserFolderCount, std::nullopt);
    if (layout.m_home.empty()) return layout;

    const auto baseFolder = [&](LayoutBase base) -> const std::string& {
        switch (base) {
            case LayoutBase::Cache: return folders.cacheHome;
            case LayoutBase::Config: return folders.configHome;
            case LayoutBase::Data: return folders.dataHome;
        }
        return folders.dataHome;
    };
    for (const LayoutRow& row : linuxLayoutRows()) {
        Mapping mapping{std::string(row.designed), {}};
        for (const LayoutPlace& place : row.places) {
            appendUnique(mapping.places, homeLayoutJoin(baseFolder(place.base), place.relative));
        }
        layout.m_mappings.push_back(std::move(mapping));
    }

    const std::vector<std::optional<std::string>> named = parseUserDirs(userDirsText, layout.m_home);
    for (const UserFolderName& name : kUserFolderNames) {
        const auto index = static_cast<std::size_t>(name.folder);
        std::optional<std::string> folder = named[index] ? named[index] : homeLayoutJoin(layout.m_home, name.english);
        if (folder && *folder == layout.m_home) folder.reset();  // switched off in user-dirs
        layout.m_userFolders[index] = folder;
        if (name.designed.empty()) continue;
        Mapping mapping{std::string(name.designed), {}};
        if (folder) mapping.places.push_back(*folder);
        layout.m_mappings.push_back(std::move(mapping));
    }

    std::string state = standardizePath(stateHome);
    if (state.empty()) state = standardizePath(folders.stateHome);
    if (state.empty()) state = homeLayoutJoin(layout.m_home, ".local/state");
    for (const std::string_view base : {std::string_view(folders.configHome), std::string_view(folders.dataHome),
                                        std::string_view(folders.cacheHome), std::string_view(state)}) {
        appendUnique(layout.m_bases, standardizePath(base));
    }
    const std::pair<std::string_view, std::string_view> baseDefaults[] = {{".config", folders.configHome},
                                                                         {".local/share", folders.dataHome},
                                                                         {".cache", folders.cacheHome},
                                                                         {".local/state", state}};
    for (const auto& [relative, folder] : baseDefaults) {
        Mapping mapping{std::string(relative), {}};
        appendUnique(mapping.places, standardizePath(folder));
        if (!mapping.places.empty()) layout.m_baseDefaults.push_back(std::move(mapping));
    }
    layout.m_sharedBases = layout.m_bases;
    layout.m_sharedBases.push_back(homeLayoutJoin(layout.m_home, ".local/bin"));

    for (const std::string_view relative : kLinuxDeveloperFolders) {
        appendUnique(layout.m_developer, homeLayoutJoin(layout.m_home, relative));
    }
    for (const std::string_view relative : {"Applications", ".local/bin"}) {
        appendUnique(layout.m_applications, homeLayoutJoin(layout.m_home, relative));
    }
    appendUnique(layout.m_applications, homeLayoutJoin(folders.dataHome, "flatpak"));

    for (const ProcessAliasRow& row : linuxProcessAliasRows()) {
        ProcessAlias alias{std::string(row.application), {}};
        for (std::string_view process : row.processes) alias.processes.emplace_back(process);
        layout.m_processAliases.push_back(std::move(alias));
    }
    return layout;
}

Result<HomeLayout> HomeLayout::forThisMachine(const Environment& environment) {
    Result<UserFolders> folders = UserFolders::fromEnvironment(environment);
    if (!folders) return folders.error();
    // A missing, unreadable or refused file (not a small regular file) leaves the English
    // fallbacks in place. Like the other base folders, a relative state folder is invalid and
    // ignored.
    return linuxDesktop(*folders, readUserDirsFile(folders->configHome),
                        environment("XDG_STATE_HOME").value_or(std::string()));
}

HomeLayout HomeLayout::forHome(std::string_view home) {
    const std::string homeText(home);
    Result<HomeLayout> layout = forThisMachine([&homeText](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return homeText;
        return std::nullopt;
    });
    return layout ? std::move(layout).value() : HomeLayout::macOS("");
}

std::vector<std::string> HomeLayout::locate(std::string_view designed) const {
    return placesThrough(m_mappings, designed, Unmapped::AsWritten);
}

std::optional<std::string> HomeLayout::baseFolderPlace(std::string_view homeRelative) const {
    std::vector<std::string> places = placesThrough(m_baseDefaults, homeRelative, Unmapped::Nothing);
    if (places.empty()) return std::nullopt;
    return std::move(places.front());
}

std::vector<std::string> HomeLayout::placesThrough(const std::vector<Mapping>& table, std::string_view designed,
                                                   Unmapped unmapped) const {
    std::vector<std::string_view> components;
    if (m_home.empty() || !homeLayoutComponents(designed, components)) return {};

    const Mapping* best = nullptr;
    std::size_t bestLength = 0;
    for (const Mapping& mapping : table) {
        std::vector<std::string_view> prefix;
        if (!homeLayoutComponents(mapping.designed, prefix) || prefix.size() > components.size()) continue;
        if (prefix.size() <= bestLength && best != nullptr) continue;
        if (std::equal(prefix.begin(), prefix.end(), components.begin())) {
            best = &mapping;
            bestLength = prefix.size();
        }
    }

    std::string rest;
    for (std::size_t i = bestLength; i < components.size(); ++i) {
        if (!rest.empty()) rest.push_back('/');
        rest.append(components[i]);
    }
    std::vector<std::string> result;
    if (best == nullptr) {
        if (unmapped == Unmapped::AsWritten) appendUnique(result, homeLayoutJoin(m_home, rest));
        return result;
    }
    for (const std::string& place : best->places) appendUnique(result, homeLayoutJoin(place, rest));
    return result;
}

bool HomeLayout::isSharedDesktopPlace(std::string_view path) const {
    const std::string standard = standardizePath(path);
    if (standard.empty() || m_home.empty()) return false;
    // A folder that is or holds a kept folder: taking it would take that folder too.
    const auto holds = [&standard](const std::string& kept) { return !kept.empty() && isWithin(kept, standard); };
    if (holds(m_home) || std::any_of(m_sharedBases.begin(), m_sharedBases.end(), holds)) return true;
    for (const auto& folder : m_userFolders) {
        if (folder && holds(*folder)) return true;
    }
    const std::string parent = parentPath(standard);
    return std::find(m_sharedBases.begin(), m_sharedBases.end(), parent) != m_sharedBases.end() &&
           isDesktopOwnedName(lastComponent(standard));
}

std::vector<std::string> HomeLayout::userFolders() const {
    std::vector<std::string> out;
    for (const auto& folder : m_userFolders) {
        if (folder) out.push_back(*folder);
    }
    return out;
}

std::optional<std::string> HomeLayout::userFolder(UserFolder folder) const {
    const auto index = static_cast<std::size_t>(folder);
    if (index >= m_userFolders.size()) return std::nullopt;
    return m_userFolders[index];
}

std::vector<std::string> HomeLayout::processNames(std::string_view applicationName) const {
    if (applicationName.empty()) return {};
    for (const ProcessAlias& alias : m_processAliases) {
        if (alias.application == applicationName) return alias.processes;
    }
    return {std::string(applicationName)};
}

}  // namespace sorvi::platform
