// The desktop file panels offscreen: each call opens one panel, and what the user picks (or
// that they dismissed it) comes back through the future.
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <gtest/gtest.h>

#include "app/window/entry/DesktopFilePanels.h"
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
            5000);
        return found;
    }

    template <typename T>
    static T answer(QFuture<T> future) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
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

TEST(DesktopFilePanelsFilters, KnownContentTypesBecomeMimeFiltersAndAnUnknownOneAllowsAnyFile) {
    EXPECT_EQ(DesktopFilePanels::mimeFilters({"public.json", "public.plain-text", "public.text"}),
              (QStringList{QStringLiteral("application/json"), QStringLiteral("text/plain")}));
    EXPECT_TRUE(DesktopFilePanels::mimeFilters({"public.json", "com.example.unknown"}).isEmpty());
    EXPECT_TRUE(DesktopFilePanels::mimeFilters({}).isEmpty());
}

}  // namespace
}  // namespace sorvi::window
