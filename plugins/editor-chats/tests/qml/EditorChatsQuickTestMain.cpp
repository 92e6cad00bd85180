// Runs the editor chats views' Qt Quick Test cases offscreen over the in-memory sample database:
// each case gets a fresh model (its cache and record in a temporary folder); the interface
// language and theme follow the kit's singletons over an in-memory settings store, so nothing
// reads or writes the user's settings or home.
#include <QEventLoop>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "platform/testing/FakeSettingsStore.h"
#include "plugins/editor-chats/CursorChatsModel.h"
#include "plugins/editor-chats/testing/CursorChatsSamples.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

sorvi::pluginkit::PluginMetadata metadata() {
    sorvi::pluginkit::PluginMetadata value;
    value.id = "codingAgents";
    return value;
}

// Makes models over the samples and lets a case hold or fail the measuring, hold a deletion,
// and make the editor run or the disk fill.
class EditorChatsTestSupport : public QObject {
    Q_OBJECT

public:
    explicit EditorChatsTestSupport(const QString& storage) : m_storage(storage) {}

    // A fresh model over fresh samples, owned by this object; `holdMeasuring` keeps its
    // measuring running until released.
    Q_INVOKABLE QObject* newModel(bool holdMeasuring) {
        m_chats = std::make_shared<sorvi::editorchats::testing::SampleChats>();
        m_flags = std::make_shared<sorvi::editorchats::testing::SampleFlags>();
        m_chats->holdMeasuring = holdMeasuring;
        const std::string folder = m_storage.toStdString() + "/" + std::to_string(++m_made);
        auto* model = new sorvi::editorchats::CursorChatsModel(
            sorvi::editorchats::testing::sampleInputs(m_chats, m_flags, folder + "/state.vscdb", folder), m_fake.context(),
            this);
        model->load();
        return model;
    }
    Q_INVOKABLE void releaseMeasuring() { if (m_chats) m_chats->holdMeasuring = false; }
    // Every part of the database (and the leftover keys) below what the composition bar shows.
    Q_INVOKABLE void makePartsTiny() {
        if (!m_chats) return;
        const std::lock_guard guard(m_chats->lock);
        for (auto& part : m_chats->sizes.parts) part.second = 1000;
        m_chats->sizes.orphanedBytes = 10;
    }
    Q_INVOKABLE void setCursorRunning(bool running) { if (m_flags) m_flags->cursorRunning = running; }
    Q_INVOKABLE void setAvailableBytes(double bytes) {
        if (m_flags) m_flags->availableBytes = static_cast<std::int64_t>(bytes);
    }
    // The item's pixels, for a case that checks what was drawn (or keeps a picture to look at
    // when SORVI_VIEW_SHOTS names a folder).
    Q_INVOKABLE bool keepPicture(QQuickItem* item, const QString& name) {
        const QByteArray folder = qgetenv("SORVI_VIEW_SHOTS");
        if (folder.isEmpty() || item == nullptr) return false;
        auto result = item->grabToImage();
        if (!result) return false;
        QEventLoop loop;
        QObject::connect(result.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
        loop.exec();
        return result->image().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }

private:
    QString m_storage;
    int m_made = 0;
    sorvi::pluginkit::FakePluginContext m_fake{metadata()};
    std::shared_ptr<sorvi::editorchats::testing::SampleChats> m_chats;
    std::shared_ptr<sorvi::editorchats::testing::SampleFlags> m_flags;
};

class EditorChatsQuickTestSetup : public QObject {
    Q_OBJECT

public:
    EditorChatsQuickTestSetup()
        : m_store(std::make_shared<sorvi::platform::testing::FakeSettingsStore>()),
          m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{m_store, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_support(m_storage.path()) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("chatsSupport"), &m_support);
    }

private:
    QTemporaryDir m_storage;
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    EditorChatsTestSupport m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("EditorChats", SorviEditorChats, EditorChatsQuickTestSetup)

#include "EditorChatsQuickTestMain.moc"
