// Uninstall through the real Sorvi executable, offscreen, in a temporary home laid out the way
// Linux keeps one: two AppImages in ~/Applications (one with the desktop entry and icon its
// integration wrote), a per-user Flatpak, their leftovers, a system-wide Flatpak in an injected
// system installation, the data folder of a removed Flatpak and an autostart entry. The page is
// previewed, two applications are chosen and moved to the Trash, a system app is refused and the
// autostart entry is disabled and restored; everything else in the home stays as it was.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;

using namespace sorvi::testing::automation;

// Each test gets a new fixture object, so SetUp lays out a fresh home and no test sees what
// another one moved. The path helpers all build on m_root and are used both to write desktop
// entries and to state what is expected, so a renamed AppImage has to be changed in SetUp's file()
// call and in its helper together.
class UninstallEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fills a file with size copies of one character. The contents are not real AppImages,
        // databases or pictures, so the tests depend on paths, names and sizes here and not on
        // what is inside these files.
        const auto file = [this](const std::string& relative, std::size_t size, char fill) {
            m_root.writeFile(relative, std::string(size, fill));
        };
        file("home/Applications/Obsidian-1.5.3.AppImage", 20000, 'o');
        file("home/Applications/Krita-5.2.2-x86_64.AppImage", 30000, 'k');
        // Exec carries the full path of the AppImage in quotes, and Icon=obsidian is the base name
        // of the PNG written next. uninstalled() expects both files in the Trash along with the
        // AppImage.
        m_root.writeFile("home/.local/share/applications/appimagekit_5f2c-md.obsidian.Obsidian.desktop",
                         "[Desktop Entry]\nType=Application\nName=Obsidian\nExec=\"" + obsidian() +
                             "\" %U\nIcon=obsidian\nX-AppImage-Version=1.5.3\n");
        file("home/.local/share/icons/hicolor/256x256/apps/obsidian.png", 300, 'p');
        // Leftovers where the home layout puts them.
        file("home/.config/obsidian/settings.json", 3000, 's');
        // Krita's leftovers are folders named krita in lower case, while its file is
        // Krita-5.2.2-x86_64.AppImage. It has no integration entry or icon, unlike Obsidian, so
        // its uninstall moves three paths and Obsidian's four.
        file("home/.cache/krita/thumbnails.db", 5000, 'c');
        file("home/.local/share/krita/brushes.kpp", 2000, 'b');
        // A per-user Flatpak and its data folder; a system-wide one; a removed one's data.
        flatpak("home/.local/share/flatpak/app", "org.gnome.Maps", "Maps", 40000);
        // The folder name is the same id as the Flatpak above, which makes this data a leftover of
        // Maps and not an entry of its own in the list.
        file("home/.var/app/org.gnome.Maps/data/tiles.db", 12000, 'm');
        flatpak("system/flatpak/app", "org.system.Viewer", "Viewer", 9000);
        // The owner of this folder exists only in the system installation. The first test still
        // expects five entries, so this folder must not show up as an orphan.
        file("home/.var/app/org.system.Viewer/config/viewer.conf", 10, 'v');
        // No flatpak() call uses this id, neither per user nor system-wide. That makes the folder
        // an orphan, and the first test looks for it as a separate entry.
        file("home/.var/app/com.example.Removed/cache/old.bin", 6000, 'r');
        // Krita's autostart entry.
        m_root.writeFile("home/.config/autostart/krita.desktop",
                         "[Desktop Entry]\nType=Application\nName=Krita\nExec=" + krita() + " --tray\n");
        // The user's own files.
        file("home/Documents/report.txt", 1200, 'd');
        // No application in this fixture is called app, so the folder has to survive every run; it
        // is in none of the sets of paths that the tests allow to disappear.
        file("home/.config/app/settings.ini", 100, 's');
        m_root.writeSettings({"uninstall"});
    }

    // Writes one deployed application below apps. For org.gnome.Maps the program lies in
    // org.gnome.Maps/x86_64/stable/0a1b2c/files/bin, and the exported desktop entry gives the
    // shown name. The bytes argument sizes the program file alone; the desktop entry and the links
    // come on top of it.
    void flatpak(const std::string& apps, const std::string& id, const std::string& name, std::size_t bytes) const {
        const std::string base = apps + "/" + id;
        const std::string deploy = base + "/x86_64/stable/0a1b2c";
        m_root.writeFile(deploy + "/files/bin/program", std::string(bytes, 'f'));
        m_root.writeFile(deploy + "/export/share/applications/" + id + ".desktop",
                         "[Desktop Entry]\nName=" + name + "\nExec=" + id + "\n");
        // The target comes first and the link second. Relative targets are resolved from the
        // folder that holds the link, so current leads to x86_64/stable beside it, and
        // current/active ends at the deployment 0a1b2c.
        m_root.makeSymlink("x86_64/stable", base + "/current");
        m_root.makeSymlink("0a1b2c", base + "/x86_64/stable/active");
    }

    [[nodiscard]] std::string home() const { return m_root / "home"; }
    [[nodiscard]] std::string obsidian() const { return home() + "/Applications/Obsidian-1.5.3.AppImage"; }
    [[nodiscard]] std::string krita() const { return home() + "/Applications/Krita-5.2.2-x86_64.AppImage"; }
    // This is the application's folder, named by its id, and not the deployment inside it. The
    // page lists and selects a Flatpak by this path.
    [[nodiscard]] std::string viewer() const { return m_root / "system/flatpak/app/org.system.Viewer"; }

    // What an uninstall of Obsidian and Krita moves: the two files and every leftover.
    [[nodiscard]] std::set<std::string> uninstalled() const {
        // Four paths belong to Obsidian and three to Krita, which gives the seven successes the
        // receipt must count. Leftover folders are named as a whole, for example .config/obsidian
        // and not the settings.json in it, because each moves as one item. Krita's autostart entry
        // is absent on purpose: the uninstall leaves it in place, and the tree comparison would
        // report its loss.
        return {obsidian(),
                home() + "/.local/share/applications/appimagekit_5f2c-md.obsidian.Obsidian.desktop",
                home() + "/.local/share/icons/hicolor/256x256/apps/obsidian.png",
                home() + "/.config/obsidian",
                krita(),
                home() + "/.cache/krita",
                home() + "/.local/share/krita"};
    }

    [[nodiscard]] QProcessEnvironment environment() const {
        QProcessEnvironment environment = m_root.environment();
        // Flatpak's own override of where the system-wide installation lies.
        environment.insert(QStringLiteral("FLATPAK_SYSTEM_DIR"), QString::fromStdString(m_root / "system/flatpak"));
        return environment;
    }

    // Turns a JSON array printed by the page into a list. Text that does not parse as an array
    // gives an empty list, so a broken reply shows up as missing entries in the checks that
    // follow, and an element that is not a string becomes an empty one.
    [[nodiscard]] static QStringList strings(const QString& json) {
        QStringList out;
        for (const QJsonValue& value : QJsonDocument::fromJson(json.toUtf8()).array()) out << value.toString();
        return out;
    }

    FixtureHome m_root{"sorvi-uninstall-e2e"};
};

