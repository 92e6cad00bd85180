/*
 * Runs the probe feature end to end, from the registration list to real hosts. One registry
 * supplies all three stages: its scans are moved into an engine, its routes into a trash host, and
 * its plugin's page is loaded from resources. The values checked are fixed by the probe's
 * registration, so a match shows that the registered code ran. The main function sets up Qt before
 * the tests, since the page needs an application object.
 */
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "ProbePlugin.h"
#include "core/app-previews/InstallerPreviewReport.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "engine/LiveEngineDependencies.h"
#include "engine/SorviEngine.h"
#include "platform/Trash.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugin-host/HostTrash.h"

namespace sorvi::featureprobe {
namespace {

// The list the probe registered into: the built-in operations and routes, plus its own.
TEST(FeatureProbeTest, ItsPluginScanRouteAndPageAreFoundThroughTheRegistrationList) {
    pluginhost::FeatureRegistry features = pluginhost::registeredFeatures();
    // Stops the test here on a wrong count, as the next line indexes the first plugin.
    ASSERT_EQ(features.plugins.size(), 1u);
    EXPECT_EQ(features.plugins[0].metadata.id, ProbePlugin::metadata().id);
    EXPECT_TRUE(features.scans.contains(engine::ScanKind::Case::CodingAgents));  // built in

    // The scan: the engine runs the registered operation of the kind.
    sorvi::testing::TempDir home{"sorvi-probe-home"};
    engine::LiveEngineEnvironment environment;
    environment.home = home.path();
    environment.planStoreRoot = home / "plans";
    // The scans are moved out of the registry, so the check for a built-in operation has to come
    // before this.
    environment.scans = std::make_shared<const engine::AppScanOperations>(std::move(features.scans));
    engine::SorviEngine engine(engine::SorviEngineConfiguration(1, 1.0),
                               engine::liveEngineDependencies(std::move(environment)));
    auto job = engine.start(engine::ScanRequest{engine::ScanKind::installers(), engine::ScannerBackend::Automatic},
                            engine::RequestID("probe"));
    ASSERT_TRUE(job.ok());
    std::optional<std::int64_t> inaccessible;
    bool completedPartial = false;
    // Drains the job until no event is left. The count stays empty if no items event arrives, so
    // the comparison with 7 below fails then too.
    while (auto event = job.value().events().next()) {
        if (const auto* items = std::get_if<engine::event::Items>(&event->kind)) {
            const auto& scanned = std::get<engine::AppScanResult>(items->result);
            inaccessible = std::get<apppreviews::InstallerPreviewReport>(scanned).inaccessibleItemCount();
        }
        if (const auto* completed = std::get_if<engine::event::Completed>(&event->kind))
            completedPartial = completed->completion.isPartial;
    }
    EXPECT_EQ(inaccessible, 7);
    // The probe's operation ends with finish(true), which arrives here as a partial completion.
    EXPECT_TRUE(completedPartial);

    // The removal route: the host hands the request with its payload to the route.
    sorvi::testing::TempDir data{"sorvi-probe-data"};
    platform::FreedesktopTrashOptions trashOptions;
    trashOptions.dataHome = data / "share";
    trashOptions.uid = ::getuid();
    pluginhost::HostTrashEnvironment trashEnvironment;
    trashEnvironment.home = home.path();
    trashEnvironment.planStore = std::make_shared<cleanup::CleanupPlanStore>(data / "plans");
    trashEnvironment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
    trashEnvironment.routes = std::make_shared<const pluginhost::RemovalRoutes>(std::move(features.routes));
    const pluginhost::HostTrash trash("feature-probe",
                                      std::make_shared<cleanup::CleanupHistoryStore>(data / "history.json"),
                                      trashEnvironment, nullptr, nullptr);
    pluginkit::TrashRequest request;
    // Neither path is created: the probe's route only lists them and touches no file.
    request.paths = {home / "a", home / "b"};
    request.route = ProbePlugin::removalRoute;
    // The route reads the payload back as std::string; with none of that type its reason would be
    // "no payload".
    request.carry(std::string("probed"));
    const auto receipt = trash.removeNow(request, scan::CleanupDestination::Trash);
    // The route counts each path as skipped, so two paths give 2 and two item receipts.
    EXPECT_EQ(receipt.skippedCount, 2);
    ASSERT_EQ(receipt.itemReceipts.size(), 2u);
    EXPECT_EQ(receipt.itemReceipts[1].reason, "probed");

    // The page: its module was imported by the registration list.
    QQmlEngine qml;
    QQmlComponent page(&qml, QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/FeatureProbe/ProbePage.qml")));
    ASSERT_TRUE(page.isReady()) << page.errorString().toStdString();
    // The caller owns what create() returns; declared last, it is destroyed before the component
    // and the engine.
    std::unique_ptr<QObject> made(page.create());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->objectName(), QStringLiteral("probePage"));
}

}  // namespace
}  // namespace sorvi::featureprobe

int main(int argc, char** argv) {
    // Test discovery runs the executable without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing compiled from QML is kept in the cache folder of whoever runs the tests.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    // Made after the platform variable is set, because Qt picks its platform plugin during
    // construction.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
