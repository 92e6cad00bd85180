// The desktop file panels offscreen: each call opens one panel, and what the user picks (or
// that they dismissed it) comes back through the future.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window/entry/DesktopFilePanels.h"
#include "app/window/entry/QtTranslations.h"
#include "platform/HomeLayout.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/ProcessResources.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::window {
namespace {

// The one application of the run, made before the first test and deleted after the last one,
// while Qt's own globals still exist (a static QApplication is destroyed after some of them,
// and the executable run as one process crashed at exit).
class PanelsApplication final : public ::testing::Environment {
public:
    void SetUp() override {
        // Whatever the panels remember (last folder, view state) stays in this test's folders.
        m_settings.makeDir("config");
        m_settings.makeDir("runtime");
        // Only its owner may enter a runtime folder: Qt passes over any other for one in /tmp.
        std::filesystem::permissions(m_settings / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_settings / "config"));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_settings / "runtime"));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QApplication>(m_argc, m_argv.data());
    }
    void TearDown() override { m_application.reset(); }

private:
    testing::TempDir m_settings{"sorvi-panels-settings"};
    int m_argc = 1;
    char m_name[12] = "panels-test";
    std::array<char*, 2> m_argv{m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(new PanelsApplication);

class DesktopFilePanelsTest : public ::testing::Test {
protected:
    // The one panel that is open now.
    static QFileDialog* openPanel() {
        QFileDialog* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                        found = dialog;
                        return true;
                    }
                }
                return false;
            },
            30000);
        return found;
    }

    // Types `path` into the open panel's name field and presses its accept button, as a person
    // does (a panel answers with what its field holds).
    static void typeAndAccept(QFileDialog* panel, const std::string& path) {
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromStdString(path));
        static_cast<QDialog*>(panel)->accept();  // the panel's own accept, as its button calls it
    }

    template <typename T>
    static T answer(QFuture<T> future) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
        return future.isFinished() && future.resultCount() == 1 ? future.result() : T{};
    }

    testing::TempDir m_dir{"sorvi-panels-test"};
    DesktopFilePanels m_panels{nullptr};
};

TEST_F(DesktopFilePanelsTest, FolderPanelStartsWhereAskedAndAnswersTheChosenFolderOrNothing) {
    m_dir.makeDir("start/projects");
    pluginhost::FilePanels::OpenFolder request{"Choose", "Pick a folder to analyse", m_dir / "start"};
    auto chosen = m_panels.chooseFolder(request);
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), m_dir / "start");
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Pick a folder to analyse"));
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    typeAndAccept(panel, m_dir / "start/projects");
    EXPECT_EQ(answer(chosen), std::optional<std::string>(m_dir / "start/projects"));

    auto dismissed = m_panels.chooseFolder(request);
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->reject();
    EXPECT_EQ(answer(dismissed), std::nullopt);
}

TEST_F(DesktopFilePanelsTest, FilePanelsFollowTheRequestAndAnswerPathsOrAnEmptyList) {
    m_dir.writeFile("notes/list.json", "{}");
    auto one = m_panels.chooseFiles({{"public.json"}, false, std::nullopt});
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(panel->mimeTypeFilters(), QStringList{QStringLiteral("application/json")});
    typeAndAccept(panel, m_dir / "notes/list.json");
    EXPECT_EQ(answer(one), std::vector<std::string>{m_dir / "notes/list.json"});

    auto many = m_panels.chooseFiles({{}, true, std::nullopt});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    panel->reject();
    EXPECT_TRUE(answer(many).empty());

    auto saved = m_panels.chooseSaveLocation({"report.json", {"public.json"}});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    typeAndAccept(panel, m_dir / "notes/report.json");
    EXPECT_EQ(answer(saved), std::optional<std::string>(m_dir / "notes/report.json"));
}

// A panel for several types starts with a filter that lists them all (a background may be any
// of three kinds of picture), then offers each type alone.
TEST_F(DesktopFilePanelsTest, APanelForSeveralTypesListsThemAllFirst) {
    m_dir.writeFile("pictures/photo.jpg", "j");
    auto chosen = m_panels.chooseFiles({{"public.png", "public.jpeg"}, false, m_dir / "pictures"});
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const QStringList filters = panel->nameFilters();
    ASSERT_EQ(filters.size(), 3) << filters.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(filters.first().contains(QStringLiteral("*.png")) && filters.first().contains(QStringLiteral("*.jpg")))
        << filters.first().toStdString();
    // Shown by its descriptions alone.
    EXPECT_FALSE(panel->selectedNameFilter().isEmpty());
    EXPECT_TRUE(filters.first().startsWith(panel->selectedNameFilter() + QStringLiteral(" ("))) << panel->selectedNameFilter().toStdString();
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), m_dir / "pictures");
    typeAndAccept(panel, m_dir / "pictures/photo.jpg");
    EXPECT_EQ(answer(chosen), std::vector<std::string>{m_dir / "pictures/photo.jpg"});
}

