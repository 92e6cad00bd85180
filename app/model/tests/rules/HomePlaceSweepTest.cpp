// The lists of home places, checked over every source of the application and its features.
//
// The catalogues write a place the way a Mac home lays it out ("Library/Caches/…", "Movies") and
// the home layout (platform/HomeLayout.h) says where this platform keeps it. A list that joins
// such a place to the home itself measures, scans or protects a folder no Linux home has, and
// misses the one it has. So the sweep reads the string literals of the product's C++ sources,
// as the text sweep does, and for each literal that names a Mac home place:
// - the Linux layout maps it to a place, or the README's "What Sorvi does not do on Linux" names
//   it (one of the `code` names of its table) as a thing this platform does not have;
// - its file reads places through the layout, unless the allow-list below says why the list is
//   no list of places to look at (names compared with a path's components, a Mac container's
//   own insides).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tests/rules/ProductSources.h"
#include "app/model/tests/rules/SourceLiterals.h"
#include "platform/HomeLayout.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::homeplacesweep {
namespace {

namespace fs = std::filesystem;

// The string literals of a C++ source that name a Mac home place: "Library", "Movies" or a
// path below either, written alone (adjacent literals joined). Comments and character literals
// are passed over.
std::vector<sorvi::testing::Literal> macPlaceLiterals(std::string_view source) {
    std::vector<sorvi::testing::Literal> out;
    for (sorvi::testing::Literal& literal : sorvi::testing::readSource(source, true).literals) {
        const std::string& text = literal.text;
        if (text == "Library" || text == "Movies" || text.starts_with("Library/") || text.starts_with("Movies/")) {
            out.push_back(std::move(literal));
        }
    }
    return out;
}

// The `code` names of the README's table of what this platform does not have.
std::vector<std::string> absentPlaceNames(std::string_view readme) {
    const std::size_t start = readme.find("## What Sorvi does not do on Linux");
    if (start == std::string_view::npos) return {};
    const std::size_t end = readme.find("\n## ", start + 1);
    const std::string_view section = readme.substr(start, end == std::string_view::npos ? end : end - start);
    std::vector<std::string> names;
    std::istringstream lines{std::string(section)};
    for (std::string row; std::getline(lines, row);) {
        if (!row.starts_with("| ") || row.starts_with("| location") || row.starts_with("|---")) continue;
        const std::string first = row.substr(0, row.find(" | "));
        for (std::size_t open = first.find('`'); open != std::string::npos; open = first.find('`', open)) {
            const std::size_t close = first.find('`', open + 1);
            if (close == std::string::npos) break;
            names.push_back(first.substr(open + 1, close - open - 1));
            open = close + 1;
        }
    }
    return names;
}

// A Linux home with the XDG folders at their defaults (nothing is read from disk).
const platform::HomeLayout& linuxLayout() {
    static const platform::HomeLayout layout = [] {
        platform::UserFolders folders;
        folders.home = "/home/u";
        folders.configHome = "/home/u/.config";
        folders.dataHome = "/home/u/.local/share";
        folders.cacheHome = "/home/u/.cache";
        return platform::HomeLayout::linuxDesktop(folders, "");
    }();
    return layout;
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// The README names the place: one of its names is a run of the place's whole components
// ("Containers" names "Library/Containers/x", not "Library/Group Containers").
bool isNamedAbsent(std::string_view place, const std::vector<std::string>& absent) {
    const std::vector<std::string_view> parts = components(place);
    return std::any_of(absent.begin(), absent.end(), [&](const std::string& name) {
        const std::vector<std::string_view> named = components(name);
        return !named.empty() && std::search(parts.begin(), parts.end(), named.begin(), named.end()) != parts.end();
    });
}

// The place a literal names: a prefix written with its closing "/" ("Library/Caches/") is the
// folder itself. The home's Library folder alone is no kind of data: the layout maps it to
// none, and each place below it is checked on its own.
bool hasLinuxPlace(std::string_view place) {
    while (place.ends_with('/')) place.remove_suffix(1);
    return place == "Library" || !linuxLayout().locate(place).empty();
}

// A file that reads places through the layout names it (or a helper that takes it).
bool readsThroughTheLayout(std::string_view source) {
    return source.find("HomeLayout") != std::string_view::npos || source.find("layout") != std::string_view::npos;
}

// A file whose Mac places are no list of places to look at, and why.
struct PlaceListAllowance {
    std::string_view file;
    std::string_view why;
};

constexpr std::array placeListAllowances{
    PlaceListAllowance{"core/cleanup/SandboxContainer.cpp",
                       "the insides of a Mac application's sandbox container, compared below the container"},
    PlaceListAllowance{"core/coding-agents/CodingAgentCatalog.cpp",
                       "the catalogue of designed locations; the coding-agent scanner locates each through the layout"},
    PlaceListAllowance{"core/cleanup/CleanupPlanPolicy.cpp",
                       "the Mac's own home folders kept out of every plan, on top of this platform's protected "
                       "locations (platform/ProtectedLocations.cpp, through the user-dirs file): more protection, never "
                       "a place looked at"},
};

struct Problem {
    std::string file;
    int line = 0;
    std::string text;
    std::string what;
};

std::vector<Problem> problemsOf(const std::string& file, std::string_view source,
                                const std::vector<std::string>& absent) {
    std::vector<Problem> out;
    const std::vector<sorvi::testing::Literal> places = macPlaceLiterals(source);
    if (places.empty()) return out;
    for (const sorvi::testing::Literal& place : places) {
        if (!hasLinuxPlace(place.text) && !isNamedAbsent(place.text, absent)) {
            out.push_back({file, place.line, place.text, "has no Linux place and the README does not say so"});
        }
    }
    const bool allowed = std::any_of(placeListAllowances.begin(), placeListAllowances.end(),
                                     [&](const PlaceListAllowance& allowance) { return allowance.file == file; });
    if (!allowed && !readsThroughTheLayout(source)) {
        out.push_back({file, places.front().line, places.front().text, "is joined to the home, not read through the layout"});
    }
    return out;
}


std::string describe(const std::vector<Problem>& problems) {
    std::string report;
    for (const Problem& p : problems) report += p.file + ":" + std::to_string(p.line) + " \"" + p.text + "\" " + p.what + "\n";
    return report;
}

TEST(HomePlaceSweepTest, FindsMacPlacesWithoutALinuxPlaceAndListsJoinedToTheHome) {
    const std::vector<std::string> absent = absentPlaceNames(
        "# Sorvi\n\n## What Sorvi does not do on Linux\n\n| location | why |\n|---|---|\n"
        "| Xcode data (`Library/Developer`) | no Xcode |\n| backups (`MobileSync`), `HTTPStorages` | none |\n\n"
        "## Uninstall on Linux\n\n| `Library/Keychains` | not in the section |\n");
    EXPECT_EQ(absent, (std::vector<std::string>{"Library/Developer", "MobileSync", "HTTPStorages"}));

    // A list joined to the home: its Mac-only place is flagged, and the list too.
    const std::string joined = R"cpp(
        // "Library/Keychains" in a comment is no place.
        static const char* kPlaces[] = {"Desktop", "Movies", "Library/Caches",
                                        "Library/Keychains", "Library/Developer/Xcode"};
        for (const char* place : kPlaces) measure(home + "/" + place);
        const char quote = '"'; const std::string text = "Library folder";
    )cpp";
    const std::vector<Problem> problems = problemsOf("core/x/X.cpp", joined, absent);
    EXPECT_EQ(describe(problems),
              "core/x/X.cpp:4 \"Library/Keychains\" has no Linux place and the README does not say so\n"
              "core/x/X.cpp:3 \"Movies\" is joined to the home, not read through the layout\n");

    // The same places read through the layout: only the unmapped one the README does not name.
    const std::string located = R"cpp(
        for (const char* place : {"Movies", "Library/Caches/", "Library/Application Support/MobileSync/Backup"})
            for (const auto& path : layout.locate(place)) measure(path);
    )cpp";
    EXPECT_TRUE(problemsOf("core/x/Y.cpp", located, absent).empty());
    // A README name counts for whole components only.
    EXPECT_EQ(describe(problemsOf("core/x/Z.cpp", "layout.locate(\"Library/MobileSyncOld\");", absent)),
              "core/x/Z.cpp:1 \"Library/MobileSyncOld\" has no Linux place and the README does not say so\n");
}

TEST(HomePlaceSweepTest, EveryListOfHomePlacesHasItsLinuxPlacesThroughTheLayout) {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    const std::vector<std::string> absent = absentPlaceNames(sorvi::testing::readWholeFile(root / "README.md"));
    ASSERT_FALSE(absent.empty()) << "the README's table of what this platform does not have was not found";
    std::vector<Problem> problems;
    std::size_t files = 0;
    std::size_t withPlaces = 0;
    sorvi::testing::forEachProductSource(
        root, {".cpp", ".h"}, [&](const std::string& relative, const fs::path& path, const std::string&) {
            // The layout's own table is where the places are mapped.
            if (relative == "platform/HomeLayout.cpp") return;
            const std::string source = sorvi::testing::readWholeFile(path);
            ++files;
            if (!macPlaceLiterals(source).empty()) ++withPlaces;
            for (Problem& problem : problemsOf(relative, source, absent)) problems.push_back(std::move(problem));
        });
    // The sweep saw the product and its catalogues (a wrong root would pass with nothing read).
    EXPECT_GT(files, 500u);
    EXPECT_GT(withPlaces, 10u);
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

}  // namespace
}  // namespace sorvi::homeplacesweep
