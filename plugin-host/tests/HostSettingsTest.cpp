#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <limits>

#include "platform/Settings.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/HostSettings.h"
#include "plugin-kit/fakes/FakeSettings.h"
#include "plugin-kit/fakes/InMemoryDefaults.h"

namespace sorvi::pluginhost {
namespace {

using platform::SettingValue;
using pluginkit::PluginSettingKey;

SettingValue::Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

struct HostSettingsFixture : ::testing::Test {
    PluginSettingKey<bool> enabled{"enabled", false, {}};
    PluginSettingKey<std::vector<std::string>> folders{"folders", {"default"}, {}};
    PluginSettingKey<std::int64_t> limit{"limit", 5, {"oldLimit", "olderLimit"}};
    std::shared_ptr<pluginkit::InMemoryDefaults> store = std::make_shared<pluginkit::InMemoryDefaults>();
    HostSettings settings{"clean",
                          {std::make_shared<PluginSettingKey<bool>>(enabled),
                           std::make_shared<PluginSettingKey<std::int64_t>>(limit)},
                          store};
};

using HostSettingsTest = HostSettingsFixture;

TEST_F(HostSettingsTest, PlainValuesStayPlainOthersAreJsonBoxes) {
    settings.set(enabled, true);
    settings.set(folders, std::vector<std::string>{"a", "b"});
    EXPECT_EQ(store->value("plugin.clean.enabled"), SettingValue(true));
    EXPECT_EQ(store->value("plugin.clean.folders"), SettingValue(bytesOf(R"({"value":["a","b"]})")));
    EXPECT_TRUE(settings.get(enabled));
    EXPECT_EQ(settings.get(folders), (std::vector<std::string>{"a", "b"}));

    // Entries that do not decode read as the default and are left as they are.
    for (const auto& bad : {SettingValue(bytesOf("not json")), SettingValue(bytesOf(R"({"other":["x"]})")),
                            SettingValue("plain text")}) {
        ASSERT_TRUE(store->setValue("plugin.clean.folders", bad).ok());
        EXPECT_EQ(settings.get(folders), std::vector<std::string>{"default"});
        EXPECT_EQ(store->value("plugin.clean.folders"), bad);
    }
}

TEST_F(HostSettingsTest, DatesAndNarrowIntegersAreJsonButTheirPlainFormsReadBack) {
    using Date = SettingValue::Date;
    const PluginSettingKey<Date> lastClean{"lastCleanDate", Date{}, {}};
    const PluginSettingKey<std::int32_t> days{"days", 30, {}};
    // 2001-01-01T00:01:40Z: 100 seconds after the epoch of the stored form.
    const Date date = Date(std::chrono::seconds(978'307'300));
    settings.set(lastClean, date);
    EXPECT_EQ(store->value("plugin.clean.lastCleanDate"), SettingValue(bytesOf(R"({"value":100.0})")));
    EXPECT_EQ(settings.get(lastClean), date);
    ASSERT_TRUE(store->setValue("plugin.clean.lastCleanDate", date).ok());  // as the settings migration writes it
    EXPECT_EQ(settings.get(lastClean), date);

    settings.set(days, std::int32_t{7});
    EXPECT_EQ(store->value("plugin.clean.days"), SettingValue(bytesOf(R"({"value":7})")));
    EXPECT_EQ(settings.get(days), 7);
    ASSERT_TRUE(store->setValue("plugin.clean.days", std::int64_t{14}).ok());
    EXPECT_EQ(settings.get(days), 14);
    ASSERT_TRUE(store->setValue("plugin.clean.days", std::int64_t{1} << 40).ok());  // does not fit
    EXPECT_EQ(settings.get(days), 30);
    ASSERT_TRUE(store->setValue("plugin.clean.days", bytesOf(R"({"value":9,"note":"ignored"})")).ok());
    EXPECT_EQ(settings.get(days), 9);
}

TEST_F(HostSettingsTest, AReadMovesTheFirstFormerValueOnly) {
    ASSERT_TRUE(store->setValue("plugin.clean.olderLimit", std::int64_t{7}).ok());
    EXPECT_EQ(settings.get(limit), 7);
    EXPECT_EQ(store->value("plugin.clean.limit"), SettingValue(std::int64_t{7}));
    EXPECT_FALSE(store->value("plugin.clean.olderLimit").has_value());

    ASSERT_TRUE(store->remove("plugin.clean.limit").ok());
    ASSERT_TRUE(store->setValue("plugin.clean.oldLimit", std::int64_t{1}).ok());
    ASSERT_TRUE(store->setValue("plugin.clean.olderLimit", std::int64_t{2}).ok());
    EXPECT_EQ(settings.get(limit), 1);
    EXPECT_EQ(store->value("plugin.clean.olderLimit"), SettingValue(std::int64_t{2}));  // not looked at

    // A reset leaves former names alone, so the next read brings the older one back.
    settings.set(limit, std::int64_t{9});
    settings.reset(limit);
    EXPECT_EQ(settings.get(limit), 2);
}

TEST_F(HostSettingsTest, RemoveAllTakesEveryKeyOfThePluginAndNoOther) {
    settings.set(enabled, true);
    ASSERT_TRUE(store->setValue("plugin.clean.undeclaredOldSetting", "x").ok());
    ASSERT_TRUE(store->setValue("plugin.cleaner.enabled", true).ok());
    ASSERT_TRUE(store->setValue("cleanupDestination", "trash").ok());
    EXPECT_TRUE(settings.removeAll().ok());
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"cleanupDestination", "plugin.cleaner.enabled"}));

    // An identifier that could leave its prefix gets no keys at all.
    HostSettings escaping("../x", {}, store);
    escaping.set(enabled, true);
    EXPECT_TRUE(escaping.removeAll().ok());
    EXPECT_EQ(store->keys().size(), 2u);
    EXPECT_FALSE(escaping.get(enabled));
}

