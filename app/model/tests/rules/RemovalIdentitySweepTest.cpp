// Where a removal identity is made, checked call by call over every source of the product.
//
// A row's identity is what its removal is held to: another object found at the path then is left
// alone. It must be the object the scan's walk measured: the device, inode and mount the walk
// itself read when it measured it. A status read after the walk (by path, once the walk is done)
// says what lies there now, which may be another object put there since (a folder on its path
// swapped by two renames keeps the change times of all it holds). So a status read outside a walk
// becomes a removal identity only through the one comparison, scan::identitySinceWalk, given the
// walk's record; every other maker of an identity is used only where the status is the walk's own,
// where the identity read is compared with a recorded one and never recorded itself, or where no
// walk came before (a request that names paths only: what lies there when the plan is made is
// what the plan is held to).
//
// What this sweep checks: every call of a maker (objectIdentityOf, ScanItemInspector::inspect and
// ::fromStatus, identitySinceWalk) and every identity put together field by field
// (ObjectIdentity{…}, or one declared and filled) in the code of a product source, each counted
// in the function that makes it (a lambda counts in the function around it). The list below names
// every such function with its number of calls and why; a call added in a listed function changes
// its count, and one anywhere else is unlisted. A listed function that hands on to its caller the
// identity it made (returned, or written into what the caller gave it) is marked: whether that
// identity is the walk's depends on what its caller gave it or when it calls it, so its calls are
// swept the same way, wherever they are, and each caller is listed with its reason (a caller that
// hands it on again, in turn).
//
// What it cannot check: that a reason is true, or what happens to an identity once made. The
// behavioural check is the identity table (RemovalRequestIdentityTest), which puts another object
// in place of each page's row after its scan and removes it through the page's own road.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>
#include <filesystem>
#include <functional>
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

// The makers of an object's whole identity: objectIdentityOf (from a status given to it),
// ScanItemInspector::inspect (reads the status by path itself; the item records the identity),
// ScanItemInspector::fromStatus (from a status given to it), identitySinceWalk (the one
// comparison), and an identity put together field by field: a temporary (ObjectIdentity{…}) or a
// variable declared to be filled. The position reported is that of the maker's own name.
const std::regex& identityMakers() {
    static const std::regex makers(
        R"(\b(?:(objectIdentityOf|identitySinceWalk)|ScanItemInspector\s*::\s*(inspect|fromStatus))\s*\()"
        R"(|\b(?:scan\s*::\s*|cleanup\s*::\s*)?(ObjectIdentity|CleanupPlanIdentity)\s*(?:\{|\s[A-Za-z_]\w*\s*[;{]))");
    return makers;
}

struct Allowance {
    std::string_view file;
    // The function the calls are made in, as its definition names it (a lambda's calls count in
    // the function around it).
    std::string_view function;
    int calls = 0;
    // The function hands on to its caller the identity it made (returned, or written into what
    // the caller gave it): what it was given or read is the caller's to vouch for, so its calls
    // are swept too, wherever they are, and each caller is listed with its reason.
    bool handsOn = false;
    std::string_view why;
    // A function of a namespace, as its callers name it (the namespace's name before it); a
    // member's definition names its class already.
    std::string_view calledAs = {};
};

