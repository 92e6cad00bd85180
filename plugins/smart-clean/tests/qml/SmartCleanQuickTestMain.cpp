// Runs the Smart Clean page's Qt Quick Test cases over in-memory services: the plugin's model
// on a fake context whose preview yields a fixed report, with a temporary home folder.
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

using sorvi::previews::CleanPreviewEntry;
using sorvi::previews::CleanPreviewReport;
using Status = sorvi::previews::CleanPreviewEntryStatus;

// Builds a canned scan result and exposes a model factory to the QML tests. The setup constructor
// points HOME at a temporary folder, loads this report into the fake engine as the smart-clean
// outcome, and hands the fake's context to the support object. Once the QML engine exists, that
// object becomes the smartCleanSupport context property, whose newModel() the tests can call.
// Models share one context, so state a test changes there can carry over to later models.
CleanPreviewReport testReport(const std::string& home) {
    const auto row = [&](const char* section, const char* path, Status status, std::optional<std::int64_t> bytes) {
        return CleanPreviewEntry(home + path + "#", section, home + path, std::nullopt, status, bytes, 1, false, {});
    };
    // The upper bound is the sum of the sized rows, 4,000,000 + 2,000,000 + 500,000 = 6,500,000,
    // so it includes the Review row. The Skipped row has no size and adds nothing. Change a size
    // and the total must change too.
    return CleanPreviewReport({row("User Caches", "/.cache/chromium", Status::Cleanable, 4'000'000),
                               row("Developer Cache", "/.cache/pip", Status::Cleanable, 2'000'000),
                               row("User Caches", "/.cache/thumbnails", Status::Review, 500'000),
                               row("User Caches", "/.cache/spotify", Status::Skipped, std::nullopt)},
                              CleanPreviewReport::Clock::now(), std::nullopt,
                              sorvi::scan::AggregateReclaimable::upperBound(6'500'000), std::nullopt, false);
}

// Makes a fresh model per test case over the shared fake context.
class SmartCleanTestSupport : public QObject {
    Q_OBJECT

public:
    explicit SmartCleanTestSupport(std::shared_ptr<sorvi::pluginkit::PluginContext> context)
        : m_context(std::move(context)) {}

    // Owned by this object (a parent keeps QML from collecting it).
    Q_INVOKABLE QObject* newModel() { return new sorvi::smartclean::SmartCleanModel(m_context, this); }

private:
    std::shared_ptr<sorvi::pluginkit::PluginContext> m_context;
};

class SmartCleanQuickTestSetup : public QObject {
    Q_OBJECT

public:
    SmartCleanQuickTestSetup() {
        // Set before the services and the fake are built, so that anything reading HOME during
        // their construction sees the temporary folder.
        qputenv("HOME", m_home.path().toUtf8());
        m_services = std::make_unique<sorvi::kit::KitServices>(
            sorvi::kit::KitServices::Options{nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
        m_fake = std::make_unique<sorvi::pluginkit::FakePluginContext>(sorvi::smartclean::SmartCleanPlugin::metadata(),
                                                                       m_home.path().toStdString());
        sorvi::pluginkit::EngineScanOutcome outcome;
        outcome.result = sorvi::engine::AppScanResult(testReport(m_home.path().toStdString()));
        m_fake->engine().setOutcome(outcome, sorvi::engine::ScanKind::smartClean());
        m_fake->cleanup().setPreferred(sorvi::scan::CleanupDestination::Trash);
        m_support = std::make_unique<SmartCleanTestSupport>(m_fake->context());
    }

public Q_SLOTS:
    // Qt Quick Test finds this slot by name through the meta-object, so renaming it would silently
    // leave the property unset.
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        // The engine does not take ownership of a context property object; m_support keeps it.
        engine->rootContext()->setContextProperty(QStringLiteral("smartCleanSupport"), m_support.get());
    }

private:
    // Declared first, so destroyed last: support and its models go before the fake, and the folder
    // is removed at the end.
    QTemporaryDir m_home;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    std::unique_ptr<sorvi::pluginkit::FakePluginContext> m_fake;
    std::unique_ptr<SmartCleanTestSupport> m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("SmartClean", SorviSmartClean, SmartCleanQuickTestSetup)

#include "SmartCleanQuickTestMain.moc"
