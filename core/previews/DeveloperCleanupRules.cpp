/*
 * Holds the fixed table of developer folders that can be regenerated and decides whether a given
 * folder is one of them. A caller first gets a rule from matching, which tries the last path
 * component and then the path-suffix rules, and then asks that rule's allows, because a match
 * alone says nothing about project files nearby. allows climbs from the folder's parent towards
 * the scan root and looks for markers on disk. The lookups share one table built on first use, so
 * the rule pointers they return point into it and are not the caller's to free.
 */
#include "core/previews/DeveloperCleanupRules.h"

#include "core/scan-model/AppLocalization.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {
namespace {

using Eco = DeveloperCleanupEcosystem;
using Risk = scan::DeletionRisk;

// Indexed by the enum's numeric value, as are the two title tables below: Xcode is 0, Node is 1,
// Other is 5. A new enumerator needs an entry at the same position in all three.
constexpr std::array<std::string_view, 6> kEcosystemRaw{"xcode", "node", "rust", "python", "gradle", "other"};
constexpr std::array<std::string_view, 6> kEcosystemZH{"Swift / CocoaPods", "Node / 前端", "Rust / .NET",
                                                       "Python",        "Gradle / Android", "其他"};
constexpr std::array<std::string_view, 6> kEcosystemEN{"Swift / CocoaPods", "Node / Frontend", "Rust / .NET",
                                                       "Python",        "Gradle / Android", "Other"};

// Makes a rule that matches by folder name, with pathSuffix left empty. Passing any marker or
// suffix is what makes the rule gated.
DeveloperCleanupRule named(std::string name, Eco ecosystem, Risk risk, bool selected, std::vector<std::string> markers,
                           std::vector<std::string> suffixes, std::string sourceZH, std::string sourceEN,
                           std::string regenerateZH, std::string regenerateEN) {
    DeveloperCleanupRule rule;
    // Must come before the move below, or id would be taken from a moved-from string.
    rule.id = name;
    rule.directoryName = std::move(name);
    rule.ecosystem = ecosystem;
    rule.projectMarkers = std::move(markers);
    rule.projectDirectorySuffixes = std::move(suffixes);
    rule.risk = risk;
    rule.isDefaultSelected = selected;
    rule.sourceZH = std::move(sourceZH);
    rule.sourceEN = std::move(sourceEN);
    rule.regenerateZH = std::move(regenerateZH);
    rule.regenerateEN = std::move(regenerateEN);
    return rule;
}

// Both lookups return the first hit, so table order is priority and a second rule with the same
// directoryName would never be reached. Gated rules are also Review and not preselected; keep
// these together when adding one.
std::vector<DeveloperCleanupRule> buildRules() {
    std::vector<DeveloperCleanupRule> rules;
    rules.reserve(55);
    const auto add = [&](DeveloperCleanupRule rule) { rules.push_back(std::move(rule)); };

    add(named("node_modules", Eco::Node, Risk::Safe, true, {}, {}, "npm / yarn / pnpm 依赖",
              "npm / yarn / pnpm dependencies", "在项目根执行包管理器安装（如 npm install）。",
              "Reinstall packages at the project root (for example npm install)."));
    add(named("bower_components", Eco::Node, Risk::Safe, true, {}, {}, "Bower 依赖", "Bower dependencies",
              "重新运行 bower install。", "Run bower install again."));
    for (const char* name : {"dist", "out", ".next", ".nuxt", ".output", ".turbo", ".parcel-cache", ".vite",
                             ".webpack", ".rollup.cache", ".angular", ".svelte-kit", ".astro", ".expo",
                             ".expo-shared"}) {
        const std::string folder(name);
        // These two names are common outside front-end projects, so they alone in this list need a
        // package.json or tsconfig.json nearby, and they start unselected.
        const bool gated = folder == "dist" || folder == "out";
        add(named(folder, Eco::Node, gated ? Risk::Review : Risk::Safe, !gated,
                  gated ? std::vector<std::string>{"package.json", "tsconfig.json"} : std::vector<std::string>{}, {},
                  "前端构建/缓存目录 " + folder, "Frontend build/cache directory " + folder,
                  "重新执行项目的 build / dev 脚本即可生成。", "Rebuild with the project’s build or dev script."));
    }
    for (const char* name : {"venv", ".venv", ".pytest_cache", ".mypy_cache", ".tox", ".nox", ".ruff_cache",
                             ".pytype", ".coverage", "__pycache__", ".eggs", "htmlcov", ".ipynb_checkpoints"}) {
        const std::string folder(name);
        add(named(folder, Eco::Python, Risk::Safe, true, {}, {}, "Python 环境或工具缓存 " + folder,
                  "Python environment or tool cache " + folder,
                  "重建虚拟环境或重新运行对应工具（pytest / mypy / ruff 等）。",
                  "Recreate the virtualenv or rerun the matching tool (pytest / mypy / ruff, etc.)."));
    }
    add(named("env", Eco::Python, Risk::Review, false,
              {"pyproject.toml", "requirements.txt", "Pipfile", "setup.py", "setup.cfg"}, {},
              "可能是 Python 虚拟环境目录", "Likely a Python virtual environment directory",
              "确认是 venv 后再删；用 python -m venv 重建。",
              "Confirm this is a venv before deleting; recreate with python -m venv."));
    // Matching compares names and does not check that the entry is a directory, so a plain .env
    // settings file would match as well; callers have to pass folders.
    add(named(".env", Eco::Python, Risk::Review, false, {"pyproject.toml", "requirements.txt", "Pipfile", "setup.py"},
              {}, "名称像环境目录（需复核）", "Name looks like an env directory (review required)",
              "仅在确认为可重建环境目录时删除；切勿删除含密钥的配置文件目录。",
              "Delete only if this is a regenerable env directory — never delete secret config folders."));
    add(named("DerivedData", Eco::Xcode, Risk::Safe, true, {}, {}, "Xcode DerivedData", "Xcode DerivedData",
              "下次在 Xcode 中编译时会自动重建。", "Xcode recreates this on the next build."));
    add(named("Pods", Eco::Xcode, Risk::Safe, true, {}, {}, "CocoaPods 依赖", "CocoaPods dependencies",
              "在项目中运行 pod install。", "Run pod install in the project."));
    add(named("Carthage", Eco::Xcode, Risk::Safe, true, {}, {}, "Carthage 构建产物", "Carthage build products",
              "重新运行 carthage bootstrap / update。", "Run carthage bootstrap / update again."));
    add(named(".swiftpm", Eco::Xcode, Risk::Safe, true, {}, {}, "SwiftPM 本地缓存", "SwiftPM local cache",
              "swift package resolve 解析包时会重建。", "Recreated by swift package resolve."));
    add(named(".build", Eco::Xcode, Risk::Safe, true, {}, {}, "SwiftPM / swift build 产物",
              "SwiftPM / swift build products", "运行 swift build 重新生成。", "Run swift build to regenerate."));
    // One rule serves several build systems, since only the first rule named "build" can match.
    // Xcode projects are named after the app, so they are found by suffix, the others by exact
    // file name.
    add(named("build", Eco::Xcode, Risk::Review, false,
              {"Package.swift", "build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts",
               "CMakeLists.txt"},
              {".xcodeproj", ".xcworkspace"}, "通用 build 目录（需项目标记）",
              "Generic build directory (needs project markers)",
              "用 Gradle / CMake / SwiftPM 重新构建。源码不在此目录中时才可删。",
              "Rebuild with Gradle / CMake / SwiftPM. Delete only when sources live elsewhere."));
    add(named("target", Eco::Rust, Risk::Review, false,
              {"Cargo.toml", "Cargo.lock", "pom.xml", "build.gradle", "build.gradle.kts", "settings.gradle"}, {},
              "Rust/Java 等 target 输出", "Rust/Java target output", "cargo build 或对应构建系统会重建。",
              "Recreated by cargo build or the matching build system."));
    // .NET project files have no fixed name, so this rule has suffixes and no markers:
    // /src/App/bin is allowed when /src/App lists App.csproj.
    add(named("bin", Eco::Rust, Risk::Review, false, {}, {".csproj", ".sln", ".fsproj", ".vbproj"},
              ".NET 输出 bin（需工程文件）", ".NET output bin (needs project file)",
              "dotnet build 重新生成；不要删除源码 bin。", "Recreate with dotnet build; never delete a source bin folder."));
    add(named("obj", Eco::Rust, Risk::Review, false, {}, {".csproj", ".sln", ".fsproj", ".vbproj"},
              ".NET 中间 obj（需工程文件）", ".NET intermediate obj (needs project file)", "dotnet build 重新生成。",
              "Recreate with dotnet build."));
    add(named(".zig-cache", Eco::Rust, Risk::Safe, true, {}, {}, "Zig 缓存", "Zig cache", "zig build 会重建缓存。",
              "Recreated by zig build."));
    add(named("zig-out", Eco::Rust, Risk::Safe, true, {}, {}, "Zig 输出", "Zig output", "zig build 会重建输出。",
              "Recreated by zig build."));
    add(named(".gradle", Eco::Gradle, Risk::Safe, true, {}, {}, "Gradle 项目缓存", "Gradle project cache",
              "下次 Gradle 构建时自动下载/生成。", "Gradle recreates this on the next build."));
    add(named(".kotlin", Eco::Gradle, Risk::Safe, true, {}, {}, "Kotlin 增量缓存", "Kotlin incremental cache",
              "Kotlin/Gradle 编译时重建。", "Recreated during Kotlin/Gradle compilation."));
    add(named(".cxx", Eco::Gradle, Risk::Safe, true, {}, {}, "Android NDK/CMake 缓存", "Android NDK/CMake cache",
              "Android Studio / Gradle 外部原生构建会重建。",
              "Recreated by Android Studio / Gradle external native build."));
    add(named(".dart_tool", Eco::Gradle, Risk::Safe, true, {}, {}, "Dart/Flutter 工具缓存", "Dart/Flutter tool cache",
              "flutter pub get / dart 工具会重建。", "Recreated by flutter pub get / Dart tooling."));
    add(named("build-cache", Eco::Gradle, Risk::Safe, true, {}, {}, "构建缓存目录", "Build cache directory",
              "下次构建时再生。", "Recreated on the next build."));
    for (const char* name : {"coverage", ".cache", ".serverless", ".terraform", ".vscode-test"}) {
        const std::string folder(name);
        // The one Review rule without a gate: it starts unselected, yet allows accepts it at any
        // location.
        const bool review = folder == ".terraform";
        add(named(folder, Eco::Other, review ? Risk::Review : Risk::Safe, !review, {}, {}, "工具缓存 " + folder,
                  "Tool cache " + folder, "重新运行对应工具即可。", "Rerun the matching tool to regenerate."));
    }
    add(named("vendor", Eco::Other, Risk::Review, false, {"composer.json", "composer.lock", "go.mod"}, {},
              "依赖 vendor（需标记）", "Dependency vendor directory (needs markers)",
              "composer install 或 go mod vendor 可重建。", "Recreate with composer install or go mod vendor."));
    DeveloperCleanupRule idea = named(".idea/system", Eco::Other, Risk::Safe, true, {}, {}, "JetBrains IDE 系统缓存",
                                      "JetBrains IDE system cache", "IDE 启动后会重建索引缓存。",
                                      "The IDE recreates index caches after launch.");
    // directoryName is compared with a single path component, which cannot contain a slash, so
    // this two-part name can only match through pathSuffix.
    idea.directoryName.reset();
    idea.pathSuffix = ".idea/system";
    add(std::move(idea));
    return rules;
}

}  // namespace