TEST_F(UninstallEndToEndTest, PreviewChooseTwoAppsMoveThemToTheTrashAndRefuseTheSystemApp) {
    // Taken before the program starts, so that whatever it writes during start-up is part of the
    // comparison too.
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    // A reply that begins with "error" means the command was not carried out. The shortcut only
    // asks for the page; the wait on shownPage below makes sure that it is there before anything
    // on it is clicked.
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+4")).startsWith(QStringLiteral("error")));
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:uninstall"), 10000));
    // The home is new, so there is no earlier uninstall to tell of.
    EXPECT_EQ(sorvi.print(QStringLiteral("lastUninstallLine"), QStringLiteral("text")), QStringLiteral("No uninstalls yet"));
    ASSERT_TRUE(sorvi.click(QStringLiteral("previewButton")));
    // The preview scans in the background. The results section becoming visible marks its end, and
    // the limit is nine times the one used for plain page changes.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("resultsSection"), QStringLiteral("visible"), QStringLiteral("true"), 90000))
        << sorvi.transcript();

    // The five paths are distinct, so finding each of them and then exactly five entries proves
    // that the list holds these and nothing else. A data folder listed beside its Flatpak, or the
    // Viewer's folder taken for an orphan, would make it six.
    const QStringList entries = strings(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("entryPathsJson")));
    for (const std::string& path : {obsidian(), krita(), home() + "/.local/share/flatpak/app/org.gnome.Maps", viewer(),
                                    home() + "/.var/app/com.example.Removed"}) {
        EXPECT_TRUE(entries.contains(QString::fromStdString(path))) << path << " in " << entries.join(',').toStdString();
    }
    EXPECT_EQ(entries.size(), 5) << entries.join(',').toStdString();

    // Choose the two AppImages and confirm.
    ASSERT_TRUE(sorvi.click(QStringLiteral("chooseAppsButton")));
    // Sets the page's selection directly as a JSON array, in the form ["first","second"]. A
    // successful set answers with nothing, and a null QString compares equal to an empty one, so
    // QString() stands for success here.
    ASSERT_EQ(sorvi.run(QStringLiteral("set uninstallPage selectedPaths [\"") + QString::fromStdString(obsidian()) +
                        QStringLiteral("\",\"") + QString::fromStdString(krita()) + QStringLiteral("\"]")),
              QString());
    // This button only opens the confirmation. Nothing moves until confirmUninstall is clicked,
    // and that has to wait until the button is visible.
    ASSERT_TRUE(sorvi.click(QStringLiteral("commitButton")));
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmUninstall"), QStringLiteral("visible"), QStringLiteral("true"), 10000));
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmUninstall")));
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("receiptBanner"), QStringLiteral("visible"), QStringLiteral("true"), 90000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("permissionsHint"), QStringLiteral("visible")), QStringLiteral("true"));
    // The middle of the line differs from run to run, so only its start and end are compared. The
    // count is of applications: two, although seven paths were moved.
    const QString line = sorvi.print(QStringLiteral("lastUninstallLine"), QStringLiteral("text"));
    EXPECT_TRUE(line.startsWith(QStringLiteral("Last uninstall ")) && line.endsWith(QStringLiteral(" · 2 apps")))
        << line.toStdString();
    const QJsonObject receipt =
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("receiptJson")).toUtf8()).object();
    // The receipt counts paths: four for Obsidian plus three for Krita.
    EXPECT_EQ(receipt.value(QStringLiteral("succeededCount")).toInteger(), 7) << sorvi.transcript();
    // Both sides are sets, so the order in which the items reached the Trash does not matter, but
    // an extra or a missing one fails the test.
    EXPECT_EQ(m_root.trashList(), uninstalled());

    // The system app: chosen anyway, refused as a whole, nothing moves.
    ASSERT_TRUE(sorvi.click(QStringLiteral("chooseAppsButton")));
    // The selection is set past the rows, so the refusal has to come from the uninstall itself and
    // not from a row that cannot be ticked.
    ASSERT_EQ(sorvi.run(QStringLiteral("set uninstallPage selectedPaths [\"") + QString::fromStdString(viewer()) +
                        QStringLiteral("\"]")),
              QString());
    ASSERT_TRUE(sorvi.click(QStringLiteral("commitButton")));
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmUninstall"), QStringLiteral("visible"), QStringLiteral("true"), 10000));
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmUninstall")));
    // The refusal shows as an alert instead of a new receipt. The confirmation still appears
    // first, so the check for system apps takes effect after the user has confirmed.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("alertOk"), QStringLiteral("visible"), QStringLiteral("true"), 10000));
    EXPECT_EQ(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("alertText")),
              QStringLiteral("System apps cannot be uninstalled with Sorvi. Deselect them and try again."));
    ASSERT_TRUE(sorvi.click(QStringLiteral("alertOk")));
    EXPECT_TRUE(fs::exists(viewer()));
    // The Trash still holds exactly the seven paths of the first uninstall, so the refused run
    // added nothing and took nothing out.
    EXPECT_EQ(m_root.trashList(), uninstalled());

    // Copied while the session is still running, so that a wrong exit code is reported together
    // with everything that led up to it.
    const std::string transcript = sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << transcript;

    // Described after the program has ended, so that no late write can slip in between the
    // description and the comparison.
    const TreeState after = describeTree(m_root.path());
    // The tree also holds what lies inside a moved folder, so an exact match is not enough:
    // .config/obsidian/settings.json is accepted because it lies below .config/obsidian.
    const auto removed = [&](const std::string& absolute) {
        for (const auto& path : uninstalled()) {
            if (isAtOrBelow(absolute, path)) return true;
        }
        return false;
    };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed), std::vector<std::string>{});
}

