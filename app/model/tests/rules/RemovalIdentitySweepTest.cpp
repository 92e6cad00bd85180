// Where a removal identity is made from a status read, checked over every source of the product.
//
// A row's identity is what its removal is held to: another object found at the path then is left
// alone. It must be the object the scan's walk measured: the device and inode the walk itself read
// when it measured it. A status read after the walk (by path, once the walk is done) says what
// lies there now, which may be another object put there since (a folder on its path swapped by two
// renames keeps the change times of all it holds). So a status read outside a walk becomes a
// removal identity only through the one comparison, scan::identitySinceWalk, given the device and
// inode the walk read; every other maker of an identity from a status is used only where the
// status is the walk's own, or where the identity read is compared with a recorded one and never
// recorded itself. This sweep finds every product source that calls one of the makers and fails
// for a file the list below does not name with its reason (and for a named file that no longer
// calls one, so that the list stays true).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tests/rules/ProductSources.h"
#include "app/model/tests/rules/SourceLiterals.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::removalidentitysweep {
namespace {

namespace fs = std::filesystem;

// The functions that make an object's whole identity from a status: objectIdentityOf (from a
// status given to it), ScanItemInspector::inspect (reads the status itself; the item records
// the identity) and identitySinceWalk (the one comparison: reads the status and keeps it only for
// the object the walk read).
const std::regex& identityMakers() {
    static const std::regex makers(R"(\b(objectIdentityOf|ScanItemInspector\s*::\s*inspect|identitySinceWalk)\s*\()");
    return makers;
}

struct Allowance {
    std::string_view file;
    std::string_view why;
};

// Every product source that makes an identity from a status, and why it may.
constexpr std::array kAllowed{
    // Where the makers are.
    Allowance{"core/scan-model/ObjectIdentity.h", "declares objectIdentityOf"},
    Allowance{"core/scan-model/ObjectIdentity.cpp", "defines objectIdentityOf"},
    Allowance{"core/scan-model/ScanItemInspector.cpp", "defines ScanItemInspector::inspect"},
    Allowance{"core/scan-model/WalkStart.h", "declares identitySinceWalk, the one comparison"},
    Allowance{"core/scan-model/WalkStart.cpp", "defines identitySinceWalk, the one comparison"},
    // A status read after a walk, kept only through the one comparison with the walk's own device
    // and inode.
    Allowance{"core/worker-client/AnalysisListedIdentities.cpp",
              "Storage Analysis rows: identitySinceWalk with the device and inode the analysis walk read"},
    Allowance{"core/previews/ProjectCleanupService.cpp",
              "Project Cleanup folders: identitySinceWalk with the device and inode the worker's walk read"},
    Allowance{"core/previews/LocalCleanPreview.cpp",
              "Smart Clean locations: identitySinceWalk with the device and inode the location's walk read"},
    Allowance{"core/coding-agents/FolderMeasure.cpp",
              "Coding Agents members: identitySinceWalk with the object the measuring read"},
    Allowance{"core/app-previews/LocalInstallerPreview.cpp",
              "Installers: the in-process walk inspects each file it lists while listing it; the worker's "
              "files through identitySinceWalk with the device and inode the worker read"},
    Allowance{"core/app-previews/UninstallTargetSizing.cpp",
              "Uninstall targets: the identity held to the device and inode the sizing read "
              "(identitySinceWalk)"},
    // The walk itself reads this status while measuring the object.
    Allowance{"core/previews/ProjectPurgePreview.cpp",
              "the in-process project walk inspects each file it counts while walking it, and holds the "
              "folder to the device and inode the walk read (identitySinceWalk)"},
    Allowance{"core/previews/CategoryFileRules.cpp",
              "the category walk inspects each entry it lists, and a folder's identity is made from the "
              "walk's own status of it"},
    Allowance{"core/previews/CreatorCacheCleanup.cpp",
              "the creator-cache walk inspects each export it lists; a cache folder's identity is read "
              "before the walk that measures it, so whatever is put there later is told apart at removal"},
    Allowance{"core/app-previews/LocalICloudCleanup.cpp",
              "the cloud folder walk inspects each entry it lists while measuring it"},
    Allowance{"plugins/photo-cleanup/FolderPhotoSource.cpp",
              "the photo folder walk records each photo from the status it read of the opened file"},
    // Read at removal, to compare with the identity the scan recorded; never recorded as one.
    Allowance{"core/cleanup/CleanupPlanPolicy.cpp",
              "reads the object right before a plan takes it or removes it, to compare it with the recorded one"},
    Allowance{"core/cleanup/GuardedTrashCleanup.cpp",
              "the guarded removal reads each path to compare it with the request's recorded identity"},
    Allowance{"core/previews/LocalCleanExecutor.cpp",
              "the clean reads each target as it plans it, compared with the row's walked identity"},
    Allowance{"engine/LiveEngineDependencies.cpp",
              "the plan's items are read when the plan is made and held to the request's recorded identities"},
    Allowance{"plugin-host/HostTrash.cpp",
              "measures what a removal frees; the identity the removal is held to is the request's recorded one"},
    Allowance{"plugins/smart-clean/host/SmartCleanRegistration.cpp",
              "reads a location at removal to compare it with the row's recorded identity"},
    // No identity kept.
    Allowance{"core/app-previews/DuplicateScanScope.cpp", "tells whether a chosen root is a readable folder"},
    Allowance{"plugins/storage-analysis/host/LiveAnalysisServices.cpp", "sizes one file for the page's figures"},
};

// The files among `sources` (relative path to code) that call a maker, with the first line.
std::map<std::string, int> callers(const std::map<std::string, std::string>& sources) {
    std::map<std::string, int> out;
    for (const auto& [file, source] : sources) {
        const std::string code = sorvi::testing::codeOnly(source);
        std::smatch match;
        if (!std::regex_search(code, match, identityMakers())) continue;
        const auto before = code.begin() + match.position(0);
        out[file] = 1 + static_cast<int>(std::count(code.begin(), before, '\n'));
    }
    return out;
}

// What is wrong with `found` against the list: a caller it does not name, a name no caller is.
std::vector<std::string> problemsOf(const std::map<std::string, int>& found) {
    std::vector<std::string> problems;
    std::set<std::string_view> named;
    for (const Allowance& allowance : kAllowed) named.insert(allowance.file);
    for (const auto& [file, line] : found) {
        if (!named.contains(file)) {
            problems.push_back(file + ":" + std::to_string(line) +
                               " makes a removal identity from a status outside the allowed places");
        }
    }
    for (const Allowance& allowance : kAllowed) {
        if (!found.contains(std::string(allowance.file))) {
            problems.push_back(std::string(allowance.file) + " is allowed but makes no identity: take it off the list");
        }
    }
    return problems;
}

TEST(RemovalIdentitySweepTest, FindsCallsInCodeOnly) {
    const std::map<std::string, std::string> sources{
        {"core/a/Walks.cpp", "// objectIdentityOf(status) in a comment\nconst auto s = \"identitySinceWalk(\";\n"
                             "int n = 10'000;\nauto id = scan::objectIdentityOf(stat, path, std::nullopt);\n"},
        {"core/a/Reads.cpp", "auto item = scan::ScanItemInspector::inspect(path, {});"},
        {"core/a/Quiet.cpp", "/* ScanItemInspector::inspect( */ auto x = R\"(objectIdentityOf()\";"},
    };
    EXPECT_EQ(callers(sources), (std::map<std::string, int>{{"core/a/Reads.cpp", 1}, {"core/a/Walks.cpp", 4}}));
    const std::vector<std::string> problems = problemsOf(callers(sources));
    EXPECT_NE(std::find(problems.begin(), problems.end(),
                        "core/a/Walks.cpp:4 makes a removal identity from a status outside the allowed places"),
              problems.end());
}

TEST(RemovalIdentitySweepTest, AStatusReadOutsideAWalkBecomesARemovalIdentityOnlyInTheAllowedPlaces) {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    std::map<std::string, std::string> sources;
    sorvi::testing::forEachProductSource(root, {".cpp", ".h"},
                                         [&](const std::string& relative, const fs::path& path, const std::string&) {
                                             sources[relative] = sorvi::testing::readWholeFile(path);
                                         });
    ASSERT_FALSE(sources.empty());
    const std::vector<std::string> problems = problemsOf(callers(sources));
    std::string report;
    for (const std::string& problem : problems) report += problem + "\n";
    EXPECT_TRUE(problems.empty()) << report;
}

}  // namespace
}  // namespace sorvi::removalidentitysweep