// Every function of the product that makes an identity, how many times, and why it may.
constexpr std::array kAllowed{
    // The makers themselves.
    Allowance{"core/scan-model/ObjectIdentity.cpp", "identityOf", 1, true,
              "the one place the figures of a status become an identity (every objectIdentityOf)"},
    Allowance{"core/scan-model/ScanItemInspector.cpp", "ScanItemInspector::inspect", 1, false,
              "defines inspect: the identity of what lies at the path now"},
    Allowance{"core/scan-model/ScanItemInspector.cpp", "ScanItemInspector::fromStatus", 1, false,
              "defines fromStatus: the identity of the status given"},
    Allowance{"core/scan-model/WalkStart.cpp", "identitySinceWalk", 1, false,
              "the one comparison: the status read now becomes an identity only for the object the walk read"},
    Allowance{"core/scan-model/ScanItemSinceWalk.cpp", "withIdentitySinceWalk", 1, true,
              "gives an item read after a walk the identity identitySinceWalk keeps, or none"},
    // A status read after a walk, kept only through the one comparison with the walk's record.
    Allowance{"core/worker-client/AnalysisListedIdentities.cpp", "recordIdentity", 1, true,
              "Storage Analysis rows: identitySinceWalk with the record the analysis walk wrote"},
    Allowance{"core/previews/ProjectCleanupService.cpp", "purgeFolderIdentity", 1, true,
              "Project Cleanup folders: identitySinceWalk with the record the worker's walk wrote"},
    Allowance{"core/previews/LocalCleanPreview.cpp", "LocalCleanPreview::measuredSummary", 1, true,
              "Smart Clean locations: identitySinceWalk with the record the location's walk wrote"},
    Allowance{"core/coding-agents/FolderMeasure.cpp", "member", 1, true,
              "Coding Agents members: identitySinceWalk with the record the measuring wrote",
              "FolderMeasure::member"},
    Allowance{"core/app-previews/LocalInstallerPreview.cpp", "inspectInstaller", 2, true,
              "Installers: a listed file is read, and keeps only the identity withIdentitySinceWalk gives "
              "with the walk's record"},
    Allowance{"core/app-previews/UninstallTargetSizing.cpp", "UninstallTargetSizing::scanItem", 2, true,
              "Uninstall targets: read, and kept only as measuredIdentity allows (identitySinceWalk with the "
              "sizing's record; a link, the link the sizing's own status read)"},
    // The walk itself reads this status while measuring the object.
    Allowance{"core/previews/ProjectPurgePreview.cpp", "LocalPurgePreview::directorySummary", 1, true,
              "the in-process project walk inspects each file it counts while walking it"},
    Allowance{"core/previews/CategoryFileRules.cpp", "CategoryFileRules::inspectedItem", 1, true,
              "the category walk inspects each entry it lists"},
    Allowance{"core/previews/CategoryFileRules.cpp", "namedEntry", 1, true,
              "a category entry's identity is made from the walk's own status of it"},
    Allowance{"core/previews/CategoryCleanupReport.cpp", "CategoryWalkedFile::accountingObject", 1, true,
              "a category file's identity from the figures its walk recorded of it"},
    Allowance{"core/previews/CreatorCacheCleanup.cpp", "addFolderEntry", 2, false,
              "a cache folder's identity is read before the walk that measures it, so whatever is put "
              "there later is told apart at removal; what the walk holds, the project walk's own items"},
    Allowance{"core/previews/CreatorCacheCleanup.cpp", "collectOldExports", 1, false,
              "the creator-cache walk inspects each export it lists"},
    Allowance{"core/app-previews/LocalICloudCleanup.cpp", "iCloudEntry", 1, true,
              "the cloud folder walk inspects each entry it lists while measuring it"},
    Allowance{"plugins/photo-cleanup/FolderPhotoSource.cpp", "FolderPhotoSource::item", 1, true,
              "the photo folder walk records each photo from the status it read of the opened file"},
    Allowance{"core/app-previews/DuplicateGroup.cpp", "DuplicateGroup::memberScanItem", 1, true,
              "a copy's identity put together from what the duplicate walk recorded of it (device, inode, "
              "size, time, birth), never from a later read"},
    // Callers of the functions above that hand on what they made: each is where the status given,
    // or the moment of the read, is vouched for.
    Allowance{"core/scan-model/ObjectIdentity.cpp", "objectIdentityOf", 3, false,
              "defines objectIdentityOf for each kind of status: the figures given become an identity"},
    Allowance{"core/worker-client/AnalysisListedIdentities.cpp", "withListedIdentities", 2, false,
              "each listed entry and large file kept through recordIdentity with the walk start the report itself "
              "records"},
    Allowance{"core/previews/ProjectPurgePreview.cpp", "examine", 2, false,
              "the in-process project walk sizes each folder it matches and keeps its identity against the "
              "walk's own record and start"},
    Allowance{"core/previews/ProjectCleanupService.cpp", "convertNativePurgeEntry", 1, false,
              "a worker's purge entry kept against the record and start of the worker's walk"},
    Allowance{"core/previews/LocalCleanPreview.cpp", "plainEntries", 1, false,
              "a Smart Clean location measured right then, through measuredSummary"},
    Allowance{"core/previews/LocalCleanPreview.cpp", "LocalCleanPreview::browserEntries", 1, false,
              "a browser's cache locations measured right then, through measuredSummary"},
    Allowance{"core/previews/LocalCleanPreview.cpp", "LocalCleanPreview::aiEditorCacheEntries", 1, false,
              "an editor's cache locations measured right then, through measuredSummary"},
    Allowance{"core/previews/LocalCleanPreview.cpp", "LocalCleanPreview::runningAppCacheEntries", 1, false,
              "a running application's cache locations measured right then, through measuredSummary"},
    Allowance{"core/previews/LocalCleanPreview.cpp", "LocalCleanPreview::trashEntries", 1, false,
              "the Trash's folders measured right then, through measuredSummary"},
    Allowance{"core/coding-agents/AgentEntryBuilder.cpp", "member", 1, false,
              "a member from the tables of the scan's own measuring, with the walk start taken before it"},
    Allowance{"core/app-previews/LocalInstallerPreview.cpp", "LocalInstallerPreview::fromWorker", 1, false,
              "each file the worker listed, with the worker's record of it and the start of its walk"},
    Allowance{"core/app-previews/LocalInstallerPreview.cpp", "scanInstallerLocation", 1, false,
              "each file the in-process walk lists, with that walk's record of it and its start"},
    Allowance{"core/app-previews/UninstallTargetSizing.cpp", "measuredIdentity", 1, true,
              "an uninstall target kept through withIdentitySinceWalk with the sizing's record and start"},
    Allowance{"core/app-previews/UninstallPreview.cpp", "LocalUninstallPreview::snapshot", 3, false,
              "the application and each leftover, with what the sizing of this very snapshot measured"},
    Allowance{"core/previews/CategoryFileRules.cpp", "CategoryFileRules::fileAccounting", 1, true,
              "a category entry's figures: the inspection of the file as the category walk lists it"},
    Allowance{"core/previews/CategoryFileRules.cpp", "CategoryFileRules::walkedFileAccounting", 1, true,
              "a category file's figures from the status the walk read of it"},
    Allowance{"core/previews/CategoryFileRules.cpp", "CategoryFileRules::fileEntry", 1, true,
              "a category row from the status its walk read and the accounting made while walking"},
    Allowance{"core/previews/CategoryFileRules.cpp", "CategoryFileRules::walkedFileEntry", 1, true,
              "a category file's row from the status its walk read and the accounting made while walking"},
    Allowance{"core/previews/CategoryCleanupScanner.cpp", "scanChildren", 2, false,
              "each child of a category source, with the status the listing read of it"},
    Allowance{"core/previews/CategoryCleanupScanner.cpp", "scanFiles", 2, false,
              "each file the category walk lists, with the status the walk read of it"},
    Allowance{"core/previews/CategoryCleanupScanner.cpp", "LocalCategoryCleanup::directoryAccounting", 1, false,
              "each file the walk of a developer folder lists, with the status the walk read of it"},
    Allowance{"core/previews/PersonalFileIndex.cpp", "fullEntry", 4, true,
              "a personal file's row, with the status the index's walk read of it"},
    Allowance{"core/previews/PersonalFileIndex.cpp", "classifyCandidate", 1, false,
              "a file the index's walk found, examined right then: its status and its row read together"},
    Allowance{"core/previews/PersonalFileIndex.cpp", "classifyForIndex", 1, false,
              "a file the index's walk found, with what examining it read"},
    Allowance{"core/previews/CategoryCleanupReport.cpp", "CategoryCleanupEntry::forEachAccountingObject", 1, false,
              "a compact row's object, from the figures its walk recorded"},
    Allowance{"core/previews/CategoryCleanupReport.cpp", "CategoryCleanupEntry::allAccountingObjects", 1, false,
              "a compact row's object, from the figures its walk recorded"},
    Allowance{"core/previews/CategoryCleanupReport.cpp", "CategoryCleanupEntry::scannedReviewItem", 1, false,
              "a compact row's object, from the figures its walk recorded"},
    Allowance{"plugins/duplicates/DuplicatesRules.cpp", "refusalOfMember", 1, false,
              "reads back the refusal the listing kept with a copy; only the refusal leaves, never the identity"},
    Allowance{"core/previews/CategoryCleanupReport.cpp", "deduplicatedCapacities", 1, false,
              "each walked file's object, from the figures its walk recorded, for a capacity count alone"},
    Allowance{"core/app-previews/LocalICloudCleanup.cpp", "LocalICloudCleanup::summary", 1, false,
              "the cloud folder walk makes each entry from the status it read while listing it"},
    Allowance{"plugins/photo-cleanup/FolderPhotoSource.cpp", "FolderPhotoSource::loadItems", 2, false,
              "the photo folder walk records each photo from the status it read of the opened file"},
    Allowance{"engine/EngineResult.cpp", "scanItems", 1, false,
              "each copy of a duplicate group, from what the duplicate walk recorded of it"},
    Allowance{"plugins/duplicates/DuplicatesModel.cpp", "DuplicatesModel::trashRequest", 1, false,
              "each copy of the groups the duplicate walk found, from what it recorded of it"},
    Allowance{"core/cleanup/CleanupPlanFactory.cpp", "CleanupPlanFactory::prepare", 1, false,
              "the plan's items as planItems read and checked them"},
    Allowance{"core/cleanup/CleanupPlanFactory.cpp", "CleanupPlanFactory::refusedItems", 1, false,
              "what planItems refused, for the reasons it gives; no identity is kept"},
    Allowance{"core/cleanup/CleanupPlan.cpp", "heldCleanupItemFromJson", 1, false,
              "an item sealed inside a folder, read back from its sealed plan"},
    Allowance{"engine/LiveEngineDependencies.cpp", "dependenciesOver", 1, false,
              "the engine's request to prepare a plan, made of what lies at each path then"},
    Allowance{"plugin-host/HostTrash.cpp", "HostTrash::removeNow", 1, false,
              "measures what a removal frees, for its receipt's figure only"},
    // Read to compare with a recorded identity (or read for figures only); never recorded itself.
    Allowance{"core/cleanup/CleanupPlanPolicy.cpp", "planIdentityFromStamp", 1, true,
              "the identity of a stamp the safe layer read: a plan's own read of an item"},
    Allowance{"core/cleanup/CleanupPlanPolicy.cpp", "planIdentityOfEntry", 2, true,
              "the identity of an entry the safe layer stamped, with a link's target"},
    Allowance{"core/cleanup/CleanupPlanPolicy.cpp", "readPlanIdentity", 3, true,
              "the identity of what lies at a path, read the safe layer's way"},
    Allowance{"core/cleanup/CleanupPlanFactory.cpp", "planItems", 2, true,
              "a plan reads each item once and records it only when it is the object the item's recorded "
              "identity names (isSameObject): what changed since the scan is refused"},
    Allowance{"core/cleanup/CleanupPlanExecutor.cpp", "CleanupPlanExecutor::locateAndCheckFully", 1, false,
              "reads each planned item right before its removal, to compare it with the plan's record"},
    Allowance{"core/cleanup/CleanupPlanExecutor.cpp", "CleanupPlanExecutor::locateAndCheck", 1, false,
              "reads each planned item right before its removal, to compare it with the plan's record"},
    Allowance{"core/cleanup/CleanupPlanExecutor.cpp", "CleanupPlanExecutor::checkHeldItems", 1, false,
              "reads each item sealed inside a folder at the folder's turn, to compare it with the plan's "
              "record"},
    Allowance{"core/cleanup/CleanupPlan.cpp", "cleanupPlanIdentityFromJson", 1, true,
              "reads back the identity a sealed plan recorded (its seal checked before it is used)"},
    Allowance{"core/cleanup/GuardedTrashCleanup.cpp", "GuardedTrashCleanup::execute", 1, false,
              "reads each path to compare it with the request's recorded identity"},
    Allowance{"core/previews/LocalCleanExecutor.cpp", "applyPlan", 1, false,
              "reads each target as it plans it, to compare it with the row's walked identity"},
    Allowance{"plugins/smart-clean/host/SmartCleanRegistration.cpp", "smartCleanIdentifiedRows", 1, false,
              "reads a location at removal to compare it with the row's recorded identity"},
    Allowance{"plugin-host/HostTrash.cpp", "hostTrashMeasure", 1, true,
              "measures what a removal frees, for its receipt's figure: these items are never what a "
              "removal is held to"},
    // No walk came before: the request names paths only.
    Allowance{"engine/LiveEngineDependencies.cpp", "livePrepare", 1, true,
              "the engine's request names paths only, with no scan behind it: the plan is made of what "
              "lies at each path when it is prepared, and its removal is held to that"},
    // No identity kept.
    Allowance{"core/app-previews/DuplicateScanScope.cpp", "DuplicateScanScope::isReadableRoot", 1, false,
              "tells whether a chosen root is a readable folder"},
    Allowance{"plugins/storage-analysis/host/LiveAnalysisServices.cpp", "LiveAnalysisServices::inspectFile", 1, false,
              "sizes one file for the page's figures"},
};

