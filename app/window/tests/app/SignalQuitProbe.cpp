// A small program over the application's quit path for SignalQuitTest: the application object
// with the entry's SignalQuit, and one removal through the host's trash service (the guarded
// road, its sealed plan, the freedesktop Trash and the cleanup history) of every file in
// <home>/files, whose request writes a "last clean" figure as the features do. The removal
// stops halfway, prints "halfway <moved>" and goes on once the application quits: the test
// sends its quit signal at that moment, when half the files are in the Trash.
//
//   sorvi-signal-quit-probe <home> <data>
//
// The Trash is <data>/share/Trash, the history <data>/cleanup-history.json and the figure the
// setting "lastCleanCount" of <data>/settings.json. The exit status is the application's.
#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/entry/SignalQuit.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/HomeLayout.h"
#include "platform/Settings.h"
#include "platform/Trash.h"
#include "plugin-host/HostTrash.h"

namespace {

// The freedesktop Trash, holding back the entry after the first `pauseAfter` until released.
class HalfwayTrash final : public sorvi::platform::Trash {
public:
    HalfwayTrash(std::shared_ptr<sorvi::platform::Trash> trash, int pauseAfter)
        : m_trash(std::move(trash)), m_pauseAfter(pauseAfter) {}

    void release() {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

    sorvi::platform::Result<sorvi::platform::TrashedItem> moveToTrash(
        std::string_view path, std::optional<sorvi::platform::TrashExpectedIdentity> expected) override {
        pauseHalfway();
        return m_trash->moveToTrash(path, expected);
    }
    sorvi::platform::Result<sorvi::platform::TrashedItem> moveEntryToTrash(int parentFd, std::string_view name,
                                                                         const sorvi::platform::FileStamp& expected,
                                                                         std::string_view originalPath) override {
        pauseHalfway();
        return m_trash->moveEntryToTrash(parentFd, name, expected, originalPath);
    }
    sorvi::platform::Result<std::vector<sorvi::platform::TrashedItem>> list(
        const std::vector<std::string>& volumeTopdirs) override {
        return m_trash->list(volumeTopdirs);
    }
    sorvi::platform::Status restore(const sorvi::platform::TrashedItem& item) override { return m_trash->restore(item); }

private:
    void pauseHalfway() {
        std::unique_lock lock(m_lock);
        if (m_moves++ != m_pauseAfter) return;
        std::printf("halfway %d\n", m_pauseAfter);
        std::fflush(stdout);
        m_changed.wait(lock, [this] { return m_released; });
    }

    std::shared_ptr<sorvi::platform::Trash> m_trash;
    const int m_pauseAfter;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_moves = 0;
    bool m_released = false;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace sorvi;
    QCoreApplication app(argc, argv);
    const window::SignalQuit signalQuit;
    if (argc != 3 || !signalQuit.catching()) return 2;
    const std::string home = argv[1];
    const std::string data = argv[2];

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/files")) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());

    platform::FreedesktopTrashOptions trashOptions;
    trashOptions.dataHome = data + "/share";
    trashOptions.uid = ::getuid();
    auto trash = std::make_shared<HalfwayTrash>(std::make_shared<platform::FreedesktopTrash>(trashOptions),
                                                static_cast<int>(files.size() / 2));
    pluginhost::HostTrashEnvironment environment;
    environment.home = home;
    environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(data + "/plans");
    environment.trash = trash;
    environment.layout = std::make_shared<platform::HomeLayout>(platform::HomeLayout::forHome(home));
    auto history = std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(data));
    pluginhost::HostTrash service("probe", history, environment, nullptr, nullptr);

    pluginkit::TrashRequest request;
    request.paths = files;
    // Each file as a scan of it right now saw it.
    for (const auto& file : files) {
        auto seen = scan::ScanItemInspector::inspect(file, std::nullopt, scan::ScanItemSource::unknown(), std::nullopt,
                                                     scan::DeletionDisposition::notEvaluated(), scan::DeletionRisk::Review);
        if (seen) request.knownItems.push_back(std::make_shared<const scan::ScanItem>(std::move(seen.value())));
    }
    auto settings = std::make_shared<platform::FileSettingsStore>(data + "/settings.json");
    request.afterRecord = [settings](const cleanup::CleanupExecutionReceipt& receipt) {
        (void)settings->setValue("lastCleanCount", receipt.succeededCount);
    };

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [trash] { trash->release(); });
    QTimer::singleShot(0, &app, [service, request]() mutable { (void)service.moveToTrash(request); });
    return QCoreApplication::exec();
}
