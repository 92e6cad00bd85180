// Runs the editor chats sheet's Qt Quick Test cases offscreen over the in-memory sample
// database with its gates: each case gets a fresh model (its size cache and resume record in a
// temporary folder) and can hold the list, the measuring or a deletion, step a deletion through
// its stages, plant a record of an unfinished deletion and make the editor run. The interface
// language and theme follow the kit's singletons over an in-memory settings store, so nothing
// reads or writes the user's settings or home.
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "platform/testing/FakeSettingsStore.h"
#include "plugins/editor-chats/CursorChatsModel.h"
#include "plugins/editor-chats/testing/SampleChats.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

using sorvi::editorchats::samples::SampleChatsDatabase;

sorvi::pluginkit::PluginMetadata metadata() {
    sorvi::pluginkit::PluginMetadata value;
    value.id = "codingAgents";
    return value;
}

class SheetTestSupport : public QObject {
    Q_OBJECT

public:
    explicit SheetTestSupport(const QString& storage) : m_storage(storage.toStdString()) {}

    // A fresh, unloaded model over fresh samples (the sheet loads it); the list and the
    // measuring wait while held.
    Q_INVOKABLE QObject* newModel(bool holdOverview, bool holdSizes) {
        m_db = std::make_shared<SampleChatsDatabase>(std::chrono::system_clock::now(), QDir::homePath().toStdString());
        m_db->holdOverview(holdOverview);
        if (holdSizes) m_db->holdSizesAt(0.4);
        m_folder = m_storage + "/" + std::to_string(++m_made);
        std::filesystem::create_directories(m_folder);
        m_model = new sorvi::editorchats::CursorChatsModel(m_db->inputs(m_folder), m_fake.context(), this);
        return m_model;
    }
    Q_INVOKABLE void releaseOverview() { m_db->holdOverview(false); }
    Q_INVOKABLE void releaseSizes() { m_db->holdSizesAt(std::nullopt); }
    Q_INVOKABLE void holdDeletion(bool hold) { m_db->holdDeletion(hold); }
    Q_INVOKABLE void advance() { m_db->advance(); }
    Q_INVOKABLE int reportedStages() const { return m_db->reportedStages(); }
    Q_INVOKABLE void setCursorRunning(bool running) { m_db->cursorRunning = running; }
    Q_INVOKABLE QStringList sampleIDs() const {
        QStringList ids;
        for (const auto& id : m_db->ids()) ids << QString::fromStdString(id);
        return ids;
    }
    Q_INVOKABLE void mark(const QStringList& ids) {
        std::set<std::string> marked;
        for (const QString& id : ids) marked.insert(id.toStdString());
        m_model->setMarked(std::move(marked));
    }
    // A record of an earlier run that left `count` conversations half deleted (ids the sample
    // list no longer holds), written before the model loads.
    Q_INVOKABLE void plantUnfinished(int count) {
        std::string groups;
        for (int i = 1; i <= count; ++i) {
            if (!groups.empty()) groups += ",";
            groups += "\"gone" + std::to_string(i) + "\":[\"gone" + std::to_string(i) + "\"]";
        }
        std::ofstream(recordFile()) << "{\"databasePath\":\"" << m_db->database() << "\",\"groups\":{" << groups
                                    << "}}";
    }
    Q_INVOKABLE bool recordExists() const { return std::filesystem::exists(recordFile()); }

private:
    [[nodiscard]] std::string recordFile() const {
        return m_folder + "/" + sorvi::editorchats::unfinishedFileName(m_db->database());
    }

    std::string m_storage;
    std::string m_folder;
    int m_made = 0;
    sorvi::pluginkit::FakePluginContext m_fake{metadata()};
    std::shared_ptr<SampleChatsDatabase> m_db;
    sorvi::editorchats::CursorChatsModel* m_model = nullptr;
};

class SheetQuickTestSetup : public QObject {
    Q_OBJECT

public:
    SheetQuickTestSetup()
        : m_store(std::make_shared<sorvi::platform::testing::FakeSettingsStore>()),
          m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{m_store, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_support(m_storage.path()) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("sheetSupport"), &m_support);
    }

private:
    QTemporaryDir m_storage;
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    SheetTestSupport m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("EditorChatsSheet", SorviEditorChatsSheet, SheetQuickTestSetup)

#include "SheetQuickTestMain.moc"