// An AppImage, a link to an AppImage and a Flatpak uninstalled in one go, through a recording
// `flatpak` stand-in found before the trusted folders; then, in Chinese, a Flatpak whose uninstall
// fails (it is running): nothing of it moves, the receipt says why in Chinese, the header stays.
TEST_F(UninstallEndToEndTest, RemovesAnAppImageItsLinkAndAFlatpakAndKeepsAFlatpakThatFails) {
    // The target lies outside the home, so the test can tell the link in ~/Applications, which
    // should go, from the file it points to, which should stay.
    m_root.writeFile("outside/Tool-1.0.AppImage", std::string(8000, 't'));
    // The target is absolute here and the link is given relative to the fixture's root.
    m_root.makeSymlink(m_root / "outside/Tool-1.0.AppImage", "home/Applications/Tool-1.0.AppImage");
    flatpak("home/.local/share/flatpak/app", "com.example.Busy", "Busy", 5000);
    // Busy gets a data folder as well, to show that the data stays when the application itself
    // could not be uninstalled.
    m_root.writeFile("home/.var/app/com.example.Busy/config/busy.conf", std::string(700, 'b'));
    const std::string calls = m_root / "flatpak-calls";
    // Flatpak's uninstall as seen from outside: the application's folder goes, or the command
    // fails for a running application.
    m_root.writeFile("bin/flatpak", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\n"
                                    "for id; do :; done\n"
                                    "if [ \"$id\" = com.example.Busy ]; then echo \"error: $id is running\" >&2; exit 1; fi\n"
                                    "[ -n \"$id\" ] && rm -rf '" + home() + "/.local/share/flatpak/app/'\"$id\"\n");
    // The script needs the execute bit to be started as a program. Its loop over the arguments
    // leaves id at the last one: with "uninstall --user --noninteractive org.gnome.Maps" that is
    // org.gnome.Maps, whose folder it then deletes. For com.example.Busy it writes an error and
    // exits with 1 before deleting anything, and an empty id deletes nothing.
    fs::permissions(m_root / "bin/flatpak", fs::perms::owner_all);
    const std::string link = home() + "/Applications/Tool-1.0.AppImage";
    const std::string maps = home() + "/.local/share/flatpak/app/org.gnome.Maps";
    const std::string busy = home() + "/.local/share/flatpak/app/com.example.Busy";
    const std::set<std::string> moved{obsidian(),
                                      home() + "/.local/share/applications/appimagekit_5f2c-md.obsidian.Obsidian.desktop",
                                      home() + "/.local/share/icons/hicolor/256x256/apps/obsidian.png",
                                      home() + "/.config/obsidian", link, home() + "/.var/app/org.gnome.Maps"};
    // Taken only after the extra files, the link and the script are in place; otherwise they would
    // all count as changes made by the program.
    const TreeState before = describeTree(m_root.path());
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("SORVI_AUTOMATION_PROGRAM_FOLDERS"), QString::fromStdString(m_root / "bin"));
    // Selects the given paths and stops at the visible confirmation, so that the caller can check
    // its wording before clicking. The list is put together by hand: the first path becomes "a"
    // and each later one ,"b". Nothing is escaped, so the paths must not contain quotes or
    // backslashes.
    const auto choose = [](SorviSession& sorvi, const std::vector<std::string>& paths) {
        QString list;
        for (const auto& path : paths) list += (list.isEmpty() ? "\"" : ",\"") + QString::fromStdString(path) + "\"";
        EXPECT_TRUE(sorvi.click(QStringLiteral("chooseAppsButton")));
        EXPECT_EQ(sorvi.run(QStringLiteral("set uninstallPage selectedPaths [") + list + QStringLiteral("]")), QString());
        EXPECT_TRUE(sorvi.click(QStringLiteral("commitButton")));
        EXPECT_TRUE(sorvi.waitFor(QStringLiteral("confirmUninstall"), QStringLiteral("visible"), QStringLiteral("true"), 10000));
    };
    {
        // The session lives in its own block, so the first program has ended before the second one
        // starts on the same home.
        SorviSession sorvi;
        ASSERT_TRUE(sorvi.start(env)) << sorvi.transcript();
        ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+4")).startsWith(QStringLiteral("error")));
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:uninstall"), 10000));
        ASSERT_TRUE(sorvi.click(QStringLiteral("previewButton")));
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("resultsSection"), QStringLiteral("visible"), QStringLiteral("true"), 90000))
            << sorvi.transcript();
        // One of each kind: a plain AppImage, a link to one, and a Flatpak that has to be handed
        // to the flatpak command.
        choose(sorvi, {obsidian(), link, maps});
        EXPECT_EQ(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("confirmationTitle")),
                  QStringLiteral("Uninstall the Selected Apps?"));
        EXPECT_EQ(sorvi.print(QStringLiteral("confirmUninstall"), QStringLiteral("text")), QStringLiteral("Uninstall"));
        EXPECT_TRUE(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("confirmationMessage"))
                        .contains(QStringLiteral("Flatpak uninstalls Maps for good: it cannot be restored from the Trash.")));
        ASSERT_TRUE(sorvi.click(QStringLiteral("confirmUninstall")));
        // This text appears beside the receipt for what Flatpak removed, since that part is gone
        // for good and has no place in the Trash.
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("flatpakReceipt"), QStringLiteral("visible"), QStringLiteral("true"), 90000))
            << sorvi.transcript();
        EXPECT_EQ(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("flatpakReceiptText")),
                  QStringLiteral("Uninstalled by Flatpak: Maps. It cannot be restored from the Trash."));
        const QString line = sorvi.print(QStringLiteral("lastUninstallLine"), QStringLiteral("text"));
        // Three applications were chosen and removed, whether their parts were moved to the Trash
        // or deleted by Flatpak.
        EXPECT_TRUE(line.endsWith(QStringLiteral(" · 3 apps"))) << line.toStdString();
        const QJsonObject receipt =
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("receiptJson")).toUtf8()).object();
        // Added up so that a single check covers both: no part may have failed, and none may have
        // been left out.
        EXPECT_EQ(receipt.value(QStringLiteral("failedCount")).toInteger() + receipt.value(QStringLiteral("skippedCount")).toInteger(), 0)
            << sorvi.transcript();
        const std::string transcript = sorvi.transcript();
        EXPECT_EQ(sorvi.quit(), 0) << transcript;
    }
    EXPECT_EQ(m_root.trashList(), moved);
    // is_symlink looks at the link and does not follow it, so this shows that the link itself was
    // moved and not a copy of the file behind it.
    EXPECT_TRUE(fs::is_symlink(home() + "/.local/share/Trash/files/Tool-1.0.AppImage"));
    EXPECT_EQ(fs::file_size(m_root / "outside/Tool-1.0.AppImage"), 8000u) << "the link's target is never touched";
    EXPECT_FALSE(fs::exists(maps));

    {
        SorviSession sorvi;
        ASSERT_TRUE(sorvi.start([&] {
            QProcessEnvironment chinese = env;
            chinese.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
            chinese.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
            return chinese;
        }())) << sorvi.transcript();
        ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+4")).startsWith(QStringLiteral("error")));
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:uninstall"), 10000));
        ASSERT_TRUE(sorvi.click(QStringLiteral("previewButton")));
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("resultsSection"), QStringLiteral("visible"), QStringLiteral("true"), 90000));
        // Only the failing application is chosen, so nothing in this run succeeds and the Trash
        // must end up as the first session left it.
        choose(sorvi, {busy});
        EXPECT_EQ(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("confirmationTitle")), QStringLiteral("卸载所选应用？"));
        ASSERT_TRUE(sorvi.click(QStringLiteral("confirmUninstall")));
        ASSERT_TRUE(sorvi.waitFor(QStringLiteral("receiptBanner"), QStringLiteral("visible"), QStringLiteral("true"), 90000))
            << sorvi.transcript();
        // The results are looked up by path, each as a pair of outcome and reason. at() throws for
        // a path the receipt does not mention, so a missing item fails the test instead of
        // comparing with an empty pair.
        const auto items = receiptItemResults(QJsonDocument::fromJson(
            sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("receiptJson")).toUtf8()).object());
        using Outcome = std::pair<std::string, std::string>;
        // The script's English line "error: com.example.Busy is running" has to reach the user as
        // a translated reason, not as the raw output.
        EXPECT_EQ(items.at(busy), Outcome("failed", "这个应用正在运行，请先退出它再试"));
        // The data folder is skipped and not failed: it was not tried, because the application it
        // belongs to is still installed.
        EXPECT_EQ(items.at(home() + "/.var/app/com.example.Busy"), Outcome("skipped", "已保留：应用本身没有卸载"));
        // The header still tells the last uninstall that removed something.
        const QString header = sorvi.print(QStringLiteral("lastUninstallLine"), QStringLiteral("text"));
        // The line still counts the three applications of the first session. This is a new
        // process, so the history was kept on disk, and a run that removed nothing did not replace
        // it.
        EXPECT_TRUE(header.startsWith(QStringLiteral("上次卸载 ")) && header.endsWith(QStringLiteral(" · 处理 3 个应用")))
            << header.toStdString();
        const std::string transcript = sorvi.transcript();
        EXPECT_EQ(sorvi.quit(), 0) << transcript;
    }
    // Exactly two calls, one per Flatpak and in the order of the sessions. The AppImages do not go
    // through the command, and --user keeps it to the per-user installation.
    EXPECT_EQ(sorvi::testing::readFileText(calls),
              "uninstall --user --noninteractive org.gnome.Maps\nuninstall --user --noninteractive com.example.Busy\n");
    EXPECT_TRUE(fs::exists(busy));
    EXPECT_EQ(m_root.trashList(), moved);

    const TreeState after = describeTree(m_root.path());
    // The folder of Maps is accepted apart from the moved paths, because it disappears without
    // reaching the Trash. Busy's folders are not accepted, so losing any part of them would be
    // reported.
    const auto removed = [&](const std::string& absolute) {
        if (isAtOrBelow(absolute, maps)) return true;
        for (const auto& path : moved) {
            if (isAtOrBelow(absolute, path)) return true;
        }
        return false;
    };
    EXPECT_EQ(m_root.unexpectedChanges(before, after, removed,
                                       [](const std::string& relative) { return relative == "flatpak-calls"; }),
              std::vector<std::string>{});
}

