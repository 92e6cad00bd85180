// Compiles every QML file the application carries and, following their imports, every QML file
// of the installed Qt modules they reach, so a module that the set-up does not install fails
// here and not when a person first opens the view that needs it. A module's plugin can load
// QML of its own implementation module from C++ (QtQuick.Dialogs builds its file chooser from
// QtQuick.Dialogs.quickimpl), so the implementation modules inside an imported module's
// folder are followed too.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <deque>

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_OverviewPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_MarketPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_SmartCleanPlugin)

namespace {

// The modules a QML document imports by name ("import QtQuick.Controls 2.15 as C" gives
// "QtQuick.Controls"); folder imports ("import \".\"") are part of the document's own module.
QStringList importedModules(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression importLine(QStringLiteral(R"(^\s*import\s+([A-Za-z_][A-Za-z0-9_.]*))"),
                                               QRegularExpression::MultilineOption);
    QStringList modules;
    auto matches = importLine.globalMatch(QString::fromUtf8(file.readAll()));
    while (matches.hasNext()) modules << matches.next().captured(1);
    return modules;
}

class ModuleWalk {
public:
    explicit ModuleWalk(QQmlEngine& engine) : m_engine(engine) {}

    void addDocument(const QString& path, const QString& importedBy) {
        if (m_seenDocuments.contains(path)) return;
        m_seenDocuments.insert(path);
        m_documents.push_back({path, importedBy});
    }

    // Compiles each document once, then reaches the modules it imports.
    void run() {
        while (!m_documents.empty()) {
            const auto [path, importedBy] = m_documents.front();
            m_documents.pop_front();
            const QUrl url = path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
            // A singleton cannot be built as a component; its imports are still followed.
            if (!isSingleton(path)) {
                QQmlComponent component(&m_engine, url, QQmlComponent::PreferSynchronous);
                if (component.isError()) {
                    m_problems << path + QStringLiteral(" (reached from ") + importedBy + QStringLiteral("): ") +
                                      component.errorString();
                }
            }
            for (const QString& module : importedModules(path)) reachModule(module);
            ++m_compiled;
        }
    }

    [[nodiscard]] const QStringList& problems() const { return m_problems; }
    [[nodiscard]] int compiled() const { return m_compiled; }
    [[nodiscard]] const QSet<QString>& modules() const { return m_seenModules; }

private:
    struct Document {
        QString path;
        QString importedBy;
    };

    [[nodiscard]] static bool isSingleton(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("pragma Singleton");
    }

    // The folder of an installed module, or empty when no import path holds a qmldir for it.
    // Modules of the application itself live in its resources.
    [[nodiscard]] QString moduleFolder(const QString& module) const {
        const QString relative = QString(module).replace(QLatin1Char('.'), QLatin1Char('/'));
        for (QString base : m_engine.importPathList()) {
            if (base.startsWith(QStringLiteral("qrc:"))) base = base.mid(3);
            // Qt's own copies of its qmldir files in resources name no QML files; the installed
            // folder does.
            if (base.startsWith(QLatin1Char(':')) && base != QStringLiteral(":/qt/qml")) continue;
            const QString folder = base + QLatin1Char('/') + relative;
            if (QFile::exists(folder + QStringLiteral("/qmldir"))) return folder;
        }
        return {};
    }

    void reachModule(const QString& module) {
        if (m_seenModules.contains(module)) return;
        m_seenModules.insert(module);
        const QString folder = moduleFolder(module);
        // A module without a qmldir is either built into Qt's libraries or missing; the
        // importing document's compilation above tells the two apart.
        if (folder.isEmpty()) return;
        if (folder.startsWith(QLatin1Char(':'))) return;  // one of ours: its documents are all listed already
        readQmldir(folder, module);
        // The implementation modules the module's plugin loads by itself.
        for (const QFileInfo& inner : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (inner.fileName().endsWith(QStringLiteral("impl")) && QFile::exists(inner.filePath() + QStringLiteral("/qmldir"))) {
                reachModule(module + QLatin1Char('.') + inner.fileName());
            }
        }
    }

