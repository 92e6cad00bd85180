// Starts the real Sorvi executable offscreen, with a temporary home and every XDG folder inside
// it, and drives it through its automation input like a user: the first-run picker, the
// sidebar, the feature market with its detail and removal sheets, and the upgrade notice of
// someone coming from the release without installable features. What the window shows is read
// through the automation's print command; what the application stores is read from the files.
//
// Each language and theme runs the whole path. With SORVI_MARKET_SHOTS set to a folder, the
// pictures of every step are kept there (named after the language, theme and step).
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>

#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace {

struct MarketRunCase {
    const char* name;
    bool english;
    const char* theme;  // "warm" or "ink"
    // Texts the window shows in this language.
    const char* pickerCount;     // four features ticked
    const char* installedCount;  // four of thirteen installed
    const char* removalTitle;    // of Duplicates
    const char* detailStatus;    // of Space History, installed
    const char* keptLine;        // the upgrade notice's count line, two features kept
};

void PrintTo(const MarketRunCase& run, std::ostream* out) { *out << run.name; }

// One running Sorvi in automation mode, spoken to a command at a time.
class AutomatedSorvi {
public:
    explicit AutomatedSorvi(const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
        m_process.start(QString::fromStdString(sorvi::testing::buildPath(SORVI_EXECUTABLE)), {QStringLiteral("--automation")});
    }
    ~AutomatedSorvi() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Waits for the first frame; false (with the reason in log()) when none comes.
    bool started() {
        if (!m_process.waitForStarted(10000)) {
            m_log += QStringLiteral("not started: ") + m_process.errorString() + QLatin1Char('\n');
            return false;
        }
        return !nextLine(QStringLiteral("first-frame ")).isNull();
    }

    // Runs one command and gives what it printed ("" for other commands); a failed command
    // fails the test with the application's own words.
    QString command(const QString& line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        QString printed;
        for (;;) {
            const QString reply = nextLine(QString());
            if (reply.isNull()) {
                ADD_FAILURE() << "no reply to: " << line.toStdString() << "\n" << log().toStdString();
                return {};
            }
            if (reply == QStringLiteral("ok ") + line) {
                return printed;
            }
            if (reply.startsWith(QStringLiteral("error "))) {
                ADD_FAILURE() << line.toStdString() << ": " << reply.toStdString();
                return {};
            }
            if (const auto equals = reply.indexOf(QLatin1Char('=')); equals > 0) {
                printed = reply.mid(equals + 1);
            }
        }
    }
    std::string print(const QString& target, const QString& path) {
        return command(QStringLiteral("print %1 %2").arg(target, path)).toStdString();
    }

    // Quits and waits for a clean exit.
    bool quit() {
        (void)command(QStringLiteral("quit"));
        if (!m_process.waitForFinished(30000)) {
            m_log += QStringLiteral("did not quit\n");
            return false;
        }
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QString log() { return m_log + QString::fromUtf8(m_process.readAllStandardError()); }

private:
    // The next line of output (starting with `prefix` when one is given); null on timeout.
    QString nextLine(const QString& prefix) {
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_log += line + QLatin1Char('\n');
                if (prefix.isEmpty() || line.startsWith(prefix)) {
                    return line;
                }
            }
            if (!m_process.waitForReadyRead(60000)) {
                return {};
            }
        }
    }

    QProcess m_process;
    QString m_log;
};