std::string_view rawValue(DeveloperCleanupEcosystem ecosystem) noexcept {
    return kEcosystemRaw[static_cast<std::size_t>(ecosystem)];
}

// Inverse of rawValue. The comparison is exact, so "Xcode" or an empty text gives nullopt.
std::optional<DeveloperCleanupEcosystem> developerCleanupEcosystemFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kEcosystemRaw.size(); ++i) {
        if (kEcosystemRaw[i] == text) return static_cast<DeveloperCleanupEcosystem>(i);
    }
    return std::nullopt;
}

std::string_view titleZH(DeveloperCleanupEcosystem ecosystem) noexcept {
    return kEcosystemZH[static_cast<std::size_t>(ecosystem)];
}

std::string_view titleEN(DeveloperCleanupEcosystem ecosystem) noexcept {
    return kEcosystemEN[static_cast<std::size_t>(ecosystem)];
}

// Returns a reference into the rule, valid only as long as the rule itself.
const std::string& DeveloperCleanupRule::matchKey() const noexcept {
    if (directoryName) return *directoryName;
    if (pathSuffix) return *pathSuffix;
    return id;
}

// The table is built once, so it keeps both languages and the choice is made on each call; a
// language change needs no rebuild.
std::string DeveloperCleanupRule::sourceLabel() const {
    return scan::AppLocalization::currentText(sourceZH, sourceEN);
}

