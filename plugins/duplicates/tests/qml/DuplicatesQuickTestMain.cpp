// Runs the Duplicates page's Qt Quick Test cases over the real plugin and model on in-memory
// services: a scan with one group (a kept copy, a copy and a hard link to the kept one) and one
// ambiguous pair has run before the cases start. `duplicatesModel` is the model.
#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "core/app-previews/DuplicateKeepPolicy.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/duplicates/DuplicatesModel.h"
#include "plugins/duplicates/DuplicatesPlugin.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

using sorvi::apppreviews::DuplicateFileMember;
using sorvi::apppreviews::DuplicateKeepPolicy;
using sorvi::apppreviews::DuplicateKeepReason;

// Hands the test cases a model whose scan has already finished, without touching a disk. The
// helper makes members that differ only in path, inode and time, so inodes alone tell a hard link
// from a copy. The setup object owns the services, the fake context and the plugin; once an engine
// exists it gives the fake engine a ready report, runs the model's scan to its end and exposes the
// model.
DuplicateFileMember member(const std::string& path, std::uint64_t inode, int seconds) {
    return DuplicateFileMember::make(path, 4096, std::chrono::system_clock::time_point(std::chrono::seconds(seconds)),
                                     sorvi::scan::FileIdentity{1, inode}, std::nullopt);
}

class DuplicatesQuickTestSetup : public QObject {
    Q_OBJECT

public:
    DuplicatesQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_fake(sorvi::duplicates::DuplicatesPlugin::metadata(), QDir::tempPath().toStdString()),
          m_plugin(m_fake.context()) {}

public Q_SLOTS:
    // Quick Test finds this slot by its name and signature; under another name it would not be
    // called and the cases would have no model.
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        // In the first group a.bin and a-link.bin share inode 1, while the copy has inode 2 and is
        // 100'000'000 seconds older, which fits Newest. In the second both times are
        // 1'650'000'000, so time cannot choose between them.
        std::vector<sorvi::apppreviews::DuplicateGroup> groups{
            DuplicateKeepPolicy::group(std::string(64, 'a'),
                                       {member("/home/you/Downloads/a.bin", 1, 1'700'000'000),
                                        member("/home/you/Downloads/sub/a-copy.bin", 2, 1'600'000'000),
                                        member("/home/you/Downloads/a-link.bin", 1, 1'700'000'000)},
                                       "/home/you/Downloads/a.bin", DuplicateKeepReason::Newest),
            DuplicateKeepPolicy::group(std::string(64, 'b'),
                                       {member("/home/you/Downloads/x1.iso", 7, 1'650'000'000),
                                        member("/home/you/Downloads/x2.iso", 8, 1'650'000'000)},
                                       "/home/you/Downloads/x1.iso", DuplicateKeepReason::Ambiguous)};
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(sorvi::apppreviews::DuplicateScanReport::make(
            {"/home/you/Downloads"}, std::move(groups), 9, 0, 0, 20480, 0, false, std::chrono::system_clock::now()));
        // Set before runScan, and under the scan kind built from the model's own path text.
        m_fake.engine().setOutcome(outcome,
                                   sorvi::engine::ScanKind::duplicateFiles(m_plugin.model().scanPathText()));
        // Events are processed while waiting, so that work queued to this thread can finish the
        // scan.
        auto scanned = m_plugin.model().runScan();
        while (!scanned.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        engine->rootContext()->setContextProperty(QStringLiteral("duplicatesModel"), &m_plugin.model());
    }

private:
    // Order matters: the plugin is built from m_fake's context and must be destroyed before it.
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    sorvi::pluginkit::FakePluginContext m_fake;
    sorvi::duplicates::DuplicatesPlugin m_plugin;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("Duplicates", SorviDuplicates, DuplicatesQuickTestSetup)

#include "DuplicatesQuickTestMain.moc"