// A feature that names no folder gets the home folder (a save goes to the documents folder),
// never the folder Sorvi happened to be started in. The folders are the run's home layout's:
// its user-dirs file (read by the platform's bounded reader, in the layout's own configuration
// folder) names the documents folder, and a documents folder that does not exist gives the home.
TEST_F(DesktopFilePanelsTest, PanelsWithoutAStartingFolderOpenInTheLayoutsUserFoldersNotTheWorkingFolder) {
    m_dir.makeDir("home/Documents");
    m_dir.makeDir("home/Asiakirjat");
    m_dir.makeDir("elsewhere");
    const QString savedWorking = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(m_dir / "elsewhere"));
    const auto opensIn = [](QFileDialog* panel) {
        const std::string folder = panel != nullptr ? panel->directory().absolutePath().toStdString() : std::string();
        if (panel != nullptr) panel->reject();
        return folder;
    };
    const auto layoutWith = [this](const std::string& userDirs) {
        const std::string conf = m_dir / ("conf-" + std::to_string(std::hash<std::string>{}(userDirs)));
        m_dir.writeFile(std::filesystem::path(conf).filename().string() + "/user-dirs.dirs", userDirs);
        const std::string home = m_dir / "home";
        auto layout = platform::HomeLayout::forThisMachine([&](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home;
            if (name == "XDG_CONFIG_HOME") return conf;
            return std::nullopt;
        });
        return layout ? std::make_shared<const platform::HomeLayout>(std::move(layout).value()) : nullptr;
    };
    struct Row {
        std::string_view name;
        std::string userDirs;
        std::string saveFolder;  // below the temporary folder
    };
    const std::vector<Row> rows = {
        {"named documents folder", "XDG_DOCUMENTS_DIR=\"$HOME/Asiakirjat\"\n", "home/Asiakirjat"},
        {"no documents folder named", "XDG_MUSIC_DIR=\"$HOME/Musiikki\"\n", "home/Documents"},
        {"named folder missing", "XDG_DOCUMENTS_DIR=\"$HOME/Puuttuu\"\n", "home"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto layout = layoutWith(row.userDirs);
        ASSERT_NE(layout, nullptr);
        DesktopFilePanels panels(layout);
        auto files = panels.chooseFiles({{}, false, std::nullopt});
        EXPECT_EQ(opensIn(openPanel()), m_dir / "home");
        (void)answer(files);
        auto folder = panels.chooseFolder({"Choose", "", std::nullopt});
        EXPECT_EQ(opensIn(openPanel()), m_dir / "home");
        (void)answer(folder);
        auto saved = panels.chooseSaveLocation({"report.json", {}});
        EXPECT_EQ(opensIn(openPanel()), m_dir / row.saveFolder);
        (void)answer(saved);
    }

    // Given no layout, the panels take this process's: its home.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(m_dir / "home"));
    auto files = m_panels.chooseFiles({{}, false, std::nullopt});
    EXPECT_EQ(opensIn(openPanel()), m_dir / "home");
    (void)answer(files);
    qputenv("HOME", savedHome);
    QDir::setCurrent(savedWorking);
}

