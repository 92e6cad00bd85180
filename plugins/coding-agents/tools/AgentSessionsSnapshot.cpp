// sorvi-agent-sessions-snapshot: renders the session viewer sheet over sample sessions in one state.
//   sorvi-agent-sessions-snapshot --out FILE.png --state sessions|detail|confirming|result
//                                 [--language chinese|english] [--theme light|dark] [--width N] [--height N]
// The sessions, their titles and messages are samples in memory; nothing is read or moved.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "core/scan-model/AppLocalization.h"
#include "plugins/coding-agents/CodingAgentSessionsModel.h"
#include "plugins/coding-agents/tools/AgentSessionsSamples.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_CodingAgentsPlugin)

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "sorvi-agent-sessions-snapshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sorvi::codingagentsfeature;
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Sheet state."), QStringLiteral("state"),
                                   QStringLiteral("sessions"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("chinese or english."),
                                      QStringLiteral("language"), QStringLiteral("english"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"),
                                   QStringLiteral("light"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n"), QStringLiteral("1080"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n"), QStringLiteral("760"));
    parser.addOptions({out, state, language, theme, width, height});
    parser.process(app);
    if (!parser.isSet(out)) return fail(QStringLiteral("--out is required"));
    const QString shown = parser.value(state);
    const bool english = parser.value(language) == QLatin1String("english");

    sorvi::kit::KitServices services({nullptr, {}, sorvi::kit::KitServices::FollowDesktop::No});
    const auto preference = english ? sorvi::scan::AppLanguagePreference::English : sorvi::scan::AppLanguagePreference::Chinese;
    sorvi::scan::AppLocalization::setStandardSources(
        {[preference] { return preference; }, [] { return std::vector<std::string>{}; }});

    const Date scannedAt = std::chrono::system_clock::now();
    CodingAgentSessionsModel model(samples::sessionsEntry(scannedAt), "Claude Code", 30, scannedAt,
                                   samples::sessionsTrash(), samples::sessionsReaders());

    QQmlEngine engine;
    sorvi::kit::KitServices::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Sorvi.Kit\nimport Sorvi.CodingAgents\n"
                                        "Rectangle {\n"
                                        "  required property string language\n"
                                        "  required property bool dark\n"
                                        "  required property CodingAgentSessionsModel sessions\n"
                                        "  property alias sheet: sheet\n"
                                        "  color: Theme.canvas\n"
                                        "  Component.onCompleted: { Localization.preference = language; Theme.dark = dark }\n"
                                        "  AgentSessionsSheet { id: sheet; anchors.fill: parent; model: parent.sessions }\n"
                                        "}\n"),
                      QUrl(QStringLiteral("snapshot.qml")));
    if (component.isError()) return fail(component.errorString());
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("language"), parser.value(language)},
         {QStringLiteral("dark"), parser.value(theme) == QLatin1String("dark")},
         {QStringLiteral("sessions"), QVariant::fromValue<QObject*>(&model)}}));
    if (!object) return fail(component.errorString());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item == nullptr) return fail(QStringLiteral("the sheet is not an item"));

    QQuickWindow window;
    item->setParentItem(window.contentItem());
    const int w = parser.value(width).toInt();
    const int h = parser.value(height).toInt();
    window.resize(w, h);
    item->setSize(QSizeF(w, h));
    window.show();

    QTimer::singleShot(200, &app, [&] {
        if (shown == QLatin1String("detail")) {
            model.setFilter(SessionFilter::Older);
            model.setSelectedID("/h/.claude/projects/old-notes");
            model.setMarked({"/h/.claude/projects/spike"});
        } else if (shown == QLatin1String("confirming")) {
            model.setMarked({"/h/.claude/projects/spike", "/h/.claude/projects/busy", "/h/.claude/projects/release"});
            QObject* sheet = object->property("sheet").value<QObject*>();
            if (sheet != nullptr) sheet->setProperty("confirming", true);
        } else if (shown == QLatin1String("result")) {
            model.setMarked({"/h/.claude/projects/spike", "/h/.claude/projects/busy", "/h/.claude/projects/release"});
            model.trashMarked();
        }
    });
    int status = 0;
    QTimer::singleShot(900, &app, [&] {
        const QImage image = window.grabWindow();
        if (image.isNull() || !image.save(parser.value(out))) status = fail(QStringLiteral("cannot write ") + parser.value(out));
        app.quit();
    });
    app.exec();
    return status;
}