// One call of a maker: where, and in which function.
struct CallSite {
    std::string file;
    std::string function;
    int line = 0;

    friend bool operator==(const CallSite&, const CallSite&) = default;
};

// A pair of braces of the code, and the function whose body it is ("" for any other braces).
struct Body {
    std::size_t open = 0;
    std::size_t close = 0;
    std::string function;
};

std::string collapsed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return std::regex_replace(out, std::regex(R"(\[\[[^\]]*\]\]\s*)"), "");
}

enum class Brace { Function, Lambda, Scope, Initializer };

// What the braces opened after `head` (the code since the last statement or brace) are, at a
// depth of parentheses `parens`, and for a function its name as its definition writes it.
std::pair<Brace, std::string> braceOf(std::string_view rawHead, int parens) {
    const std::string head = collapsed(rawHead);
    static const std::regex lambda(
        R"(\[[^\[\]]*\]\s*(\([^()]*(\([^()]*\)[^()]*)*\))?\s*(mutable\s*)?(noexcept\s*)?(->\s*[^{]*)?$)");
    if (head.find('[') != std::string::npos && std::regex_search(head, lambda)) return {Brace::Lambda, {}};
    if (parens > 0) return {Brace::Initializer, {}};
    if (head.empty()) return {Brace::Scope, {}};
    static const std::regex keyword(
        R"(\b(if|for|while|switch|catch|do|else|return|try|namespace|class|struct|union|enum|extern)\b)");
    if (std::regex_search(head.substr(0, head.find('(')), keyword)) return {Brace::Scope, {}};
    const char last = head.back();
    if (std::string_view("=,({[").find(last) != std::string_view::npos) return {Brace::Initializer, {}};
    // The parameter list: the first parentheses outside template brackets.
    std::size_t open = std::string::npos;
    int angles = 0;
    for (std::size_t i = 0; i < head.size() && open == std::string::npos; ++i) {
        if (head[i] == '<') ++angles;
        if (head[i] == '>' && (i == 0 || head[i - 1] != '-') && angles > 0) --angles;
        if (head[i] == '(' && angles == 0) open = i;
    }
    if (open == std::string::npos) return {Brace::Initializer, {}};
    std::size_t close = open;
    for (int depth = 0; close < head.size(); ++close) {
        if (head[close] == '(') ++depth;
        if (head[close] == ')' && --depth == 0) break;
    }
    // What follows the parameters: nothing, qualifiers, a trailing return type, or a constructor's
    // initializer list ending the head, for a function; anything else is a value's braces (a
    // member initialized in a constructor's list, a temporary).
    const std::string tail = close < head.size() ? collapsed(head.substr(close + 1)) : std::string("?");
    static const std::regex qualifiers(R"(^((const|noexcept|override|final|mutable)\s*)*$)");
    const bool function = tail.starts_with("->") || std::regex_match(tail, qualifiers) ||
                          (tail.starts_with(":") && (last == ')' || last == '}'));
    if (!function) return {Brace::Initializer, {}};
    std::size_t begin = open;
    while (begin > 0 && head[begin - 1] == ' ') --begin;
    const std::size_t end = begin;
    while (begin > 0 && (std::isalnum(static_cast<unsigned char>(head[begin - 1])) != 0 ||
                         std::string_view("_:~").find(head[begin - 1]) != std::string_view::npos)) {
        --begin;
    }
    if (begin == end) return {Brace::Scope, {}};
    return {Brace::Function, head.substr(begin, end - begin)};
}

