/*
 * Checks how bundle metadata is read from Info.plist files and how the index joins it with
 * last-use dates. Each test writes real bundles below an UninstallFixture folder, then either
 * reads one bundle directly or builds an index over several. Last-use dates come from an in-memory
 * source handed to the build, so the expected times are known and the request it receives can be
 * inspected.
 */
#include "core/app-previews/ApplicationMetadataIndex.h"

#include <gtest/gtest.h>

#include "core/app-previews/tests/UninstallFixture.h"
#include "platform/ApplicationLastUse.h"
#include "platform/FileTimes.h"

namespace sorvi::apppreviews {
namespace {

using platform::PropertyListValue;

// Answers with the whole date map whatever paths are asked for, so a path without a date is simply
// absent from the answer. Fill the map before the index is built.
class FixedApplicationLastUse final : public platform::ApplicationLastUseSource {
public:
    std::map<std::string, std::chrono::system_clock::time_point> dates;
    // Mutable because the overridden query is const yet has to record its argument. One element is
    // added per call, so the size tells how many queries were made.
    mutable std::vector<std::vector<std::string>> asked;
    std::map<std::string, std::chrono::system_clock::time_point> lastUsedDates(
        const std::vector<std::string>& paths) const override {
        asked.push_back(paths);
        return dates;
    }
};

// Writes the plist in the given format, replacing what an earlier call left under the same name,
// and returns the bundle's full path. A plist that cannot be serialized throws at value().
std::string writeMetadataBundle(const testing::UninstallFixture& fx, const std::string& name, const PropertyListValue& plist,
                        platform::PropertyListFormat format) {
    fx.dir.writeFile("Applications/" + name + "/Contents/Info.plist", serializePropertyList(plist, format).value());
    return fx.path("Applications/" + name);
}

TEST(ApplicationMetadataIndexTest, ReadsNamesIdentifiersVersionsInEitherFormat) {
    const testing::UninstallFixture fx;
    PropertyListValue named = PropertyListValue::dictionary();
    // The integer display name is passed over and CFBundleName gives "Named", although the
    // executable name is there too. In the same way the integer short version gives way to
    // CFBundleVersion, "42".
    named.addMember("CFBundleDisplayName", PropertyListValue::integer(5));
    named.addMember("CFBundleExecutable", PropertyListValue::string("exe"));
    named.addMember("CFBundleName", PropertyListValue::string("Named"));
    named.addMember("CFBundleIdentifier", PropertyListValue::string("com.example.named"));
    named.addMember("CFBundleShortVersionString", PropertyListValue::integer(2));
    named.addMember("CFBundleVersion", PropertyListValue::string("42"));
    for (const auto format : {platform::PropertyListFormat::Xml, platform::PropertyListFormat::Binary}) {
        const auto info = ApplicationMetadataIndex::readBundleInfo(writeMetadataBundle(fx, "Named.app", named, format));
        EXPECT_EQ(info, (ApplicationMetadataIndex::BundleInfo{"Named", "com.example.named", "42", false}));
    }
    // Cut off inside a key, so parsing fails; the result is an empty BundleInfo, not a partly
    // filled one.
    fx.dir.writeFile("Applications/Broken.app/Contents/Info.plist", "<plist><dict><key>CFBundleName");
    EXPECT_EQ(ApplicationMetadataIndex::readBundleInfo(fx.path("Applications/Broken.app")),
              ApplicationMetadataIndex::BundleInfo{});
    // Well-formed, but its root is an array where a dictionary is needed, which also reads as
    // empty.
    fx.dir.writeFile("Applications/List.app/Contents/Info.plist",
                     serializePropertyList(PropertyListValue::array({}), platform::PropertyListFormat::Xml).value());
    EXPECT_EQ(ApplicationMetadataIndex::readBundleInfo(fx.path("Applications/List.app")),
              ApplicationMetadataIndex::BundleInfo{});
}

TEST(ApplicationMetadataIndexTest, BackgroundOnlyFlagAcceptsBooleansNumbersAndYesStrings) {
    // Strings count as true in more than one letter case. An empty string, a value of another type
    // such as an array, and nullopt, which stands for an absent key, all count as false.
    const std::vector<std::pair<std::optional<PropertyListValue>, bool>> cases = {
        {PropertyListValue::string("YES"), true},  {PropertyListValue::string("True"), true},
        {PropertyListValue::string("1"), true},    {PropertyListValue::integer(1), true},
        {PropertyListValue::boolean(true), true},  {PropertyListValue::string("0"), false},
        {PropertyListValue::string("no"), false},  {PropertyListValue::string(""), false},
        {PropertyListValue::integer(0), false},    {PropertyListValue::array({}), false},
        {std::nullopt, false},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(ApplicationMetadataIndex::plistFlag(value ? &*value : nullptr), expected);
    }
}

TEST(ApplicationMetadataIndexTest, IndexFallsBackToFileNameAndAccessTime) {
    const testing::UninstallFixture fx;
    PropertyListValue plist = PropertyListValue::dictionary();
    plist.addMember("CFBundleName", PropertyListValue::string("Known"));
    const std::string known = writeMetadataBundle(fx, "Known.app", plist, platform::PropertyListFormat::Binary);
    // A bundle folder without an Info.plist: its name has to come from "Bare.app" with the
    // extension removed.
    fx.dir.makeDir("Applications/Bare.app/Contents");
    const std::string bare = fx.path("Applications/Bare.app");

    FixedApplicationLastUse lastUse;
    const auto used = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    lastUse.dates[known] = used;
    // The trailing "/./" is removed before the source is asked, and both paths go out in a single
    // query.
    const auto index = ApplicationMetadataIndex::build({known, bare + "/./"}, lastUse);
    ASSERT_EQ(lastUse.asked.size(), 1u);
    EXPECT_EQ(lastUse.asked[0], (std::vector<std::string>{known, bare}));

    // Lookups normalize their argument as well, so a trailing slash still finds the entry.
    const auto* k = index.entry(known + "/");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->displayName, "Known");
    EXPECT_EQ(k->lastOpened, used);
    const auto* b = index.entry(bare);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->displayName, "Bare");
    EXPECT_FALSE(b->bundleID.has_value());
    // The source has no date for this bundle, so the folder's own access time is used instead.
    EXPECT_EQ(b->lastOpened, platform::accessTime(bare));
    EXPECT_EQ(index.entry(fx.path("Applications/Other.app")), nullptr);
    EXPECT_TRUE(ApplicationMetadataIndex::build({}, lastUse).entriesByPath().empty());
}

}  // namespace
}  // namespace sorvi::apppreviews
