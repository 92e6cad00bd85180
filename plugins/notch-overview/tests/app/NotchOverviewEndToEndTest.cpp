// The Notch Overview through the real Sorvi executable on a virtual X display (Xvfb) with a
// system tray host (trayer), in a temporary home with only this plugin installed.
// - The tray item: its icon is embedded in the tray (xwininfo), shows the two figures once a
//   status report came (a grab of it, kept for looking at), a left click opens its menu with the
//   expected entries, and "Open Overview" gives the main window the focus.
// - The panel under the housing override: it sits centred at the top of the screen, a click on
//   its strip expands it, and while it collapses a point below the strip belongs to the window
//   underneath (the X server's pointer window follows the panel's input shape).
// Skipped, with the reason, only where Xvfb, trayer, xdotool or xwininfo is not installed
// (scripts/setup.sh installs them).
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "app/testing/FeatureEndToEnd.h"

namespace {

using namespace sorvi::testing::automation;

struct XWindow {
    QString id;
    QString name;
    QRect geometry;  // absolute
};

QString output(const QString& program, const QStringList& arguments, const QString& display) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every window of the display: `xwininfo -root -tree` lines such as
//   0x40000c "Sorvi": ("Sorvi" "Sorvi")  22x30+0+0  +1257+1
std::vector<XWindow> windows(const QString& display) {
    static const QRegularExpression line(
        QStringLiteral(R"re(^\s*(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\)).*?\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+?(-?\d+)\+?(-?\d+)\s*$)re"));
    std::vector<XWindow> list;
    for (const QString& text : output(QStringLiteral("xwininfo"), {"-root", "-tree"}, display).split('\n')) {
        const auto match = line.match(text);
        if (!match.hasMatch()) continue;
        list.push_back({match.captured(1), match.captured(2),
                        QRect(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(3).toInt(),
                              match.captured(4).toInt())});
    }
    return list;
}

class NotchOverviewEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                s_missing = QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(tool);
                return;
            }
        }
        s_xvfb = new QProcess;
        s_xvfb->start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!s_xvfb->waitForReadyRead(20000)) {
            s_missing = QStringLiteral("Xvfb did not start");
            return;
        }
        s_display = QStringLiteral(":") + QString::fromUtf8(s_xvfb->readAllStandardOutput()).trimmed();
        s_trayer = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), s_display);
        s_trayer->setProcessEnvironment(environment);
        s_trayer->start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                                                   "--height", "32", "--SetDockType", "true", "--transparent", "false"});
        // This process reads the screen of the same display for its grabs.
        qputenv("DISPLAY", s_display.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "notch-end-to-end";
        static char* argv[] = {name, nullptr};
        s_app = new QGuiApplication(argc, argv);
        waitForWindow([](const XWindow& w) { return w.name == QStringLiteral("panel"); }, 30000);
    }

    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
        for (QProcess* process : {s_trayer, s_xvfb}) {
            if (!process) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished(2000);
            delete process;
        }
        s_trayer = s_xvfb = nullptr;
    }

    void SetUp() override {
        if (!s_missing.isEmpty()) GTEST_SKIP() << s_missing.toStdString();
        m_root.writeSettings({"notchOverview"});
    }

    QProcessEnvironment environment(const QString& language = QStringLiteral("en")) const {
        QProcessEnvironment environment = m_root.environment(language);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), s_display);
        return environment;
    }

    static std::optional<XWindow> waitForWindow(const std::function<bool(const XWindow&)>& wanted, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        do {
            for (const XWindow& window : windows(s_display))
                if (wanted(window)) return window;
            QThread::msleep(200);
        } while (clock.elapsed() < timeoutMs);
        return std::nullopt;
    }

    // Waits until Sorvi reports no open menu.
    static bool menusClosed(SorviSession& sorvi) {
        QElapsedTimer clock;
        clock.start();
        do {
            if (sorvi.run(QStringLiteral("menus")) == QStringLiteral("menus=")) return true;
            QThread::msleep(100);
        } while (clock.elapsed() < 5000);
        return false;
    }

    // Waits until the window is no longer on screen (unmapped or gone).
    static bool waitUntilHidden(const QString& id, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        do {
            if (!output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, s_display).contains(QStringLiteral("IsViewable")))
                return true;
            QThread::msleep(50);
        } while (clock.elapsed() < timeoutMs);
        return false;
    }

    static QString xdotool(const QStringList& arguments) {
        return output(QStringLiteral("xdotool"), arguments, s_display);
    }

    // The window that holds the pointer at (x, y), as the X server picks it.
    static QString pointerWindow(int x, int y) {
        const QString shell = xdotool({"mousemove", QString::number(x), QString::number(y), "getmouselocation", "--shell"});
        static const QRegularExpression window(QStringLiteral("WINDOW=(\\d+)"));
        const auto match = window.match(shell);
        return match.hasMatch() ? QStringLiteral("0x%1").arg(match.captured(1).toULongLong(), 0, 16) : QString();
    }

    // The screen at `rect`, also saved as <name>.png in the fixture (and in SORVI_NOTCH_GRABS when
    // that names a folder, for looking at).
    QImage grab(const QRect& rect, const QString& name) const {
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
        image.save(QString::fromStdString(m_root / (name.toStdString() + ".png")));
        const QString folder = qEnvironmentVariable("SORVI_NOTCH_GRABS");
        if (!folder.isEmpty()) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        return image;
    }

    FixtureHome m_root{"sorvi-notch-e2e"};
    static inline QString s_missing;
    static inline QString s_display;
    static inline QProcess* s_xvfb = nullptr;
    static inline QProcess* s_trayer = nullptr;
    static inline QGuiApplication* s_app = nullptr;
};

