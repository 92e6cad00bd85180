/*
 * Checks which version folders ObsoleteExtensions::folders reports as old. Each test starts from
 * the fixture's set of extension folders, adds marks in .obsolete and references in
 * extensions.json files, and compares the paths returned. A folder can be old through a mark or
 * through the lack of a reference, and the second route needs a readable main manifest.
 */
#include "core/coding-agents/ObsoleteExtensions.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>

#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using sorvi::testing::TempDir;

class ObsoleteExtensionsTest : public ::testing::Test {
protected:
    ObsoleteExtensionsTest() {
        // Beside plain version pairs the set holds names that must stay out of the results: one
        // without a version, one starting with a dot, and other.ext, which no manifest or mark
        // mentions.
        for (const char* name : {"pub.tool-2.1.0", "pub.tool-2.0.0", "pub.tool-2.0.0-darwin-arm64", "other.ext-1.0.0",
                                 "noversion", "pub.marked-1.0.0", "prof.only-1.0.0", "prof.only-0.9.0", "loc.ref-3.0.0",
                                 ".hidden-1.0.0"}) {
            dir.makeDir(std::string("ext/") + name);
        }
        // This link is named like an older pub.tool version but is no folder of its own, and the
        // exact lists below leave it out.
        dir.makeSymlink(dir / "ext/pub.tool-2.1.0", "ext/pub.tool-1.0.0");
    }

    std::vector<std::string> old(const std::vector<std::string>& profiles = {}) {
        return ObsoleteExtensions::folders(dir / "ext", profiles);
    }

    TempDir dir{"obsolete-extensions"};
};

TEST_F(ObsoleteExtensionsTest, MarkedOrUnreferencedVersionsOfInstalledExtensionsAreOld) {
    // pub.tool-2.1.0 is marked here and referenced in the manifest below, and the reference wins:
    // it is not reported. pub.marked-1.0.0 has the mark alone and is.
    dir.writeFile("ext/.obsolete", R"({"pub.marked-1.0.0": true, "pub.tool-2.1.0": true})");
    // PUB.Tool differs in case from its folders and still matches them. The second entry names its
    // folder only through the last part of location.path, as /somewhere/ext is not the folder
    // under test.
    dir.writeFile("ext/extensions.json", R"([
        {"identifier": {"id": "PUB.Tool"}, "relativeLocation": "pub.tool-2.1.0"},
        {"identifier": {"id": "loc.ref"}, "location": {"path": "/somewhere/ext/loc.ref-3.0.0"}}
    ])");
    dir.writeFile("profiles/p1/extensions.json", R"([{"identifier": {"id": "prof.only"}, "relativeLocation": "prof.only-1.0.0"}])");
    EXPECT_EQ(old({dir / "profiles/p1/extensions.json"}),
              (std::vector<std::string>{dir / "ext/prof.only-0.9.0", dir / "ext/pub.marked-1.0.0",
                                        dir / "ext/pub.tool-2.0.0", dir / "ext/pub.tool-2.0.0-darwin-arm64"}));
    // Without the profile manifest its extension's folders are not judged by reference.
    EXPECT_EQ(old(), (std::vector<std::string>{dir / "ext/pub.marked-1.0.0", dir / "ext/pub.tool-2.0.0",
                                              dir / "ext/pub.tool-2.0.0-darwin-arm64"}));
}

TEST_F(ObsoleteExtensionsTest, OnlyTheEditorsMarksCountWithoutAUsableManifest) {
    dir.writeFile("ext/.obsolete", R"({"pub.marked-1.0.0": true})");
    EXPECT_EQ(old(), (std::vector<std::string>{dir / "ext/pub.marked-1.0.0"}));
    // An object, text that is no JSON, and an array with one element of the wrong type: each makes
    // the whole manifest unusable, so pub.tool's versions are left alone.
    for (const char* manifest : {R"({"not": "an array"})", "not json", R"([{"identifier": {"id": "pub.tool"}}, 3])"}) {
        dir.writeFile("ext/extensions.json", manifest);
        EXPECT_EQ(old(), (std::vector<std::string>{dir / "ext/pub.marked-1.0.0"})) << manifest;
    }
}

TEST_F(ObsoleteExtensionsTest, AnUnreadableManifestNeverMakesAFolderOld) {
    // The main manifest is broken, a profile manifest is fine: the main manifest's references
    // are unknown, so no folder may be judged by the lack of one.
    dir.writeFile("ext/extensions.json", "[{\"relativeLocation\": \"pub.tool-2.0.0\"");
    // Judged by this manifest alone, pub.tool-2.0.0 would be old.
    dir.writeFile("profiles/p1/extensions.json", R"([{"identifier": {"id": "pub.tool"}, "relativeLocation": "pub.tool-2.1.0"}])");
    EXPECT_TRUE(old({dir / "profiles/p1/extensions.json"}).empty());
    EXPECT_TRUE(ObsoleteExtensions::folders(dir / "missing", {}).empty());
}

TEST_F(ObsoleteExtensionsTest, IdentifiersMatchTheirFoldersAlikeInEveryLocale) {
    // Under a Turkish locale "I" lowers to a dotless "ı"; an identifier must still name its
    // folders whatever the user's locale.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale before = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    dir.makeDir("ext/ide.kit-2.0.0");
    dir.makeDir("ext/ide.kit-1.0.0");
    dir.writeFile("ext/extensions.json", R"([{"identifier": {"id": "IDE.Kit"}, "relativeLocation": "ide.kit-2.0.0"}])");
    // The default locale is shared by the whole process, so the result is kept and the old locale
    // put back before anything is compared.
    const std::vector<std::string> found = old();
    icu::Locale::setDefault(before, status);
    EXPECT_NE(std::find(found.begin(), found.end(), dir / "ext/ide.kit-1.0.0"), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), dir / "ext/ide.kit-2.0.0"), found.end());
}

}  // namespace
}  // namespace sorvi::codingagents
