// sorvi-agent-sessions-snapshot: renders the session viewer sheet over sample sessions in one state.
//   sorvi-agent-sessions-snapshot --out FILE.png --state sessions|detail|confirming|result
//                                 [--language chinese|english] [--theme light|dark] [--width N] [--height N]
// The sessions, their titles and messages are samples in memory; nothing is read or moved.
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>

#include "core/scan-model/AppLocalization.h"
#include "plugins/coding-agents/CodingAgentSessionsModel.h"
#include "plugins/coding-agents/tools/AgentSessionsSamples.h"
#include "ui-kit/tools/PageSnapshot.h"

// A statically linked QML module has to be imported by name, or the linker may drop it and "import
// Sorvi.CodingAgents" below finds nothing.
Q_IMPORT_QML_PLUGIN(Sorvi_CodingAgentsPlugin)

// The tool's main, run by the program sorvi-snapshot when started as sorvi-agent-sessions-snapshot.
int runAgentSessionsSnapshot(int argc, char** argv) {
    using namespace sorvi::codingagentsfeature;
    QGuiApplication app(argc, argv);
    sorvi::kit::PageSnapshot snapshot(app, "sorvi-agent-sessions-snapshot", QStringLiteral("sessions"), {}, QSize(1080, 760));
    const auto preference =
        snapshot.english() ? sorvi::scan::AppLanguagePreference::English : sorvi::scan::AppLanguagePreference::Chinese;
    // Set before the model and the page exist, so that texts resolved while they are built are
    // already in the chosen language.
    sorvi::scan::AppLocalization::setStandardSources(
        {[preference] { return preference; }, [] { return std::vector<std::string>{}; }});

    // One instant serves the entry and the model, so the sample ages are exact whole days to both.
    const Date scannedAt = std::chrono::system_clock::now();
    CodingAgentSessionsModel model(samples::sessionsEntry(scannedAt), "Claude Code", 30, scannedAt,
                                   samples::sessionsTrash(), samples::sessionsReaders());
    // The wrapper hands the model to the sheet and exposes the sheet through an alias, which the
    // confirming state below needs to reach it from C++.
    QQuickItem* page = snapshot.load(QByteArrayLiteral("import QtQuick\nimport Sorvi.CodingAgents\n"
                                                       "Item {\n"
                                                       "  required property CodingAgentSessionsModel sessions\n"
                                                       "  property alias sheet: sheet\n"
                                                       "  AgentSessionsSheet { id: sheet; anchors.fill: parent; model: parent.sessions }\n"
                                                       "}\n"),
                                     {{QStringLiteral("sessions"), QVariant::fromValue<QObject*>(&model)}});
    if (page == nullptr) return 1;
    // Runs after the page has loaded. The state "sessions" matches no branch and leaves the sheet
    // as it opened.
    snapshot.after(200, [&snapshot, &model, page] {
        if (snapshot.isState("detail")) {
            model.setFilter(SessionFilter::Older);
            // Ids are member paths without their extension. This session is the one whose readers
            // return an empty summary and an empty page.
            model.setSelectedID("/h/.claude/projects/old-notes");
            model.setMarked({"/h/.claude/projects/spike"});
        } else if (snapshot.isState("confirming")) {
            model.setMarked({"/h/.claude/projects/spike", "/h/.claude/projects/busy", "/h/.claude/projects/release"});
            QObject* sheet = page->property("sheet").value<QObject*>();
            if (sheet != nullptr) sheet->setProperty("confirming", true);
        } else if (snapshot.isState("result")) {
            // The sample trash moves spike and release but skips busy, so the result shows both
            // outcomes.
            model.setMarked({"/h/.claude/projects/spike", "/h/.claude/projects/busy", "/h/.claude/projects/release"});
            model.trashMarked();
        }
    });
    // Has to be longer than the 200 above, or the picture would miss the state set there.
    return snapshot.render(900);
}