// The tray item: a window of Sorvi embedded in the tray along the top edge (trayer is 32 high).
bool isTrayIcon(const XWindow& w) {
    return w.name == QStringLiteral("Sorvi") && w.geometry.y() < 32 && w.geometry.width() >= 16 &&
           w.geometry.width() <= 64 && w.geometry.height() >= 16 && w.geometry.height() <= 32;
}

// Pixels of rows [top, bottom) that stand out from the icon's background (its corner colour).
int inked(const QImage& image, int top, int bottom) {
    const QColor background = image.pixelColor(0, 0);
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 150)
                ++count;
        }
    }
    return count;
}

TEST_F(NotchOverviewEndToEndTest, TrayItemShowsTheFiguresAndItsMenuOpensTheOverview) {
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    const auto panel = waitForWindow([](const XWindow& w) { return w.name == QStringLiteral("panel"); }, 30000);
    ASSERT_TRUE(panel) << "the tray host runs";
    auto icon = waitForWindow(isTrayIcon, 20000);
    ASSERT_TRUE(icon) << "the tray item is embedded in the tray\n" << sorvi.transcript();

    // Open the menu with a left click until it shows the report's lines (the first sample may
    // still be on its way).
    QString menus;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        // The tray lays its icons out again as they come: look the icon up each time.
        if (const auto now = waitForWindow(isTrayIcon, 5000)) icon = now;
        xdotool({"mousemove", QString::number(icon->geometry.center().x()), QString::number(icon->geometry.center().y()),
                 "click", "1"});
        // The menu's lines, read until the report's are in (two seconds at most per opening).
        QElapsedTimer opened;
        opened.start();
        do {
            menus = sorvi.run(QStringLiteral("menus"));
            if (menus.contains(QStringLiteral("Health  "))) break;
            QThread::msleep(100);
        } while (opened.elapsed() < 2000);
        if (menus.contains(QStringLiteral("Health  "))) break;
        xdotool({"key", "Escape"});
        ASSERT_TRUE(menusClosed(sorvi)) << "Escape closes the menu";
    }
    static const QRegularExpression expected(QStringLiteral(
        R"(^menus=Open Overview\|-\|Health  \d+  (Good|Fair|High Pressure) \(disabled\)\|Available  [^|]+ \(disabled\)\|(Memory  [^|]+|Low disk space) \(disabled\)$)"));
    EXPECT_TRUE(expected.match(menus).hasMatch()) << menus.toStdString();

    // The open menu, grabbed for looking at; "Open Overview" is its first entry.
    const auto isMenu = [](const XWindow& w) {
        return w.name == QStringLiteral("Sorvi") && w.geometry.height() > 40 && w.geometry.width() < 400;
    };
    auto menu = waitForWindow(isMenu, 30000);
    ASSERT_TRUE(menu) << "the menu is open";
    (void)grab(menu->geometry, QStringLiteral("tray-menu"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(menusClosed(sorvi) && waitUntilHidden(menu->id, 30000)) << "Escape closes the menu";

    // The icon with the figures (the menu no longer over it): ink on both lines.
    // The tray host paints the icon again in its own time: grab until both figures show (30
    // seconds at most), then check what the last grab holds.
    QImage figures;
    QElapsedTimer painting;
    painting.start();
    do {
        if (const auto now = waitForWindow(isTrayIcon, 5000)) icon = now;
        figures = grab(icon->geometry, QStringLiteral("tray-icon"));
        if (inked(figures, 0, figures.height() / 2) > 5 && inked(figures, figures.height() / 2, figures.height()) > 5)
            break;
        QThread::msleep(100);
    } while (painting.elapsed() < 30000);
    EXPECT_GT(inked(figures, 0, figures.height() / 2), 5) << "the left figure";
    EXPECT_GT(inked(figures, figures.height() / 2, figures.height()), 5) << "the right figure";

    // With the keyboard on another window, "Open Overview" brings the main window forward.
    QWindow elsewhere;
    elsewhere.setGeometry(10, 600, 100, 100);
    elsewhere.show();
    QElapsedTimer mapping;
    mapping.start();
    while (!elsewhere.isExposed() && mapping.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(elsewhere.isExposed()) << "the other window is on screen";
    xdotool({"windowfocus", "--sync", QString::number(elsewhere.winId())});
    EXPECT_TRUE(sorvi.waitFor(QStringLiteral("window"), QStringLiteral("active"), QStringLiteral("false"), 30000));
    // A click the tray host takes while the keyboard moves is lost on a loaded machine: click
    // again, on the icon where it lies now, until the menu shows (30 seconds at most).
    menu.reset();
    QElapsedTimer reopening;
    reopening.start();
    while (!menu && reopening.elapsed() < 30000) {
        if (const auto now = waitForWindow(isTrayIcon, 5000)) icon = now;
        xdotool({"mousemove", QString::number(icon->geometry.center().x()), QString::number(icon->geometry.center().y()),
                 "click", "1"});
        menu = waitForWindow(isMenu, 5000);
    }
    ASSERT_TRUE(menu) << "the menu opens again";
    xdotool({"mousemove", QString::number(menu->geometry.x() + 30), QString::number(menu->geometry.y() + 14), "click", "1"});
    EXPECT_TRUE(sorvi.waitFor(QStringLiteral("window"), QStringLiteral("active"), QStringLiteral("true"), 10000))
        << "Open Overview brings the main window forward\n"
        << sorvi.transcript();
    EXPECT_EQ(sorvi.run(QStringLiteral("menus")), QStringLiteral("menus=")) << "the menu closed";
    EXPECT_EQ(sorvi.quit(), 0);
}

TEST_F(NotchOverviewEndToEndTest, PanelSitsOverTheHousingAndLetsClicksBelowItsStripThrough) {
    QProcessEnvironment env = environment(QStringLiteral("zh_CN"));
    env.insert(QStringLiteral("SORVI_NOTCH_HOUSING"), QStringLiteral("185x37"));
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(env)) << sorvi.transcript();
    const auto isPanel = [](const XWindow& w) { return w.name == QStringLiteral("Sorvi Notch Overview"); };
    auto notch = waitForWindow(isPanel, 20000);
    ASSERT_TRUE(notch) << sorvi.transcript();
    // 1280 wide: the housing spans 547.5 to 732.5, the panel 329 wide centred on it at the top.
    EXPECT_EQ(notch->geometry, QRect(476, 0, 329, 37)) << notch->geometry.x() << "," << notch->geometry.y() << " "
                                                       << notch->geometry.width() << "x" << notch->geometry.height();
    EXPECT_FALSE(waitForWindow(isTrayIcon, 1000))
        << "with a notch there is no tray item";
    EXPECT_EQ(pointerWindow(640, 15), notch->id) << "the strip takes the pointer";
    EXPECT_NE(pointerWindow(640, 150), notch->id);

    xdotool({"mousemove", "540", "15", "click", "1"});
    notch = waitForWindow([&](const XWindow& w) { return isPanel(w) && w.geometry.height() == 265; }, 20000);
    ASSERT_TRUE(notch) << "a click on the strip expands the panel\n" << sorvi.transcript();
    EXPECT_EQ(pointerWindow(640, 150), notch->id) << "the details take the pointer while expanded";
    (void)grab(notch->geometry, QStringLiteral("notch-panel-expanded"));

    // Collapsing: the window keeps its expanded size for 0.46 s while only the strip takes the
    // pointer. Seen when the pointer below the strip leaves the panel while the panel is still
    // tall (on a loaded machine the moment can be missed: expand and collapse again).
    bool passedThrough = false;
    for (int attempt = 0; attempt < 5 && !passedThrough; ++attempt) {
        if (attempt > 0) {
            xdotool({"mousemove", "540", "15", "click", "1"});
            ASSERT_TRUE(waitForWindow([&](const XWindow& w) { return isPanel(w) && w.geometry.height() == 265; }, 20000));
        }
        xdotool({"mousemove", "540", "15", "click", "1"});
        for (int poll = 0; poll < 20; ++poll) {
            const QString under = pointerWindow(640, 150);
            const auto now = waitForWindow(isPanel, 1000);
            if (!now || now->geometry.height() != 265) break;  // already shrunk: try again
            if (under != notch->id) {
                passedThrough = true;
                break;
            }
        }
    }
    EXPECT_TRUE(passedThrough) << "collapsing: below the strip the pointer passes through the tall panel";
    xdotool({"click", "1"});  // a click there changes nothing in the panel
    notch = waitForWindow([&](const XWindow& w) { return isPanel(w) && w.geometry.height() == 37; }, 20000);
    ASSERT_TRUE(notch) << "the panel shrinks after the collapse\n" << sorvi.transcript();
    QThread::msleep(600);
    const auto still = waitForWindow([&](const XWindow& w) { return isPanel(w); }, 1000);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->geometry.height(), 37) << "the click below the strip did not reach the panel";
    (void)grab(still->geometry, QStringLiteral("notch-panel"));
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
}

}  // namespace
