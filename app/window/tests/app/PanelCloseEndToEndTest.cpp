// A file panel over the real Sorvi executable on a virtual X display (Xvfb, with no window
// manager), a temporary home laid out as on Linux, driven as a person does on a desktop.
// - While the panel is open it holds the application: a click on the main window does nothing,
//   keys typed while the main window has the display's keyboard reach none of its controls, and
//   the panel's Escape closes it and gives the keyboard back to the control that opened it.
// - Closing the application while the panel is open ends it, its panel with it, within a bound,
//   and no window of it stays on the display: the window manager's close of the main window (its
//   title bar's close button, Alt+F4: a WM_DELETE_WINDOW message to the window, which this test
//   sends as a window manager does) and the application's Quit key typed into the panel.
// Skipped, with the reason, only where Xvfb or xdotool is not installed (scripts/setup.sh
// installs them).
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "app/testing/FeatureEndToEnd.h"
#include "app/testing/VirtualDisplay.h"
#include "platform/testing/WaitUntil.h"

// Named apart from the other end-to-end tests built into the same unit.
namespace panel_close {
namespace {

using namespace sorvi::testing::automation;

// Bounds on what the application does by itself: generous, never a speed target.
constexpr auto kShowsWithin = std::chrono::seconds(60);
constexpr int kEndsWithinMs = 20000;

// What a program run on the display printed; "" when it failed or did not end in time.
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

// The shown top-level windows of process `pid` on the display, by their X ids.
QStringList shownWindows(const QString& display, qint64 pid) {
    return output(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)}, display)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

// Asks the window to close as a window manager does for its close button or Alt+F4 (ICCCM: a
// WM_PROTOCOLS client message naming WM_DELETE_WINDOW, sent to the window with no event mask);
// "" or why it could not be sent.
std::string askToClose(const QString& display, const QString& window) {
    const QByteArray name = display.toUtf8();
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return "no connection to the display " + display.toStdString();
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.toUInt();
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char*>(&message)));
    std::string problem;
    if (error != nullptr) problem = "the X server refused the message (error " + std::to_string(error->error_code) + ")";
    std::free(error);
    xcb_disconnect(connection);
    return problem;
}

// The display, started once for the suite, and the Sorvi run with its panel open.
class PanelOnDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            s_missing = QStringLiteral("xdotool is not installed (scripts/setup.sh installs it)");
            return;
        }
        s_server = new sorvi::testing::VirtualDisplay(1280, 800);
        s_missing = s_server->problem();
        s_display = s_server->name();
    }

    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        if (!s_missing.isEmpty()) GTEST_SKIP() << s_missing.toStdString();
    }

    static QString xdotool(const QStringList& arguments) { return output(QStringLiteral("xdotool"), arguments, s_display); }

    // Starts Sorvi on the display and opens Settings' Choose Picture… panel over its window, with
    // the keyboard, as a window manager gives it to a new dialog.
    void openPanel() {
        m_root.writeSettings({"clean"});
        QProcessEnvironment environment = m_root.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), s_display);
        ASSERT_TRUE(m_sorvi.start(environment)) << m_sorvi.transcript();
        m_pid = m_sorvi.processId();
        ASSERT_TRUE(sorvi::testing::waitUntil(
            [&] {
                const QStringList shown = shownWindows(s_display, m_pid);
                m_mainWindow = shown.size() == 1 ? shown.first() : QString();
                return !m_mainWindow.isEmpty();
            },
            kShowsWithin))
            << "the main window never showed alone";
        // The window's keys act once it has the display's keyboard, which it asks for as it shows.
        ASSERT_TRUE(m_sorvi.waitFor(QStringLiteral("window"), QStringLiteral("active"), QStringLiteral("true"), 60000))
            << m_sorvi.transcript();
        ASSERT_TRUE(ran(QStringLiteral("key Ctrl+,")));
        ASSERT_TRUE(m_sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("settings"), 60000))
            << m_sorvi.transcript();
        ASSERT_TRUE(ran(QStringLiteral("tab-to chooseBackground")));
        ASSERT_TRUE(ran(QStringLiteral("key Space")));
        ASSERT_TRUE(sorvi::testing::waitUntil(
            [&] {
                for (const QString& window : shownWindows(s_display, m_pid)) {
                    if (window != m_mainWindow) m_panel = window;
                }
                return !m_panel.isEmpty();
            },
            kShowsWithin))
            << "no file panel opened\n" << m_sorvi.transcript();
        (void)xdotool({"windowfocus", "--sync", m_panel});
    }

    // Whether the automation ran the command; the transcript is printed otherwise.
    bool ran(const QString& command) {
        const QString answer = m_sorvi.run(command);
        EXPECT_FALSE(answer.startsWith(QStringLiteral("error"))) << command.toStdString() << ": " << m_sorvi.transcript();
        return !answer.startsWith(QStringLiteral("error"));
    }

    static inline sorvi::testing::VirtualDisplay* s_server = nullptr;
    static inline QString s_display;
    static inline QString s_missing;
    FixtureHome m_root{"sorvi-panel-display-e2e"};
    SorviSession m_sorvi;
    qint64 m_pid = 0;
    QString m_mainWindow;
    QString m_panel;
};

