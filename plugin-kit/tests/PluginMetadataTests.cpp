/*
 * Checks the values that describe a plugin and the defaults of its instance interface. Raw names
 * must survive a round trip, because they are read back by exact spelling, and an identifier is
 * validated before it becomes part of a settings key. A plugin that supplies nothing but its page
 * still answers the rest of the interface.
 */
#include <gtest/gtest.h>

#include "plugin-kit/PluginMetadata.h"
#include "plugin-kit/PluginSettings.h"

namespace sorvi::pluginkit {
namespace {

TEST(PluginMetadata, RawValuesRoundTripExactlyAndRefuseOtherSpellings) {
    // A value added to the list but not to the parser fails here.
    for (PluginChange change : kAllPluginChanges) EXPECT_EQ(pluginChangeFromRaw(rawValue(change)), change);
    for (PluginCategory category : kAllPluginCategories) EXPECT_EQ(pluginCategoryFromRaw(rawValue(category)), category);
    EXPECT_EQ(rawValue(kAllPluginChanges.back()), "movesPhotosToRecentlyDeleted");
    EXPECT_EQ(pluginCategoryFromRaw("Developer"), std::nullopt);
    EXPECT_EQ(pluginChangeFromRaw("MovesToTrash"), std::nullopt);
    EXPECT_EQ(pluginChangeFromRaw(""), std::nullopt);
}

TEST(PluginMetadata, UndeclaredChangeMessageIsExact) {
    const UndeclaredChangeError error{PluginID("clean"), PluginChange::DeletesPermanently};
    EXPECT_EQ(error.errorDescription(), "Plugin clean did not declare deletesPermanently in its disclosure.");
}

TEST(PluginMetadata, DisclosureComparesReadsInOrderAndChangesAsSets) {
    PluginDisclosure a{{{"甲", "A"}, {"乙", "B"}}, {PluginChange::MovesToTrash, PluginChange::WritesNewFiles}, {}, {}, {}};
    PluginDisclosure b = a;
    b.changes = {PluginChange::WritesNewFiles, PluginChange::MovesToTrash};
    EXPECT_EQ(a, b);
    std::swap(b.reads[0], b.reads[1]);
    EXPECT_NE(a, b);
}

TEST(PluginMetadata, ShortcutBindsWithCtrl) {
    EXPECT_EQ(PluginShortcut("k").keySequence(), QStringLiteral("Ctrl+k"));
    EXPECT_EQ(PluginShortcut("k"), PluginShortcut("k"));
}

TEST(PluginMetadata, IdentifiersThatCouldEscapeAFolderOrKeyAreRefused) {
    struct Case {
        std::string id;
        bool valid;
    };
    // The explicit length 5 keeps the zero byte inside the string; without it the text would end
    // at "nul". Two dots are refused even in the middle of a name.
    const std::vector<Case> cases{
        {"clean", true},     {"coding-agents", true}, {"com.sorvi.photo_dupes", true},
        {"", false},         {"..", false},           {".", false},
        {"a/b", false},      {"../etc", false},       {"a..b", false},
        {"with space", false}, {std::string("nul\0x", 5), false}, {"中文", false},
        {std::string(129, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(validatePluginId(c.id).ok(), c.valid) << c.id;
}

TEST(PluginMetadata, SettingStorageKeyNeedsAValidIdentifier) {
    const auto key = pluginSettingStorageKey(PluginID("clean"), "lastRun");
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(*key, "plugin.clean.lastRun");
    // Building a key validates the identifier itself, so a bad one gives an error and no key.
    EXPECT_FALSE(pluginSettingStorageKey(PluginID("../x"), "lastRun").ok());
    EXPECT_FALSE(pluginSettingStorageKey(PluginID("clean"), "").ok());
}

// Overrides the page alone, so the other calls below reach the base class.
class PageOnlyPlugin final : public PluginInstance {
public:
    PluginPage makeView() override { return {QUrl(QStringLiteral("qrc:/Page.qml")), nullptr}; }
};

TEST(PluginMetadata, APluginWithOnlyAPageHasNoSectionNoActionAndQuietLifecycle) {
    PageOnlyPlugin plugin;
    EXPECT_FALSE(plugin.makeSettingsSection().has_value());
    EXPECT_FALSE(plugin.primaryAction().has_value());
    // These calls return nothing to compare: the defaults just have to be callable.
    plugin.start();
    plugin.stop();
    plugin.deleteStoredData();
    plugin.open("route");
    EXPECT_EQ(plugin.makeView().component.toString(), QStringLiteral("qrc:/Page.qml"));
}

}  // namespace
}  // namespace sorvi::pluginkit
