/*
 * Drives PluginRegistry with plugins and actions that write into one shared RegistryLog, so a test
 * can compare the exact order of calls across both. makeRegistry builds a catalogue of logging
 * plugins and passes in the actions that make a context, save the order and delete data. Tests
 * often clear the log between steps to look at one operation alone. The log must be declared
 * before the registry, as plugins and actions hold references to it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "plugin-host/PluginRegistry.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-kit/fakes/FakePluginContext.h"

namespace sorvi::pluginhost {
namespace {

using pluginkit::PluginCategory;
using pluginkit::PluginID;
using testing::testMetadata;

// Writes every call the registry makes, of the actions and of the plugins, into one log.
struct RegistryLog {
    std::vector<std::string> calls;
    // One entry per save, holding the order that was passed to it.
    std::vector<std::vector<PluginID>> saved;
    // Also serves as the serial number of the plugin instance made next.
    int contextsMade = 0;
    // The log owns the contexts, so they stay alive after the plugin that used them is
    // uninstalled.
    std::vector<std::unique_ptr<pluginkit::FakePluginContext>> contexts;
};

class LoggingPlugin final : public pluginkit::PluginInstance {
public:
    LoggingPlugin(std::string id, RegistryLog& log, int serial) : m_id(std::move(id)), m_log(log), m_serial(serial) {}
    pluginkit::PluginPage makeView() override {
        m_log.calls.push_back("view " + m_id);
        // The serial number makes the address differ between instances of one plugin: qrc:/a/1 for
        // the first, qrc:/a/2 after a reinstall.
        return {QUrl("qrc:/" + QString::fromStdString(m_id) + "/" + QString::number(m_serial)), nullptr};
    }
    void start() override { m_log.calls.push_back("start " + m_id); }
    void stop() override { m_log.calls.push_back("stop " + m_id); }
    std::optional<std::string> deleteStoredData() override {
        m_log.calls.push_back("deleteStoredData " + m_id);
        // Only "b" reports something left behind, which lets a test follow that text back to the
        // caller of uninstall.
        return m_id == "b" ? std::optional<std::string>("b kept its data") : std::nullopt;
    }

private:
    std::string m_id;
    RegistryLog& m_log;
    int m_serial;
};

PluginRegistration loggingRegistration(pluginkit::PluginMetadata metadata, RegistryLog& log) {
    // Copied before the metadata is moved into the registration; the factory runs later and needs
    // its own copy.
    const std::string id = metadata.id.rawValue;
    return {std::move(metadata), [id, &log](std::shared_ptr<pluginkit::PluginContext> context) {
                EXPECT_EQ(context->metadata().id.rawValue, id);
                log.calls.push_back("make " + id);
                return std::make_unique<LoggingPlugin>(id, log, log.contextsMade);
            }};
}

// `ids` is the catalogue and `installed` the stored order, which may name plugins the catalogue
// lacks.
std::unique_ptr<PluginRegistry> makeRegistry(RegistryLog& log, std::vector<PluginID> installed,
                                             std::vector<std::string> ids = {"a", "b", "c"}) {
    std::vector<PluginRegistration> catalogue;
    for (const auto& id : ids) catalogue.push_back(loggingRegistration(testMetadata(id), log));
    return std::make_unique<PluginRegistry>(
        std::move(catalogue), installed,
        [&log](const pluginkit::PluginMetadata& metadata) {
            // Counted before the factory gets the context, so the first instance has serial 1.
            ++log.contextsMade;
            log.contexts.push_back(std::make_unique<pluginkit::FakePluginContext>(metadata, ::testing::TempDir()));
            return log.contexts.back()->context();
        },
        [&log](const std::vector<PluginID>& order) {
            log.calls.push_back("save");
            log.saved.push_back(order);
        },
        [&log](const pluginkit::PluginMetadata& metadata) -> std::optional<std::string> {
            log.calls.push_back("deleteData " + metadata.id.rawValue);
            return std::nullopt;
        });
}

TEST(PluginRegistry, ConstructionDropsUnknownAndRepeatedIdentifiersWithoutSaving) {
    RegistryLog log;
    auto registry = makeRegistry(log, {"a", "x", "a", "b"});
    // The first "a" keeps its place, the second is dropped, and so is "x", which the catalogue
    // does not know.
    EXPECT_EQ(registry->installedOrder(), (std::vector<PluginID>{"a", "b"}));
    // No "save" and no "make" either: construction neither rewrites the stored order nor creates
    // plugins.
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(registry->installedOrderText(), (QStringList{"a", "b"}));
    EXPECT_TRUE(registry->metadata("c").has_value());  // registered, not installed
    EXPECT_FALSE(registry->isInstalled("c"));
    EXPECT_EQ(registry->instance("c"), nullptr);
    EXPECT_FALSE(registry->view("c").has_value());
    EXPECT_FALSE(registry->metadata("x").has_value());
}

TEST(PluginRegistry, ProblemsOfACatalogueInTheOrderFound) {
    RegistryLog log;
    std::vector<PluginRegistration> catalogue{
        loggingRegistration(testMetadata("a"), log), loggingRegistration(testMetadata("a"), log),
        loggingRegistration(testMetadata("c", PluginCategory::Clean, "k", false), log),
        loggingRegistration(testMetadata("d", PluginCategory::Clean, "k"), log)};
    // The second "a" repeats an id, "c" has the shortcut k but no page, and "d" takes k again. The
    // message about the shortcut names the later plugin first.
    EXPECT_EQ(PluginRegistry::problems(catalogue),
              (std::vector<std::string>{"duplicate id a", "c has a shortcut but no page", "d and c share the shortcut k"}));
    // Leaves only the first "a", which has no fault by itself.
    catalogue.resize(1);
    EXPECT_TRUE(PluginRegistry::problems(catalogue).empty());
}

TEST(PluginRegistryDeathTest, AFaultyCatalogueStopsTheProgram) {
    RegistryLog log;
    // The statement runs in a child process, which must die with this text in its error output;
    // the test process goes on.
    EXPECT_DEATH(makeRegistry(log, {}, {"a", "a"}), "duplicate id a");
}

TEST(PluginRegistry, MarketOrderIsByCategoryThenCatalogue) {
    RegistryLog log;
    std::vector<PluginRegistration> catalogue{
        loggingRegistration(testMetadata("dev", PluginCategory::Developer), log),
        loggingRegistration(testMetadata("media", PluginCategory::Media), log),
        loggingRegistration(testMetadata("clean2", PluginCategory::Clean), log),
        loggingRegistration(testMetadata("apps", PluginCategory::Apps), log),
        loggingRegistration(testMetadata("clean1", PluginCategory::Clean), log),
        loggingRegistration(testMetadata("analyze", PluginCategory::Analyze), log)};
    std::vector<std::string> ids;
    for (const auto& metadata : PluginRegistry::marketOrder(catalogue)) ids.push_back(metadata.id.rawValue);
    // The two Clean plugins come first and keep their catalogue order, clean2 before clean1: names
    // are not sorted.
    EXPECT_EQ(ids, (std::vector<std::string>{"clean2", "clean1", "analyze", "apps", "media", "dev"}));
}

TEST(PluginRegistry, InstallPersistsOrKeepsForTheSessionAndStartsOnlyAfterLaunch) {
    RegistryLog log;
    auto registry = makeRegistry(log, {"a"});
    QSignalSpy changes(registry.get(), &PluginRegistry::installedOrderChanged);

    registry->install("b", false);  // session only: nothing saved, nothing made before launch
    registry->install("b", true);   // already installed
    registry->install("x", true);   // unknown
    // Only the first of the three calls changed the order, so there is one signal.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(log.calls.empty());

    registry->startInstalled();
    registry->startInstalled();  // starts each plugin once
    // "b" starts like "a" although it was installed for this session only; not being saved affects
    // the stored order alone.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"make a", "start a", "make b", "start b"}));

    log.calls.clear();
    registry->install("c", true);
    // After launch an install takes effect at once, and the order is saved before the plugin is
    // made.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"save", "make c", "start c"}));
    EXPECT_EQ(log.saved.back(), (std::vector<PluginID>{"a", "c"}));  // without the session-only plugin

    log.calls.clear();
    registry->uninstall("b", PluginRegistry::DataRemoval::Keep);  // session only: no save
    // Keep leaves out both deletions, the plugin's own and the host's, so only the stop remains.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"stop b"}));
}

TEST(PluginRegistry, UninstallWithDataOrdersTheCallsAndMakesAnInstanceOnlyToDeleteData) {
    RegistryLog log;
    auto registry = makeRegistry(log, {"a", "b"});
    std::vector<std::string> seenAtChange;
    // Copies the log at the moment of the signal, which shows where the signal falls among the
    // logged calls.
    QObject::connect(registry.get(), &PluginRegistry::installedOrderChanged,
                     [&] { seenAtChange = log.calls; });

    EXPECT_EQ(registry->uninstall("a", PluginRegistry::DataRemoval::Delete), std::nullopt);  // never made, never started
    // "a" had no instance, so one is made just to delete its data; it is neither started nor
    // stopped.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"make a", "deleteStoredData a", "save", "deleteData a"}));
    // Listeners hear of the change after the plugin has deleted its own data but before the order
    // is saved and the host deletes the rest.
    EXPECT_EQ(seenAtChange, (std::vector<std::string>{"make a", "deleteStoredData a"}));

    log.calls.clear();
    registry->startInstalled();
    // What the plugin could not delete comes back to the caller, and the removal goes on.
    EXPECT_EQ(registry->uninstall("b", PluginRegistry::DataRemoval::Delete), "b kept its data");
    // A running plugin is stopped before it deletes its data, so it does not work on data that is
    // going away. No second "make" appears, as the started instance is reused.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"make b", "start b", "stop b", "deleteStoredData b", "save",
                                                   "deleteData b"}));
    EXPECT_TRUE(registry->installedOrder().empty());
    registry->uninstall("b", PluginRegistry::DataRemoval::Delete);  // no longer installed
    // Still the six calls from before: removing a plugin that is not installed does nothing.
    EXPECT_EQ(log.calls.size(), 6u);
}

// A plugin known only by its metadata (its factory makes nothing) installs, starts and is
// removed with its data like any other, with no instance to call.
TEST(PluginRegistry, PluginWithoutAnInstanceStartsAndIsRemovedWithItsData) {
    RegistryLog log;
    std::vector<PluginRegistration> catalogue{
        loggingRegistration(testMetadata("a"), log),
        {testMetadata("b"), [](std::shared_ptr<pluginkit::PluginContext>) { return std::unique_ptr<pluginkit::PluginInstance>(); }}};
    PluginRegistry registry(
        std::move(catalogue), {"a", "b"},
        [&log](const pluginkit::PluginMetadata& metadata) {
            log.contexts.push_back(std::make_unique<pluginkit::FakePluginContext>(metadata, ::testing::TempDir()));
            return log.contexts.back()->context();
        },
        [&log](const std::vector<PluginID>&) { log.calls.push_back("save"); },
        [&log](const pluginkit::PluginMetadata& metadata) -> std::optional<std::string> {
            log.calls.push_back("deleteData " + metadata.id.rawValue);
            return std::nullopt;
        });
    registry.startInstalled();
    EXPECT_EQ(registry.instance("b"), nullptr);
    EXPECT_FALSE(registry.view("b").has_value());
    // Drops the calls that came from starting "a", so that only the removal of "b" is compared.
    log.calls.clear();
    registry.uninstall("b", PluginRegistry::DataRemoval::Delete);
    // No "stop" and no "deleteStoredData", since there is no instance to receive them, yet the
    // save and the host's own deletion still happen.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"save", "deleteData b"}));
    EXPECT_EQ(registry.installedOrder(), (std::vector<PluginID>{"a"}));
}

TEST(PluginRegistry, InstancesAndViewsAreMadeOnceAndAfreshAfterReinstall) {
    RegistryLog log;
    auto registry = makeRegistry(log, {"a"});
    auto* first = registry->instance("a");
    EXPECT_EQ(registry->instance("a"), first);
    // Held as a copy, so that it can still be compared after the plugin is gone.
    const auto view = registry->view("a");
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(registry->view("a")->component, view->component);
    // Four requests, two for the instance and two for the view, shared one context and one
    // makeView call.
    EXPECT_EQ(log.contextsMade, 1);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "view a"), 1);

    registry->uninstall("a", PluginRegistry::DataRemoval::Keep);
    registry->install("a", true);
    const auto again = registry->view("a");
    ASSERT_TRUE(again.has_value());
    // The reinstalled plugin has serial 2, so its address ends in /2 where the first ended in /1.
    EXPECT_NE(again->component, view->component);  // a new instance made a new view
    EXPECT_EQ(log.contextsMade, 2);
}

TEST(PluginRegistry, ReorderAcceptsOnlyPermutations) {
    RegistryLog log;
    auto registry = makeRegistry(log, {"a", "b"});
    // Installed for the session only, so "c" takes part in the order on screen but not in the
    // saved one.
    registry->install("c", false);
    QSignalSpy changes(registry.get(), &PluginRegistry::installedOrderChanged);

    // In turn: the present order, a missing plugin, a repeated one, an unknown one, and nothing at
    // all. The third and fourth have the right length, so comparing sizes would not be enough to
    // refuse them.
    const std::vector<std::vector<PluginID>> ignored{{"a", "b", "c"}, {"a"}, {"a", "a", "b"}, {"a", "b", "x"}, {}};
    for (const auto& order : ignored) registry->reorder(order);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(log.saved.empty());

    registry->reorder({"c", "b", "a"});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(registry->installedOrder(), (std::vector<PluginID>{"c", "b", "a"}));
    // The saved order follows the new sequence with "c" taken out: c, b, a is stored as b, a.
    EXPECT_EQ(log.saved, (std::vector<std::vector<PluginID>>{{"b", "a"}}));
}

}  // namespace
}  // namespace sorvi::pluginhost
