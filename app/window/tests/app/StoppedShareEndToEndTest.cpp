// The window never waits on a file system: the real Sorvi executable (offscreen, a temporary
// home laid out as on Linux) with a page's places on a share that stops answering (a FUSE
// stand-in whose daemon is stopped, mounted only in this test's private mount namespace). The
// place is chosen while the share answers, as a person would; then the share stops and each
// control of the page that reads a place is pressed: scan, choose or change the folder, add a
// folder, reveal, open, export, record. After each press the window answers within a bound; a
// panel the press opens does open, and is dismissed; a scan started on the share is cancelled
// and ends once the share answers again. Then the application quits cleanly. The share keeps no
// answer in the kernel's caches (StoppableShare), so every look at a place on it after it stopped
// reaches its stopped daemon: a press right after the stop meets it as a press minutes later
// would, with no wait of a fixed time.
//
// Where nothing can be mounted (not root, no bindfs, no /dev/fuse) each case skips, saying why.
#include <QElapsedTimer>
#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/testing/FeatureEndToEnd.h"
#include "core/cleanup/CleanupHistory.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "plugins/editor-chats/testing/ChatDatabaseGenerator.h"

// Named apart from the other end-to-end tests built into the same unit.
namespace stopped_share {
namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

// The bound on "the window answers": generous, never a speed target.
constexpr int kAnswerMs = 5000;
// How long a panel may take to open after its control was pressed: its starting folder is
// decided off the window's thread, with a bound of its own.
constexpr int kPanelOpensMs = 20000;
// While the share answers, and after it answers again: as long as a slow machine needs.
constexpr int kSettleMs = 120000;

void userDirs(const FixtureHome& root, const std::string& lines) { root.writeFile("home/.config/user-dirs.dirs", lines); }

void writePicture(const FixtureHome& root, const std::string& relative, int seed) {
    QImage image(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 7 + seed * 90) % 256, (y * 5 + seed) % 256, (x * y) % 256));
    }
    root.makeDir(fs::path(relative).parent_path().string());
    (void)image.save(QString::fromStdString(root / relative), "PNG");
}

void writeCleanupHistory(const FixtureHome& root) {
    root.makeDir("home/.local/share/Sorvi");
    const sorvi::cleanup::CleanupHistoryStore history(root.home() + "/.local/share/Sorvi/cleanup-history.json");
    (void)history.append(sorvi::cleanup::CleanupHistoryEvent::withFields(
        "00000000-0000-4000-9000-000000000001", sorvi::cleanup::historyTime(std::chrono::system_clock::now() - std::chrono::hours(5)),
        "smartClean", 4, 0, 1, sorvi::scan::AggregateReclaimable::upperBound(80'000'000), std::nullopt, 60'000'000,
        sorvi::scan::CleanupDestination::Trash, std::string("smartClean"), sorvi::cleanup::CleanupHistoryKind::Cleanup,
        std::nullopt));
}

// One press of a control after the share stopped: automation commands, "{home}" standing for
// the home folder; besides the automation's own:
//   activate <name> the control is reached with Tab and pressed with Space, as from the keyboard
//   panel cancel    the panel the press opens opens (within kPanelOpensMs) and is dismissed
//   share-waits     another request from the application reaches the stopped share (within
//                   kPanelOpensMs), while the window goes on answering: the press did start work
//                   on the share, so the case shows what it claims
//   cancel-task     the running task is asked to cancel (the menu's Cancel Scan, Ctrl+.)
struct SharePress {
    const char* control;
    std::vector<const char*> commands;
};

struct ShareCase {
    const char* name;
    std::vector<std::string> installed;
    // The folders (below the root) where a share is mounted, each showing its own source folder.
    std::vector<const char*> shares;
    // Fills the home and the shares while they answer.
    void (*fixture)(const FixtureHome&);
    // While the shares answer: automation commands, besides the press commands also
    //   open <plugin>                     shows the feature's page through its sidebar row
    //   activate <name>                   as in a press
    //   panel <path>                      answers the file panel once it is open
    //   until <target> <property> <value> waits until the property reads the value
    std::vector<const char*> setup;
    // Once the shares stopped answering.
    std::vector<SharePress> presses;
};