// Every pair of braces of `code` (comments and literals blanked), with the function it is the body of.
std::vector<Body> bodiesOf(const std::string& code) {
    struct Open {
        std::size_t at;
        Brace brace;
        std::string function;
        int parens;
    };
    std::vector<Open> open;
    std::vector<Body> bodies;
    std::size_t headStart = 0;
    int parens = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(') {
            ++parens;
        } else if (c == ')') {
            --parens;
        } else if (c == ';' && parens == 0) {
            headStart = i + 1;
        } else if (c == '{') {
            auto [brace, function] = braceOf(std::string_view(code).substr(headStart, i - headStart), parens);
            open.push_back({i, brace, std::move(function), parens});
            parens = 0;
            if (brace != Brace::Initializer) headStart = i + 1;
        } else if (c == '}' && !open.empty()) {
            Open done = std::move(open.back());
            open.pop_back();
            bodies.push_back({done.at, i, done.brace == Brace::Function ? std::move(done.function) : std::string()});
            parens = done.parens;
            // A value's braces are part of the statement around them.
            if (done.brace != Brace::Initializer) headStart = i + 1;
        }
    }
    return bodies;
}

// The function whose body holds `position` (the innermost one); "" outside every function.
std::string functionAt(const std::vector<Body>& bodies, std::size_t position) {
    const Body* inner = nullptr;
    for (const Body& body : bodies) {
        if (body.function.empty() || body.open >= position || position >= body.close) continue;
        if (inner == nullptr || body.open > inner->open) inner = &body;
    }
    return inner == nullptr ? std::string() : inner->function;
}

