// Runs the Coding Agents Qt Quick Test cases: the session viewer sheet over sample sessions in
// memory (nothing is read or moved), in English.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <chrono>
#include <memory>

#include "core/scan-model/AppLocalization.h"
#include "plugins/coding-agents/CodingAgentSessionsModel.h"
#include "plugins/coding-agents/tools/AgentSessionsSamples.h"
#include "ui-kit/qml/KitServices.h"

Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)
Q_IMPORT_QML_PLUGIN(Sorvi_CodingAgentsPlugin)

// Makes a fresh session viewer model per test case and counts the moves it asks for.
class SessionsTestSupport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Owned by this object (a parent keeps QML from collecting it).
    Q_INVOKABLE QObject* newSessions() {
        using namespace sorvi::codingagentsfeature;
        const Date scannedAt = std::chrono::system_clock::now();
        auto trash = samples::sessionsTrash();
        return new CodingAgentSessionsModel(
            samples::sessionsEntry(scannedAt), "Claude Code", 30, scannedAt,
            [this, trash](std::set<std::string> paths) {
                ++m_moves;
                return trash(std::move(paths));
            },
            samples::sessionsReaders(), this);
    }
    Q_INVOKABLE int moves() const { return m_moves; }

private:
    int m_moves = 0;
};

class CodingAgentsQuickTestSetup : public QObject {
    Q_OBJECT

public:
    CodingAgentsQuickTestSetup() {
        m_services = std::make_unique<sorvi::kit::KitServices>(
            sorvi::kit::KitServices::Options{nullptr, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No});
        sorvi::scan::AppLocalization::setStandardSources(
            {[] { return sorvi::scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{"en-US"}; }});
    }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("sessionsSupport"), &m_support);
    }

private:
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    SessionsTestSupport m_support;
};

QUICK_TEST_MAIN_WITH_SETUP(SorviCodingAgents, CodingAgentsQuickTestSetup)

#include "CodingAgentsQuickTestMain.moc"