void PrintTo(const ShareCase& shareCase, std::ostream* out) { *out << shareCase.name; }

const ShareCase kCases[] = {
    {"storageAnalysis", {"analyze"}, {"home/Share"},
     [](const FixtureHome& root) {
         root.writeFile("home/Share/Stuff/A/a.bin", "a", 300'000);
         root.writeFile("home/Share/Stuff/B/b.bin", "b", 200'000);
         root.writeFile("home/Share/Stuff/c.bin", "c", 100'000);
     },
     {"open analyze", "click chooseButton", "panel {home}/Share/Stuff", "until storageAnalysisPage locationPath {home}/Share/Stuff",
      "click analyzeButton", "until storageAnalysisPage browsing true"},
     {{"Show in File Manager", {"click row-A/revealButton"}},
      {"Open", {"click row-c.bin/openButton"}},
      {"Choose…", {"click chooseButton", "panel cancel"}},
      {"Analyze", {"click analyzeButton", "share-waits", "cancel-task"}}}},
    // Going into a folder and back up, apart: either may start an analysis of its own, which
    // leaves the other controls nothing to press until it ends.
    {"storageAnalysisFolders", {"analyze"}, {"home/Share"},
     [](const FixtureHome& root) {
         root.writeFile("home/Share/Stuff/A/a.bin", "a", 300'000);
         root.writeFile("home/Share/Stuff/B/b.bin", "b", 200'000);
     },
     {"open analyze", "click chooseButton", "panel {home}/Share/Stuff", "until storageAnalysisPage locationPath {home}/Share/Stuff",
      "click analyzeButton", "until storageAnalysisPage browsing true"},
     {{"open a folder", {"click row-B/rowMain"}},
      {"up", {"click upButton"}}}},
    {"photoCleanup", {"photoCleanup"}, {"home/Share"},
     [](const FixtureHome& root) {
         userDirs(root, "XDG_PICTURES_DIR=\"$HOME/Share/Pictures\"\n");
         writePicture(root, "home/Share/Pictures/Screenshot From 2024-01-02 10-00-00.png", 1);
         writePicture(root, "home/Share/Camera/IMG_0001.png", 2);
     },
     {"open photoCleanup", "click addFolderButton", "panel {home}/Share/Camera", "until photoCleanupPage pageModel.folders.length 2",
      "until photoCleanupPage pageModel.status.isRunning false"},
     {{"Add Folder…", {"click addFolderButton", "panel cancel"}},
      {"Scan", {"click scanButton", "share-waits", "cancel-task"}}}},
    {"spaceHistory", {"storageHistory"}, {"home/Share"},
     [](const FixtureHome& root) {
         userDirs(root, "XDG_DOCUMENTS_DIR=\"$HOME/Share/Documents\"\n");
         root.makeDir("home/Share/Documents");
         writeCleanupHistory(root);
     },
     {"open storageHistory", "until storageHistoryPage pageModel.cleanupEventCount 1"},
     {{"Export…", {"activate exportButton", "panel cancel"}},
      {"Record", {"activate recordButton"}}}},
    {"duplicates", {"duplicates"}, {"home/Share"},
     [](const FixtureHome& root) {
         root.writeFile("home/Share/Dups/one.bin", "same", 40'000);
         root.writeFile("home/Share/Dups/two.bin", "same", 40'000);
     },
     {"open duplicates", "click chooseButton", "panel {home}/Share/Dups", "until duplicatesPage pageModel.scanPath {home}/Share/Dups",
      "click scanButton", "until duplicatesPage pageModel.hasReport true"},
     {{"Show in File Manager", {"click memberRevealButton"}},
      {"Quick Look", {"click memberQuickLookButton", "key Escape"}},
      {"Choose Folder…", {"click chooseButton", "panel cancel"}},
      {"Scan", {"click scanButton", "share-waits", "cancel-task"}}}},
    {"projectCleanup", {"purge"}, {"home/Share"},
     [](const FixtureHome& root) {
         root.writeFile("home/Share/Code/app/package.json", "{}\n");
         root.writeFile("home/Share/Code/app/node_modules/left-pad/index.js", "x", 20'000);
     },
     {"open purge", "click chooseButton", "panel {home}/Share/Code", "until projectCleanupPage pageModel.scanPath {home}/Share/Code",
      "click previewButton", "until projectCleanupPage pageModel.hasReport true"},
     {{"Show in File Manager", {"click rowRevealButton"}},
      {"Open", {"click rowOpenButton"}},
      {"Choose Folder…", {"click chooseButton", "panel cancel"}},
      {"Scan", {"click previewButton", "share-waits", "cancel-task"}}}},
    {"iCloudCleanup", {"iCloudCleanup"}, {"home/Library/Mobile Documents/com~apple~CloudDocs"},
     [](const FixtureHome& root) {
         root.writeFile("home/Library/Mobile Documents/com~apple~CloudDocs/Docs/notes.txt", "milk\n", 30'000);
     },
     {"open iCloudCleanup", "click chooseFolderButton", "panel {home}/Library/Mobile Documents/com~apple~CloudDocs/Docs",
      "until iCloudCleanupPage pageState list"},
     {{"Change Folder…", {"click changeFolderButton", "panel cancel"}},
      {"Scan", {"click scanButton", "share-waits", "cancel-task"}}}},
    {"installers", {"installer"}, {"home/Share"},
     [](const FixtureHome& root) {
         userDirs(root, "XDG_DOWNLOAD_DIR=\"$HOME/Share/Downloads\"\n");
         root.writeFile("home/Share/Downloads/tool_1.2.3_amd64.deb", "!<arch>\n", 50'000);
     },
     {"open installer"},
     {{"Scan", {"click scanButton", "share-waits", "cancel-task"}}}},
    {"smartClean", {"clean"}, {"home/.cache/pip"},
     [](const FixtureHome& root) { root.writeFile("home/.cache/pip/http-v2/a/b/entry", "p", 20'000); },
     {"open clean"},
     {{"Scan", {"click previewButton", "share-waits", "cancel-task"}}}},
    {"categoryCleanup", {"categoryCleanup"}, {"home/Share"},
     [](const FixtureHome& root) {
         userDirs(root, "XDG_DOWNLOAD_DIR=\"$HOME/Share/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME/Share/Documents\"\n");
         root.writeFile("home/Share/Downloads/archive.zip", "PK", 60'000);
         root.writeFile("home/Share/Documents/report.pdf", "%PDF", 60'000);
     },
     {"open categoryCleanup"},
     {{"Scan", {"click scanButton", "share-waits", "cancel-task"}}}},
    {"codingAgents", {"codingAgents"}, {"home/.claude"},
     [](const FixtureHome& root) {
         root.writeFile("home/.claude/local/claude", "#!/bin/sh\n", 200);
         root.writeFile("home/.claude/projects/-home-you-app/a.jsonl",
                        "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"hello\"}}\n", 20'000);
     },
     {"open codingAgents"},
     {{"Scan", {"click scanButton", "share-waits", "cancel-task"}}}},
    // Cursor's chat database on the share, opened from Coding Agents' Look Inside: the list, a
    // conversation's messages and the measuring all read it.
    {"editorChats", {"codingAgents"}, {"home/.config/Cursor"},
     [](const FixtureHome& root) {
         root.makeDir("home/.config/Cursor/User/globalStorage");
         sorvi::editorchats::testing::GeneratedChatDatabase spec;
         for (std::uint32_t n = 1; n <= 3; ++n) {
             auto conversation = sorvi::editorchats::testing::generatedConversation(
                 sorvi::editorchats::testing::generatedID(n), 120, 400, 1'760'000'000'000 - std::int64_t{n} * 86'400'000);
             conversation.title = "Conversation " + std::to_string(n);
             spec.conversations.push_back(conversation);
         }
         sorvi::editorchats::testing::generateChatDatabase(root.home() + "/.config/Cursor/User/globalStorage/state.vscdb", spec);
     },
     {"open codingAgents", "click scanButton", "until codingAgentsPage scanFinished true", "click bucketTile2",
      "click lookInsideButton", "until chatsSheet content main", "until chatsSheet model.hasSizes true"},
     {{"a conversation", {"click chatRow1/chatRowButton", "share-waits"}},
      {"Measure Again", {"click measureAgain", "share-waits"}},
      {"close the sheet", {"key Escape", "until codingAgentsPage chatsOpen false"}},
      {"Look Inside", {"click lookInsideButton"}}}},
    // AppImages in ~/Applications on the share.
    {"uninstall", {"uninstall"}, {"home/Applications"},
     [](const FixtureHome& root) {
         root.writeFile("home/Applications/Obsidian-1.5.3.AppImage", std::string(20'000, 'o'));
         root.writeFile("home/Applications/Krita-5.2.2-x86_64.AppImage", std::string(30'000, 'k'));
         root.writeFile("home/.config/autostart/krita.desktop",
                        "[Desktop Entry]\nType=Application\nName=Krita\nExec=" + root.home() +
                            "/Applications/Krita-5.2.2-x86_64.AppImage --tray\n");
     },
     {"open uninstall", "click previewButton", "until resultsSection visible true"},
     {{"a row's details", {"click expandButton"}},
      {"Choose Apps", {"click chooseAppsButton"}},
      {"Preview", {"click previewButton", "share-waits", "cancel-task"}}}},
    {"settings", {"clean"}, {"home/Share"},
     [](const FixtureHome& root) {
         userDirs(root, "XDG_PICTURES_DIR=\"$HOME/Share/Pictures\"\nXDG_DOWNLOAD_DIR=\"$HOME/Share/Downloads\"\n");
         writePicture(root, "home/Share/Pictures/sky.png", 3);
         root.makeDir("home/Share/Downloads");
     },
     {},
     {{"Settings", {"key Ctrl+,", "until pageArea shownPage settings"}},
      {"Choose Picture…", {"activate chooseBackground", "panel cancel"}},
      {"Install from Archive", {"activate agentAction-installAgentToolsFromDiskImage", "panel cancel"}}}},
};

// Runs one case in a child in a private mount namespace; "" when every check held, "SKIP:…"
// when no share can be mounted here, else what failed.
class StoppedShareRun {
public:
    StoppedShareRun(const ShareCase& shareCase, const FixtureHome& root) : m_case(shareCase), m_root(root) {}

    std::string run() {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a FUSE share in a private mount namespace");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        std::vector<std::unique_ptr<sorvi::testing::StoppableShare>> shares;
        for (std::size_t i = 0; i < m_case.shares.size(); ++i) {
            const std::string source = "sources/" + std::to_string(i);
            m_root.makeDir(source);
            m_root.makeDir(m_case.shares[i]);
            shares.push_back(std::make_unique<sorvi::testing::StoppableShare>(m_root / source, m_root / m_case.shares[i]));
            if (!shares.back()->unavailable().empty()) return "SKIP:" + shares.back()->unavailable();
        }
        m_root.writeSettings(m_case.installed);
        m_case.fixture(m_root);
        const auto resumeAll = [&] {
            for (auto& share : shares) share->resume();
        };

        SorviSession sorvi;
        if (!sorvi.start(m_root.environment())) return "Sorvi did not start: " + sorvi.transcript();
        for (const char* line : m_case.setup) {
            if (!setupStep(sorvi, expand(line))) return m_failures + "\n" + sorvi.transcript();
        }

        for (auto& share : shares) share->stop();
        m_waiting = [&] {
            long waiting = 0;
            for (auto& share : shares) {
                const long count = share->waitingRequests();
                if (count < 0) return -1L;
                waiting += count;
            }
            return waiting;
        };
        for (const SharePress& press : m_case.presses) {
            if (!pressAnswered(sorvi, press)) {
                // The window is stuck or the session lost step: nothing later can be read from it.
                resumeAll();
                return m_failures + "\n" + sorvi.transcript();
            }
        }
        resumeAll();

        // What was cancelled ends once the share answers again, and the application quits.
        if (!sorvi.waitFor(QStringLiteral("window"), QStringLiteral("model.navigation.canCancelRunningTask"), QStringLiteral("false"),
                           kSettleMs)) {
            m_failures += "the task cancelled on the stopped share never ended after it answered again; ";
        }
        if (const int code = sorvi.quit(); code != 0) m_failures += "Sorvi did not quit cleanly (" + std::to_string(code) + "); ";
        return m_failures.empty() ? std::string() : m_failures + "\n" + sorvi.transcript();
    }

private:
    [[nodiscard]] QString expand(const char* line) const {
        QString expanded = QString::fromUtf8(line);
        expanded.replace(QStringLiteral("{home}"), QString::fromStdString(m_root.home()));
        return expanded;
    }

    // A command the window answered, without an error; a failure is added otherwise.
    bool answered(SorviSession& sorvi, const QString& command, int timeoutMs, const std::string& during) {
        const QString answer = sorvi.run(command, timeoutMs);
        if (!answer.startsWith(QStringLiteral("error"))) return true;
        m_failures += during + ": `" + command.toStdString() + "`: " + answer.toStdString() + "; ";
        return false;
    }

    // Answers the file panel once it opens (it opens a moment after its control); each attempt
    // is answered within kAnswerMs.
    bool answerPanel(SorviSession& sorvi, const QString& line, int timeoutMs, const std::string& during) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const QString answer = sorvi.run(line, kAnswerMs);
            if (!answer.startsWith(QStringLiteral("error"))) return true;
            if (answer.startsWith(QStringLiteral("error no answer"))) {
                m_failures += during + ": the window did not answer `" + line.toStdString() + "` within " + std::to_string(kAnswerMs) + " ms; ";
                return false;
            }
            if (clock.elapsed() > timeoutMs) {
                m_failures += during + ": no file panel opened within " + std::to_string(timeoutMs) + " ms; ";
                return false;
            }
            if (!answered(sorvi, QStringLiteral("wait 100"), kAnswerMs, during)) return false;
        }
    }

    bool setupStep(SorviSession& sorvi, const QString& line) {
        const QStringList words = line.split(QLatin1Char(' '));
        const std::string during = "while the share answers";
        if (words.first() == QStringLiteral("open") && words.size() == 2) {
            return answered(sorvi, QStringLiteral("click sidebarRow-plugin:") + words[1], kSettleMs, during) &&
                   setupStep(sorvi, QStringLiteral("until pageArea shownPage plugin:") + words[1]);
        }
        if (words.first() == QStringLiteral("until") && words.size() >= 4) {
            const QString value = QStringList(words.mid(3)).join(QLatin1Char(' '));
            if (sorvi.waitFor(words[1], words[2], value, kSettleMs)) return true;
            m_failures += during + ": `" + line.toStdString() + "` never held; it reads " + sorvi.print(words[1], words[2]).toStdString() + "; ";
            return false;
        }
        if (words.first() == QStringLiteral("panel")) return answerPanel(sorvi, line, kSettleMs, during);
        if (words.first() == QStringLiteral("activate") && words.size() == 2) {
            return answered(sorvi, QStringLiteral("tab-to ") + words[1], kSettleMs, during) &&
                   answered(sorvi, QStringLiteral("key Space"), kSettleMs, during);
        }
        return answered(sorvi, line, kSettleMs, during);
    }

    // The press's commands, each answered within the bound, and the window answering after it.
    bool pressAnswered(SorviSession& sorvi, const SharePress& press) {
        const std::string during = std::string("with the share stopped, pressing ") + press.control;
        const long before = m_waiting();
        for (const char* raw : press.commands) {
            const QString line = expand(raw);
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.first() == QStringLiteral("panel")) {
                if (!answerPanel(sorvi, line, kPanelOpensMs, during)) return false;
            } else if (words.first() == QStringLiteral("activate") && words.size() == 2) {
                if (!answered(sorvi, QStringLiteral("tab-to ") + words[1], kAnswerMs, during) ||
                    !answered(sorvi, QStringLiteral("key Space"), kAnswerMs, during)) {
                    return false;
                }
            } else if (words.first() == QStringLiteral("cancel-task")) {
                if (!answered(sorvi, QStringLiteral("key Ctrl+."), kAnswerMs, during)) return false;
            } else if (words.first() == QStringLiteral("share-waits")) {
                if (before < 0) continue;  // cannot be told here: the presses still count
                QElapsedTimer clock;
                clock.start();
                while (m_waiting() <= before) {
                    if (clock.elapsed() > kPanelOpensMs) {
                        m_failures += during + ": nothing reached the stopped share within " + std::to_string(kPanelOpensMs) + " ms; ";
                        return false;
                    }
                    if (!answered(sorvi, QStringLiteral("wait 100"), kAnswerMs, during)) return false;
                }
            } else if (words.first() == QStringLiteral("until") && words.size() >= 4) {
                const QString value = QStringList(words.mid(3)).join(QLatin1Char(' '));
                QElapsedTimer clock;
                clock.start();
                for (;;) {
                    const QString read = sorvi.run(QStringLiteral("print ") + words[1] + QLatin1Char(' ') + words[2], kAnswerMs);
                    if (read.startsWith(QStringLiteral("error no answer"))) {
                        m_failures += during + ": the window did not answer within " + std::to_string(kAnswerMs) + " ms; ";
                        return false;
                    }
                    if (read == words[1] + QLatin1Char('.') + words[2] + QLatin1Char('=') + value) break;
                    if (clock.elapsed() > kPanelOpensMs) {
                        m_failures += during + ": `" + line.toStdString() + "` never held; it reads " + read.toStdString() + "; ";
                        return false;
                    }
                    if (!answered(sorvi, QStringLiteral("wait 100"), kAnswerMs, during)) return false;
                }
            } else if (!answered(sorvi, line, kAnswerMs, during)) {
                return false;
            }
        }
        const QString shown = sorvi.run(QStringLiteral("print pageArea shownPage"), kAnswerMs);
        if (shown.startsWith(QStringLiteral("pageArea.shownPage="))) return true;
        m_failures += during + ": afterwards the window did not answer within " + std::to_string(kAnswerMs) + " ms: " + shown.toStdString() + "; ";
        return false;
    }

    const ShareCase& m_case;
    const FixtureHome& m_root;
    std::string m_failures;
    // The requests waiting on the stopped shares; -1 when that cannot be told here.
    std::function<long()> m_waiting;
};

class StoppedShareEndToEndTest : public ::testing::TestWithParam<ShareCase> {
protected:
    FixtureHome m_root{"sorvi-stopped-share-e2e"};
};

TEST_P(StoppedShareEndToEndTest, TheWindowAnswersEveryPressWhileThePlacesShareIsStopped) {
    const ShareCase& shareCase = GetParam();
    const sorvi::testing::ChildOutcome outcome =
        sorvi::testing::runInChild([&] { return StoppedShareRun(shareCase, m_root).run(); });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

INSTANTIATE_TEST_SUITE_P(EveryPage, StoppedShareEndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShareCase>& shown) { return std::string(shown.param.name); });

}  // namespace
}  // namespace stopped_share
