#include "app/window/entry/ModelComposition.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>

#include "app/model/models/AppModel.h"
#include "app/model/models/LiveServices.h"
#include "app/window/entry/DesktopFilePanels.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/scan-model/SystemMessageText.h"
#include "core/system-status/StorageHistoryStore.h"
#include "platform/Paths.h"
#include "plugin-host/FeatureRegistry.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/Localization.h"
#include "ui-kit/qml/Theme.h"

#ifdef SORVI_WINDOW_HAS_OVERVIEW_BINDING
#include "app/overview/binding/DesktopFileRevealer.h"
#include "app/overview/binding/OverviewAppModelBinding.h"
#include "app/overview/page/OverviewPageModel.h"
#include "core/system-status/ProcessControl.h"
#include "platform/ProcessTable.h"
#endif

namespace sorvi::window {

// Members are destroyed bottom to top: the binding before the page model, the page model
// before what it calls, all of it before the application model.
struct ApplicationModels::Parts {
    std::unique_ptr<appmodel::AppModel> app;
#ifdef SORVI_WINDOW_HAS_OVERVIEW_BINDING
    platform::LinuxProcessTable processTable;
    status::ProcessControl processControl{processTable};
    overview::DesktopFileRevealer revealer;
    std::unique_ptr<overview::OverviewPageModel> overviewPage;
    std::unique_ptr<overview::OverviewAppModelBinding> overviewBinding;
#endif
};

ApplicationModels::ApplicationModels() = default;
ApplicationModels::ApplicationModels(ApplicationModels&&) noexcept = default;
ApplicationModels& ApplicationModels::operator=(ApplicationModels&&) noexcept = default;
ApplicationModels::~ApplicationModels() = default;

QObject* ApplicationModels::model() const { return parts ? parts->app.get() : nullptr; }

void tellKitSettingsNotSaved(kit::KitServices& kit, const ApplicationModels& models) {
    if (!models.parts || !models.parts->app) return;
    appmodel::AppSettings* settings = models.parts->app->settings();
    const auto tell = [settings](appmodel::RefusedSetting setting) {
        return [settings, setting](const platform::Error& cause) { settings->tellSettingNotSaved(setting, cause); };
    };
    QObject::connect(&kit.localization(), &kit::Localization::settingNotSaved, settings,
                     tell(appmodel::RefusedSetting::Language));
    QObject::connect(&kit.theme(), &kit::Theme::settingNotSaved, settings, tell(appmodel::RefusedSetting::Theme));
}

QObject* ApplicationModels::overviewPageModel() const {
#ifdef SORVI_WINDOW_HAS_OVERVIEW_BINDING
    return parts ? parts->overviewPage.get() : nullptr;
#else
    return nullptr;
#endif
}

ApplicationModels makeApplicationModels(std::shared_ptr<platform::SettingsStore> settings,
                                        const platform::UserFolders& folders) {
    appmodel::LiveServiceOptions options;
    options.defaults = std::move(settings);
    options.homePath = folders.home;
    // Every message that names a cause writes this run's home as "~".
    scan::SystemMessageText::setHomeFolder(folders.home);
    options.dataHome = folders.dataHome;
    options.configHome = folders.configHome;
    options.cacheHome = folders.cacheHome;
    options.cleanupHistoryPath = cleanup::CleanupHistoryStore::defaultFileURL(folders.applicationData());
    options.storageHistoryPath = status::StorageHistoryStore::defaultFileURL(folders.applicationData());
    // The running version, as the feed check and the installer compare it.
    const std::string version = QCoreApplication::applicationVersion().toStdString();
    if (!version.empty()) options.bundle.values["CFBundleShortVersionString"] = version;
    options.updateInstaller.runningVersion = version.empty() ? "0" : version;
    // The installation is the prefix above the program's "bin" folder; the updater replaces only
    // the files its install stamp names there.
    options.updateInstaller.installationPath =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath().toStdString();
    options.updateInstaller.temporaryFolder = QDir::tempPath().toStdString();
    options.updateInstaller.quitApplication = [] { QCoreApplication::quit(); };
    options.agentToolsInstaller.temporaryFolder = QDir::tempPath().toStdString();

    // The features of this executable's registration list: their plugins (and page modules),
    // scan operations, removal routes and system operations.
    pluginhost::FeatureRegistry features = pluginhost::registeredFeatures();
    options.scans = std::make_shared<const engine::AppScanOperations>(std::move(features.scans));
    options.routes = std::make_shared<const pluginhost::RemovalRoutes>(std::move(features.routes));
    options.systemOperations = std::make_shared<const pluginhost::SystemOperations>(std::move(features.systemOperations));

    ApplicationModels models;
    models.parts = std::make_unique<ApplicationModels::Parts>();
    auto& parts = *models.parts;
    appmodel::AppModelServices services = appmodel::makeLiveServices(options);
    services.registrations = std::move(features.plugins);
    // The panels open in the user folders of the run's layout, the one every feature takes.
    services.filePanels =
        std::make_shared<DesktopFilePanels>(services.trashEnvironment ? services.trashEnvironment->layout : nullptr);
    parts.app = std::make_unique<appmodel::AppModel>(std::move(services));
#ifdef SORVI_WINDOW_HAS_OVERVIEW_BINDING
    parts.overviewPage = std::make_unique<overview::OverviewPageModel>(&parts.processControl, &parts.revealer);
    parts.overviewBinding = std::make_unique<overview::OverviewAppModelBinding>(*parts.app, *parts.overviewPage);
    // A quit the page refuses itself reaches the user through the window's alert.
    QObject::connect(parts.overviewPage.get(), &overview::OverviewPageModel::processActionFailed, parts.app.get(),
                     [app = parts.app.get()](const QString& message) { app->setAlertMessage(message); });
#endif
    return models;
}

}  // namespace sorvi::window