// In Chinese the panels' own buttons and dates are Chinese (Qt's catalogues), and English again
// after switching back.
TEST_F(DesktopFilePanelsTest, QtsOwnTextsFollowTheInterfaceLanguage) {
    QtTranslations translations;
    const auto cancelText = [this] {
        auto dismissed = m_panels.chooseFiles({{}, false, std::nullopt});
        QFileDialog* panel = openPanel();
        QString text;
        if (panel != nullptr) {
            if (auto* buttons = panel->findChild<QDialogButtonBox*>(); buttons && buttons->button(QDialogButtonBox::Cancel)) {
                text = buttons->button(QDialogButtonBox::Cancel)->text();
            }
            panel->reject();
        }
        (void)answer(dismissed);
        return text;
    };

    translations.follow(false);
    EXPECT_EQ(translations.installed(), (QStringList{QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")}))
        << "Qt's catalogues in " << QtTranslations::defaultFolder().toStdString()
        << " (Debian package qt6-translations-l10n)";
    EXPECT_EQ(cancelText(), QStringLiteral("取消"));
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().monthName(1), QStringLiteral("一月"));
    // The Qt Quick file dialog's footer (the picture chooser's), which Qt's catalogue leaves in English.
    EXPECT_EQ(QCoreApplication::translate("FileDialog", "Filter"), QStringLiteral("筛选"));
    EXPECT_EQ(QCoreApplication::translate("FileDialog", "File name"), QStringLiteral("文件名"));

    translations.follow(true);
    EXPECT_TRUE(translations.installed().isEmpty());
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    EXPECT_EQ(QCoreApplication::translate("FileDialog", "Filter"), QStringLiteral("Filter"));
    EXPECT_EQ(QLocale().language(), QLocale::English);
}

// In Chinese a panel's list names a folder's kind in Chinese and writes its date as the
// interface does, in a date column wide enough for it.
TEST_F(DesktopFilePanelsTest, PanelListsKindsAndDatesInTheInterfaceLanguageAndFitTheDates) {
    QtTranslations translations;
    translations.follow(false);
    m_dir.makeDir("dates/projects");
    auto chosen = m_panels.chooseFolder({"选择", "", m_dir / "dates"});
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->setViewMode(QFileDialog::Detail);
    auto* list = panel->findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    QModelIndex row;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            row = list->model()->index(0, 0, list->rootIndex());
            return row.isValid() && row.data().toString() == QStringLiteral("projects");
        },
        30000));
    EXPECT_EQ(row.siblingAtColumn(2).data().toString(), QStringLiteral("文件夹"));
    const QString date = row.siblingAtColumn(3).data().toString();
    EXPECT_EQ(date, QLocale().toString(QFileInfo(QString::fromStdString(m_dir / "dates/projects")).lastModified(),
                                       QLocale::ShortFormat));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return list->header()->sectionSize(3) > list->fontMetrics().horizontalAdvance(date); }, 30000))
        << list->header()->sectionSize(3) << " for " << date.toStdString();
    panel->reject();
    (void)answer(chosen);
    translations.follow(true);
}

// The file panels that exist now, shown or not.
std::size_t panelsAlive() {
    const QWidgetList widgets = QApplication::allWidgets();
    return static_cast<std::size_t>(std::ranges::count_if(widgets, [](QWidget* widget) { return qobject_cast<QFileDialog*>(widget) != nullptr; }));
}

// A closed panel is let go: many panels opened on a folder and dismissed keep no thread (each
// lists its folders on one), no file watcher (an inotify instance, of which a user has 128 for
// every program) and no panel.
TEST_F(DesktopFilePanelsTest, ClosedPanelsAreLetGoWithTheirListingThreadAndFileWatcher) {
    for (int index = 0; index < 20; ++index) m_dir.writeFile("listed/file-" + std::to_string(index) + ".txt", "x");
    m_dir.makeDir("listed/inner");
    const auto openAndDismiss = [this] {
        auto dismissed = m_panels.chooseFolder({"Choose", "", m_dir / "listed"});
        QFileDialog* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        // Its list is read (its listing thread and watcher are at work) before it is dismissed.
        auto* list = panel->findChild<QTreeView*>();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }, 30000));
        panel->reject();
        EXPECT_EQ(answer(dismissed), std::nullopt);
    };
    // The first panel starts what every later one shares (the type database, a background thread).
    openAndDismiss();
    const bool firstLetGo = QTest::qWaitFor([] { return panelsAlive() == 0; }, 30000);
    EXPECT_TRUE(firstLetGo) << panelsAlive() << " panels kept";
    const testing::ProcessResources before = testing::processResourcesNow();
    constexpr std::size_t kPanels = 30;
    for (std::size_t index = 0; index < kPanels; ++index) {
        SCOPED_TRACE(index);
        openAndDismiss();
        if (HasFatalFailure()) return;
    }
    // A few threads of the background pool may come and go; a thread or watcher per panel may not.
    testing::ProcessResources after;
    const bool givenBack = QTest::qWaitFor(
        [&] {
            after = testing::processResourcesNow();
            return panelsAlive() == 0 && after.threads <= before.threads + 3 && after.inotifyInstances <= before.inotifyInstances;
        },
        30000);
    EXPECT_TRUE(givenBack) << kPanels << " panels: threads " << before.threads << " -> " << after.threads << ", inotify instances "
                           << before.inotifyInstances << " -> " << after.inotifyInstances << ", panels kept " << panelsAlive();
}