using Sources = std::map<std::string, std::string>;

// The calls `pattern` finds in the code of `file`, at the position of the first group that
// matched (the maker's own name); those outside every function body (declarations, definitions'
// heads) are no calls.
void addCalls(const std::string& file, const std::string& code, const std::vector<Body>& bodies,
              const std::regex& pattern, std::map<std::pair<std::string, std::size_t>, CallSite>& calls,
              const std::function<bool(const std::smatch&)>& wanted = {}) {
    for (auto it = std::sregex_iterator(code.begin(), code.end(), pattern); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        if (wanted && !wanted(match)) continue;
        std::size_t position = static_cast<std::size_t>(match.position(0));
        // The maker's own name: the last group that matched (a qualifier before it is no name).
        for (std::size_t group = match.size() - 1; group >= 1; --group) {
            if (match[group].matched) {
                position = static_cast<std::size_t>(match.position(static_cast<int>(group)));
                break;
            }
        }
        const std::string function = functionAt(bodies, position);
        if (function.empty()) continue;
        const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
        calls.try_emplace({file, position}, CallSite{file, function, line});
    }
}

std::string lastName(std::string_view function) {
    const std::size_t colon = function.rfind("::");
    return std::string(colon == std::string_view::npos ? function : function.substr(colon + 2));
}

// The class a member is defined in ("" for a free function).
std::string ownerOf(std::string_view function) {
    const std::size_t colon = function.rfind("::");
    if (colon == std::string_view::npos) return {};
    const std::string_view qualified = function.substr(0, colon);
    const std::size_t before = qualified.rfind("::");
    return std::string(before == std::string_view::npos ? qualified : qualified.substr(before + 2));
}

