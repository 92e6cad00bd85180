#include "core/previews/CreatorCacheCleanup.h"

#include <array>

#include "core/previews/CategoryCleanupClassifier.h"
#include "core/previews/CategoryFileRules.h"
#include "core/previews/CategoryNameOrder.h"
#include "core/previews/CategoryTexts.h"
#include "core/previews/CategoryTreeWalker.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/PackageNames.h"
#include "platform/Paths.h"

namespace sorvi::previews {
namespace {

using Risk = scan::DeletionRisk;
using Visit = CategoryTreeWalker::Visit;

const std::unordered_set<std::string>& exportFolderNames() {
    static const std::unordered_set<std::string> names{"exports", "export", "renders", "rendered",
                                                       "output",  "bounces", "bounced files"};
    return names;
}

const std::unordered_set<std::string>& exportMediaExtensions() {
    static const std::unordered_set<std::string> extensions{"mov", "mp4", "m4v", "mxf", "avi",  "mkv",
                                                            "wav", "aif", "aiff", "m4a", "mp3", "flac"};
    return extensions;
}

const std::unordered_set<std::string>& protectedPackageExtensions() {
    static const std::unordered_set<std::string> extensions{"photoslibrary", "photolibrary", "musiclibrary",
                                                            "fcpbundle",     "logicx",       "motion",
                                                            "prproj",        "aep",          "drp"};
    return extensions;
}

constexpr std::array<std::string_view, 3> kWalkRoots{"Movies", "Desktop", "Documents"};

struct FixedTarget {
    std::string_view relativePath;
    std::string_view displayName;
    CreatorCacheRule rule;
};

const std::vector<FixedTarget>& fixedTargets() {
    static const std::vector<FixedTarget> targets = [] {
        const auto& byName = LocalCreatorCleanup::directoryNameRules();
        return std::vector<FixedTarget>{
            {"Library/Caches/Adobe", "Adobe Caches",
             {"adobe-caches", "Adobe", "Adobe", Risk::Safe, "Adobe 应用缓存，不包含图库本体。",
              "Adobe app caches; not photo library contents."}},
            {"Library/Application Support/Blackmagic Design/DaVinci Resolve/CacheClip", "DaVinci CacheClip",
             byName.at("CacheClip")},
            {"Library/Application Support/Blackmagic Design/DaVinci Resolve/ProxyMedia", "DaVinci ProxyMedia",
             {"davinci-proxy", "DaVinci Resolve", "DaVinci Resolve", Risk::Review, "Resolve 代理媒体目录。",
              "Resolve proxy media directory."}},
            {"Library/Caches/com.apple.FinalCut", "Final Cut Caches",
             {"fcp-caches", "Final Cut Pro", "Final Cut Pro", Risk::Safe, "Final Cut 系统缓存目录。",
              "Final Cut system cache directory."}},
        };
    }();
    return targets;
}

bool isSymbolicLink(const std::string& path) {
    const auto stat = platform::lstatPath(path);
    return stat.ok() && stat.value().isSymbolicLink();
}

std::optional<CategoryCleanupEntry::TimePoint> toTimePoint(const std::timespec& time) {
    const auto since = std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    return CategoryCleanupEntry::TimePoint(std::chrono::duration_cast<CategoryCleanupEntry::TimePoint::duration>(since));
}

class CreatorScan {
public:
    CreatorScan(const scan::ScanCancellationToken* token, std::int64_t minimumBytes, LocalCreatorCleanup::TimePoint now)
        : m_token(token), m_minimumBytes(minimumBytes), m_now(now) {}

    void addFolderEntry(const std::string& path, const std::string& label, const std::string& note, Risk risk) {
        // The folder as it is before the walk measures it: one put in its place later is another.
        std::optional<CategoryCleanupEntry::TimePoint> modified;
        std::optional<scan::ObjectIdentity> identity;
        if (const auto stat = platform::lstatPath(path); stat.ok()) {
            modified = toTimePoint(stat.value().modified);
            identity = scan::objectIdentityOf(stat.value(), path, std::nullopt);
        }
        PurgeDirectorySummary sized = LocalPurgePreview::directorySummary(path, risk);
        std::vector<CategoryAccountingObject> objects;
        objects.reserve(sized.items.size());
        for (scan::ScanItem& item : sized.items) objects.push_back(CategoryAccountingObject::fromScanItem(std::move(item)));
        CategoryCleanupEntry entry = CategoryCleanupEntry::make(platform::lastComponent(path), path, label + " — " + note,
                                                                sized.bytes, modified, true, sized.bytes, true,
                                                                std::nullopt, std::move(objects));
        entry.setFolderIdentity(std::move(identity));
        m_results.insert_or_assign(path, std::move(entry));
    }