// A folder typed into a folder panel by keys (select all, the path, Return) is chosen, and the
// panel leaves nothing on screen: not its name field's completion list, a window of its own.
TEST_F(DesktopFilePanelsTest, APanelClosedByReturnLeavesNoCompletionListOnScreen) {
    m_dir.makeDir("typed/Drive");
    m_dir.makeDir("typed/Documents");
    auto chosen = m_panels.chooseFolder({"Choose", "", m_dir / "typed"});
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    QApplication::setActiveWindow(panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 30000));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    const std::string typed = m_dir / "typed/D";
    QTest::keyClicks(field, QString::fromStdString(typed));
    QCompleter* completer = field->completer();
    ASSERT_NE(completer, nullptr);
    // The list offers what the panel's listing found once it is read, at the next key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completer->completionCount() == 2; }, 30000)) << completer->completionCount();
    QTest::keyClicks(field, QStringLiteral("r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return completer->popup() != nullptr && completer->popup()->isVisible(); }, 30000))
        << "no completion list for " << field->text().toStdString();
    QTest::keyClicks(field, QStringLiteral("ive"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(answer(chosen), std::optional<std::string>(m_dir / "typed/Drive"));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return std::ranges::none_of(QApplication::topLevelWidgets(), [](QWidget* widget) { return widget->isVisible(); }); },
        30000))
        << "left on screen: " << [] {
               std::string shown;
               for (QWidget* widget : QApplication::topLevelWidgets()) {
                   if (widget->isVisible()) shown += std::string(widget->metaObject()->className()) + " ";
               }
               return shown;
           }();
}

// A share whose server went away never holds up the window when a panel opens: not as the
// folder a feature names, not as the documents folder of a save panel, not as the last folder
// an earlier panel showed, and not among the places Qt's panels remember (history, sidebar).
// Each panel opens at the home folder a moment after the call and offers no place on the share.
// The test runs itself again inside a private mount namespace holding the share (a FUSE
// stand-in), since mounting needs a process of its own; that run stops the share's daemon once
// an earlier panel showed a folder on it, and a window thread waiting on the share never ends
// that run, so this one bounds it.
constexpr const char* kShareVariable = "SORVI_PANELS_TEST_SHARE";
constexpr const char* kDaemonVariable = "SORVI_PANELS_TEST_SHARE_DAEMON";