// The settings file of a folder the user can no longer write to (as after one run under sudo):
// its lock cannot be taken. A folder where the lock file belongs refuses every user, root too.
struct RefusingSettingsFile {
    explicit RefusingSettingsFile(const sorvi::testing::TempDir& home) : path(home / ".config/Sorvi/settings.json") {}
    void refuse() const {
        std::filesystem::remove(path + ".lock");
        std::filesystem::create_directories(path + ".lock");
    }
    void accept() const { std::filesystem::remove(path + ".lock"); }
    std::string path;
};

// What a feature writes and the store refuses is not kept, not announced as a change, and told
// with the store's cause; the next start of the application reads what the store holds.
// The fake settings keep what the host's keep and refuse what they refuse, so that a feature's
// test over the fake never keeps a value the host's store would not. Both run the same cases.
struct NoStoredForm {
    int value = 0;
};

class SettingsKeepWhatTheStoreKeeps : public ::testing::TestWithParam<std::string> {
protected:
    std::shared_ptr<pluginkit::PluginSettings> makeSettings(
        const std::vector<std::shared_ptr<const pluginkit::PluginSettingDeclaration>>& schema) const {
        if (GetParam() == "host")
            return std::make_shared<HostSettings>("clean", schema, std::make_shared<pluginkit::InMemoryDefaults>());
        return std::make_shared<pluginkit::FakeSettings>(schema);
    }
};

TEST_P(SettingsKeepWhatTheStoreKeeps, RefusedAndDroppedValuesAreNotKept) {
    const PluginSettingKey<std::string> name{"name", "none", {}};
    const PluginSettingKey<double> ratio{"ratio", 0.5, {}};
    const PluginSettingKey<std::vector<std::string>> folders{"folders", {"default"}, {}};
    const PluginSettingKey<NoStoredForm> opaque{"opaque", NoStoredForm{1}, {}};
    const PluginSettingKey<std::int64_t> wide{"days", 5, {}};
    const PluginSettingKey<std::int32_t> narrow{"days", 6, {}};
    const auto settings = makeSettings({});
    QSignalSpy refused(settings.get(), &pluginkit::PluginSettings::writeRefused);

    settings->set(name, std::string("kept"));
    settings->set(name, std::string("\xff\xfe not UTF-8"));
    EXPECT_EQ(settings->get(name), "kept") << "a text the store refuses is not kept";
    settings->set(ratio, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(settings->get(ratio), 0.5);
    EXPECT_EQ(refused.count(), 2) << "both refusals are told";

    settings->set(folders, std::vector<std::string>{"/a", "/b"});
    settings->set(folders, std::vector<std::string>{"/c\xff"});
    EXPECT_EQ(settings->get(folders), (std::vector<std::string>{"/a", "/b"})) << "a list that cannot be stored";
    settings->set(opaque, NoStoredForm{7});
    EXPECT_EQ(settings->get(opaque).value, 1) << "a type without a stored form is not kept";

    // A value reads back through its stored form: an integer of another width that fits.
    settings->set(wide, std::int64_t{9});
    EXPECT_EQ(settings->get(narrow), 9);
}

INSTANTIATE_TEST_SUITE_P(HostAndFake, SettingsKeepWhatTheStoreKeeps, ::testing::Values("host", "fake"),
                         [](const auto& parameter) { return std::string(parameter.param); });

TEST(HostSettingsRefusedWrites, ARefusedWriteOrResetKeepsTheStoredValueAndTellsTheCause) {
    sorvi::testing::TempDir home;
    const RefusingSettingsFile file(home);
    const PluginSettingKey<std::int64_t> days{"retentionDays", 30, {"days"}};
    const PluginSettingKey<std::vector<std::string>> folders{"folders", {}, {}};
    auto store = std::make_shared<platform::FileSettingsStore>(file.path);
    HostSettings settings("codingAgents", {std::make_shared<PluginSettingKey<std::int64_t>>(days)}, store);
    std::vector<std::string> changed;
    std::vector<std::pair<std::string, platform::Error>> refused;
    QObject::connect(&settings, &pluginkit::PluginSettings::valueChanged,
                     [&](const QString& name) { changed.push_back(name.toStdString()); });
    QObject::connect(&settings, &pluginkit::PluginSettings::writeRefused,
                     [&](const QString& name, const platform::Error& cause) { refused.emplace_back(name.toStdString(), cause); });

    settings.set(days, std::int64_t{7});
    settings.set(folders, std::vector<std::string>{"/p"});
    EXPECT_EQ(changed, (std::vector<std::string>{"retentionDays", "folders"}));

    file.refuse();
    settings.set(days, std::int64_t{90});
    settings.set(folders, std::vector<std::string>{"/p", "/q"});
    settings.reset(days);
    EXPECT_EQ(changed.size(), 2u) << "no change is announced for a value the store refused";
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[0].first, "retentionDays");
    EXPECT_EQ(refused[1].first, "folders");
    EXPECT_EQ(refused[2].first, "retentionDays");
    for (const auto& [name, cause] : refused) {
        EXPECT_EQ(cause.path, file.path + ".lock") << name;
        EXPECT_NE(cause.code, 0) << name;
    }
    EXPECT_EQ(settings.get(days), 7);
    EXPECT_EQ(settings.get(folders), std::vector<std::string>{"/p"});

    // The next start reads the file anew: what was stored before the refusals.
    HostSettings nextStart("codingAgents", {}, std::make_shared<platform::FileSettingsStore>(file.path));
    EXPECT_EQ(nextStart.get(days), 7);
    EXPECT_EQ(nextStart.get(folders), std::vector<std::string>{"/p"});

    file.accept();
    settings.set(days, std::int64_t{90});
    EXPECT_EQ(settings.get(days), 90);
    EXPECT_EQ(refused.size(), 3u);
}