// Every call of a maker in `sources` (relative path to source text), and of every listed function
// that hands on what it made, wherever it is called.
std::vector<CallSite> callSites(const Sources& sources, const std::vector<Allowance>& allowed) {
    // The code of a source and its function bodies, worked out once and only for a source that
    // may call something swept.
    std::map<std::string, std::string> codeRead;
    const auto codeOnly = [&](const std::string& file) -> const std::string& {
        auto found = codeRead.find(file);
        if (found == codeRead.end()) found = codeRead.emplace(file, sorvi::testing::codeOnly(sources.at(file))).first;
        return found->second;
    };
    std::map<std::string, std::pair<std::string, std::vector<Body>>> read;
    const auto codeOf = [&](const std::string& file) -> const std::pair<std::string, std::vector<Body>>& {
        auto found = read.find(file);
        if (found == read.end()) {
            const std::string& code = codeOnly(file);
            found = read.emplace(file, std::pair{code, bodiesOf(code)}).first;
        }
        return found->second;
    };
    const auto mentions = [](const std::string& source, std::initializer_list<std::string_view> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](std::string_view name) { return source.find(name) != std::string::npos; });
    };
    std::map<std::pair<std::string, std::size_t>, CallSite> calls;
    for (const auto& [file, source] : sources) {
        if (!mentions(source, {"objectIdentityOf", "identitySinceWalk", "ScanItemInspector", "ObjectIdentity",
                               "CleanupPlanIdentity"})) {
            continue;
        }
        const auto& [code, bodies] = codeOf(file);
        addCalls(file, code, bodies, identityMakers(), calls);
    }
    for (const Allowance& allowance : allowed) {
        if (!allowance.handsOn) continue;
        const std::string_view calledAs = allowance.calledAs.empty() ? allowance.function : allowance.calledAs;
        const std::string name = lastName(calledAs);
        const std::string owner = ownerOf(calledAs);
        // The headers that declare a function of this name: none, it is called in its own source
        // only; one, a call of that name on an object is of this function wherever it is made.
        const std::regex declaration("\\b" + name + "\\s*\\(");
        const auto headers = std::count_if(sources.begin(), sources.end(), [&](const auto& source) {
            return source.first.ends_with(".h") && source.second.find(name) != std::string::npos &&
                   std::regex_search(codeOnly(source.first), declaration);
        });
        // The name called, and what is written before it: a member access or a qualifier.
        const std::regex call("(?:(\\.|->)\\s*|\\b(\\w+)\\s*::\\s*)?\\b(" + name + ")\\s*\\(");
        // A member's (or a namespace's function's) name alone is common (item, member): it is this
        // function when its class or namespace qualifies it, when it is called alone in its own
        // source, and when it is called on an object where no other class may be meant (one header
        // declares the name, or the source names the class).
        const auto isThisFunction = [&](const std::string& file, const std::string& source, const std::smatch& match) {
            if (match[2].matched) return owner.empty() || match[2].str() == owner;
            if (match[1].matched) {
                const bool member = !owner.empty() && allowance.calledAs.empty();
                return member && (headers == 1 || mentions(source, {owner}));
            }
            return owner.empty() || file == allowance.file;
        };
        std::map<std::pair<std::string, std::size_t>, CallSite> helperCalls;
        for (const auto& [file, source] : sources) {
            if (!mentions(source, {name})) continue;
            if (headers == 0 && file != allowance.file) continue;
            // Outside its own source, a name more than one header declares (or a namespace's
            // function) is called as this function only in a source that names its class.
            const bool alone = headers == 1 && allowance.calledAs.empty();
            if (!owner.empty() && !alone && file != allowance.file && !mentions(source, {owner})) continue;
            const auto& [code, bodies] = codeOf(file);
            std::map<std::pair<std::string, std::size_t>, CallSite> found;
            addCalls(file, code, bodies, call, found,
                     [&](const std::smatch& match) { return isThisFunction(file, source, match); });
            helperCalls.merge(found);
        }
        for (auto& [where, site] : helperCalls) {
            // Its own recursion is no new call of it.
            if (site.file == allowance.file && site.function == allowance.function) continue;
            calls.try_emplace(where, std::move(site));
        }
    }
    std::vector<CallSite> out;
    for (auto& [where, site] : calls) out.push_back(std::move(site));
    return out;
}

// What is wrong with `found` against the list: a function it does not name, a count it does not
// give, a name no call is made in.
std::vector<std::string> problemsOf(const std::vector<CallSite>& found, const std::vector<Allowance>& allowed) {
    std::map<std::pair<std::string, std::string>, std::vector<int>> byFunction;
    for (const CallSite& site : found) byFunction[{site.file, site.function}].push_back(site.line);
    std::vector<std::string> problems;
    for (const auto& [where, lines] : byFunction) {
        const auto allowance = std::find_if(allowed.begin(), allowed.end(), [&](const Allowance& a) {
            return a.file == where.first && a.function == where.second;
        });
        std::string at;
        for (const int line : lines) at += (at.empty() ? ":" : ",") + std::to_string(line);
        if (allowance == allowed.end()) {
            problems.push_back(where.first + at + " " + where.second +
                               " makes a removal identity outside the allowed places");
        } else if (allowance->calls != static_cast<int>(lines.size())) {
            problems.push_back(where.first + at + " " + where.second + " makes " + std::to_string(lines.size()) +
                               " where the list allows " + std::to_string(allowance->calls));
        }
    }
    for (const Allowance& allowance : allowed) {
        if (!byFunction.contains({std::string(allowance.file), std::string(allowance.function)})) {
            problems.push_back(std::string(allowance.file) + " " + std::string(allowance.function) +
                               " is allowed but makes no identity: take it off the list");
        }
    }
    return problems;
}