    // The module's QML types ("Name 6.0 File.qml"); files behind a file selector ("+Material/")
    // belong to styles the application does not use.
    void readQmldir(const QString& folder, const QString& module) {
        QFile qmldir(folder + QStringLiteral("/qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly)) {
            m_problems << QStringLiteral("cannot read the qmldir of ") + module;
            return;
        }
        for (const QString& line : QString::fromUtf8(qmldir.readAll()).split(QLatin1Char('\n'))) {
            const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty()) continue;
            const QString& last = words.last();
            if (last.endsWith(QStringLiteral(".qml")) && !last.contains(QLatin1Char('+'))) {
                addDocument(QDir::cleanPath(folder + QLatin1Char('/') + last), module);
            }
        }
    }

    QQmlEngine& m_engine;
    std::deque<Document> m_documents;
    QSet<QString> m_seenDocuments;
    QSet<QString> m_seenModules;
    QStringList m_problems;
    int m_compiled = 0;
};

TEST(QmlModulesTest, EveryApplicationDocumentAndEveryModuleItReachesIsInstalledAndCompiles) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // Nothing compiled from QML is kept in the cache folder of whoever runs the tests.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    int argc = 1;
    char name[] = "SorviWindowQmlModules_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // The application's own start-up: the controls drawn on the Basic style.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlEngine engine;
    // Where the application's own modules lie, as the application's engine is told.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    ModuleWalk walk(engine);
    // The main window first, as the application loads it: Qt resolves the controls' modules
    // (which import each other) in the order the first document asks for them.
    walk.addDocument(QStringLiteral(":/qt/qml/Sorvi/Window/MainWindow.qml"), QStringLiteral("the application"));
    QDirIterator documents(QStringLiteral(":/qt/qml/Sorvi"), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
    int ours = 0;
    while (documents.hasNext()) {
        walk.addDocument(documents.next(), QStringLiteral("the application"));
        ++ours;
    }
    // Every page module of the application is in this build.
    for (const char* page : {":/qt/qml/Sorvi/Window/MainWindow.qml", ":/qt/qml/Sorvi/Overview/OverviewPage.qml",
                             ":/qt/qml/Sorvi/Settings/SettingsPage.qml", ":/qt/qml/Sorvi/Market/MarketPage.qml",
                             ":/qt/qml/Sorvi/SmartClean/CleanView.qml"}) {
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(page))) << page;
    }
    walk.run();
    EXPECT_GT(ours, 100);
    EXPECT_GT(walk.compiled(), ours);
    // The walk reached into the controls' style and its implementation module.
    EXPECT_TRUE(walk.modules().contains(QStringLiteral("QtQuick.Controls.Basic.impl")));
    EXPECT_TRUE(walk.problems().isEmpty()) << walk.problems().join(QLatin1Char('\n')).toStdString();
}

// No document of the application makes the address of a local file for the QML engine: the
// engine resolves such an address through its file selectors, which look beside the file on the
// window's thread, and a file on a share that stopped answering then holds the window. Pictures
// a person's files hold go through the application's image providers, which read off that
// thread, and files are opened by the desktop's file manager (ReviewActions). Only the
// application's own files (the copy of the window's background) are given as addresses.
TEST(QmlModulesTest, NoApplicationDocumentGivesTheEngineALocalFilesAddress) {
    QDirIterator documents(QStringLiteral(":/qt/qml/Sorvi"), {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                           QDirIterator::Subdirectories);
    int read = 0;
    while (documents.hasNext()) {
        QFile document(documents.next());
        ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << document.fileName().toStdString();
        ++read;
        const QStringList lines = QString::fromUtf8(document.readAll()).split(QLatin1Char('\n'));
        for (qsizetype line = 0; line < lines.size(); ++line) {
            const QString& text = lines[line];
            if (text.trimmed().startsWith(QStringLiteral("//"))) continue;
            EXPECT_FALSE(text.contains(QStringLiteral("\"file://")) || text.contains(QStringLiteral("'file://")))
                << document.fileName().toStdString() << ":" << line + 1 << ": " << text.trimmed().toStdString();
        }
    }
    EXPECT_GT(read, 100);
}

}  // namespace