TEST_F(PanelOnDisplay, APanelHoldsTheWindowsClicksAndKeysUntilItsEscape) {
    openPanel();
    if (HasFatalFailure()) return;
    const QString where = m_sorvi.run(QStringLiteral("where sidebarRow-overview"));
    ASSERT_TRUE(where.startsWith(QStringLiteral("where="))) << m_sorvi.transcript();
    const QStringList point = where.mid(6).split(QLatin1Char(' '));
    ASSERT_EQ(point.size(), 2) << where.toStdString();

    // A click on the Overview row of the window behind the panel.
    (void)xdotool({"mousemove", point[0], point[1], "click", "1"});
    // The window gets the display's keyboard, as a window manager gives it on that click; Tab
    // and Return typed then would move its focus and press its control.
    (void)xdotool({"windowfocus", "--sync", m_mainWindow});
    (void)xdotool({"key", "Tab", "Tab", "Return"});
    // Escape in the panel closes it. The display delivers the events in the order they were
    // made, so once the panel is gone the click and the keys before it were read.
    (void)xdotool({"windowfocus", "--sync", m_panel});
    (void)xdotool({"key", "Escape"});
    ASSERT_TRUE(sorvi::testing::waitUntil([&] { return shownWindows(s_display, m_pid) == QStringList{m_mainWindow}; }, kShowsWithin))
        << "the panel did not close on Escape\n" << m_sorvi.transcript();
    EXPECT_EQ(m_sorvi.print(QStringLiteral("pageArea"), QStringLiteral("shownPage")), QStringLiteral("settings"))
        << "the window took the click or the keys meant for it while the panel was open";
    const QString focus = m_sorvi.run(QStringLiteral("focus"));
    EXPECT_TRUE(focus.startsWith(QStringLiteral("focus=chooseBackground;shown=true;ring=true;")))
        << "the keyboard did not come back to the control that opened the panel: " << focus.toStdString();

    // The same click once the panel is gone reaches the row.
    (void)xdotool({"mousemove", point[0], point[1], "click", "1"});
    EXPECT_TRUE(m_sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("overview"), 60000))
        << "the click never reached the Overview row: the check above proves nothing\n" << m_sorvi.transcript();
    EXPECT_EQ(m_sorvi.quit(), 0) << m_sorvi.transcript();
}

struct CloseCase {
    const char* name;
    // How the person asks: the window manager's close of the main window, else the Quit key
    // typed into the panel.
    bool windowManager;
};

void PrintTo(const CloseCase& closeCase, std::ostream* out) { *out << closeCase.name; }

const CloseCase kCases[] = {
    {"windowManagerClosesTheMainWindow", true},
    {"quitKeyInThePanel", false},
};

class PanelCloseEndToEndTest : public PanelOnDisplay, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PanelCloseEndToEndTest, ClosingTheApplicationEndsItWithItsOpenPanel) {
    openPanel();
    if (HasFatalFailure()) return;
    if (GetParam().windowManager) {
        ASSERT_EQ(askToClose(s_display, m_mainWindow), "");
    } else {
        (void)xdotool({"key", "ctrl+q"});
    }

    const int code = m_sorvi.waitForExit(kEndsWithinMs);
    const QStringList left = shownWindows(s_display, m_pid);
    const std::string shown = "windows still shown: " + left.join(QLatin1Char(' ')).toStdString() + " (the main window " +
                              m_mainWindow.toStdString() + ", the panel " + m_panel.toStdString() + ")";
    EXPECT_EQ(code, 0) << "the application did not end within " << kEndsWithinMs << " ms; " << shown << "\n"
                       << m_sorvi.transcript();
    EXPECT_TRUE(left.isEmpty()) << shown;
}

INSTANTIATE_TEST_SUITE_P(EveryWay, PanelCloseEndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CloseCase>& shown) { return std::string(shown.param.name); });

}  // namespace
}  // namespace panel_close