TEST_F(DesktopFilePanelsTest, APanelNeverWaitsOnAShareThatStopsAnswering) {
    const QString share = qEnvironmentVariable(kShareVariable);
    if (share.isEmpty()) {
        m_dir.makeDir("source/sub");
        m_dir.makeDir("source/docs");
        m_dir.makeDir("share");
        const testing::ChildOutcome outcome = testing::runInChild([&]() -> std::string {
            if (!testing::actsAsRoot()) return "SKIP:" + testing::needsRoot("to mount a FUSE share");
            if (std::string isolated = testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
            testing::StoppableShare mounted(m_dir / "source", m_dir / "share");
            if (!mounted.unavailable().empty()) return "SKIP:" + mounted.unavailable();
            const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
            const std::string filter = "--gtest_filter=DesktopFilePanelsTest.APanelNeverWaitsOnAShareThatStopsAnswering";
            const std::string shareAt = m_dir / "share";
            const std::string daemon = std::to_string(mounted.daemon());
            const pid_t run = ::fork();
            if (run == 0) {
                ::setenv(kShareVariable, shareAt.c_str(), 1);
                ::setenv(kDaemonVariable, daemon.c_str(), 1);
                ::execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (run < 0) return "cannot start the run inside the namespace";
            int status = 0;
            std::string failures;
            if (!testing::waitUntil([&] { return ::waitpid(run, &status, WNOHANG) == run; }, std::chrono::seconds(120))) {
                failures += "a panel waited on the stopped share (the run did not end within two minutes); ";
                mounted.resume();
                if (!testing::waitUntil([&] { return ::waitpid(run, &status, WNOHANG) == run; }, std::chrono::seconds(30))) {
                    ::kill(run, SIGKILL);
                    (void)::waitpid(run, &status, 0);
                }
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "the run inside the namespace failed (its output above); ";
            return failures;
        });
        SORVI_EXPECT_CHILD_HELD(outcome);
        return;
    }

    // Inside the namespace, with the share answering.
    const std::string shareAt = share.toStdString();
    const pid_t daemon = static_cast<pid_t>(qEnvironmentVariable(kDaemonVariable).toLongLong());
    ASSERT_GT(daemon, 0);
    m_dir.makeDir("home");
    m_dir.writeFile("conf/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + shareAt + "/docs\"\n");
    auto layout = platform::HomeLayout::forThisMachine([&](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return m_dir / "home";
        if (name == "XDG_CONFIG_HOME") return m_dir / "conf";
        return std::nullopt;
    });
    ASSERT_TRUE(layout);
    DesktopFilePanels panels(std::make_shared<const platform::HomeLayout>(std::move(layout).value()));
    const auto closeAll = [] {
        return QTest::qWaitFor(
            [] {
                return std::ranges::none_of(QApplication::topLevelWidgets(), [](QWidget* widget) {
                    return qobject_cast<QFileDialog*>(widget) != nullptr && widget->isVisible();
                });
            },
            30000);
    };

    // An earlier panel showed a folder on the share; Qt's remembered places name it, as they
    // would after a person added it to the sidebar in an earlier run.
    auto earlier = panels.chooseFolder({"Choose", "", shareAt + "/sub"});
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), shareAt + "/sub");
    panel->reject();
    (void)answer(earlier);
    ASSERT_TRUE(closeAll());
    {
        QSettings remembered(QSettings::UserScope, QStringLiteral("QtProject"));
        const QString home = QUrl::fromLocalFile(QString::fromStdString(m_dir / "home")).toString();
        const QString onShare = QUrl::fromLocalFile(share + QStringLiteral("/sub")).toString();
        remembered.setValue(QStringLiteral("FileDialog/history"), QStringList{home, onShare});
        remembered.setValue(QStringLiteral("FileDialog/shortcuts"), QStringList{QStringLiteral("file:"), home, onShare});
        remembered.setValue(QStringLiteral("FileDialog/lastVisited"), onShare);
    }

    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    const auto offersNothingOnTheShare = [&](QFileDialog* open) {
        EXPECT_EQ(open->directory().absolutePath().toStdString(), m_dir / "home");
        for (const QUrl& place : open->sidebarUrls()) EXPECT_FALSE(place.toLocalFile().startsWith(share)) << place.toString().toStdString();
        for (const QString& place : open->history()) EXPECT_FALSE(place.startsWith(share)) << place.toStdString();
        open->reject();
    };
    auto named = panels.chooseFolder({"Choose", "", shareAt + "/sub"});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    offersNothingOnTheShare(panel);
    EXPECT_EQ(answer(named), std::nullopt);
    auto files = panels.chooseFiles({{}, false, std::nullopt});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    offersNothingOnTheShare(panel);
    EXPECT_TRUE(answer(files).empty());
    auto saved = panels.chooseSaveLocation({"report.json", {"public.json"}});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    offersNothingOnTheShare(panel);
    EXPECT_EQ(answer(saved), std::nullopt);
    ASSERT_TRUE(closeAll());

    // A panel whose listing waits on the stopped share (its folder holds the share's mount point)
    // is kept when dismissed, since letting it go would wait with it; no later panel starts in
    // that folder and waits beside it. Once the share answers again it is let go.
    const std::string holder = std::filesystem::path(shareAt).parent_path().string();
    auto waiting = panels.chooseFolder({"Choose", "", holder});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), holder);
    panel->reject();
    EXPECT_EQ(answer(waiting), std::nullopt);
    ASSERT_TRUE(closeAll());
    EXPECT_TRUE(QTest::qWaitFor([&] { return DesktopFilePanels::waitingPlaces().contains(holder); }, 30000));
    auto next = panels.chooseFolder({"Choose", "", holder});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), m_dir / "home");
    panel->reject();
    EXPECT_EQ(answer(next), std::nullopt);
    ASSERT_TRUE(closeAll());
    EXPECT_TRUE(QTest::qWaitFor([] { return panelsAlive() == 1; }, 30000)) << panelsAlive() << " panels kept; only the one waiting on the share may be";
    ::kill(daemon, SIGCONT);
    EXPECT_TRUE(QTest::qWaitFor([] { return panelsAlive() == 0; }, 30000)) << panelsAlive() << " panels kept after the share answered";
}

TEST(DesktopFilePanelsFilters, KnownContentTypesBecomeMimeFiltersAndAnUnknownOneAllowsAnyFile) {
    EXPECT_EQ(DesktopFilePanels::mimeFilters({"public.json", "public.plain-text", "public.text"}),
              (QStringList{QStringLiteral("application/json"), QStringLiteral("text/plain")}));
    // The window background's pictures.
    EXPECT_EQ(DesktopFilePanels::mimeFilters({"public.png", "public.jpeg", "org.webmproject.webp"}),
              (QStringList{QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/webp")}));
    EXPECT_TRUE(DesktopFilePanels::mimeFilters({"public.json", "com.example.unknown"}).isEmpty());
    EXPECT_TRUE(DesktopFilePanels::mimeFilters({}).isEmpty());
}

}  // namespace
}  // namespace sorvi::window
