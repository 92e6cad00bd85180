// sorvi-editor-chats-snapshot: renders the editor chats sheet over the sample database in one state.
//   sorvi-editor-chats-snapshot --out FILE.png
//       --state loading|measuring|selection|confirming|deleting|outcome|unfinished|failure
//       [--language chinese|english] [--theme light|dark] [--width N] [--height N]
// The conversations, sizes and messages are samples in memory; nothing is read or deleted. The
// size cache and the resume record go to a temporary folder removed on exit.
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "core/scan-model/AppLocalization.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/editor-chats/CursorChatsModel.h"
#include "plugins/editor-chats/testing/SampleChats.h"
#include "ui-kit/qml/KitServices.h"

// Q_IMPORT_QML_PLUGIN pulls a statically linked QML module into the program. Without these two
// lines the `import Sorvi.Kit` and `import Sorvi.EditorChats` of the QML text below could not be
// resolved.
Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_EditorChatsPlugin)

namespace {

using sorvi::editorchats::CursorChatsModel;
using sorvi::editorchats::samples::SampleChatsDatabase;

// Returns 1 so that a caller can end the tool with `return fail(...)`, or keep the value as the
// exit status when it still has to clean up, as the picture step does.
int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-editor-chats-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

// The tool's main, run by the program sorvi-snapshot when started as sorvi-editor-chats-snapshot.
int runEditorChatsSnapshot(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Sheet state."), QStringLiteral("state"),
                                   QStringLiteral("selection"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."),
                                      QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"),
                                   QStringLiteral("light"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1080"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("760"));
    parser.addOptions({out, state, language, theme, width, height});
    // process() ends the program by itself on an unknown option, so the checks below deal only
    // with options that parsed.
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const QString shown = parser.value(state);
    const QStringList states{QStringLiteral("loading"), QStringLiteral("measuring"), QStringLiteral("selection"),
                             QStringLiteral("confirming"), QStringLiteral("deleting"), QStringLiteral("outcome"),
                             QStringLiteral("unfinished"), QStringLiteral("failure")};
    if (!states.contains(shown)) return fail(QStringLiteral("no such state: ") + shown);
    const bool english = parser.value(language) == QLatin1String("english");

    // The services get no settings store and do not follow the desktop, so language and theme come
    // from the options and a picture does not depend on the machine's theme.
    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    const auto preference = english ? sorvi::scan::AppLanguagePreference::English : sorvi::scan::AppLanguagePreference::Chinese;
    sorvi::scan::AppLocalization::setStandardSources(
        {[preference] { return preference; }, [] { return std::vector<std::string>{}; }});

    QTemporaryDir storage;
    if (!storage.isValid()) return fail(QStringLiteral("no temporary folder"));
    const std::string folder = storage.path().toStdString();
    auto db = std::make_shared<SampleChatsDatabase>(std::chrono::system_clock::now(), QDir::homePath().toStdString());
    const std::vector<std::string> ids = db->ids();
    // The holds and the failure are set before the model exists, because the sheet starts loading
    // as soon as it is shown. A hold set later could miss a read that has already gone through.
    if (shown == QLatin1String("loading")) db->holdOverview(true);
    if (shown == QLatin1String("measuring")) db->holdSizesAt(0.43);
    if (shown == QLatin1String("failure")) db->failOverview = true;
    if (shown == QLatin1String("deleting")) db->holdDeletion(true);
    if (shown == QLatin1String("unfinished")) {
        db->cursorRunning = true;
        // The record must lie in the folder handed to db->inputs() and carry the name derived from
        // the database path, or the model would not find it. The stream is a temporary, so the
        // file is flushed and closed at the end of this statement, before the model is made. It
        // holds three groups with four ids, since gone3 lists two.
        std::ofstream(folder + "/" + sorvi::editorchats::unfinishedFileName(db->database()))
            << R"({"databasePath":")" << db->database()
            << R"(","groups":{"gone1":["gone1"],"gone2":["gone2"],"gone3":["gone3","gone3-sub"]}})";
    }
    sorvi::pluginkit::PluginMetadata metadata;
    metadata.id = "codingAgents";
    sorvi::pluginkit::FakePluginContext fake(metadata, folder);
    // Declared before the engine and the QML object, so it is destroyed after them and the sheet
    // never holds a pointer to a dead model.
    CursorChatsModel model(db->inputs(folder), fake.context());

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Sorvi.Kit\nimport Sorvi.EditorChats\n"
                                        "Rectangle {\n"
                                        "  required property string language\n"
                                        "  required property bool dark\n"
                                        "  required property CursorChatsModel chats\n"
                                        "  property alias sheet: sheet\n"
                                        "  color: Theme.canvas\n"
                                        "  Component.onCompleted: { Localization.preference = language; Theme.dark = dark }\n"
                                        "  CursorChatsView { id: sheet; anchors.fill: parent; model: parent.chats }\n"
                                        "}\n"),
                      QUrl(QStringLiteral("snapshot.qml")));
    if (component.isError()) return fail(component.errorString());
    // The root's three properties are required, so creation fails unless each is given a value
    // here. Setting them afterwards would be too late.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("language"), parser.value(language)},
         {QStringLiteral("dark"), parser.value(theme) == QLatin1String("dark")},
         {QStringLiteral("chats"), QVariant::fromValue<QObject*>(&model)}}));
    if (!object) return fail(component.errorString());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item == nullptr) return fail(QStringLiteral("the sheet is not an item"));
    QObject* sheet = object->property("sheet").value<QObject*>();

    QQuickWindow window;
    // This sets only the visual parent; the item still belongs to `object`. The window is declared
    // later and so goes first, which detaches the item before it is deleted.
    item->setParentItem(window.contentItem());
    const int w = parser.value(width).toInt();
    const int h = parser.value(height).toInt();
    window.resize(w, h);
    item->setSize(QSizeF(w, h));
    window.show();

    // The sheet loads the model when it is shown; the state is set up once the list is read.
    const bool marks = shown == QLatin1String("selection") || shown == QLatin1String("confirming") ||
                       shown == QLatin1String("deleting") || shown == QLatin1String("outcome");
    // The timer fires only once app.exec() runs, and the 400 ms give the list time to arrive.
    // Capturing by reference works because exec() returns before these locals end. The loading,
    // measuring, unfinished and failure states need no marks and leave at once.
    QTimer::singleShot(400, &app, [&] {
        if (!marks) return;
        model.setSelectedID(ids.at(0));
        model.setMarked({ids.at(0), ids.at(3)});
        if (shown == QLatin1String("confirming") && sheet != nullptr) sheet->setProperty("confirmingDeletion", true);
        // The returned future is dropped because the sheet itself shows the progress. For
        // "outcome" no hold was set, so the deletion can run to its end; for "deleting" it waits
        // at the hold and is moved on by the steps below.
        if (shown == QLatin1String("deleting") || shown == QLatin1String("outcome")) (void)model.deleteMarked();
        if (shown == QLatin1String("deleting")) {
            // Through the deletion into the check of the database.
            for (int i = 0; i < 3; ++i) db->advance();
        }
    });
    int status = 0;
    // Taken 1100 ms after the marks were set, so the sheet can settle in the wanted state first. A
    // picture that can't be taken or saved only sets `status`; the holds are still released and
    // the loop still quits.
    QTimer::singleShot(1500, &app, [&] {
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        // Let a held read or deletion end so the model's workers finish before it goes.
        db->holdOverview(false);
        db->holdSizesAt(std::nullopt);
        db->holdDeletion(false);
        app.quit();
    });
    app.exec();
    (void)sorvi::pluginkit::waitForBackgroundWork(10000);
    // The exit code is `status`, not what exec() returned, so a picture that was not written is
    // reported to the calling script.
    return status;
}
