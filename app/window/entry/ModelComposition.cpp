#include "app/window/entry/ModelComposition.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>

#include "app/model/models/AppModel.h"
#include "app/model/models/LiveServices.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/system-status/StorageHistoryStore.h"
#include "platform/Paths.h"

namespace sorvi::window {

std::unique_ptr<QObject> makeApplicationModel(std::shared_ptr<platform::SettingsStore> settings,
                                              const platform::UserFolders& folders) {
    appmodel::LiveServiceOptions options;
    options.defaults = std::move(settings);
    options.homePath = folders.home;
    options.dataHome = folders.dataHome;
    options.cleanupHistoryPath = cleanup::CleanupHistoryStore::defaultFileURL(folders.applicationData());
    options.storageHistoryPath = status::StorageHistoryStore::defaultFileURL(folders.applicationData());
    const std::string version = QCoreApplication::applicationVersion().toStdString();
    options.updateInstaller.runningVersion = version.empty() ? "0" : version;
    options.updateInstaller.installationPath = QCoreApplication::applicationDirPath().toStdString();
    options.updateInstaller.temporaryFolder = QDir::tempPath().toStdString();
    options.updateInstaller.quitApplication = [] { QCoreApplication::quit(); };
    options.agentToolsInstaller.temporaryFolder = QDir::tempPath().toStdString();
    return std::make_unique<appmodel::AppModel>(appmodel::makeLiveServices(options));
}

}  // namespace sorvi::window
