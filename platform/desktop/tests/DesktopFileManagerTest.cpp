// The file-manager requests against a private message bus (a dbus-daemon of this test with no
// service activation), with a stand-in FileManager1 service on a second connection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/desktop/DesktopFileManager.h"

namespace sorvi::platform {
namespace {

// Records what arrives over the bus. The class info sets the interface name its slots are exported
// under, which has to match the one the manager calls. It lives in the same thread as the manager,
// so it gets a call only while a test waits and the event loop runs.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList calls;
    QStringList uris;
    // When false, calls are still recorded but get no reply.
    bool answer = true;

public slots:
    void ShowItems(const QStringList& items, const QString& startupId) { record(QStringLiteral("ShowItems"), items, startupId); }
    void ShowFolders(const QStringList& items, const QString& startupId) {
        record(QStringLiteral("ShowFolders"), items, startupId);
    }

private:
    void record(const QString& method, const QStringList& items, const QString&) {
        calls << method;
        uris << items;
        // QtDBus replies by itself when a slot returns, so silence has to be asked for explicitly.
        if (!answer) {
            setDelayedReply(true);  // never answered: the caller's timeout decides
        }
    }
};

class DesktopFileManagerTest : public ::testing::Test {
protected:
    // QCoreApplication keeps references to argc and argv, hence the statics. One instance serves
    // the whole process, since Qt allows no second one beside it.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "desktop-tests";
            static char* argv[] = {name, nullptr};
            s_app = new QCoreApplication(argc, argv);
        }
    }

    // Starts a fresh daemon and two connections for each test. A failed assertion here skips the
    // test body but TearDown still runs, so that has to cope with connections that were never
    // made.
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is needed (scripts/setup.sh installs it)";
        ASSERT_TRUE(m_dir.isValid());
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                   "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        // Closing flushes the configuration to disk before the daemon reads it.
        file.close();
        // Without forking, the daemon stays the process that m_daemon holds, so kill() reaches it.
        // It picks its own socket name inside the directory, so the address is known only from the
        // line it prints on descriptor 1.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 30000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // connectToBus returns the existing connection when a name is already in use; two names
        // give two separate peers, and calls really cross the daemon.
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        m_server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, QStringLiteral("server")));
        ASSERT_TRUE(m_client->isConnected());
        ASSERT_TRUE(m_server->isConnected());
    }

    void TearDown() override {
        // A connection closes only when its last QDBusConnection object is gone, so our handles
        // are dropped first. Removing the names lets the next test's connectToBus reach its own
        // new daemon instead of this one.
        m_client.reset();
        m_server.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    void serve(FakeFileManager& fake) {
        // The object is registered before the service name, so whoever sees the name also finds
        // the object behind it.
        ASSERT_TRUE(m_server->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_server->registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    // A service that answers is given ample time (a busy machine delays the answer); the silent
    // one is waited for only briefly.
    DesktopFileManager::Options options(QList<QUrl>& opened,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(300)) {
        DesktopFileManager::Options o;
        o.bus = *m_client;
        // The list is captured by reference and must outlive the manager, so tests declare it
        // first.
        o.openFallback = [&opened](const QUrl& url) { opened << url; };
        o.timeout = timeout;
        return o;
    }

    static inline QCoreApplication* s_app = nullptr;
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_server;
};

TEST_F(DesktopFileManagerTest, RevealAndTrashGoToTheFileManagerAsUris) {
    FakeFileManager fake;
    serve(fake);
    QList<QUrl> opened;
    DesktopFileManager manager(options(opened, std::chrono::seconds(60)));
    QSignalSpy finished(&manager, &DesktopFileManager::finished);

    manager.reveal(QStringLiteral("/home/u/My Files/a;b.txt"));
    // The wait outlasts the 60 s call timeout, so a lost answer shows up as finished(false) in the
    // next check and not as a wait that ran out.
    ASSERT_TRUE(finished.wait(90000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    manager.openTrash(QStringLiteral("/home/u/.local/share/Trash/files"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 90000));

    EXPECT_EQ(fake.calls, (QStringList{QStringLiteral("ShowItems"), QStringLiteral("ShowFolders")}));
    EXPECT_EQ(fake.uris, (QStringList{QStringLiteral("file:///home/u/My%20Files/a%3Bb.txt"), QStringLiteral("trash:///")}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DesktopFileManagerTest, MissingOrSilentServiceFallsBackToTheFolder) {
    QList<QUrl> opened;
    {
        // Nobody owns the service name yet, so the bus itself answers with an error. The fallback
        // for /home/u/x.txt is the folder holding it, /home/u.
        DesktopFileManager manager(options(opened));
        QSignalSpy finished(&manager, &DesktopFileManager::finished);
        manager.reveal(QStringLiteral("/home/u/x.txt"));
        ASSERT_TRUE(finished.wait(60000));
        EXPECT_FALSE(finished.at(0).at(0).toBool());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.at(0), QUrl(QStringLiteral("file:///home/u")));
    }

    FakeFileManager silent;
    silent.answer = false;
    serve(silent);
    DesktopFileManager manager(options(opened));
    QSignalSpy finished(&manager, &DesktopFileManager::finished);
    manager.openTrash(QStringLiteral("/t/files"));
    // The call returns at once; the answer never comes and the timeout falls back.
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    // The call did arrive, so this time the fallback came from the timeout and not from a missing
    // service. The list still holds the first part's URL, hence last().
    EXPECT_EQ(silent.calls, QStringList{QStringLiteral("ShowFolders")});
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("file:///t/files")));

    // A relative path sends nothing at all.
    manager.reveal(QStringLiteral("relative/x"));
    // 400 ms outlasts the 300 ms call timeout, so a request sent by mistake to the silent service
    // would have reported its fallback within this wait.
    EXPECT_FALSE(finished.wait(400));
}

// Opening an item hands its URL, every character kept, to the desktop's handler at once, without
// the file manager and without reading it: an item that is not there is handed on the same.
TEST_F(DesktopFileManagerTest, OpenHandsTheItemsUrlToTheHandler) {
    QList<QUrl> opened;
    DesktopFileManager manager(options(opened));
    manager.open(QStringLiteral("/nowhere/My Files/a;b #1?.txt"));
    manager.open(QStringLiteral("relative/x"));
    // The handler runs inside open(), so no wait is needed; the single entry also shows that the
    // relative path was dropped.
    ASSERT_EQ(opened.size(), 1);
    // In URL text, # and ? would begin a fragment and a query; converting back to a local path
    // shows that they stayed part of the file name.
    EXPECT_EQ(opened.at(0).toLocalFile(), QStringLiteral("/nowhere/My Files/a;b #1?.txt"));
}

}  // namespace
}  // namespace sorvi::platform

#include "DesktopFileManagerTest.moc"