TEST_F(UninstallEndToEndTest, DisableMovesTheAutostartEntryIntoTheArchiveAndRestoreBringsItBack) {
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    // A tall window, so that the expanded row's agent line lies inside the list.
    ASSERT_EQ(sorvi.run(QStringLiteral("resize 1200 1500")), QString());
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+4")).startsWith(QStringLiteral("error")));
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:uninstall"), 10000));
    ASSERT_TRUE(sorvi.click(QStringLiteral("previewButton")));
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("resultsSection"), QStringLiteral("visible"), QStringLiteral("true"), 90000));
    // The row has to exist before it can be expanded, and its agent button is reached only through
    // the expanded row.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("uninstallRow-Krita/expandButton"), QStringLiteral("visible"),
                              QStringLiteral("true"), 10000));
    (void)sorvi.run(QStringLiteral("frames"));
    ASSERT_TRUE(sorvi.click(QStringLiteral("uninstallRow-Krita/expandButton")));
    // The button's text tells the state of the entry: "Disable" means that it is still active in
    // ~/.config/autostart.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("uninstallRow-Krita/agentButton"), QStringLiteral("text"),
                              QStringLiteral("Disable"), 10000))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("uninstallRow-Krita/agentButton")));
    // The entry moves into the archive; the page rescans and the panel comes back with its rows
    // collapsed.
    const std::string archived = home() + "/.local/share/Sorvi/DisabledLaunchAgents/krita.desktop";
    // Waits for the file itself, as the move happens in the background. Each round has the program
    // wait for 100, so it goes on working meanwhile, and after 300 rounds the loop gives up and
    // leaves the failure to the check below.
    for (int i = 0; i < 300 && !fs::exists(archived); ++i) (void)sorvi.run(QStringLiteral("wait 100"));
    EXPECT_TRUE(fs::exists(archived)) << sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("alertText")).toStdString()
                                      << sorvi.transcript();
    // Together with the check above this shows a move: a copy would leave the entry active at its
    // old place.
    EXPECT_FALSE(fs::exists(home() + "/.config/autostart/krita.desktop"));
    // The longer limit covers a whole new scan, which has to finish before the row is back.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("uninstallRow-Krita/expandButton"), QStringLiteral("visible"),
                              QStringLiteral("true"), 90000));
    ASSERT_TRUE(sorvi.click(QStringLiteral("uninstallRow-Krita/expandButton")));
    // The same button now offers the opposite action, which shows that the new scan found the
    // archived entry and still ties it to Krita.
    EXPECT_TRUE(sorvi.waitFor(QStringLiteral("uninstallRow-Krita/agentButton"), QStringLiteral("text"),
                              QStringLiteral("Restore"), 10000))
        << sorvi.transcript();
    // The alert text is still empty, so disabling went through without an error message.
    EXPECT_EQ(sorvi.print(QStringLiteral("uninstallPage"), QStringLiteral("alertText")), QString());

    // Restore puts it back where it was.
    ASSERT_TRUE(sorvi.click(QStringLiteral("uninstallRow-Krita/agentButton")));
    const std::string entry = home() + "/.config/autostart/krita.desktop";
    // The same polling as for the archive, now in the other direction.
    for (int i = 0; i < 300 && !fs::exists(entry); ++i) (void)sorvi.run(QStringLiteral("wait 100"));
    EXPECT_TRUE(fs::exists(entry)) << sorvi.transcript();
    EXPECT_FALSE(fs::exists(archived));
    const std::string transcript = sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << transcript;

    // Out and back: nothing else changed, nothing went to the Trash.
    const TreeState after = describeTree(m_root.path());
    // The empty predicate allows no path to be missing. After disabling and restoring, the entry
    // has to be back at its place for the comparison to hold.
    EXPECT_EQ(m_root.unexpectedChanges(before, after, {}), std::vector<std::string>{});
    // Disabling uses the archive, so even an entry that was taken out of autostart must not pass
    // through the Trash.
    EXPECT_TRUE(m_root.trashList().empty());
}

