#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>

#include "app/model/models/AppModel.h"
#include "FakeServices.h"
#include "platform/HomeLayout.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/FilePanels.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;
using platform::testing::FakeSettingsStore;

// A plugin whose settings view the test counts; it offers one only when told to.
class SettingsPlugin final : public pluginkit::PluginInstance {
public:
    struct Knobs {
        bool offersSettings = true;
        int sectionsMade = 0;
        int instancesMade = 0;
        QObject settingsModel;
    };
    explicit SettingsPlugin(Knobs& knobs) : m_knobs(knobs) { ++m_knobs.instancesMade; }
    pluginkit::PluginPage makeView() override { return {}; }
    std::optional<pluginkit::PluginPage> makeSettingsSection() override {
        ++m_knobs.sectionsMade;
        if (!m_knobs.offersSettings) return std::nullopt;
        return pluginkit::PluginPage{QUrl(QStringLiteral("qrc:/settings/Section.qml")), &m_knobs.settingsModel};
    }

private:
    Knobs& m_knobs;
};

struct SettingsFixture {
    std::unique_ptr<AppModel> make() {
        pluginkit::PluginMetadata metadata;
        metadata.id = "notchOverview";
        metadata.name = {"刘海概览", "Notch Overview"};
        metadata.icon = "menubar.rectangle";
        metadata.hasPage = false;
        auto makeInstance = [this](std::shared_ptr<pluginkit::PluginContext>) {
            return std::unique_ptr<pluginkit::PluginInstance>(std::make_unique<SettingsPlugin>(knobs));
        };
        AppModelServices services;
        services.defaults = defaults;
        services.homePath = home.path();
        services.windowBackgroundFolder = home / "data/Sorvi/WindowBackground";
        services.applicationDataFolder = home / "data/Sorvi";
        services.registrations = testing::builtInPlugins({{metadata, makeInstance}});
        services.filePanels = panels;
        if (layout) {
            services.trashEnvironment = pluginhost::HostTrashEnvironment{};
            services.trashEnvironment->home = home.path();
            services.trashEnvironment->layout = layout;
        }
        return std::make_unique<AppModel>(std::move(services));
    }

