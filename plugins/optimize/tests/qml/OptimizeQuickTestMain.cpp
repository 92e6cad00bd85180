// Runs the Optimize page's Qt Quick Test cases over in-memory services: the plugin's model on a
// fake context (its system service runs nothing and records each run) with the real host over a
// temporary configuration folder and thumbnail cache.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqml.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/optimize/OptimizeModel.h"
#include "plugins/optimize/OptimizePlugin.h"
#include "plugins/optimize/fakes/FakeMaintenance.h"
#include "plugins/optimize/host/LiveOptimizeHost.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

// Makes a fresh model per test case and reads and writes the safeguard list for the cases.
class OptimizeTestSupport : public QObject {
    Q_OBJECT

public:
    OptimizeTestSupport() {
        m_fake = std::make_unique<sorvi::pluginkit::FakePluginContext>(sorvi::optimize::OptimizePlugin::metadata(),
                                                                       m_dir.path().toStdString());
        sorvi::optimize::answerMaintenance(m_fake->system());
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("cache/thumbnails"));
        sorvi::features::LiveOptimizeHost::Options options;
        options.configHome = (m_dir.path() + QStringLiteral("/config")).toStdString();
        options.facts.thumbnailCache = (m_dir.path() + QStringLiteral("/cache/thumbnails")).toStdString();
        options.facts.dnsCacheServiceRunning = true;
        options.sizing = sorvi::apppreviews::OptimizeSizingRoad::InProcessOnly;
        m_host = std::make_shared<const sorvi::features::LiveOptimizeHost>(std::move(options));
    }

    // Owned by this object (a parent keeps QML from collecting it).
    Q_INVOKABLE QObject* newModel() { return new sorvi::optimize::OptimizeModel(m_fake->context(), m_host, this); }
    Q_INVOKABLE void writeList(const QString& text) {
        const QString path = QString::fromStdString(m_host->safeguardListPath());
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
    }
    // The list's text, "<none>" when there is no file.
    Q_INVOKABLE QString readList() const {
        QFile file(QString::fromStdString(m_host->safeguardListPath()));
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<none>");
        return QString::fromUtf8(file.readAll());
    }
    Q_INVOKABLE int runCount() const { return static_cast<int>(m_fake->system().calls().size()); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<sorvi::pluginkit::FakePluginContext> m_fake;
    std::shared_ptr<const sorvi::features::LiveOptimizeHost> m_host;
};

class OptimizeQuickTestSetup : public QObject {
    Q_OBJECT

public:
    OptimizeQuickTestSetup() {
        m_services = std::make_unique<sorvi::kit::KitServices>(
            sorvi::kit::KitServices::Options{nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
        m_support = std::make_unique<OptimizeTestSupport>();
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("optimizeSupport"), m_support.get());
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    std::unique_ptr<OptimizeTestSupport> m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("Optimize", SorviOptimize, OptimizeQuickTestSetup)

#include "OptimizeQuickTestMain.moc"