// An AppImage whose name lies inside every other AppImage's ("App") lists only the autostart entry
// that runs its own file (through env), not Obsidian's; its Disable moves that entry and touches
// nothing else, and Obsidian's row keeps its own entry, enabled.
TEST(UninstallAutostartEndToEndTest, TheAppRowListsOnlyItsOwnEntryAndItsDisableTouchesNothingElse) {
    // This test needs other applications than the fixture class lays out, so it builds its own
    // home and does not use TEST_F.
    FixtureHome root{"sorvi-uninstall-app-row"};
    const std::string home = root.home();
    root.writeFile("home/Applications/App.AppImage", "a", 20000);
    root.writeFile("home/Applications/Obsidian-1.5.3.AppImage", "o", 20000);
    const std::string obsidianEntry = home + "/.config/autostart/obsidian.desktop";
    const std::string appEntry = home + "/.config/autostart/app-tray.desktop";
    root.writeFile("home/.config/autostart/obsidian.desktop",
                   "[Desktop Entry]\nType=Application\nName=Obsidian\nExec=\"" + home +
                       "/Applications/Obsidian-1.5.3.AppImage\" --hidden\n");
    // The command starts with env and a variable, so the program that is run is only the third
    // word. Searching the command for the name would not do either: "App" also occurs in
    // /Applications/Obsidian-1.5.3.AppImage.
    root.writeFile("home/.config/autostart/app-tray.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=env APP_TRAY=1 " +
                                                                   home + "/Applications/App.AppImage --tray\n");
    // Made before the tree is described, so the folder belongs to the starting state.
    root.makeDir("home/.cache");
    root.writeSettings({"uninstall"});
    const TreeState before = describeTree(root.path());

    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(root.environment())) << sorvi.transcript();
    ASSERT_EQ(sorvi.run(QStringLiteral("resize 1200 1500")), QString());
    ASSERT_FALSE(sorvi.run(QStringLiteral("key Ctrl+4")).startsWith(QStringLiteral("error")));
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:uninstall"), 10000));
    ASSERT_TRUE(sorvi.click(QStringLiteral("previewButton")));
    // A row lists its agents once expanded.
    const auto expandedAgents = [&](const QString& row, const QString& action) {
        (void)sorvi.run(QStringLiteral("frames"));
        // Clicks the row's expand button, so the row has to be collapsed when this helper is
        // called. That is why the second round below first waits for row.expanded to be false.
        EXPECT_TRUE(sorvi.click(row + QStringLiteral("/expandButton")));
        // Waiting for the expected text also checks the state of the entry, "Disable" for an
        // active one and "Restore" for a disabled one.
        EXPECT_TRUE(sorvi.waitFor(row + QStringLiteral("/agentButton"), QStringLiteral("text"), action, 10000))
            << sorvi.transcript();
        QStringList labels;
        // Reads the number of agents and then each label by its index, as in row.agents.0.label. A
        // reply that is not a number counts as 0 and gives an empty list, which fails the caller's
        // comparison.
        const int count = sorvi.print(row, QStringLiteral("row.agents.length")).toInt();
        for (int i = 0; i < count; ++i) labels << sorvi.print(row, QStringLiteral("row.agents.%1.label").arg(i));
        return labels;
    };
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("uninstallRow-App/expandButton"), QStringLiteral("visible"),
                              QStringLiteral("true"), 90000))
        << sorvi.transcript();
    // Comparing the whole list matters here: a second label, such as obsidian, would mean that the
    // name was matched instead of the file.
    EXPECT_EQ(expandedAgents(QStringLiteral("uninstallRow-App"), QStringLiteral("Disable")), QStringList{QStringLiteral("app-tray")});
    EXPECT_EQ(expandedAgents(QStringLiteral("uninstallRow-Obsidian"), QStringLiteral("Disable")),
              QStringList{QStringLiteral("obsidian")});

    ASSERT_TRUE(sorvi.click(QStringLiteral("uninstallRow-App/agentButton")));
    const std::string archived = home + "/.local/share/Sorvi/DisabledLaunchAgents/app-tray.desktop";
    for (int i = 0; i < 300 && !fs::exists(archived); ++i) (void)sorvi.run(QStringLiteral("wait 100"));
    EXPECT_TRUE(fs::exists(archived)) << sorvi.transcript();
    // The page scans again and shows the fresh report with its rows collapsed: App's entry is
    // disabled, Obsidian's still its own and enabled.
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("uninstallRow-App"), QStringLiteral("row.expanded"), QStringLiteral("false"), 90000))
        << sorvi.transcript();
    // The entry now lies in the archive and must still be listed under App, by the same label and
    // with the opposite action.
    EXPECT_EQ(expandedAgents(QStringLiteral("uninstallRow-App"), QStringLiteral("Restore")), QStringList{QStringLiteral("app-tray")});
    EXPECT_EQ(expandedAgents(QStringLiteral("uninstallRow-Obsidian"), QStringLiteral("Disable")),
              QStringList{QStringLiteral("obsidian")});
    const std::string transcript = sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << transcript;

    // Only App's entry moved (into the application's own archive); nothing went to the Trash.
    const TreeState after = describeTree(root.path());
    // Only the old place of App's entry may be empty. Any change to Obsidian's entry would be
    // reported here.
    EXPECT_EQ(root.unexpectedChanges(before, after, [&](const std::string& path) { return path == appEntry; }),
              std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(appEntry));
    EXPECT_TRUE(fs::exists(obsidianEntry));
    EXPECT_TRUE(root.trashList().empty());
}

}  // namespace