// A value under a former name still reads while the store refuses to move it to its new name.
TEST(HostSettingsRefusedWrites, AFormerNamesValueReadsWhileTheStoreRefusesTheMove) {
    sorvi::testing::TempDir home;
    const RefusingSettingsFile file(home);
    const PluginSettingKey<std::int64_t> limit{"limit", 5, {"oldLimit"}};
    auto store = std::make_shared<platform::FileSettingsStore>(file.path);
    ASSERT_TRUE(store->setValue("plugin.clean.oldLimit", std::int64_t{3}).ok());
    file.refuse();
    HostSettings settings("clean", {}, store);
    EXPECT_EQ(settings.get(limit), 3);
    EXPECT_EQ(store->keys(), std::vector<std::string>{"plugin.clean.oldLimit"});
    file.accept();
    EXPECT_EQ(settings.get(limit), 3);
    EXPECT_EQ(store->keys(), std::vector<std::string>{"plugin.clean.limit"});
}

// Identifiers may hold dots: plugin "com.ex" must never reach a setting of plugin "com.ex.pro"
// through a name such as "pro.licenseKey", neither in the current keys nor in those an earlier
// release wrote, and removing its data must leave the other plugin's settings.
TEST(HostSettingsDottedIdentifiers, NoPluginReachesAnotherPluginsSettings) {
    auto store = std::make_shared<pluginkit::InMemoryDefaults>();
    const PluginSettingKey<std::string> license{"licenseKey", "none", {}};
    const PluginSettingKey<std::string> throughName{"pro.licenseKey", "none", {}};
    HostSettings pro("com.ex.pro", {}, store);
    HostSettings ex("com.ex", {}, store);

    pro.set(license, std::string("secret"));
    EXPECT_EQ(ex.get(throughName), "none");
    ex.set(throughName, std::string("mine"));
    EXPECT_EQ(pro.get(license), "secret");
    EXPECT_EQ(ex.get(throughName), "mine");
    EXPECT_TRUE(ex.removeAll().ok());
    EXPECT_EQ(pro.get(license), "secret");
    EXPECT_EQ(ex.get(throughName), "none");

    // What an earlier release stored for the dotted identifier reads as before, moved once to
    // the current key; the other plugin neither reads nor removes it.
    auto older = std::make_shared<pluginkit::InMemoryDefaults>();
    ASSERT_TRUE(older->setValue("plugin.com.ex.pro.licenseKey", "stored").ok());
    HostSettings olderEx("com.ex", {}, older);
    EXPECT_EQ(olderEx.get(throughName), "none");
    EXPECT_TRUE(olderEx.removeAll().ok());
    HostSettings olderPro("com.ex.pro", {}, older);
    EXPECT_EQ(olderPro.get(license), "stored");
    EXPECT_EQ(older->keys(), std::vector<std::string>{olderPro.storageKey("licenseKey")});
    EXPECT_TRUE(olderEx.removeAll().ok());
    EXPECT_EQ(olderPro.get(license), "stored");

    // Built-in identifiers keep the key form every stored install has.
    EXPECT_EQ(HostSettings("clean", {}, store).storageKey("enabled"), "plugin.clean.enabled");
}

}  // namespace
}  // namespace sorvi::pluginhost