std::string DeveloperCleanupRule::regenerateExplanation() const {
    return scan::AppLocalization::currentText(regenerateZH, regenerateEN);
}

const std::vector<DeveloperCleanupRule>& DeveloperCleanupRule::all() {
    static const std::vector<DeveloperCleanupRule> rules = buildRules();
    return rules;
}

const DeveloperCleanupRule* DeveloperCleanupRule::matchingDirectoryName(std::string_view name) {
    for (const DeveloperCleanupRule& rule : all()) {
        if (rule.directoryName && *rule.directoryName == name) return &rule;
    }
    return nullptr;
}

const DeveloperCleanupRule* DeveloperCleanupRule::matching(std::string_view path) {
    // The component views made below refer to this string, so it has to outlive them.
    const std::string standardized = platform::standardizePath(path);
    if (const DeveloperCleanupRule* byName = matchingDirectoryName(platform::lastComponent(standardized))) {
        return byName;
    }
    const std::vector<std::string_view> components = platform::splitNonEmpty(standardized, "/");
    for (const DeveloperCleanupRule& rule : all()) {
        if (!rule.pathSuffix) continue;
        const std::vector<std::string_view> pieces = platform::splitNonEmpty(*rule.pathSuffix, "/");
        // Without the size check the subtraction below would wrap around for a path shorter than
        // the suffix.
        if (pieces.empty() || components.size() < pieces.size()) continue;
        bool equal = true;
        for (std::size_t i = 0; i < pieces.size() && equal; ++i) {
            // Compares whole components from the end. For /w/app/.idea/system there are 4
            // components and 2 pieces, so indexes 2 and 3 are compared with ".idea" and "system";
            // /w/my.idea/system does not match.
            equal = components[components.size() - pieces.size() + i] == pieces[i];
        }
        if (equal) return &rule;
    }
    return nullptr;
}

