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
// its count, and one anywhere else is unlisted. A function that hands on the identity of what it
// reads itself (a read no walk binds) is a maker too: its calls are swept the same way, wherever
// they are.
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
    // The function hands on the identity of what it reads itself, with no walk binding it: its
    // calls are swept too.
    bool handsOnItsRead = false;
    std::string_view why;
};

// Every function of the product that makes an identity, how many times, and why it may.
constexpr std::array kAllowed{
    // The makers themselves.
    Allowance{"core/scan-model/ObjectIdentity.cpp", "identityOf", 1, false,
              "the one place the figures of a status become an identity (every objectIdentityOf)"},
    Allowance{"core/scan-model/ScanItemInspector.cpp", "ScanItemInspector::inspect", 1, false,
              "defines inspect: the identity of what lies at the path now"},
    Allowance{"core/scan-model/ScanItemInspector.cpp", "ScanItemInspector::fromStatus", 1, false,
              "defines fromStatus: the identity of the status given"},
    Allowance{"core/scan-model/WalkStart.cpp", "identitySinceWalk", 1, false,
              "the one comparison: the status read now becomes an identity only for the object the walk read"},
    Allowance{"core/scan-model/ScanItemSinceWalk.cpp", "withIdentitySinceWalk", 1, false,
              "gives an item read after a walk the identity identitySinceWalk keeps, or none"},
    // A status read after a walk, kept only through the one comparison with the walk's record.
    Allowance{"core/worker-client/AnalysisListedIdentities.cpp", "recordIdentity", 1, false,
              "Storage Analysis rows: identitySinceWalk with the record the analysis walk wrote"},
    Allowance{"core/previews/ProjectCleanupService.cpp", "purgeFolderIdentity", 1, false,
              "Project Cleanup folders: identitySinceWalk with the record the worker's walk wrote"},
    Allowance{"core/previews/LocalCleanPreview.cpp", "LocalCleanPreview::measuredSummary", 1, false,
              "Smart Clean locations: identitySinceWalk with the record the location's walk wrote"},
    Allowance{"core/coding-agents/FolderMeasure.cpp", "member", 1, false,
              "Coding Agents members: identitySinceWalk with the record the measuring wrote"},
    Allowance{"core/app-previews/LocalInstallerPreview.cpp", "inspectInstaller", 1, false,
              "Installers: a listed file is read, and keeps only the identity withIdentitySinceWalk gives "
              "with the walk's record"},
    Allowance{"core/app-previews/UninstallTargetSizing.cpp", "UninstallTargetSizing::scanItem", 1, false,
              "Uninstall targets: read, and kept only as measuredIdentity allows (identitySinceWalk with the "
              "sizing's record; a link, the link the sizing's own status read)"},
    // The walk itself reads this status while measuring the object.
    Allowance{"core/previews/ProjectPurgePreview.cpp", "LocalPurgePreview::directorySummary", 1, false,
              "the in-process project walk inspects each file it counts while walking it"},
    Allowance{"core/previews/CategoryFileRules.cpp", "CategoryFileRules::inspectedItem", 1, false,
              "the category walk inspects each entry it lists"},
    Allowance{"core/previews/CategoryFileRules.cpp", "namedEntry", 1, false,
              "a category entry's identity is made from the walk's own status of it"},
    Allowance{"core/previews/CategoryCleanupReport.cpp", "CategoryWalkedFile::accountingObject", 1, false,
              "a category file's identity from the figures its walk recorded of it"},
    Allowance{"core/previews/CreatorCacheCleanup.cpp", "addFolderEntry", 1, false,
              "a cache folder's identity is read before the walk that measures it, so whatever is put "
              "there later is told apart at removal"},
    Allowance{"core/previews/CreatorCacheCleanup.cpp", "collectOldExports", 1, false,
              "the creator-cache walk inspects each export it lists"},
    Allowance{"core/app-previews/LocalICloudCleanup.cpp", "iCloudEntry", 1, false,
              "the cloud folder walk inspects each entry it lists while measuring it"},
    Allowance{"plugins/photo-cleanup/FolderPhotoSource.cpp", "FolderPhotoSource::item", 1, false,
              "the photo folder walk records each photo from the status it read of the opened file"},
    Allowance{"core/app-previews/DuplicateGroup.cpp", "DuplicateGroup::memberScanItem", 1, false,
              "a copy's identity put together from what the duplicate walk recorded of it (device, inode, "
              "size, time, birth), never from a later read"},
    // Read to compare with a recorded identity (or read for figures only); never recorded itself.
    Allowance{"core/cleanup/CleanupPlanPolicy.cpp", "planIdentityFromStamp", 1, true,
              "the identity of a stamp the safe layer read: a plan's own read of an item"},
    Allowance{"core/cleanup/CleanupPlanPolicy.cpp", "planIdentityOfEntry", 2, true,
              "the identity of an entry the safe layer stamped, with a link's target"},
    Allowance{"core/cleanup/CleanupPlanPolicy.cpp", "readPlanIdentity", 3, true,
              "the identity of what lies at a path, read the safe layer's way"},
    Allowance{"core/cleanup/CleanupPlanFactory.cpp", "planItems", 2, false,
              "a plan reads each item once and records it only when it is the object the item's recorded "
              "identity names (isSameObject): what changed since the scan is refused"},
    Allowance{"core/cleanup/CleanupPlanExecutor.cpp", "CleanupPlanExecutor::locateAndCheckFully", 1, false,
              "reads each planned item right before its removal, to compare it with the plan's record"},
    Allowance{"core/cleanup/CleanupPlanExecutor.cpp", "CleanupPlanExecutor::locateAndCheck", 1, false,
              "reads each planned item right before its removal, to compare it with the plan's record"},
    Allowance{"core/cleanup/CleanupPlanExecutor.cpp", "CleanupPlanExecutor::checkHeldItems", 1, false,
              "reads each item sealed inside a folder at the folder's turn, to compare it with the plan's "
              "record"},
    Allowance{"core/cleanup/CleanupPlan.cpp", "cleanupPlanIdentityFromJson", 1, false,
              "reads back the identity a sealed plan recorded (its seal checked before it is used)"},
    Allowance{"core/cleanup/GuardedTrashCleanup.cpp", "GuardedTrashCleanup::execute", 1, false,
              "reads each path to compare it with the request's recorded identity"},
    Allowance{"core/previews/LocalCleanExecutor.cpp", "applyPlan", 1, false,
              "reads each target as it plans it, to compare it with the row's walked identity"},
    Allowance{"plugins/smart-clean/host/SmartCleanRegistration.cpp", "smartCleanIdentifiedRows", 1, false,
              "reads a location at removal to compare it with the row's recorded identity"},
    Allowance{"plugin-host/HostTrash.cpp", "hostTrashMeasure", 1, false,
              "measures what a removal frees, for its receipt's figure: these items are never what a "
              "removal is held to"},
    // No walk came before: the request names paths only.
    Allowance{"engine/LiveEngineDependencies.cpp", "livePrepare", 1, false,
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
              const std::regex& pattern, std::map<std::pair<std::string, std::size_t>, CallSite>& calls) {
    for (auto it = std::sregex_iterator(code.begin(), code.end(), pattern); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        std::size_t position = static_cast<std::size_t>(match.position(0));
        for (std::size_t group = 1; group < match.size(); ++group) {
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

// Every call of a maker in `sources` (relative path to source text), and of every listed function
// that hands on its own read, wherever it is called.
std::vector<CallSite> callSites(const Sources& sources, const std::vector<Allowance>& allowed) {
    // The code of a source and its function bodies, worked out once and only for a source that
    // may call something swept.
    std::map<std::string, std::pair<std::string, std::vector<Body>>> read;
    const auto codeOf = [&](const std::string& file) -> const std::pair<std::string, std::vector<Body>>& {
        auto found = read.find(file);
        if (found == read.end()) {
            std::string code = sorvi::testing::codeOnly(sources.at(file));
            std::vector<Body> bodies = bodiesOf(code);
            found = read.emplace(file, std::pair{std::move(code), std::move(bodies)}).first;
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
        if (!allowance.handsOnItsRead) continue;
        const std::string name = lastName(allowance.function);
        const std::regex call("\\b(" + name + ")\\s*\\(");
        std::map<std::pair<std::string, std::size_t>, CallSite> helperCalls;
        for (const auto& [file, source] : sources) {
            if (!mentions(source, {name})) continue;
            const auto& [code, bodies] = codeOf(file);
            addCalls(file, code, bodies, call, helperCalls);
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

TEST(RemovalIdentitySweepTest, AStatusReadOutsideAWalkBecomesARemovalIdentityOnlyInTheAllowedPlaces) {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    std::map<std::string, std::string> sources;
    sorvi::testing::forEachProductSource(root, {".cpp", ".h"},
                                         [&](const std::string& relative, const fs::path& path, const std::string&) {
                                             sources[relative] = sorvi::testing::readWholeFile(path);
                                         });
    ASSERT_FALSE(sources.empty());
    const std::vector<Allowance> allowed(kAllowed.begin(), kAllowed.end());
    const std::vector<std::string> problems = problemsOf(callSites(sources, allowed), allowed);
    std::string report;
    for (const std::string& problem : problems) report += problem + "\n";
    EXPECT_TRUE(problems.empty()) << report;
}

}  // namespace
}  // namespace sorvi::removalidentitysweep
