/*
 * Checks isPackageName against a table of names: letter case is ignored, only the text after the
 * last dot counts, and that dot needs something before it. A failure prints the name, because all
 * the rows share one expectation and would otherwise look alike.
 */
#include "platform/PackageNames.h"

#include <string_view>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

TEST(PackageNamesTest, OnlyTheLastRealExtensionDecidesWhateverItsCase) {
    struct Case {
        std::string_view name;
        bool package;
    };
    const Case cases[] = {
        {"Mail.app", true},
        {"Foo.APP", true},
        {"Photos Library.photoslibrary", true},
        {"iPhoto Library.photolibrary", true},
        {"Backup.SparseBundle", true},
        {"Song.band", true},
        {"Project.fcpbundle", true},
        {"archive.app.zip", false},   // the last extension counts
        {"notes.txt", false},
        {".app", false},              // a hidden name has no extension
        {"Folder.", false},
        {"app", false},
        {"", false},
        {"Library", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPackageName(c.name), c.package) << c.name;
}

}  // namespace
}  // namespace sorvi::platform