    void walkCreatorFolders(const std::string& root) {
        std::int64_t errors = 0;
        const platform::Status walked = CategoryTreeWalker::walk(
            root, {.skipHidden = true, .skipPackageContents = false},
            [&](const CategoryTreeWalker::Entry& entry) {
                if (scan::isCancelled(m_token)) return Visit::Stop;
                if (entry.depth > LocalCreatorCleanup::folderWalkDepth) return Visit::SkipDescendants;
                if (entry.stat.isSymbolicLink() || platform::isPackageName(entry.name)) return Visit::SkipDescendants;
                if (LocalCreatorCleanup::isInsideProtectedPackage(entry.path)) return Visit::SkipDescendants;
                if (!entry.stat.isDirectory()) return Visit::SkipDescendants;
                const std::string name(entry.name);
                if (exportFolderNames().count(asciiLowercased(name)) != 0) {
                    collectOldExports(entry.path);
                    return Visit::SkipDescendants;
                }
                const auto& rules = LocalCreatorCleanup::directoryNameRules();
                if (const auto rule = rules.find(name); rule != rules.end()) {
                    addFolderEntry(entry.path, rule->second.sourceApp(), rule->second.note(), rule->second.risk);
                    return Visit::SkipDescendants;
                }
                return Visit::Descend;
            },
            [&](const std::string&, int) { ++errors; });
        if (!walked.ok()) {
            ++m_skipped;
            return;
        }
        m_skipped += errors;
    }

    void collectOldExports(const std::string& folder) {
        const CreatorCacheRule& rule = LocalCreatorCleanup::oldExportRule();
        (void)CategoryTreeWalker::walk(
            folder, {.skipHidden = true, .skipPackageContents = true},
            [&](const CategoryTreeWalker::Entry& entry) {
                if (entry.depth > LocalCreatorCleanup::exportDepth) return Visit::SkipDescendants;
                if (entry.stat.isDirectory()) return Visit::Descend;
                if (!entry.stat.isRegularFile()) return Visit::SkipDescendants;
                if (exportMediaExtensions().count(asciiLowercased(pathExtension(entry.path))) == 0 ||
                    LocalCreatorCleanup::isInsideProtectedPackage(entry.path)) {
                    return Visit::SkipDescendants;
                }
                const auto modified = toTimePoint(entry.stat.modified);
                const auto age = std::chrono::duration_cast<std::chrono::seconds>(m_now - *modified).count();
                if (age < LocalCreatorCleanup::oldExportMinimumAgeSeconds) return Visit::SkipDescendants;
                const auto item = scan::ScanItemInspector::inspect(
                    entry.path, std::nullopt, scan::ScanItemSource::category("creatorCaches"), std::nullopt,
                    scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                       scan::DeletionRationale::UserSelected),
                    Risk::Review);
                if (!item.ok()) return Visit::SkipDescendants;
                const auto allocated = item.value().allocatedBytes().bytes();
                if (!allocated || *allocated < m_minimumBytes) return Visit::SkipDescendants;
                std::vector<CategoryAccountingObject> objects{CategoryAccountingObject{
                    item.value().fileIdentity(), item.value().path(), *allocated, item.value()}};
                m_results.insert_or_assign(
                    entry.path,
                    CategoryCleanupEntry::make(std::string(entry.name), entry.path,
                                               rule.sourceApp() + " — " + rule.note(), *allocated, modified, false,
                                               *allocated, true, item.value().fileIdentity(), std::move(objects)));
                return Visit::SkipDescendants;
            },
            [](const std::string&, int) {});
    }

    void skip() { ++m_skipped; }

    CategoryCleanupSummary finish() {
        std::vector<CategoryCleanupEntry> entries;
        entries.reserve(m_results.size());
        for (auto& [path, entry] : m_results) entries.push_back(std::move(entry));
        CategoryFileRules::sortEntries(entries);
        return CategoryFileRules::summary(CategoryCleanupKind::CreatorCaches, std::move(entries), m_skipped);
    }

private:
    const scan::ScanCancellationToken* m_token;
    std::int64_t m_minimumBytes;
    LocalCreatorCleanup::TimePoint m_now;
    std::map<std::string, CategoryCleanupEntry> m_results;
    std::int64_t m_skipped = 0;
};

}  // namespace

std::string CreatorCacheRule::sourceApp() const { return chooseText(sourceAppZH, sourceAppEN); }
std::string CreatorCacheRule::note() const { return chooseText(noteZH, noteEN); }

