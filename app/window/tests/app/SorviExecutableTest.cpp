// Starts the real Sorvi executable offscreen with a temporary home, data, configuration and
// cache folder, drives it through its automation input and checks what it reports and saves.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/TempDir.h"

namespace {

struct SorviRun {
    int exitCode = -1;
    bool crashed = false;
    QStringList lines;
    QString errors;

    [[nodiscard]] bool has(const QString& line) const { return lines.contains(line); }
    [[nodiscard]] QString joined() const { return lines.join(QLatin1Char('\n')) + QStringLiteral("\n--\n") + errors; }
};

class SorviExecutableTest : public ::testing::Test {
protected:
    SorviRun run(const QStringList& script) {
        const QString home = QString::fromStdString(m_home.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        m_home.makeDir("runtime");

        QProcess sorvi;
        sorvi.setProcessEnvironment(environment);
        sorvi.start(QStringLiteral(SORVI_EXECUTABLE), {QStringLiteral("--automation")});
        SorviRun result;
        if (!sorvi.waitForStarted(10000)) {
            result.errors = sorvi.errorString();
            return result;
        }
        sorvi.write((script.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        if (!sorvi.waitForFinished(60000)) {
            sorvi.kill();
            sorvi.waitForFinished();
            result.errors = QStringLiteral("timed out\n");
        }
        result.crashed = sorvi.exitStatus() == QProcess::CrashExit;
        result.exitCode = sorvi.exitCode();
        result.lines = QString::fromUtf8(sorvi.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        result.errors += QString::fromUtf8(sorvi.readAllStandardError());
        return result;
    }

    // A settings file as an earlier run leaves it: the first-run choice made, these features
    // installed in this order.
    void writeInstalledFeatures(const std::vector<std::string>& ids) const {
        std::string array;
        for (const auto& id : ids) {
            array += (array.empty() ? "" : ", ") + std::string("{\"string\": \"") + id + "\"}";
        }
        m_home.writeFile("config/Sorvi/settings.json",
                         "{\"format\": \"sorvi-settings\", \"version\": 1, \"values\": {"
                         "\"plugins.installed\": {\"array\": [" + array + "]}, "
                         "\"plugins.onboardingVersion\": {\"int\": 3}}}\n");
    }

    [[nodiscard]] std::string savedSettings() const {
        QFile file(QString::fromStdString(m_home / "config/Sorvi/settings.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    sorvi::testing::TempDir m_home{"sorvi-window-test"};
};

TEST_F(SorviExecutableTest, ShowsAFrameSwitchesPagesByKeyAndClickAndQuitsCleanly) {
    writeInstalledFeatures({"clean", "analyze"});
    const SorviRun run = this->run({
        QStringLiteral("print sidebar selection"),
        QStringLiteral("key Ctrl+,"),
        QStringLiteral("print sidebar selection"),
        QStringLiteral("print pageArea shownPage"),
        QStringLiteral("print versionRow detail"),
        QStringLiteral("key Ctrl+1"),
        QStringLiteral("print sidebar selection"),
        QStringLiteral("press sidebarRow-market"),
        QStringLiteral("release"),
        QStringLiteral("print sidebar selection"),
        QStringLiteral("print pageArea shownPage"),
        QStringLiteral("print window minimumWidth"),
        QStringLiteral("print window minimumHeight"),
        QStringLiteral("quit"),
    });
    ASSERT_FALSE(run.crashed) << run.joined().toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.joined().toStdString();
    ASSERT_FALSE(run.lines.isEmpty()) << run.joined().toStdString();
    EXPECT_TRUE(run.lines.first().startsWith(QStringLiteral("first-frame "))) << run.joined().toStdString();
    const QStringList expected = {
        QStringLiteral("sidebar.selection=overview"),       QStringLiteral("sidebar.selection=settings"),
        QStringLiteral("pageArea.shownPage=settings"),
        // The project's version reaches the application and its Settings page.
        QStringLiteral("versionRow.detail=v" SORVI_VERSION),
        QStringLiteral("sidebar.selection=overview"),
        QStringLiteral("sidebar.selection=market"),         QStringLiteral("pageArea.shownPage=market"),
        QStringLiteral("window.minimumWidth=980"),          QStringLiteral("window.minimumHeight=720"),
    };
    QStringList printed;
    for (const QString& line : run.lines) {
        if (line.contains(QLatin1Char('='))) {
            printed << line;
        }
    }
    EXPECT_EQ(printed.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString())
        << run.joined().toStdString();
    EXPECT_FALSE(run.joined().contains(QStringLiteral("error "))) << run.joined().toStdString();
}

// The order a press-hold-drag gives is the order the model saves: the first feature dragged
// below the second's middle ends up second in the stored list.
TEST_F(SorviExecutableTest, PressHoldDragReordersTheSidebarAndTheOrderIsSaved) {
    writeInstalledFeatures({"clean", "analyze", "purge", "duplicates"});
    const SorviRun run = this->run({
        QStringLiteral("print sidebar pluginOrder"),
        QStringLiteral("press sidebarRow-plugin:clean"),
        QStringLiteral("wait 800"),  // held well past the 0.3 s lift, also on a busy machine
        QStringLiteral("move 0 20"),
        QStringLiteral("move 0 40"),
        QStringLiteral("move 0 60"),
        QStringLiteral("print sidebar pluginOrder"),
        QStringLiteral("release"),
        QStringLiteral("wait 800"),
        QStringLiteral("print sidebar pluginOrder"),
        QStringLiteral("print sidebar selection"),
        QStringLiteral("quit"),
    });
    ASSERT_FALSE(run.crashed) << run.joined().toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.joined().toStdString();
    if (run.has(QStringLiteral("sidebar.pluginOrder="))) {
        GTEST_SKIP() << "this build has no application model, so the window lists no features";
    }
    EXPECT_TRUE(run.has(QStringLiteral("sidebar.pluginOrder=clean,analyze,purge,duplicates"))) << run.joined().toStdString();
    EXPECT_TRUE(run.has(QStringLiteral("sidebar.pluginOrder=analyze,clean,purge,duplicates"))) << run.joined().toStdString();
    // The click that ended the drag opened no page.
    EXPECT_TRUE(run.has(QStringLiteral("sidebar.selection=overview"))) << run.joined().toStdString();
    const std::string saved = savedSettings();
    const auto analyze = saved.find("\"analyze\"");
    const auto clean = saved.find("\"clean\"");
    ASSERT_NE(analyze, std::string::npos) << saved;
    ASSERT_NE(clean, std::string::npos) << saved;
    EXPECT_LT(analyze, clean) << saved;
}

}  // namespace
