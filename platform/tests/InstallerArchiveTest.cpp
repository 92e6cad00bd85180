#include "platform/InstallerArchive.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

using namespace std::string_literals;

TEST(InstallerArchiveTest, TailNamesAnInstallerWhereverTheKindStands) {
    struct Case {
        std::string tail;
        bool installer;
    };
    const std::vector<Case> cases = {
        {"Tool.APP/Contents/Info.plist", true},
        {std::string(600, 'z') + "setup.Dmg", true},  // the last bytes of the window
        {"x..pkg", true},                            // a dot before the dot that counts
        {"a.jpg\0b.XiP"s, true},
        {"readme.txt", false},
        {"setup.dm", false},  // cut short by the window's end
        {"app pkg dmg xip", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(archiveTailNamesInstaller(c.tail), c.installer) << c.tail;

    EXPECT_TRUE(isApplicationArchiveName("Tool.APP.ZIP"));
    EXPECT_FALSE(isApplicationArchiveName("app.zip"));
    EXPECT_FALSE(isApplicationArchiveName("Tool.app.zip.part"));
}

}  // namespace
}  // namespace sorvi::platform