class MarketEndToEndTest : public ::testing::TestWithParam<MarketRunCase> {
protected:
    QProcessEnvironment environment() const {
        const QString home = QString::fromStdString(m_home.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), home + QStringLiteral("/system-data"));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), home + QStringLiteral("/system-config"));
        // No session bus: the desktop's appearance and notifications stay out of the run.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        const bool english = GetParam().english;
        environment.insert(QStringLiteral("LANGUAGE"), english ? QStringLiteral("en") : QStringLiteral("zh_CN:zh"));
        environment.insert(QStringLiteral("LANG"), english ? QStringLiteral("en_US.UTF-8") : QStringLiteral("zh_CN.UTF-8"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        return environment;
    }

    // Every file under the data home with its contents, by path relative to it.
    std::map<std::string, std::string> dataFiles() const {
        std::map<std::string, std::string> files;
        const QString root = QString::fromStdString(m_home / "data");
        QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            QFile file(path);
            files[QDir(root).relativeFilePath(path).toStdString()] =
                file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<unreadable>");
        }
        return files;
    }

    // The stored settings' values; an empty object when the file is missing or not JSON.
    QJsonObject storedValues() const {
        QFile file(QString::fromStdString(m_home / "config/Sorvi/settings.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("values")).toObject();
    }

    QString shot(const QString& step) const {
        const QByteArray folder = qgetenv("SORVI_MARKET_SHOTS");
        const QString name = QString::fromLatin1(GetParam().name) + QLatin1Char('-') + step + QStringLiteral(".png");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            return QStringLiteral("snapshot ") + QString::fromLocal8Bit(folder) + QLatin1Char('/') + name;
        }
        return QStringLiteral("snapshot ") + QString::fromStdString(m_home / "shots/") + name;
    }

    // Only its owner may enter a runtime folder: Qt passes over any other for one in /tmp.
    void makeRuntimePrivate() const {
        std::filesystem::permissions(m_home / "runtime", std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }

    sorvi::testing::TempDir m_home{"sorvi-market-e2e"};
};

QJsonObject jsonValue(const char* type, const QJsonValue& value) { return QJsonObject{{QString::fromLatin1(type), value}}; }

QJsonArray jsonStrings(std::initializer_list<const char*> list) {
    QJsonArray array;
    for (const char* text : list) {
        array.append(jsonValue("string", QString::fromUtf8(text)));
    }
    return array;
}

TEST_P(MarketEndToEndTest, FirstRunPickerMarketInstallDetailAndRemovalWithData) {
    const MarketRunCase& run = GetParam();
    // What an earlier install of two features left behind: a setting each and their data
    // folders, a file loose in the plugins' folder, a look-alike folder and a file beside it.
    m_home.makeDir("runtime");
    makeRuntimePrivate();
    m_home.makeDir("shots");
    m_home.writeFile("config/Sorvi/settings.json",
                     R"({"format": "sorvi-settings", "version": 1, "values": {)"
                     R"("plugin.duplicates.lastScan": {"string": "2026-12-01"}, )"
                     R"("plugin.purge.lastScan": {"string": "2026-12-02"}}})"
                     "\n");
    m_home.writeFile("data/Sorvi/Plugins/duplicates/groups/index.json", "{\"groups\": []}");
    m_home.writeFile("data/Sorvi/Plugins/duplicates/notes.txt", "duplicates");
    m_home.writeFile("data/Sorvi/Plugins/duplicates-old/keep.txt", "look-alike");
    m_home.writeFile("data/Sorvi/Plugins/purge/notes.txt", "purge");
    m_home.writeFile("data/Sorvi/Plugins/loose.txt", "loose");
    m_home.writeFile("data/Sorvi/keep.txt", "beside the plugins");

    AutomatedSorvi sorvi(environment());
    ASSERT_TRUE(sorvi.started()) << sorvi.log().toStdString();
    if (std::string(run.theme) == "ink") {
        (void)sorvi.command(QStringLiteral("set Theme theme ink"));
    }
    (void)sorvi.command(QStringLiteral("wait 100"));

    // First run: the picker replaces sidebar and pages, with the recommended features ticked.
    ASSERT_EQ(sorvi.print("window", "model.navigation.onboardingPhase"), "choosing") << sorvi.log().toStdString();
    EXPECT_EQ(sorvi.print("window", "choosingFeatures"), "true");
    EXPECT_EQ(sorvi.print("featurePicker", "chosen"), "clean,analyze,uninstall");
    (void)sorvi.command(shot("01-picker"));
    // Tick two more, untick one recommended: four chosen.
    (void)sorvi.command(QStringLiteral("click pickerCard-purge"));
    (void)sorvi.command(QStringLiteral("click pickerCard-duplicates"));
    (void)sorvi.command(QStringLiteral("click pickerCard-uninstall"));
    EXPECT_EQ(sorvi.print("pickerCount", "text"), run.pickerCount);
    (void)sorvi.command(QStringLiteral("wait 300"));
    (void)sorvi.command(shot("02-picker-ticked"));
    (void)sorvi.command(QStringLiteral("click getStarted"));

    // The sidebar lists exactly the chosen features, in market order, and the choice is stored.
    EXPECT_EQ(sorvi.print("window", "model.navigation.onboardingPhase"), "none");
    EXPECT_EQ(sorvi.print("sidebar", "pluginOrder"), "clean,purge,duplicates,analyze");
    EXPECT_EQ(sorvi.print("window", "model.navigation.selection"), "overview");
    (void)sorvi.command(QStringLiteral("wait 300"));
    (void)sorvi.command(shot("03-after-first-run"));
    EXPECT_EQ(storedValues().value(QStringLiteral("plugins.installed")).toObject(),
              jsonValue("array", jsonStrings({"clean", "purge", "duplicates", "analyze"})));

    // The market: every feature, the count of installed ones.
    (void)sorvi.command(QStringLiteral("click sidebarRow-market"));
    EXPECT_EQ(sorvi.print("pageArea", "shownPage"), "market");
    EXPECT_EQ(sorvi.print("installedCount", "text"), run.installedCount);
    (void)sorvi.command(QStringLiteral("wait 300"));
    (void)sorvi.command(shot("04-market"));

    // Install Space History from its card (further down the page): the button shows while
    // the pointer rests on it.
    (void)sorvi.command(QStringLiteral("wheel pageArea 20"));
    (void)sorvi.command(QStringLiteral("wait 1500"));
    (void)sorvi.command(QStringLiteral("hover card-storageHistory"));
    (void)sorvi.command(QStringLiteral("wait 300"));
    (void)sorvi.command(shot("05-market-hover"));
    (void)sorvi.command(QStringLiteral("click card-storageHistory/cardButton"));
    EXPECT_EQ(sorvi.print("window", "model.navigation.installedPlugins"), "clean,purge,duplicates,analyze,storageHistory");
    EXPECT_EQ(sorvi.print("sidebar", "pluginOrder"), "clean,purge,duplicates,analyze,storageHistory");

    // Its detail sheet, closed with Escape.
    (void)sorvi.command(QStringLiteral("click card-storageHistory/cardName"));
    EXPECT_EQ(sorvi.print("window", "model.navigation.marketDetail"), "storageHistory");
    EXPECT_EQ(sorvi.print("detailStatus", "text"), run.detailStatus);
    (void)sorvi.command(QStringLiteral("wait 200"));
    (void)sorvi.command(shot("06-detail-installed"));
    (void)sorvi.command(QStringLiteral("key Esc"));
    EXPECT_EQ(sorvi.print("window", "model.navigation.marketDetail"), "");
    EXPECT_EQ(sorvi.print("detailSheetLoader", "active"), "false");

    // A page-less feature's detail sheet, closed by a click on the sidebar's Overview row
    // behind it: the sheet closes and the row does not react.
    (void)sorvi.command(QStringLiteral("click card-notchOverview/cardName"));
    EXPECT_EQ(sorvi.print("window", "model.navigation.marketDetail"), "notchOverview");
    (void)sorvi.command(QStringLiteral("wait 200"));
    (void)sorvi.command(shot("07-detail-page-less"));
    (void)sorvi.command(QStringLiteral("click sidebarRow-overview"));
    EXPECT_EQ(sorvi.print("window", "model.navigation.marketDetail"), "");
    EXPECT_EQ(sorvi.print("window", "model.navigation.selection"), "market");
    EXPECT_EQ(sorvi.print("window", "model.navigation.installedPlugins"), "clean,purge,duplicates,analyze,storageHistory");

    // Remove Duplicates with its data: the sheet opens on Cancel, so Return cancels and never
    // removes; asked again, the box starts unticked.
    const std::map<std::string, std::string> before = dataFiles();
    (void)sorvi.command(QStringLiteral("wheel pageArea -20"));
    (void)sorvi.command(QStringLiteral("wait 1500"));
    (void)sorvi.command(QStringLiteral("hover card-duplicates"));
    (void)sorvi.command(QStringLiteral("click card-duplicates/cardButton"));
    EXPECT_EQ(sorvi.print("removalTitle", "text"), run.removalTitle);
    (void)sorvi.command(QStringLiteral("key Return"));
    EXPECT_EQ(sorvi.print("removalSheetLoader", "active"), "false");
    EXPECT_EQ(sorvi.print("window", "model.navigation.installedPlugins"), "clean,purge,duplicates,analyze,storageHistory");
    (void)sorvi.command(QStringLiteral("hover card-duplicates"));
    (void)sorvi.command(QStringLiteral("click card-duplicates/cardButton"));
    EXPECT_EQ(sorvi.print("removalSheetLoader", "item.deleteData"), "false");
    (void)sorvi.command(QStringLiteral("wait 200"));
    (void)sorvi.command(shot("08-removal"));
    (void)sorvi.command(QStringLiteral("click deleteDataLabel"));
    EXPECT_EQ(sorvi.print("removalSheetLoader", "item.deleteData"), "true");
    (void)sorvi.command(QStringLiteral("wait 300"));
    (void)sorvi.command(shot("09-removal-ticked"));
    (void)sorvi.command(QStringLiteral("click removal-remove"));
    EXPECT_EQ(sorvi.print("removalSheetLoader", "active"), "false");
    EXPECT_EQ(sorvi.print("window", "model.navigation.installedPlugins"), "clean,purge,analyze,storageHistory");
    EXPECT_EQ(sorvi.print("sidebar", "pluginOrder"), "clean,purge,analyze,storageHistory");
    (void)sorvi.command(QStringLiteral("hover installedCount"));
    (void)sorvi.command(QStringLiteral("wait 300"));
    (void)sorvi.command(shot("10-after-removal"));

    // Remove Project Cleanup with the box left unticked: its setting and data stay.
    (void)sorvi.command(QStringLiteral("hover card-purge"));
    (void)sorvi.command(QStringLiteral("click card-purge/cardButton"));
    EXPECT_EQ(sorvi.print("removalSheetLoader", "item.deleteData"), "false");
    (void)sorvi.command(QStringLiteral("click removal-remove"));
    EXPECT_EQ(sorvi.print("window", "model.navigation.installedPlugins"), "clean,analyze,storageHistory");
    EXPECT_EQ(sorvi.print("sidebar", "pluginOrder"), "clean,analyze,storageHistory");

    // A search that matches nothing shows the empty state.
    (void)sorvi.command(QStringLiteral("click marketSearch"));
    (void)sorvi.command(QStringLiteral("type zzz"));
    EXPECT_EQ(sorvi.print("marketEmpty", "visible"), "true");
    (void)sorvi.command(shot("11-market-no-match"));
    ASSERT_TRUE(sorvi.quit()) << sorvi.log().toStdString();

    // The folder of the feature removed with its data is gone; every other file, the other
    // removed feature's included, in the plugins' folder and beside it, is as it was.
    std::map<std::string, std::string> expected = before;
    std::erase_if(expected, [](const auto& entry) { return entry.first.starts_with("Sorvi/Plugins/duplicates/"); });
    EXPECT_EQ(dataFiles(), expected);
    EXPECT_FALSE(QDir(QString::fromStdString(m_home / "data/Sorvi/Plugins/duplicates")).exists());
    EXPECT_EQ(before.count("Sorvi/Plugins/duplicates/groups/index.json"), 1U) << "the planted data was there";

    // The settings: the installed list in order, the first run done, the setting of the feature
    // removed with its data gone and the other's kept (and the theme when one was chosen).
    QJsonObject values{
        {"plugins.installed", jsonValue("array", jsonStrings({"clean", "analyze", "storageHistory"}))},
        {"plugins.onboardingVersion", jsonValue("int", 3)},
        {"plugin.purge.lastScan", jsonValue("string", "2026-12-02")},
    };
    if (std::string(run.theme) == "ink") {
        values.insert(QStringLiteral("appearanceTheme"), jsonValue("string", "ink"));
    }
    EXPECT_EQ(storedValues(), values) << QJsonDocument(storedValues()).toJson().toStdString();
}

// Someone who used two features in the release where every feature was built in: the notice
// names what was kept, Open Feature Market lands on the market, and the notice is gone for good.
TEST_P(MarketEndToEndTest, UpgradeNoticeKeepsTheUsedFeaturesAndIsAnsweredOnce) {
    const MarketRunCase& run = GetParam();
    m_home.makeDir("runtime");
    makeRuntimePrivate();
    m_home.makeDir("shots");
    m_home.writeFile("config/Sorvi/settings.json",
                     R"({"format": "sorvi-settings", "version": 1, "values": {)"
                     R"("lastAnalysisDate": {"double": 1765000000}, "lastCleanDate": {"double": 1765000000}}})"
                     "\n");
    {
        AutomatedSorvi sorvi(environment());
        ASSERT_TRUE(sorvi.started()) << sorvi.log().toStdString();
        if (std::string(run.theme) == "ink") {
            (void)sorvi.command(QStringLiteral("set Theme theme ink"));
        }
        ASSERT_EQ(sorvi.print("window", "model.navigation.onboardingPhase"), "upgradeNotice") << sorvi.log().toStdString();
        EXPECT_EQ(sorvi.print("sidebar", "pluginOrder"), "clean,analyze");
        EXPECT_EQ(sorvi.print("keptCountLine", "text"), run.keptLine);
        (void)sorvi.command(QStringLiteral("wait 300"));
        (void)sorvi.command(shot("12-upgrade-notice"));
        (void)sorvi.command(QStringLiteral("click notice-openMarket"));
        EXPECT_EQ(sorvi.print("window", "model.navigation.onboardingPhase"), "none");
        EXPECT_EQ(sorvi.print("pageArea", "shownPage"), "market");
        (void)sorvi.command(QStringLiteral("wait 300"));
        (void)sorvi.command(shot("13-after-upgrade-notice"));
        ASSERT_TRUE(sorvi.quit()) << sorvi.log().toStdString();
    }
    const QJsonObject values = storedValues();
    EXPECT_FALSE(values.contains(QStringLiteral("plugins.upgradeNoticePending")));
    EXPECT_EQ(values.value(QStringLiteral("plugins.installed")).toObject(), jsonValue("array", jsonStrings({"clean", "analyze"})))
        << QJsonDocument(values).toJson().toStdString();
    EXPECT_EQ(values.value(QStringLiteral("plugins.onboardingVersion")).toObject(), jsonValue("int", 3));

    // The next launch opens the window as usual.
    AutomatedSorvi again(environment());
    ASSERT_TRUE(again.started()) << again.log().toStdString();
    EXPECT_EQ(again.print("window", "model.navigation.onboardingPhase"), "none");
    EXPECT_EQ(again.print("sidebar", "pluginOrder"), "clean,analyze");
    ASSERT_TRUE(again.quit()) << again.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    LanguagesAndThemes, MarketEndToEndTest,
    ::testing::Values(
        MarketRunCase{"en-warm", true, "warm", "4 selected · Overview and Settings are always there", "4 of 13 installed",
                      "Remove Duplicates?", "Analysis · Installed", "The 2 features you used are still installed:"},
        MarketRunCase{"en-ink", true, "ink", "4 selected · Overview and Settings are always there", "4 of 13 installed",
                      "Remove Duplicates?", "Analysis · Installed", "The 2 features you used are still installed:"},
        MarketRunCase{"zh-warm", false, "warm", "已选 4 个功能 · 概览和设置始终保留", "已安装 4 / 13", "卸载「重复文件」？",
                      "分析与记录 · 已安装", "你用过的 2 个功能都已保留："},
        MarketRunCase{"zh-ink", false, "ink", "已选 4 个功能 · 概览和设置始终保留", "已安装 4 / 13", "卸载「重复文件」？",
                      "分析与记录 · 已安装", "你用过的 2 个功能都已保留："}),
    [](const ::testing::TestParamInfo<MarketRunCase>& param) {
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