    sorvi::testing::TempDir home{"sorvi-settings-section-test"};
    std::shared_ptr<FakeSettingsStore> defaults = std::make_shared<FakeSettingsStore>(SettingValue::Dictionary{
        {"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"clean"}}});
    SettingsPlugin::Knobs knobs;
    std::shared_ptr<const platform::HomeLayout> layout;  // none: the layout of `home`
    std::shared_ptr<pluginhost::FilePanels> panels;
};

// File panels that keep what each open panel was asked and answer as dismissed.
struct AskedPanels final : pluginhost::FilePanels {
    QFuture<std::vector<std::string>> chooseFiles(OpenFiles request) override {
        asked.push_back(std::move(request));
        return QtFuture::makeReadyFuture(std::vector<std::string>{});
    }
    QFuture<std::optional<std::string>> chooseFolder(OpenFolder) override { return QtFuture::makeReadyFuture(std::optional<std::string>()); }
    QFuture<std::optional<std::string>> chooseSaveLocation(Save) override { return QtFuture::makeReadyFuture(std::optional<std::string>()); }
    std::vector<OpenFiles> asked;
};

TEST(AppModelSettingsSectionTest, InstalledPluginGivesItsSettingsViewOnceAndLosesItWhenRemoved) {
    SettingsFixture f;
    auto model = f.make();
    const QString id = QStringLiteral("notchOverview");
    EXPECT_FALSE(model->navigation()->pluginSettingsSection(id).isValid()) << "not installed";
    EXPECT_EQ(f.knobs.instancesMade, 0);
    EXPECT_FALSE(model->navigation()->pluginSettingsSection(QStringLiteral("clean")).isValid()) << "installed, no instance factory";
    EXPECT_FALSE(model->navigation()->pluginSettingsSection(QStringLiteral("unknown")).isValid());

    ASSERT_TRUE(model->navigation()->installPlugin(id));
    const QVariantMap section = model->navigation()->pluginSettingsSection(id).toMap();
    EXPECT_EQ(section.value("component").toUrl(), QUrl(QStringLiteral("qrc:/settings/Section.qml")));
    EXPECT_EQ(section.value("model").value<QObject*>(), &f.knobs.settingsModel);
    // Bindings read it again and again: the plugin makes its view once.
    (void)model->navigation()->pluginSettingsSection(id);
    EXPECT_EQ(f.knobs.sectionsMade, 1);

    ASSERT_TRUE(model->navigation()->uninstallPlugin(id, false));
    EXPECT_FALSE(model->navigation()->pluginSettingsSection(id).isValid());
    ASSERT_TRUE(model->navigation()->installPlugin(id));
    EXPECT_TRUE(model->navigation()->pluginSettingsSection(id).isValid());
    EXPECT_EQ(f.knobs.sectionsMade, 2) << "the new instance makes its own view";
    EXPECT_EQ(f.knobs.instancesMade, 2);
}

TEST(AppModelSettingsSectionTest, PluginWithoutSettingsGivesNothingAndTheHomeFolderIsOffered) {
    SettingsFixture f;
    f.knobs.offersSettings = false;
    auto model = f.make();
    ASSERT_TRUE(model->navigation()->installPlugin(QStringLiteral("notchOverview")));
    EXPECT_FALSE(model->navigation()->pluginSettingsSection(QStringLiteral("notchOverview")).isValid());
    (void)model->navigation()->pluginSettingsSection(QStringLiteral("notchOverview"));
    EXPECT_EQ(f.knobs.sectionsMade, 1) << "an absent view is remembered too";
    EXPECT_EQ(model->settings()->property("homePath").toString(), QString::fromStdString(f.home.path()));
}

// The settings page's pickers go through the application's file panels, asked to start in the
// user's pictures and downloads folders where the run's home layout puts them. Nothing here asks
// whether the folder is there (it may lie on a share that does not answer): the panels decide
// their start off the window's thread. Whatever stands at the user-dirs file's name, a FIFO
// nobody writes or a link to /dev/zero, the pickers get the default folders at once.
TEST(AppModelSettingsSectionTest, PickersAskThePanelsToStartInTheLayoutsUserFolders) {
    struct UserFolderRow {
        std::string_view name;
        std::function<void(const sorvi::testing::TempDir&)> placeUserDirs;
        std::string_view pictures;   // below the home
        std::string_view downloads;
    };
    const std::vector<UserFolderRow> rows = {
        {"named folders",
         [](const sorvi::testing::TempDir& home) {
             home.writeFile(".config/user-dirs.dirs",
                            "XDG_PICTURES_DIR=\"$HOME/Kuvat\"\nXDG_DOWNLOAD_DIR=\"$HOME/Lataukset\"\n");
         },
         "Kuvat", "Lataukset"},
        {"FIFO",
         [](const sorvi::testing::TempDir& home) {
             home.makeDir(".config");
             ASSERT_EQ(::mkfifo((home / ".config/user-dirs.dirs").c_str(), 0600), 0);
         },
         "Pictures", "Downloads"},
        {"link to /dev/zero",
         [](const sorvi::testing::TempDir& home) { home.makeSymlink("/dev/zero", ".config/user-dirs.dirs"); },
         "Pictures", "Downloads"},
    };
    const auto startsOf = [](const AskedPanels& panels) {
        std::vector<std::string> starts;
        for (const auto& request : panels.asked) starts.push_back(request.startingAt.value_or("<none>"));
        return starts;
    };
    for (const UserFolderRow& row : rows) {
        SCOPED_TRACE(row.name);
        SettingsFixture f;
        for (const char* folder : {"Kuvat", "Lataukset", "Pictures"}) f.home.makeDir(folder);  // no "Downloads"
        row.placeUserDirs(f.home);
        auto panels = std::make_shared<AskedPanels>();
        f.panels = panels;
        auto model = f.make();
        model->settings()->pickWindowBackground();
        model->updates()->pickAgentToolsArchive();
        EXPECT_EQ(startsOf(*panels), (std::vector<std::string>{f.home / std::string(row.pictures), f.home / std::string(row.downloads)}));
        ASSERT_EQ(panels->asked.size(), 2u);
        EXPECT_FALSE(panels->asked[0].types.empty()) << "the background panel lists pictures";
        EXPECT_TRUE(panels->asked[1].types.empty()) << "the archive panel lists any file";
    }

    // The run's own layout, with its configuration folder elsewhere, is the one asked.
    SettingsFixture f;
    f.home.makeDir("Bilder");
    f.home.writeFile("conf/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const std::string home = f.home.path();
    const std::string configHome = f.home / "conf";
    auto layout = platform::HomeLayout::forThisMachine([&](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return home;
        if (name == "XDG_CONFIG_HOME") return configHome;
        return std::nullopt;
    });
    ASSERT_TRUE(layout.ok());
    f.layout = std::make_shared<const platform::HomeLayout>(std::move(layout).value());
    auto panels = std::make_shared<AskedPanels>();
    f.panels = panels;
    auto model = f.make();
    model->settings()->pickWindowBackground();
    EXPECT_EQ(startsOf(*panels), std::vector<std::string>{f.home / "Bilder"});
}

// A plugin registered without a factory is still named and described in the market from its
// own metadata, in both languages.
TEST(AppModelSettingsSectionTest, CatalogueFeaturesCarryTheirSummaries) {
    SettingsFixture f;
    auto model = f.make();
    std::map<QString, QString> shown;
    for (const QVariant& plugin : model->navigation()->marketPlugins()) {
        shown[plugin.toMap().value("id").toString()] = plugin.toMap().value("summary").toString();
    }
    const auto language = scan::AppLocalization::currentLanguage();
    for (const auto& registration : testing::builtInPlugins()) {
        const pluginkit::PluginMetadata& metadata = registration.metadata;
        EXPECT_FALSE(metadata.summary.zh.empty() || metadata.summary.en.empty()) << metadata.id.rawValue;
        if (metadata.id.rawValue == "notchOverview") continue;  // registered with the test's metadata here
        EXPECT_EQ(shown[QString::fromStdString(metadata.id.rawValue)].toStdString(), metadata.summary.in(language))
            << metadata.id.rawValue;
    }
}

// Only a plugin that can run declares what it reads and changes; one registered without a
// factory carries no declaration, so the market cannot present it as reading nothing.
TEST(AppModelSettingsSectionTest, OnlyLinkedPluginsCarryADisclosure) {
    SettingsFixture f;
    auto model = f.make();
    int withDisclosure = 0;
    for (const QVariant& plugin : model->navigation()->marketPlugins()) {
        const QVariantMap map = plugin.toMap();
        const bool linked = map.value("id").toString() == QStringLiteral("notchOverview");
        EXPECT_EQ(map.contains("disclosure"), linked) << map.value("id").toString().toStdString();
        withDisclosure += map.contains("disclosure") ? 1 : 0;
    }
    EXPECT_EQ(withDisclosure, 1);
}

}  // namespace
}  // namespace sorvi::appmodel
