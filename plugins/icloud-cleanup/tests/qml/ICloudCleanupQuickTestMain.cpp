// Runs the iCloud Cleanup page's Qt Quick Test cases over the real plugin and model on in-memory
// services. `iCloudModel` is the model; `iCloudTestSupport` puts it in a state: with or without
// iCloud Drive, no folder, an allowed folder with its listing, and what the folder chooser
// answers next.
#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/icloud-cleanup/ICloudCleanupModel.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/tests/ICloudTestSupport.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

using sorvi::icloudcleanup::testing::sampleDrive;
using sorvi::icloudcleanup::testing::sampleEntry;
using sorvi::icloudcleanup::testing::sampleFolder;

namespace {

class ICloudTestSupport : public QObject {
    Q_OBJECT

public:
    ICloudTestSupport(sorvi::pluginkit::FakePluginContext& fake, sorvi::icloudcleanup::testing::InMemoryICloudGrants& grants,
                      sorvi::icloudcleanup::ICloudCleanupModel& model)
        : m_fake(fake), m_grants(grants), m_model(model) {}

    // The folder the chooser answers next; empty: the user cancels.
    Q_INVOKABLE void answerChooser(const QString& folder) const {
        m_fake.files().chosenFolder = folder.isEmpty() ? std::nullopt : std::optional<std::string>(folder.toStdString());
    }
    Q_INVOKABLE [[nodiscard]] QString docsFolder() const { return QString::fromUtf8(sampleFolder); }
    // Whether this computer has iCloud Drive; the page reads it again.
    Q_INVOKABLE void haveDrive(bool has) const {
        settle(m_model.lookAgain());  // no look reads the keeper while it changes
        m_grants.drive = has ? std::optional<std::string>(sampleDrive) : std::nullopt;
        settle(m_model.lookAgain());
    }
    // An allowed folder listed with two files on this computer and, unless `localOnly`, one only
    // in iCloud.
    Q_INVOKABLE void listFolder(bool localOnly = false) const {
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(sorvi::apppreviews::ICloudCleanupReport::fromAllEntries(
            sampleFolder, {sampleEntry("Keynote.key", 48'000'000, true), sampleEntry("Archive.zip", 12'000'000, localOnly),
                    sampleEntry("Notes.txt", 4'000, true)}, 0));
        settle(m_model.lookAgain());
        m_grants.drive = sampleDrive;
        settle(m_model.lookAgain());
        m_fake.engine().setOutcome(outcome, sorvi::engine::ScanKind::iCloud(sampleFolder));
        answerChooser(docsFolder());
        settle(m_model.runAuthorize());
    }
    Q_INVOKABLE void forget() const { m_model.removeAuthorization(); }

private:
    static void settle(QFuture<void> future) {
        while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    sorvi::pluginkit::FakePluginContext& m_fake;
    sorvi::icloudcleanup::testing::InMemoryICloudGrants& m_grants;
    sorvi::icloudcleanup::ICloudCleanupModel& m_model;
};

class ICloudQuickTestSetup : public QObject {
    Q_OBJECT

public:
    ICloudQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_fake(sorvi::icloudcleanup::ICloudCleanupPlugin::metadata(), QDir::tempPath().toStdString()),
          m_grants(std::make_shared<sorvi::icloudcleanup::testing::InMemoryICloudGrants>()),
          m_plugin(m_fake.context(), m_grants),
          m_support(m_fake, *m_grants, m_plugin.model()) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("iCloudModel"), &m_plugin.model());
        engine->rootContext()->setContextProperty(QStringLiteral("iCloudTestSupport"), &m_support);
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    sorvi::pluginkit::FakePluginContext m_fake;
    std::shared_ptr<sorvi::icloudcleanup::testing::InMemoryICloudGrants> m_grants;
    sorvi::icloudcleanup::ICloudCleanupPlugin m_plugin;
    ICloudTestSupport m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("ICloudCleanup", SorviICloudCleanup, ICloudQuickTestSetup)

#include "ICloudCleanupQuickTestMain.moc"