// Checks each level for markers before testing whether it is the root, so a marker in the scan
// root itself counts. With root /w/app and candidate /w/app/sub/build, it looks in /w/app/sub,
// then in /w/app, then gives up. Only scanRoot is standardized here, so path should already be in
// that form for the equality test to hold.
bool DeveloperCleanupRule::allows(std::string_view path, std::string_view scanRoot) const {
    if (!isGated()) return true;
    const std::string root = platform::standardizePath(scanRoot);
    std::string current = platform::parentPath(path);
    if (root.empty() || current.empty()) return false;
    // Bounds the climb, and with it the disk reads, for deeply nested candidates.
    for (int step = 0; step < 12; ++step) {
        // Containment by components: a sibling folder that merely shares the root's spelling
        // as a prefix ("/work/app2" for "/work/app") is outside.
        if (!platform::isWithin(current, root)) return false;
        for (const std::string& marker : projectMarkers) {
            // lstat does not follow links, so a marker that is a symbolic link counts even if its
            // target is gone.
            const std::string candidate = platform::appendComponent(current, marker);
            if (!candidate.empty() && platform::lstatPath(candidate).ok()) return true;
        }
        if (!projectDirectorySuffixes.empty()) {
            // A folder that cannot be listed counts as having no project file, and the climb goes
            // on to its parent.
            auto names = platform::listDirectoryNames(current);
            if (names.ok()) {
                for (const std::string& name : names.value()) {
                    for (const std::string& suffix : projectDirectorySuffixes) {
                        if (name.ends_with(suffix)) return true;
                    }
                }
            }
        }
        if (current == root) return false;
        std::string parent = platform::parentPath(current);
        // A path that is its own parent is the top of the tree; going on would only repeat the
        // same checks.
        if (parent == current) return false;
        current = std::move(parent);
    }
    return false;
}

}  // namespace sorvi::previews
