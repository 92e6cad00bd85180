// The user-dirs file has one reader in the product, checked over every source.
//
// On Linux Qt answers the user folders of QStandardPaths (Desktop, Documents, Music, Movies,
// Pictures, Download, Templates, PublicShare) by opening "$XDG_CONFIG_HOME/user-dirs.dirs" itself
// and reading it to the end, blocking, on the thread that asks: a FIFO put at that name freezes
// the window for good. The platform's bounded reader (platform/UserDirs.h), through the run's home
// layout, is the only reader of that file. So this sweep fails on any of those kinds named in
// the code of a product source (C++ or QML, comments and texts aside).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/model/tests/rules/ProductSources.h"
#include "app/model/tests/rules/SourceLiterals.h"
#include "platform/testing/BuildPath.h"

namespace sorvi::userdirssweep {
namespace {

namespace fs = std::filesystem;

// The standard locations Qt answers from the user-dirs file, however they are spelled
// (QStandardPaths::DocumentsLocation in C++, StandardPaths.DocumentsLocation in QML).
const std::regex& userDirsLocations() {
    static const std::regex kinds(R"(\b(Desktop|Documents|Music|Movies|Pictures|Download|Templates|PublicShare)Location\b)");
    return kinds;
}

// The data folders Qt answers on its own (QStandardPaths::GenericDataLocation and the like),
// apart from the user folders the application's removals and stores are given: the home Trash
// found there is not always the one removals move items to.
const std::regex& dataLocations() {
    static const std::regex kinds(R"(\b(GenericData|AppData|AppLocalData)Location\b)");
    return kinds;
}

// "file:line: kind" for each use of such a kind in the code of `sources` (relative path to text).
std::vector<std::string> uses(const std::map<std::string, std::string>& sources,
                              const std::regex& kinds = userDirsLocations()) {
    std::vector<std::string> found;
    for (const auto& [file, source] : sources) {
        const std::string code = sorvi::testing::codeOnly(source);
        for (auto it = std::sregex_iterator(code.begin(), code.end(), kinds); it != std::sregex_iterator();
             ++it) {
            const auto before = code.begin() + it->position(0);
            const int line = 1 + static_cast<int>(std::count(code.begin(), before, '\n'));
            found.push_back(file + ":" + std::to_string(line) + ": " + it->str(0));
        }
    }
    return found;
}

TEST(UserDirsReaderSweepTest, FindsTheKindsInCodeOnly) {
    const std::map<std::string, std::string> sources{
        {"app/a/Panels.cpp", "// QStandardPaths::DocumentsLocation in a comment\n"
                             "auto at = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);\n"
                             "auto home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);\n"},
        {"app/a/Page.qml", "property url start: StandardPaths.writableLocation(StandardPaths.PicturesLocation)\n"
                           "text: \"MusicLocation\"\n"},
        {"app/a/Quiet.cpp", "/* DesktopLocation */ auto x = R\"(TemplatesLocation)\"; auto y = MyDesktopLocation;"},
    };
    EXPECT_EQ(uses(sources), (std::vector<std::string>{"app/a/Page.qml:1: PicturesLocation",
                                                       "app/a/Panels.cpp:2: DownloadLocation"}));
}

std::map<std::string, std::string> productSources() {
    const fs::path root = sorvi::testing::buildPath(SORVI_SOURCE_ROOT);
    std::map<std::string, std::string> sources;
    sorvi::testing::forEachProductSource(root, {".cpp", ".h", ".qml", ".js", ".mm"},
                                         [&](const std::string& relative, const fs::path& path, const std::string&) {
                                             sources[relative] = sorvi::testing::readWholeFile(path);
                                         });
    return sources;
}

TEST(UserDirsReaderSweepTest, NoProductSourceAsksQtForAUserFolder) {
    const std::map<std::string, std::string> sources = productSources();
    ASSERT_GT(sources.size(), 100U);
    std::string report;
    for (const std::string& use : uses(sources)) {
        report += use + " makes Qt read the user-dirs file unbounded; take the folder from the run's home layout\n";
    }
    EXPECT_TRUE(report.empty()) << report;
}

// The data folder, and the home Trash in it, come from the user folders the application's
// removals are given (platform::UserFolders, platform::FreedesktopTrash), never from Qt.
TEST(UserDirsReaderSweepTest, NoProductSourceAsksQtForTheDataFolder) {
    EXPECT_EQ(uses({{"ui-kit/a/Actions.cpp", "auto d = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);"},
                    {"ui-kit/a/Page.qml", "// StandardPaths.AppDataLocation\nproperty url u: StandardPaths.AppLocalDataLocation"}},
                   dataLocations()),
              (std::vector<std::string>{"ui-kit/a/Actions.cpp:1: GenericDataLocation", "ui-kit/a/Page.qml:2: AppLocalDataLocation"}));
    const std::map<std::string, std::string> sources = productSources();
    ASSERT_GT(sources.size(), 100U);
    std::string report;
    for (const std::string& use : uses(sources, dataLocations())) {
        report += use + " finds a data folder apart from the application's; take it from platform::UserFolders\n";
    }
    EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
}  // namespace sorvi::userdirssweep
