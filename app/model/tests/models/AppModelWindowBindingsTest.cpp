/*
 * Checks what the main window binds to: the plugin rows, pages, primary actions and problems
 * offered by navigation, the running task, the alert and the health score. Tests build an AppModel
 * from stored settings and either the built-in registrations or steered plugins that have a
 * factory. They then change state through the task coordinator or the plugin's knobs and read the
 * bindings back. Signal spies show which changes are announced.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <set>

#include "app/model/models/AppModel.h"
#include "app/model/rules/BuiltInCatalogue.h"
#include "FakeServices.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;
using platform::testing::FakeSettingsStore;

// A page plugin whose primary action and page the test steers.
class SteeredPlugin final : public pluginkit::PluginInstance {
public:
    // State the test shares with the plugin. It lives outside the instance because the host owns
    // that, and it is passed by reference since its QObject member cannot be copied.
    struct Knobs {
        bool actionEnabled = true;
        int performed = 0;
        int viewsMade = 0;
        QObject pageModel;
    };
    explicit SteeredPlugin(Knobs& knobs) : m_knobs(knobs) {}
    pluginkit::PluginPage makeView() override {
        ++m_knobs.viewsMade;
        return {QUrl(QStringLiteral("qrc:/steered/Page.qml")), &m_knobs.pageModel};
    }
    std::optional<pluginkit::PluginAction> primaryAction() const override {
        // The enabled flag is read whenever the action is asked for, so changing the knob shows in
        // the next answer. The action counts through the reference, which a const method may do.
        return pluginkit::PluginAction{{"扫描", "Scan"}, "magnifyingglass", m_knobs.actionEnabled,
                                       [this] { ++m_knobs.performed; }};
    }

private:
    Knobs& m_knobs;
};

// The id appears in the English name, so "clean" is shown as "Steered clean" and can be told from
// the built-in plugin's own title.
pluginkit::PluginMetadata steeredMetadata(const std::string& id, const std::string& key) {
    pluginkit::PluginMetadata metadata;
    metadata.id = id;
    metadata.name = {"受控", "Steered " + id};
    metadata.icon = "sparkles";
    metadata.hasPage = true;
    metadata.shortcut = pluginkit::PluginShortcut(key);
    return metadata;
}

struct BindingsFixture {
    explicit BindingsFixture(SettingValue::Dictionary stored)
        : defaults(std::make_shared<FakeSettingsStore>(std::move(stored))) {}

    // The model gets the fixture's settings store and temporary home, so the fixture has to be
    // declared before the model and outlive it.
    std::unique_ptr<AppModel> make(std::vector<pluginhost::PluginRegistration> registrations = testing::builtInPlugins()) {
        AppModelServices services;
        services.defaults = defaults;
        services.homePath = home.path();
        services.windowBackgroundFolder = home / "data/Sorvi/WindowBackground";
        services.registrations = std::move(registrations);
        return std::make_unique<AppModel>(std::move(services));
    }

    // Both steered plugins share one set of knobs, so viewsMade and performed add up over the two.
    // The factory captures this fixture and is called later, by the model.
    std::vector<pluginhost::PluginRegistration> steered() {
        auto make = [this](std::shared_ptr<pluginkit::PluginContext>) {
            return std::unique_ptr<pluginkit::PluginInstance>(std::make_unique<SteeredPlugin>(knobs));
        };
        return testing::builtInPlugins({{steeredMetadata("clean", "2"), make}, {steeredMetadata("categoryCleanup", "3"), make}});
    }

    sorvi::testing::TempDir home;
    std::shared_ptr<FakeSettingsStore> defaults;
    SteeredPlugin::Knobs knobs;
};

// Settings in which categoryCleanup is not installed, so a test can meet a plugin that is
// registered with a factory and still has no page to show.
const SettingValue::Dictionary kInstalled = {
    {"plugins.onboardingVersion", 3},
    {"plugins.installed", SettingValue::Array{"clean", "duplicates", "photoCleanup", "storageHistory"}}};

TEST(AppModelWindowBindingsTest, CataloguePagePluginsCarryIconAndShortcut) {
    BindingsFixture f(kInstalled);
    auto model = f.make();
    // Keyed by id so the checks do not depend on row order. A plugin missing from the list reads
    // as a pair of empty strings and fails its comparison.
    std::map<QString, std::pair<QString, QString>> rows;
    for (const QVariant& row : model->navigation()->pagePlugins()) {
        const QVariantMap map = row.toMap();
        rows[map.value("id").toString()] = {map.value("icon").toString(), map.value("shortcut").toString()};
    }
    EXPECT_EQ(rows["clean"], (std::pair<QString, QString>{"sparkles", "2"}));
    EXPECT_EQ(rows["duplicates"], (std::pair<QString, QString>{"doc.on.doc", "0"}));
    EXPECT_EQ(rows["storageHistory"], (std::pair<QString, QString>{"chart.line.uptrend.xyaxis", "="}));
    EXPECT_EQ(rows["photoCleanup"], (std::pair<QString, QString>{"photo.stack", ""})) << "no shortcut";

    // Every registered plugin's icon is named and every key is distinct and leaves the window's
    // own keys.
    std::set<std::string> keys;
    for (const auto& registration : testing::builtInPlugins()) {
        const pluginkit::PluginMetadata& metadata = registration.metadata;
        EXPECT_FALSE(metadata.icon.empty()) << metadata.id.rawValue;
        // A shortcut is optional, as photoCleanup shows, so a plugin without one is left out of
        // the uniqueness check.
        if (!metadata.shortcut) continue;
        const std::string key = metadata.shortcut->key;
        // insert reports false for a key already in the set, which makes a shortcut used twice
        // fail here with the key in the message.
        EXPECT_TRUE(keys.insert(key).second) << key;
        EXPECT_NE(key, "1");
        EXPECT_NE(key, ",");
    }
    // Without plugin instances there is no page to host and no action to offer.
    model->navigation()->open(QStringLiteral("plugin:clean"));
    EXPECT_TRUE(model->navigation()->pluginPage(QStringLiteral("clean")).isEmpty());
    EXPECT_FALSE(model->navigation()->currentPageActionEnabled());
}

// An alert is present from its raising to its dismissal, whatever its message: an empty
// message still raises one.
TEST(AppModelWindowBindingsTest, AnEmptyAlertMessageStillRaisesTheAlert) {
    BindingsFixture f(kInstalled);
    auto model = f.make();
    EXPECT_FALSE(model->hasAlertMessage());
    QSignalSpy changes(model.get(), &AppModel::alertMessageChanged);
    // A null QString is the hardest case: it compares equal to "", so the text cannot tell a
    // raised alert from none and presence has to be kept apart from it.
    model->setAlertMessage(QString());
    EXPECT_TRUE(model->hasAlertMessage());
    EXPECT_EQ(model->alertMessage(), "");
    model->dismissAlert();
    EXPECT_FALSE(model->hasAlertMessage());
    // One change for the raising and one for the dismissal, though the message reads as empty both
    // times.
    EXPECT_EQ(changes.count(), 2);
}

TEST(AppModelWindowBindingsTest, RunningPluginCancelOnlyWhenCancellableAndHealthScore) {
    BindingsFixture f(kInstalled);
    auto model = f.make();
    EXPECT_EQ(model->navigation()->runningPluginId(), "");
    EXPECT_FALSE(model->status()->healthScore().isValid()) << "no report, no score";
    model->navigation()->cancelRunningTask();  // nothing runs: nothing happens

    auto& coordinator = model->navigation()->taskCoordinator();
    QSignalSpy changes(model->navigation(), &AppNavigation::taskStateChanged);
    // begin returns a variant, and std::get throws unless it holds a token, so the test goes no
    // further if the task was not started. The state's last value starts the task as one that
    // cannot be cancelled.
    auto token = std::get<pluginhost::TaskToken>(coordinator.begin("clean", scan::TaskState{"Scan", "", {}, false}));
    int cancels = 0;
    coordinator.onCancel(token, [&cancels] { ++cancels; });
    EXPECT_EQ(model->navigation()->runningPluginId(), "clean");
    EXPECT_EQ(changes.count(), 1);
    model->navigation()->cancelRunningTask();
    EXPECT_EQ(cancels, 0) << "a task that cannot be cancelled is left running";
    // The handler registered earlier stays in place; only the flag changes, and the same cancel
    // call now reaches it.
    coordinator.update(token, [](scan::TaskState& s) { s.canCancel = true; });
    model->navigation()->cancelRunningTask();
    EXPECT_EQ(cancels, 1);
    // The handler only counts and ends nothing, so the task is ended here through its token before
    // the running id is expected to be empty.
    coordinator.end(token);
    EXPECT_EQ(model->navigation()->runningPluginId(), "");
}

TEST(AppModelWindowBindingsTest, RegisteredPluginPageActionAndProblem) {
    BindingsFixture f(kInstalled);
    auto model = f.make(f.steered());
    // The steered plugins replace their built-in registrations; the others stay.
    EXPECT_EQ(model->navigation()->marketPlugins().size(), static_cast<qsizetype>(builtInCatalogue().size()));
    EXPECT_EQ(model->navigation()->pageTitle(QStringLiteral("plugin:clean")), "Steered clean");
    EXPECT_EQ(model->navigation()->installedPlugins(), (QStringList{"clean", "duplicates", "photoCleanup", "storageHistory"}));
    model->navigation()->open(QStringLiteral("plugin:duplicates"));
    EXPECT_TRUE(model->navigation()->pluginPage(QStringLiteral("duplicates")).isEmpty()) << "no factory, no page";
    EXPECT_EQ(model->navigation()->currentPageActionTitle(), "");
    EXPECT_TRUE(model->navigation()->pluginPage(QStringLiteral("categoryCleanup")).isEmpty()) << "not installed";
    // A page can be asked for while another plugin is selected: duplicates is the current page
    // here.
    const QVariantMap page = model->navigation()->pluginPage(QStringLiteral("clean"));
    EXPECT_EQ(page.value("component").toUrl(), QUrl(QStringLiteral("qrc:/steered/Page.qml")));
    EXPECT_EQ(page.value("model").value<QObject*>(), &f.knobs.pageModel);
    (void)model->navigation()->pluginPage(QStringLiteral("clean"));
    EXPECT_EQ(f.knobs.viewsMade, 1) << "the page is asked of the instance once";

    // The spies are made after the earlier navigation, so their counts start with the opening of
    // clean below.
    QSignalSpy action(model->navigation(), &AppNavigation::currentPageActionChanged);
    QSignalSpy problem(model->navigation(), &AppNavigation::currentPageProblemChanged);
    model->navigation()->open(QStringLiteral("plugin:clean"));
    EXPECT_GE(action.count(), 1);
    EXPECT_EQ(model->navigation()->currentPageActionTitle(), "Scan");
    EXPECT_TRUE(model->navigation()->currentPageActionEnabled());
    f.knobs.actionEnabled = false;
    // The binding asks the plugin again, so it turns false without a new selection. Performing
    // checks the flag too: it returns false and the action does not run.
    EXPECT_FALSE(model->navigation()->currentPageActionEnabled());
    EXPECT_FALSE(model->navigation()->performCurrentPageAction());
    EXPECT_EQ(f.knobs.performed, 0);

    // The selected plugin's problem is announced, read in the interface language and dismissed
    // into the plugin's own status; another page's problem is not the current page's.
    EXPECT_FALSE(model->navigation()->hasCurrentPageProblem());
    auto& status = model->navigation()->taskCoordinator().status("clean");
    status.setProblem(pluginkit::LocalizedText{"扫描失败", "Scan failed"});
    // The count is 1 including the opening of clean, so selecting a page that has no problem
    // announced nothing.
    EXPECT_EQ(problem.count(), 1);
    EXPECT_TRUE(model->navigation()->hasCurrentPageProblem());
    EXPECT_EQ(model->navigation()->currentPageProblem(), "Scan failed");
    model->navigation()->open(QStringLiteral("overview"));
    EXPECT_FALSE(model->navigation()->hasCurrentPageProblem());
    // Leaving the page changes the current problem from one to none, which is the second
    // announcement.
    EXPECT_EQ(problem.count(), 2);
    status.setProblem(pluginkit::LocalizedText{"再次失败", "Failed again"});
    EXPECT_EQ(problem.count(), 2) << "a page not shown is not followed";
    model->navigation()->open(QStringLiteral("plugin:clean"));
    // The problem set while the overview was shown was kept in the plugin's status, and it is read
    // from there when the page is selected again.
    EXPECT_EQ(model->navigation()->currentPageProblem(), "Failed again");
    model->navigation()->dismissCurrentPageProblem();
    // Dismissing clears the status object itself and not just the window's view of it, so the
    // problem would not return on the next visit.
    EXPECT_FALSE(status.hasProblem());
    EXPECT_FALSE(model->navigation()->hasCurrentPageProblem());

    // Removing the shown plugin stops following its status.
    status.setProblem(pluginkit::LocalizedText{"又失败", "Failed once more"});
    EXPECT_TRUE(model->navigation()->uninstallPlugin(QStringLiteral("clean"), false));
    // The status was given a problem just before the removal and the test never clears it, so the
    // answer turns false because of the uninstall.
    EXPECT_FALSE(model->navigation()->hasCurrentPageProblem());
}

}  // namespace
}  // namespace sorvi::appmodel
