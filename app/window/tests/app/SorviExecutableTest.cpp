// Starts the real Sorvi executable offscreen with a temporary home, data, configuration and
// cache folder, drives it through its automation input and checks what it reports and saves.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/BuildPath.h"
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
    SorviRun run(const QStringList& script, int timeoutMs = 60000) {
        const QString home = QString::fromStdString(m_home.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        // The stress script runs the window on a real X server (Xvfb) when asked to.
        if (qEnvironmentVariableIsEmpty("SORVI_STRESS_ON_DISPLAY")) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        }
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        m_home.makeDir("runtime");
        // A runtime folder others can read is one Qt warns about.
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcess sorvi;
        sorvi.setProcessEnvironment(environment);
        sorvi.start(QString::fromStdString(sorvi::testing::buildPath(SORVI_EXECUTABLE)), {QStringLiteral("--automation")});
        SorviRun result;
        if (!sorvi.waitForStarted(60000)) {
            result.errors = sorvi.errorString();
            return result;
        }
        sorvi.write((script.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        if (!sorvi.waitForFinished(timeoutMs)) {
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

// The lines the window printed for `print` commands, in order.
QStringList printedValues(const SorviRun& run) {
    QStringList printed;
    for (const QString& line : run.lines) {
        if (line.contains(QLatin1Char('=')) && !line.startsWith(QStringLiteral("frames="))) printed << line;
    }
    return printed;
}

// The language chosen in Settings reaches the overview built afterwards and the names of the
// features in the sidebar (and the View menu, which shares their list) at once; the window
// survives resizing around it.
TEST_F(SorviExecutableTest, ALanguageChangeInSettingsReachesTheOverviewAndTheSidebarNames) {
    writeInstalledFeatures({"clean"});
    const SorviRun run = this->run({
        QStringLiteral("print sidebarRow-plugin:clean title"),
        QStringLiteral("key Ctrl+,"),
        QStringLiteral("wait 300"),
        QStringLiteral("set Localization preference chinese"),
        QStringLiteral("wait 300"),
        QStringLiteral("print sidebarRow-plugin:clean title"),
        QStringLiteral("key Ctrl+1"),
        QStringLiteral("wait 4000"),
        QStringLiteral("resize 2560 1440"),
        QStringLiteral("wait 300"),
        QStringLiteral("resize 980 720"),
        QStringLiteral("wait 300"),
        QStringLiteral("key Ctrl+,"),
        QStringLiteral("set Localization preference english"),
        QStringLiteral("wait 300"),
        QStringLiteral("key Ctrl+1"),
        QStringLiteral("wait 1500"),
        QStringLiteral("resize 1180 780"),
        QStringLiteral("wait 300"),
        QStringLiteral("print pageArea shownPage"),
        QStringLiteral("print overviewPage title"),
        QStringLiteral("print sidebarRow-plugin:clean title"),
        QStringLiteral("quit"),
    });
    ASSERT_FALSE(run.crashed) << run.joined().toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.joined().toStdString();
    const QStringList expected = {
        QStringLiteral("sidebarRow-plugin:clean.title=Smart Clean"),
        QStringLiteral("sidebarRow-plugin:clean.title=智能清理"),
        QStringLiteral("pageArea.shownPage=overview"),
        QStringLiteral("overviewPage.title=Overview"),
        QStringLiteral("sidebarRow-plugin:clean.title=Smart Clean"),
    };
    EXPECT_EQ(printedValues(run).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString())
        << run.joined().toStdString();
}

// A settings folder that refuses every write (its lock is a folder, which refuses root as well):
// a language or a theme chosen in Settings is not taken, since the next start would not show it,
// and the window's alert names the setting and says what the person can do about the store's
// cause, in the language the window shows, never the step that failed.
TEST_F(SorviExecutableTest, ALanguageOrThemeTheStoreRefusesIsToldWithItsCause) {
    const auto refuse = [this](const QString& language) {
        return this->run({
            QStringLiteral("key Ctrl+,"),
            QStringLiteral("wait 500"),
            QStringLiteral("set Localization preference ") + language,
            QStringLiteral("wait 500"),
            QStringLiteral("print alertDialog message"),
            QStringLiteral("print Localization preference"),
            QStringLiteral("click alertOk"),
            QStringLiteral("wait 500"),
            QStringLiteral("set Theme theme ink"),
            QStringLiteral("wait 500"),
            QStringLiteral("print alertDialog message"),
            QStringLiteral("print Theme theme"),
            QStringLiteral("quit"),
        });
    };
    struct Told {
        QString language;
        QString theme;
        QString cause;
        QString preference;
    };
    const auto check = [](const SorviRun& run, const Told& told) {
        ASSERT_FALSE(run.crashed) << run.joined().toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.joined().toStdString();
        const QStringList printed = printedValues(run);
        ASSERT_EQ(printed.size(), 4) << run.joined().toStdString();
        EXPECT_EQ(printed[0], QStringLiteral("alertDialog.message=") + told.language + told.cause);
        EXPECT_EQ(printed[1], QStringLiteral("Localization.preference=") + told.preference) << "the stored language stays";
        EXPECT_EQ(printed[2], QStringLiteral("alertDialog.message=") + told.theme + told.cause);
        EXPECT_EQ(printed[3].toStdString(), "Theme.theme=warm") << "the stored theme stays";
        for (const QString& step : {QStringLiteral("lock file"), QStringLiteral("锁文件"), QStringLiteral("open ")}) {
            EXPECT_FALSE(printed[0].contains(step) || printed[2].contains(step)) << step.toStdString();
        }
    };

    writeInstalledFeatures({"clean"});
    m_home.makeDir("config/Sorvi/settings.json.lock");
    check(refuse(QStringLiteral("chinese")),
          {QStringLiteral("The language could not be saved: "), QStringLiteral("The theme could not be saved: "),
           QStringLiteral("~/config/Sorvi/settings.json.lock is a folder where a file belongs"), QStringLiteral("system")});

    // A window in Chinese tells it in Chinese.
    m_home.writeFile("config/Sorvi/settings.json",
                     "{\"format\": \"sorvi-settings\", \"version\": 1, \"values\": {"
                     "\"plugins.installed\": {\"array\": [{\"string\": \"clean\"}]}, "
                     "\"plugins.onboardingVersion\": {\"int\": 3}, "
                     "\"sorvi.language.preference\": {\"string\": \"chinese\"}}}\n");
    check(refuse(QStringLiteral("english")),
          {QStringLiteral("无法保存所选语言："), QStringLiteral("无法保存所选主题："),
           QStringLiteral("~/config/Sorvi/settings.json.lock 是文件夹，这里应是文件"), QStringLiteral("chinese")});
}

// A seeded random walk through the window as a restless person would take it: pages by the
// sidebar and by shortcut, Settings by Ctrl+, the sheets opened and closed, the language and
// theme switched and the window resized between its minimum size and 2560 x 1440, with the live
// overview running. It runs SORVI_STRESS_SECONDS (60 by default) and must end with no crash and
// no sanitizer report; scripts/stress-window.sh runs it longer on an AddressSanitizer build.
TEST_F(SorviExecutableTest, SurvivesARandomWalkOfPagesSheetsLanguagesAndSizes) {
    writeInstalledFeatures({"clean"});
    const int seconds = qEnvironmentVariableIsEmpty("SORVI_STRESS_SECONDS") ? 60 : qEnvironmentVariableIntValue("SORVI_STRESS_SECONDS");
    const quint32 seed = qEnvironmentVariableIsEmpty("SORVI_STRESS_SEED") ? 20261214u
                                                                            : static_cast<quint32>(qEnvironmentVariableIntValue("SORVI_STRESS_SEED"));
    std::mt19937 random(seed);
    const auto pick = [&random](const std::vector<QStringList>& choices) {
        return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
    };
    const std::vector<QStringList> steps = {
        {QStringLiteral("key Ctrl+1")},
        {QStringLiteral("key Ctrl+2")},
        {QStringLiteral("key Ctrl+,")},
        {QStringLiteral("click sidebarRow-overview")},
        {QStringLiteral("click sidebarRow-plugin:clean")},
        {QStringLiteral("click sidebarRow-market")},
        {QStringLiteral("click sidebarRow-settings")},
        // The protection-list sheet, from Settings and from Smart Clean.
        {QStringLiteral("key Ctrl+,"), QStringLiteral("click protectionListButton"), QStringLiteral("wait 150"),
         QStringLiteral("click cancelButton")},
        {QStringLiteral("key Ctrl+2"), QStringLiteral("click protectionListButton"), QStringLiteral("wait 150"),
         QStringLiteral("key Esc")},
        // A feature's detail sheet in the market.
        {QStringLiteral("click sidebarRow-market"), QStringLiteral("click card-duplicates"),
         QStringLiteral("wait 150"), QStringLiteral("key Esc")},
        {QStringLiteral("set Localization preference chinese")},
        {QStringLiteral("set Localization preference english")},
        {QStringLiteral("set Theme theme ink")},
        {QStringLiteral("set Theme theme warm")},
    };
    QStringList script;
    int plannedMs = 0;
    while (plannedMs < seconds * 1000) {
        QStringList step = std::uniform_int_distribution<int>(0, 2)(random) == 0
                               ? QStringList{QStringLiteral("resize %1 %2")
                                                 .arg(std::uniform_int_distribution<int>(980, 2560)(random))
                                                 .arg(std::uniform_int_distribution<int>(720, 1440)(random))}
                               : pick(steps);
        // Now and then a change lands while the last one is still being laid out.
        const int pause = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 0 : std::uniform_int_distribution<int>(40, 400)(random);
        if (pause > 0) step << QStringLiteral("wait %1").arg(pause);
        plannedMs += pause + 25;
        script << step;
    }
    // Still answering at the end, whatever sheet the walk left open.
    script << QStringLiteral("key Esc") << QStringLiteral("wait 300") << QStringLiteral("print pageArea shownPage")
           << QStringLiteral("quit");
    // The script's own pauses take `seconds`; on a machine whose every core is busy, laying out each
    // change takes several times that. The limit only ends a run that hangs.
    const SorviRun run = this->run(script, (seconds * 10 + 120) * 1000);
    const std::string context = "seed " + std::to_string(seed) + "\n" + run.errors.toStdString();
    ASSERT_FALSE(run.crashed) << context;
    EXPECT_EQ(run.exitCode, 0) << context;
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                            [](const QString& line) { return line.startsWith(QStringLiteral("pageArea.shownPage=")); }))
        << context;
    EXPECT_FALSE(run.errors.contains(QStringLiteral("AddressSanitizer")) || run.errors.contains(QStringLiteral("runtime error:")) ||
                 run.errors.contains(QStringLiteral("LeakSanitizer")))
        << context;
}

}  // namespace
