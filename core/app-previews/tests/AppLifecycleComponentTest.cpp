/*
 * Pins down how a leftover's path is mapped to a kind, which applications count as system ones,
 * how each kind is handled, and how the component and login item values behave when built and when
 * passed through JSON. Paths are literals matched against layouts built in the tests, so no files
 * have to exist. The JSON checks encode a value, alter single fields and decode again, which
 * separates what make() corrects from what decoding accepts unchanged.
 */
#include "core/app-previews/AppLifecycleComponent.h"

#include <gtest/gtest.h>

#include "core/app-previews/AppLifecycleClassifier.h"
#include "core/app-previews/UninstallHomeLayout.h"
#include "platform/Json.h"

namespace sorvi::apppreviews {
namespace {

TEST(AppLifecycleClassifierTest, KindFollowsTheLibraryFolderAPathLiesIn) {
    const auto layout = UninstallHomeLayout::designed("/Users/u");
    // The rows cover the edges of the match: the folder itself counts as well as what lies in it,
    // whole path components are compared (CachesOld is not Caches), a Library outside the home
    // does not count, and `..` is resolved first, so Caches/../Logs/x is a log.
    const std::vector<std::pair<std::string, AppLifecycleKind>> cases = {
        {"/Users/u/Library/Caches", AppLifecycleKind::Cache},
        {"/Users/u/Library/Caches/com.example.app/data", AppLifecycleKind::Cache},
        {"/Users/u/Library/CachesOld/x", AppLifecycleKind::OtherLeftover},
        {"/Users/u/Library/Saved Application State/com.example.app.savedState", AppLifecycleKind::SavedState},
        {"/Users/u/Library/HTTPStorages/com.example.app", AppLifecycleKind::HttpStorage},
        {"/Users/u/Library/LaunchAgents/com.example.agent.plist", AppLifecycleKind::LaunchAgent},
        {"/Users/u/Library/Group Containers/x", AppLifecycleKind::GroupContainer},
        {"/Library/Caches/com.example.app", AppLifecycleKind::OtherLeftover},
        {"/Users/u/Library/Cookies/x", AppLifecycleKind::OtherLeftover},
        {"/Users/u/Library/Caches/../Logs/x", AppLifecycleKind::Logs},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(AppLifecycleClassifier::kind(path, layout), kind) << path;

    // On Linux the data folders come from the XDG base folders.
    platform::UserFolders folders{"/home/u", "/home/u/.local/share", "/home/u/.cache", "/home/u/.config"};
    // No state folder is given here, so the saved-state check on .local/state below exercises the
    // default.
    const auto desktop = UninstallHomeLayout::linuxDesktop(folders);
    EXPECT_EQ(AppLifecycleClassifier::kind("/home/u/.cache/org.example.app", desktop), AppLifecycleKind::Cache);
    EXPECT_EQ(AppLifecycleClassifier::kind("/home/u/.local/share/org.example.app", desktop),
              AppLifecycleKind::ApplicationSupport);
    // The macOS folder names mean nothing under the Linux layout, even inside the same home.
    EXPECT_EQ(AppLifecycleClassifier::kind("/home/u/Library/Caches/x", desktop), AppLifecycleKind::OtherLeftover);
    // An application's saved state is in the state folder, wherever $XDG_STATE_HOME puts it.
    EXPECT_EQ(AppLifecycleClassifier::kind("/home/u/.local/state/nvim", desktop), AppLifecycleKind::SavedState);
    folders.stateHome = "/srv/u-state";
    // The layout is built again after the change; the checks on it show that the new state folder
    // replaces the default one instead of being added to it.
    const auto movedState = UninstallHomeLayout::linuxDesktop(folders);
    EXPECT_EQ(movedState.locate("Library/Saved Application State"), (std::vector<std::string>{"/srv/u-state"}));
    EXPECT_EQ(AppLifecycleClassifier::kind("/srv/u-state/nvim", movedState), AppLifecycleKind::SavedState);
    EXPECT_EQ(AppLifecycleClassifier::kind("/home/u/.local/state/nvim", movedState), AppLifecycleKind::OtherLeftover);
    // A relative name that climbs with `..` maps to no folder at all, even though its first part
    // is a known one.
    EXPECT_EQ(movedState.locate("Library/Saved Application State/../x"), std::vector<std::string>{});
}

TEST(AppLifecycleClassifierTest, SystemApplicationsAndHandling) {
    // Either the path or the identifier is enough: the first two pass by location, the third by
    // its com.apple prefix despite lying in /Applications. The bare /System folder is not an
    // application.
    EXPECT_TRUE(AppLifecycleClassifier::isSystemApp("/System/Applications/Calculator.app", "com.example.calc"));
    EXPECT_TRUE(AppLifecycleClassifier::isSystemApp("/Library/Developer/CommandLineTools/x", std::nullopt));
    EXPECT_TRUE(AppLifecycleClassifier::isSystemApp("/Applications/Foo.app", "com.apple.foo"));
    EXPECT_FALSE(AppLifecycleClassifier::isSystemApp("/Applications/Foo.app", "com.example.foo"));
    EXPECT_FALSE(AppLifecycleClassifier::isSystemApp("/Applications/Foo.app", std::nullopt));
    EXPECT_FALSE(AppLifecycleClassifier::isSystemApp("/System", std::nullopt));

    // For a launch agent the flag alone decides between informational and disable-only. This
    // matters to removal, since trashableLeftoverPaths takes only components handled as
    // TrashWithApp.
    EXPECT_EQ(AppLifecycleClassifier::management(AppLifecycleKind::LaunchAgent, true), AppLifecycleManagement::Informational);
    EXPECT_EQ(AppLifecycleClassifier::management(AppLifecycleKind::LaunchAgent, false), AppLifecycleManagement::DisableOnly);
    EXPECT_EQ(AppLifecycleClassifier::management(AppLifecycleKind::LoginItemBundle, false),
              AppLifecycleManagement::Informational);
    EXPECT_EQ(AppLifecycleClassifier::management(AppLifecycleKind::Application, false), AppLifecycleManagement::TrashWithApp);
}

TEST(AppLifecycleComponentTest, MakeNormalisesWhileJsonKeepsWhatWasStored) {
    // The trailing slash and the negative size are deliberate: make() must drop the first, raise
    // -5 to 0 and use the cleaned path as the id.
    const auto component = AppLifecycleComponent::make(AppLifecycleKind::Cache, "/Users/u/Library/Caches/x/", -5, true,
                                                       false, AppLifecycleManagement::TrashWithApp);
    EXPECT_EQ(component.path, "/Users/u/Library/Caches/x");
    EXPECT_EQ(component.id, component.path);
    EXPECT_EQ(component.byteCount, 0);

    auto json = toJson(component);
    // An absent optional is left out of the JSON, not written as null.
    EXPECT_FALSE(json.contains("launchAgentLabel"));
    json["byteCount"] = -5;
    const auto decoded = appLifecycleComponentFromJson(json);
    ASSERT_TRUE(decoded.ok());
    // Decoding does not repeat the clamp, so code that reads stored components cannot count on a
    // size of zero or more.
    EXPECT_EQ(decoded->byteCount, -5);
    // Raw values are case-sensitive, and an unknown kind fails the whole component instead of
    // falling back to OtherLeftover. The -5 still in the JSON is not the cause, as it decoded just
    // before.
    json["kind"] = "Cache";
    EXPECT_FALSE(appLifecycleComponentFromJson(json).ok());
    EXPECT_FALSE(appLifecycleKindFromRawValue("Cache").has_value());
    EXPECT_EQ(appLifecycleKindFromRawValue("httpStorage"), AppLifecycleKind::HttpStorage);

    // A part that stays keeps its reason through JSON; an unknown reason is refused.
    EXPECT_FALSE(toJson(component).contains("keptReason"));
    auto kept = AppLifecycleComponent::make(AppLifecycleKind::ApplicationSupport, "/h/.local/share/icons/l/a.png", 0,
                                            false, false, AppLifecycleManagement::Informational);
    // Set after make(), so the round trip below starts from a value whose reason is present.
    kept.keptReason = platform::KeptPartReason::ReachedThroughLink;
    auto keptJson = toJson(kept);
    EXPECT_EQ(keptJson["keptReason"], "reachedThroughLink");
    EXPECT_EQ(appLifecycleComponentFromJson(keptJson).value(), kept);
    // Only the first letter differs from the accepted spelling, so this also shows that a bad
    // optional field is refused, not dropped.
    keptJson["keptReason"] = "ReachedThroughLink";
    EXPECT_FALSE(appLifecycleComponentFromJson(keptJson).ok());

    // The `/./` checks that the property list path is standardized on construction; without a
    // fourth argument there is no archive path to store.
    const auto state = AppLoginItemState::make("l", "/a/./b.plist", false);
    const auto stateJson = toJson(state);
    EXPECT_FALSE(stateJson.contains("disabledArchivePath"));
    EXPECT_EQ(stateJson["plistPath"], "/a/b.plist");
    const auto back = appLoginItemStateFromJson(stateJson);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), state);
    // The doubled slash shows the archive path is standardized too. Equality after the round trip
    // holds because the stored paths are already in that form.
    const auto disabled = AppLoginItemState::make("l", "/a/b.plist", true, "/arch//b.plist");
    EXPECT_EQ(appLoginItemStateFromJson(toJson(disabled)).value(), disabled);
    EXPECT_EQ(disabled.disabledArchivePath, "/arch/b.plist");
}

}  // namespace
}  // namespace sorvi::apppreviews