// Calls are found in code only, each in the function it is made in: a lambda's in the function
// around it, a constructor's after its initializer list, a member defined in its class.
TEST(RemovalIdentitySweepTest, FindsEachCallInCodeOnlyAndInTheFunctionItIsMadeIn) {
    const Sources sources{
        {"core/a/Walks.cpp",
         "// objectIdentityOf(status) in a comment\n"                                              // 1
         "const auto s = \"identitySinceWalk(\";\n"                                                // 2
         "int n = 10'000;\n"                                                                       // 3
         "std::optional<ObjectIdentity> walked(const Stat& stat) {\n"                              // 4
         "    if (const auto ok = check(stat); ok) {\n"                                            // 5
         "        return scan::objectIdentityOf(stat, path, std::nullopt);\n"                      // 6
         "    }\n"                                                                                 // 7
         "    walk(root, {.expected = 1}, [&](const Entry& e) { use(identitySinceWalk(p, s, w)); });\n"  // 8
         "    return std::nullopt;\n"                                                              // 9
         "}\n"},                                                                                   // 10
        {"core/a/Reads.cpp",
         "Reader::Reader(int a) : m_a(a), m_b{a} {\n"                                              // 1
         "    m_item = scan::ScanItemInspector::inspect(path, {});\n"                              // 2
         "}\n"                                                                                     // 3
         "class Held {\n"                                                                          // 4
         "    ObjectIdentity m_kept;\n"                                                            // 5
         "    void fill() {\n"                                                                     // 6
         "        m_kept = scan::ObjectIdentity{.fileIdentity = {1, 2}};\n"                        // 7
         "        ObjectIdentity filled;\n"                                                        // 8
         "        filled.logicalSize = 3;\n"                                                       // 9
         "    }\n"                                                                                 // 10
         "};\n"},                                                                                  // 11
        {"core/a/Quiet.cpp", "/* ScanItemInspector::inspect( */ auto x = R\"(objectIdentityOf()\";\n"
                             "std::optional<ObjectIdentity> objectIdentityOf(const Stat& s);\n"},
    };
    const std::vector<CallSite> expected{
        {"core/a/Reads.cpp", "Reader::Reader", 2},
        {"core/a/Reads.cpp", "fill", 7},
        {"core/a/Reads.cpp", "fill", 8},
        {"core/a/Walks.cpp", "walked", 6},
        {"core/a/Walks.cpp", "walked", 8},
    };
    std::vector<CallSite> found = callSites(sources, {});
    std::sort(found.begin(), found.end(), [](const CallSite& a, const CallSite& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    EXPECT_EQ(found, expected);
}

// A call added inside a listed function is one too many; a call elsewhere is unlisted, and so is
// a call of a listed function that hands on its own read, made in another file.
TEST(RemovalIdentitySweepTest, ACallAddedInAListedFunctionOrThroughAPublicHelperIsReported) {
    const Sources sources{
        {"core/a/Plan.h", "Identity readIdentity(std::string_view path);\n"},
        {"core/a/Plan.cpp", "#include \"core/a/Plan.h\"\n"
                            "Identity readIdentity(std::string_view path) {\n"
                            "    return scan::objectIdentityOf(stat(path), path, std::nullopt);\n"
                            "}\n"
                            "void compare(const Item& item) {\n"
                            "    same(item, readIdentity(item.path));\n"
                            "    same(item, scan::objectIdentityOf(stat(item.path), item.path, std::nullopt));\n"
                            "}\n"},
        {"core/b/Late.cpp", "#include \"core/a/Plan.h\"\n"
                            "void record(Row& row) { row.identity = readIdentity(row.path); }\n"},
        {"core/b/Quiet.cpp", "void other() { auto text = \"readIdentity(x)\"; }\n"},
    };
    const std::vector<Allowance> allowed{
        {"core/a/Plan.cpp", "readIdentity", 1, true, "reads"},
        {"core/a/Plan.cpp", "compare", 1, false, "compares"},
        {"core/a/Gone.cpp", "gone", 1, false, "made none"},
    };
    EXPECT_EQ(problemsOf(callSites(sources, allowed), allowed),
              (std::vector<std::string>{
                  "core/a/Plan.cpp:6,7 compare makes 2 where the list allows 1",
                  "core/b/Late.cpp:2 record makes a removal identity outside the allowed places",
                  "core/a/Gone.cpp gone is allowed but makes no identity: take it off the list",
              }));
}

// A member or a namespace's function that hands on what it made, under a common name: a call of
// it is found where its class or namespace qualifies it, on an object where only it can be meant,
// and alone in its own source; the same name of another class, namespace or object is not it.
TEST(RemovalIdentitySweepTest, AMembersCallsAreToldFromCallsOfTheSameNameElsewhere) {
    const Sources sources{
        {"core/a/Photos.h", "struct Photos { static Photo item(const Stat&); Entry entry(const Stat&) const; };\n"
                            "namespace Measure { Member member(const std::string& path); }\n"},
        {"core/a/Photos.cpp", "Photo Photos::item(const Stat& s) { return {objectIdentityOf(s, p, {})}; }\n"
                              "Entry Photos::entry(const Stat& s) const { return {objectIdentityOf(s, p, {})}; }\n"
                              "void load() { keep(item(walked)); }\n"
                              "namespace Measure {\n"
                              "Member member(const std::string& path) { return {objectIdentityOf(s, path, {})}; }\n"
                              "}\n"},
        {"core/b/Late.cpp", "void late() { keep(Photos::item(lstat(path))); }\n"
                            "void later(const Photos& photos) { keep(photos.entry(lstat(path))); }\n"
                            "void latest() { keep(Measure::member(path)); }\n"},
        {"core/b/Other.cpp", "void other(Model& model) {\n"
                             "    use(Model::item(1), model.item(2), item(3), json.member(\"a\"), member(4));\n"
                             "    use(model.entry(5));\n"
                             "}\n"},
        {"core/b/Row.h", "struct Row { Entry entry(int) const; Photo item(int) const; };\n"},
    };
    const std::vector<Allowance> allowed{
        {"core/a/Photos.cpp", "Photos::item", 1, true, "the walk's status"},
        {"core/a/Photos.cpp", "Photos::entry", 1, true, "the walk's status"},
        {"core/a/Photos.cpp", "member", 1, true, "the walk's record", "Measure::member"},
        {"core/a/Photos.cpp", "load", 1, false, "the walk"},
    };
    EXPECT_EQ(problemsOf(callSites(sources, allowed), allowed),
              (std::vector<std::string>{
                  "core/b/Late.cpp:1 late makes a removal identity outside the allowed places",
                  "core/b/Late.cpp:2 later makes a removal identity outside the allowed places",
                  "core/b/Late.cpp:3 latest makes a removal identity outside the allowed places",
              }));
}

// Every product source (relative path to text).
const Sources& productSources() {
    static const Sources sources = [] {
        const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
        Sources read;
        const auto keep = [&](const std::string& relative, const fs::path& path, const std::string&) {
            read[relative] = sorvi::testing::readWholeFile(path);
        };
        sorvi::testing::forEachProductSource(root, {".cpp", ".h"}, keep);
        return read;
    }();
    return sources;
}

TEST(RemovalIdentitySweepTest, AStatusReadOutsideAWalkBecomesARemovalIdentityOnlyInTheAllowedPlaces) {
    const Sources& sources = productSources();
    ASSERT_FALSE(sources.empty());
    const std::vector<Allowance> allowed(kAllowed.begin(), kAllowed.end());
    const std::vector<std::string> problems = problemsOf(callSites(sources, allowed), allowed);
    std::string report;
    for (const std::string& problem : problems) report += problem + "\n";
    EXPECT_TRUE(problems.empty()) << report;
}

// A row made later than its walk through a function of the list that hands on what it made (the
// status given, or read then): a call added to the product's own sources, next to the calls the
// list names, is caught by the list as it stands, in a source of its own or beside the callers.
TEST(RemovalIdentitySweepTest, ANewCallerOfAFunctionThatHandsOnWhatItMadeIsReported) {
    struct Late {
        std::string file;  // an existing source, or a new one
        std::string code;  // appended
        std::string problem;
    };
    const std::vector<Late> late{
        {"core/previews/LateCategoryRows.cpp",
         "std::optional<scan::ScanItem> lateCategoryRow(const std::string& path) {\n"
         "    return previews::CategoryFileRules::inspectedItem(path, previews::CategoryCleanupKind::Documents);\n"
         "}\n",
         "lateCategoryRow"},
        {"core/previews/CategoryFileRules.cpp",
         "std::optional<CategoryCleanupEntry> lateNamedEntry(const std::string& path, const CategorySource& source) {\n"
         "    return namedEntry(\"late\", path, platform::lstatPath(path).value(), source, {}, true);\n"
         "}\n",
         "lateNamedEntry"},
        {"plugins/photo-cleanup/LatePhotos.cpp",
         "std::optional<PhotoItem> latePhoto(const std::string& path) {\n"
         "    return FolderPhotoSource::item(path, platform::statusWithBirth(path).value(), {});\n"
         "}\n",
         "latePhoto"},
        {"core/app-previews/LocalICloudCleanup.cpp",
         "CategoryCleanupEntry lateCloudEntry(const std::string& path, const platform::FileInspector& files) {\n"
         "    return iCloudEntry(path, path, platform::lstatPath(path).value(), ICloudDownloadStates{}, files);\n"
         "}\n",
         "lateCloudEntry"},
        {"core/coding-agents/LateMembers.cpp",
         "CodingAgentEntry::Member lateMember(const std::string& path, const FolderMeasure::Tables& tables) {\n"
         "    return FolderMeasure::member(path, tables, scan::WalkStart::now());\n"
         "}\n",
         "lateMember"},
        {"core/previews/LateAccounting.cpp",
         "CategoryFileAccounting lateAccounting(const std::string& path) {\n"
         "    return CategoryFileRules::fileAccounting(path, std::nullopt, CategoryCleanupKind::Documents);\n"
         "}\n",
         "lateAccounting"},
    };
    Sources sources = productSources();
    ASSERT_FALSE(sources.empty());
    const std::vector<Allowance> allowed(kAllowed.begin(), kAllowed.end());
    std::set<std::string> expected;
    for (const Late& one : late) {
        std::string& text = sources[one.file];
        if (!text.empty() && !text.ends_with('\n')) text += '\n';
        // The code's call is on its second line.
        const int line = 2 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        text += one.code;
        expected.insert(one.file + ":" + std::to_string(line) + " " + one.problem +
                        " makes a removal identity outside the allowed places");
    }
    const std::vector<std::string> problems = problemsOf(callSites(sources, allowed), allowed);
    EXPECT_EQ(std::set<std::string>(problems.begin(), problems.end()), expected);
}

}  // namespace
}  // namespace sorvi::removalidentitysweep