const std::map<std::string, CreatorCacheRule>& LocalCreatorCleanup::directoryNameRules() {
    static const std::map<std::string, CreatorCacheRule> rules{
        {"Render Files",
         {"render-files", "Final Cut Pro / 运动图形", "Final Cut Pro / Motion", Risk::Review,
          "渲染缓存，可在应用内重新生成；不进入图库或工程包内部。",
          "Render cache; regenerable in-app. Libraries and project packages are not opened."}},
        {"Proxy Media",
         {"proxy-media", "Final Cut Pro", "Final Cut Pro", Risk::Review, "代理媒体，可重新转码生成。",
          "Proxy media that can be regenerated by re-transcoding."}},
        {"Transcoded Media",
         {"transcoded-media", "Final Cut Pro", "Final Cut Pro", Risk::Review, "转码媒体缓存，可重新生成。",
          "Transcoded media cache; regenerable."}},
        {"Adobe Premiere Pro Preview Files",
         {"premiere-preview", "Adobe Premiere Pro", "Adobe Premiere Pro", Risk::Review,
          "Premiere 预览文件，可在首选项中清理并重建。", "Premiere preview files; clear/rebuild from preferences."}},
        {"PEK Files",
         {"pek-files", "Adobe Premiere / Audition", "Adobe Premiere / Audition", Risk::Safe,
          "波形峰值缓存，打开项目时会重建。", "Peak waveform cache; recreated when opening the project."}},
        {"CacheClip",
         {"davinci-cacheclip", "DaVinci Resolve", "DaVinci Resolve", Risk::Review, "Resolve 缓存片段，可在软件内清空重建。",
          "Resolve cache clips; can be cleared and rebuilt in-app."}},
    };
    return rules;
}

const CreatorCacheRule& LocalCreatorCleanup::oldExportRule() {
    static const CreatorCacheRule rule{
        "old-export", "旧导出", "Old export", Risk::Review,
        "90 天以上没改过的导出成品。通常能从工程重新导出，但工程已删除就无法恢复，请确认后再清理。",
        "A finished export unchanged for 90+ days. It can usually be exported again from the project, but not if the "
        "project is gone. Check before cleaning."};
    return rule;
}

bool LocalCreatorCleanup::isInsideProtectedPackage(std::string_view path) {
    if (protectedPackageExtensions().count(asciiLowercased(pathExtension(path))) != 0) return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        const std::string component = asciiLowercased(path.substr(start, end - start));
        if (component.ends_with(".photoslibrary") || component.ends_with(".fcpbundle") ||
            component.ends_with(".logicx")) {
            return true;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return false;
}

bool LocalCreatorCleanup::isOldExportPath(std::string_view path, const platform::HomeLayout& layout) {
    if (exportMediaExtensions().count(asciiLowercased(pathExtension(path))) == 0) return false;
    const std::string standardized = platform::standardizePath(path);
    bool belowWalkRoot = false;
    for (std::string_view root : kWalkRoots) {
        for (const std::string& place : layout.locate(root)) {
            if (platform::isStrictlyWithin(standardized, place)) belowWalkRoot = true;
        }
    }
    if (!belowWalkRoot) return false;
    const std::string parent = platform::parentPath(standardized);
    std::size_t start = 0;
    while (start <= parent.size()) {
        const auto slash = parent.find('/', start);
        const auto end = slash == std::string::npos ? parent.size() : slash;
        if (end > start && exportFolderNames().count(asciiLowercased(std::string_view(parent).substr(start, end - start))) != 0) {
            return true;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return false;
}

bool LocalCreatorCleanup::isTrashAllowed(std::string_view path, const platform::HomeLayout& layout) {
    if (!scan::ScanPathGuard::isTrashAllowed(path, layout.home())) return false;
    const std::string standardized = platform::standardizePath(path);
    if (standardized.empty()) return false;
    if (isInsideProtectedPackage(standardized) || isSymbolicLink(standardized)) return false;
    if (directoryNameRules().count(platform::lastComponent(standardized)) != 0) return true;
    if (isOldExportPath(standardized, layout)) return true;
    for (const FixedTarget& target : fixedTargets()) {
        for (const std::string& place : layout.locate(target.relativePath)) {
            if (standardized == place) return true;
        }
    }
    for (std::string_view tree : {"Library/Caches/Adobe", "Library/Caches/com.apple.FinalCut"}) {
        for (const std::string& place : layout.locate(tree)) {
            if (platform::isStrictlyWithin(standardized, place)) return true;
        }
    }
    return false;
}

CategoryCleanupSummary LocalCreatorCleanup::summary(const platform::HomeLayout& layout,
                                                    const scan::ScanCancellationToken* cancellation,
                                                    std::int64_t exportMinimumBytes, TimePoint now) {
    CreatorScan scan(cancellation, exportMinimumBytes, now);
    bool stopped = false;
    for (const FixedTarget& target : fixedTargets()) {
        if (scan::isCancelled(cancellation)) {
            stopped = true;
            break;
        }
        for (const std::string& path : layout.locate(target.relativePath)) {
            if (!platform::pathExistsFollowingLinks(path)) continue;
            if (isInsideProtectedPackage(path) || isSymbolicLink(path)) {
                scan.skip();
                continue;
            }
            scan.addFolderEntry(path, std::string(target.displayName) + " · " + target.rule.sourceApp(),
                                target.rule.note(), target.rule.risk);
        }
    }
    for (std::string_view root : kWalkRoots) {
        if (stopped || scan::isCancelled(cancellation)) break;
        for (const std::string& path : layout.locate(root)) {
            if (!platform::pathExistsFollowingLinks(path)) continue;
            scan.walkCreatorFolders(path);
        }
    }
    return scan.finish();
}

}  // namespace sorvi::previews
