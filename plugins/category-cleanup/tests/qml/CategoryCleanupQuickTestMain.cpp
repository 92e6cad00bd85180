// Runs the Category Cleanup page's Qt Quick Test cases over the real plugin and model on
// in-memory services: a scan primed with a developer and a documents summary has run before
// the cases start. `categoryModel` is the model; `categoryTestSupport` sets the cleanup method
// the in-memory deletion service reports.
#include <QCoreApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/category-cleanup/CategoryCleanupModel.h"
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

using sorvi::previews::CategoryCleanupEntry;
using sorvi::previews::CategoryCleanupKind;
using sorvi::previews::CategoryCleanupSummary;

// The name is what follows the last slash: /home/you/Documents/a.pdf gives a.pdf. Without a slash,
// npos plus one wraps to 0 and the whole path is the name.
CategoryCleanupEntry sampleEntry(const std::string& path, std::int64_t bytes) {
    return CategoryCleanupEntry::make(path.substr(path.rfind('/') + 1), path, "test", bytes, std::nullopt, false,
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// Total and count are worked out before the entries are moved into the summary, as the vector
// can't be relied on afterwards. The two documents below give 2,030,000 bytes and a count of 2.
CategoryCleanupSummary sampleSummary(CategoryCleanupKind kind, std::vector<CategoryCleanupEntry> entries) {
    std::int64_t total = 0;
    for (const auto& entry : entries) total += entry.byteCount;
    const auto count = static_cast<std::int64_t>(entries.size());
    return CategoryCleanupSummary::make(kind, std::move(entries), total, count, 0);
}

// Lets the QML cases change the fake services while they run. It holds only a reference, so the
// fake context must outlive it.
class CategoryTestSupport : public QObject {
    Q_OBJECT

public:
    explicit CategoryTestSupport(sorvi::pluginkit::FakePluginContext& fake) : m_fake(fake) {}
    // "trash" or "permanent": the cleanup method Settings chooses from now on.
    Q_INVOKABLE void setPreferred(const QString& destination) const {
        m_fake.cleanup().setPreferred(sorvi::scan::resolveCleanupDestination(destination.toStdString()));
    }

private:
    sorvi::pluginkit::FakePluginContext& m_fake;
};

// The order of the fields matters: the plugin is built from the fake context and the support
// object refers to it, so m_fake is declared before both and destroyed after them.
class CategoryQuickTestSetup : public QObject {
    Q_OBJECT

public:
    CategoryQuickTestSetup()
        : m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_fake(sorvi::categorycleanup::CategoryCleanupPlugin::metadata(), QDir::tempPath().toStdString()),
          m_plugin(m_fake.context()),
          m_support(m_fake) {}

public Q_SLOTS:
    // Qt Quick Test calls this slot by its name once the engine exists and before the cases load,
    // which is why the context properties can be set here.
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        const std::vector<CategoryCleanupSummary> summaries{
            sampleSummary(CategoryCleanupKind::Developer, {sampleEntry("/home/you/.config/Code/Cache", 5'000'000)}),
            sampleSummary(CategoryCleanupKind::Documents, {sampleEntry("/home/you/Documents/a.pdf", 2'000'000),
                                                           sampleEntry("/home/you/Documents/b.txt", 30'000)})};
        namespace ev = sorvi::engine::event;
        const auto at = [](sorvi::engine::EngineEventKind kind) {
            return sorvi::pluginkit::EngineEvent{sorvi::engine::RequestID("r"),
                                                 sorvi::engine::JobID(sorvi::engine::JobID::Bytes{}), 0, {},
                                                 std::move(kind)};
        };
        // The events must be in place before runScan asks for them: first the report, then the
        // completion that ends the job.
        m_fake.engine().setEvents(
            {at(ev::Items{sorvi::engine::AppScanResult(sorvi::previews::CategoryCleanupReport(summaries))}),
             at(ev::Completed{{false}})},
            sorvi::engine::ScanKind::categoryClean());
        // The scan finishes asynchronously, so events are processed, up to 20 ms a turn, until it
        // has. The cases therefore start with a filled model.
        auto scanned = m_plugin.model().runScan();
        while (!scanned.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A context property doesn't take ownership. Both objects are members of this setup object
        // and have to stay alive as long as QML uses them.
        engine->rootContext()->setContextProperty(QStringLiteral("categoryModel"), &m_plugin.model());
        engine->rootContext()->setContextProperty(QStringLiteral("categoryTestSupport"), &m_support);
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    sorvi::pluginkit::FakePluginContext m_fake;
    sorvi::categorycleanup::CategoryCleanupPlugin m_plugin;
    CategoryTestSupport m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("CategoryCleanup", SorviCategoryCleanup, CategoryQuickTestSetup)

#include "CategoryCleanupQuickTestMain.moc"
