// The desktop file panels offscreen: each call opens one panel, and what the user picks (or
// that they dismissed it) comes back through the future.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/window/entry/DesktopFilePanels.h"
#include "app/window/entry/QtTranslations.h"
#include "platform/testing/TempDir.h"

namespace sorvi::window {
namespace {

class DesktopFilePanelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Whatever the panels remember (last folder, view state) stays in this test's folders.
        static const testing::TempDir settings{"sorvi-panels-settings"};
        settings.makeDir("config");
        settings.makeDir("runtime");
        // Only its owner may enter a runtime folder: Qt passes over any other for one in /tmp.
        std::filesystem::permissions(settings / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(settings / "config"));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(settings / "runtime"));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "panels-test";
        static char* argv[] = {name, nullptr};
        static QApplication application(argc, argv);
    }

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

    template <typename T>
    static T answer(QFuture<T> future) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
        return future.isFinished() && future.resultCount() == 1 ? future.result() : T{};
    }

    testing::TempDir m_dir{"sorvi-panels-test"};
    DesktopFilePanels m_panels;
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
    panel->selectFile(QString::fromStdString(m_dir / "start/projects"));
    static_cast<QDialog*>(panel)->accept();  // the panel's own accept, as its button calls it
    EXPECT_EQ(answer(chosen), std::optional<std::string>(m_dir / "start/projects"));

    auto dismissed = m_panels.chooseFolder(request);
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->reject();
    EXPECT_EQ(answer(dismissed), std::nullopt);
}

TEST_F(DesktopFilePanelsTest, FilePanelsFollowTheRequestAndAnswerPathsOrAnEmptyList) {
    m_dir.writeFile("notes/list.json", "{}");
    auto one = m_panels.chooseFiles({{"public.json"}, false});
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(panel->mimeTypeFilters(), QStringList{QStringLiteral("application/json")});
    panel->selectFile(QString::fromStdString(m_dir / "notes/list.json"));
    static_cast<QDialog*>(panel)->accept();  // the panel's own accept, as its button calls it
    EXPECT_EQ(answer(one), std::vector<std::string>{m_dir / "notes/list.json"});

    auto many = m_panels.chooseFiles({{}, true});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    panel->reject();
    EXPECT_TRUE(answer(many).empty());

    auto saved = m_panels.chooseSaveLocation({"report.json", {"public.json"}});
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    panel->setDirectory(QString::fromStdString(m_dir / "notes"));
    panel->selectFile(QStringLiteral("report.json"));
    static_cast<QDialog*>(panel)->accept();  // the panel's own accept, as its button calls it
    EXPECT_EQ(answer(saved), std::optional<std::string>(m_dir / "notes/report.json"));
}

// A feature that names no folder gets the home folder (a save goes to Documents), never the
// folder Sorvi happened to be started in.
TEST_F(DesktopFilePanelsTest, PanelsWithoutAStartingFolderOpenInTheUsersFoldersNotTheWorkingFolder) {
    m_dir.makeDir("home/Documents");
    m_dir.makeDir("elsewhere");
    const QByteArray savedHome = qgetenv("HOME");
    const QString savedWorking = QDir::currentPath();
    qputenv("HOME", QByteArray::fromStdString(m_dir / "home"));
    QDir::setCurrent(QString::fromStdString(m_dir / "elsewhere"));
    const auto opensIn = [](QFileDialog* panel) {
        const std::string folder = panel != nullptr ? panel->directory().absolutePath().toStdString() : std::string();
        if (panel != nullptr) panel->reject();
        return folder;
    };

    auto files = m_panels.chooseFiles({{}, false});
    EXPECT_EQ(opensIn(openPanel()), m_dir / "home");
    (void)answer(files);
    auto folder = m_panels.chooseFolder({"Choose", "", std::nullopt});
    EXPECT_EQ(opensIn(openPanel()), m_dir / "home");
    (void)answer(folder);
    auto saved = m_panels.chooseSaveLocation({"report.json", {}});
    EXPECT_EQ(opensIn(openPanel()), m_dir / "home/Documents");
    (void)answer(saved);

    QDir::setCurrent(savedWorking);
    qputenv("HOME", savedHome);
}

// In Chinese the panels' own buttons and dates are Chinese (Qt's catalogues), and English again
// after switching back.
TEST_F(DesktopFilePanelsTest, QtsOwnTextsFollowTheInterfaceLanguage) {
    QtTranslations translations;
    const auto cancelText = [this] {
        auto dismissed = m_panels.chooseFiles({{}, false});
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

TEST(DesktopFilePanelsFilters, KnownContentTypesBecomeMimeFiltersAndAnUnknownOneAllowsAnyFile) {
    EXPECT_EQ(DesktopFilePanels::mimeFilters({"public.json", "public.plain-text", "public.text"}),
              (QStringList{QStringLiteral("application/json"), QStringLiteral("text/plain")}));
    EXPECT_TRUE(DesktopFilePanels::mimeFilters({"public.json", "com.example.unknown"}).isEmpty());
    EXPECT_TRUE(DesktopFilePanels::mimeFilters({}).isEmpty());
}

}  // namespace
}  // namespace sorvi::window
