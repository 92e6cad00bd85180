// Where the keyboard focus is after an action, in the real Sorvi executable driven by keys alone
// (offscreen, a temporary home laid out as on Linux): a feature removed from the market, "Open"
// in a feature's detail, "Install and Open" of the install prompt, "Get Started" of the first
// run, an uninstall, a photo removal, "Move to Trash" in an agent's sessions, and the background,
// Duplicates and iCloud folder choosers. After each the focus is on a control that shows, with
// its ring, inside the page or sheet the person is on (never the sidebar, a loader or a page's
// host item), and Tab goes on from there inside it.
#include <QImage>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/testing/FeatureEndToEnd.h"
#include "core/cleanup/CleanupHistory.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::testing::automation;

// Fills the Pictures folder for the photo case. That case waits for a selected count of exactly 3,
// so the number of names here and the number in that step have to change together.
void writeScreenshots(const FixtureHome& root) {
    // The value keeps `$HOME` as text: in this XDG file format the reader expands it, so the
    // fixture's path need not be written in.
    root.writeFile("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    root.makeDir("home/Pictures");
    const char* names[] = {"2024-01-02 10-00-00", "2024-02-11 18-20-05", "2024-03-05 09-10-11"};
    int seed = 0;
    for (const char* name : names) {
        QImage image(160, 100, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            // The seed shifts each channel so that the three pictures differ: pixel (0, 0) is (0,
            // 0, 0) in the first, (90, 40, 1) in the second and (180, 80, 2) in the third. The
            // remainders keep each channel within 0 to 255.
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 7 + seed * 90) % 256, (y * 5 + seed * 40) % 256, (x * y + seed) % 256));
        }
        ++seed;
        const std::string path = root.home() + "/Pictures/Screenshot From " + name + ".png";
        // ASSERT_TRUE leaves through a plain `return`, so this helper has to return void.
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    }
}

// Gives the sessions case an agent to find and three session files with the same content, which
// differ only in name and age.
void writeAgentSessions(const FixtureHome& root) {
    root.writeFile("home/.claude/local/claude", "#!/bin/sh\n", 200);
    for (const auto& [name, days] : {std::pair{"a-old.jsonl", 200}, std::pair{"b-older.jsonl", 40}, std::pair{"c-recent.jsonl", 3}}) {
        const std::string relative = std::string("home/.claude/projects/-home-you-app/") + name;
        root.writeFile(relative, "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"hello\"}}\n", 20'000);
        // Set after the write, since writing the file would move its time back to now. An age of
        // 200 days becomes 4800 hours before the present, so the ages hold whenever the test runs.
        fs::last_write_time(root / relative, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
    }
}

// Seeds a single event through the application's own store rather than as hand-written JSON, so
// the file has the form the store itself writes. The export case waits for a count of 1, which is
// this event.
void writeCleanupHistory(const FixtureHome& root) {
    root.makeDir("home/.local/share/Sorvi");
    const sorvi::cleanup::CleanupHistoryStore history(root.home() + "/.local/share/Sorvi/cleanup-history.json");
    ASSERT_TRUE(history.append(sorvi::cleanup::CleanupHistoryEvent::withFields(
        "00000000-0000-4000-9000-000000000001", sorvi::cleanup::historyTime(std::chrono::system_clock::now() - std::chrono::hours(5)),
        "smartClean", 4, 0, 1, sorvi::scan::AggregateReclaimable::upperBound(80'000'000), std::nullopt, 60'000'000,
        sorvi::scan::CleanupDestination::Trash, std::string("smartClean"), sorvi::cleanup::CleanupHistoryKind::Cleanup,
        std::nullopt)));
}

// One row of the table: how the home is prepared, what is pressed and where the focus must land.
// The `const char*` members point at string literals, which live as long as the program, so
// nothing here owns or frees them.
struct FocusCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
    // The features installed; empty: the first run, with its feature picker.
    std::vector<std::string> installed;
    // Adds files to the home after the settings are written and before Sorvi starts; null adds
    // none. The table's lambdas convert to this plain pointer only because they capture nothing.
    void (*fixture)(const FixtureHome&);
    // Automation commands, "{home}" standing for the home folder; besides the automation's own:
    //   until <target> <property> <value>   waits until the property reads the value
    //   panel <answer>                       answers the file panel once it is open
    std::vector<const char*> steps;
    // The named item the control with the focus lies in: the page area or the open sheet.
    const char* area;
    // The control that should have it, when one is meant.
    const char* control;
    // Whether Tab stays inside the area (a page whose last control has the focus sends it on to
    // the sidebar, as Tab should).
    bool tabStaysInside;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in its
// messages instead of the struct's bytes.
void PrintTo(const FocusCase& focusCase, std::ostream* out) { *out << focusCase.name; }

// The steps run strictly in order, and an `until` holds back the next key until the page, sheet or
// result it needs is there. The focus is examined right after the last step, so a row has to end
// with the action under test or with the wait for its outcome.
const FocusCase kCases[] = {
    {"marketRemoval", {"clean", "duplicates"}, nullptr,
     {"tab-to sidebarRow-market", "key Return", "until pageArea shownPage market", "tab-to card-clean", "key Space",
      "until removalSheetLoader active true", "tab-to removal-remove", "key Space", "until removalSheetLoader active false"},
     "pageArea", "card-clean", true},
    {"detailOpen", {"duplicates"}, nullptr,
     {"tab-to sidebarRow-market", "key Return", "until pageArea shownPage market", "tab-to card-duplicates", "key Return",
      "until detailSheetLoader active true", "tab-to detail-open", "key Space", "until pageArea shownPage plugin:duplicates"},
     "pageArea", nullptr, true},
    {"installAndOpen", {"clean"}, nullptr,
     {"key Ctrl+,", "until pageArea shownPage settings", "tab-to openSpaceHistory", "key Space",
      "until sheetHost showing true", "tab-to prompt-install", "key Space", "until pageArea shownPage plugin:storageHistory"},
     "pageArea", nullptr, true},
    {"getStarted", {}, nullptr, {"tab-to getStarted", "key Space", "until pageArea shownPage overview"}, "pageArea", nullptr, true},
    {"uninstall", {"uninstall"},
     [](const FixtureHome& root) { root.writeFile("home/Applications/Obsidian-1.5.3.AppImage", "", 20000); },
     {"tab-to sidebarRow-plugin:uninstall", "key Return", "until pageArea shownPage plugin:uninstall", "tab-to previewButton",
      "key Space", "until resultsSection visible true", "tab-to chooseAppsButton", "key Space",
      "set uninstallPage selectedPaths [\"{home}/Applications/Obsidian-1.5.3.AppImage\"]", "tab-to commitButton", "key Space",
      "until confirmUninstall visible true", "tab-to confirmUninstall", "key Space", "until receiptBanner visible true"},
     "pageArea", nullptr, true},
    {"photoRemoval", {"photoCleanup"}, writeScreenshots,
     {"tab-to sidebarRow-plugin:photoCleanup", "key Return", "until pageArea shownPage plugin:photoCleanup", "tab-to scanButton",
      "key Space", "until photoCleanupPage pageModel.hasReport true", "tab-to categoryTile_screenshots", "key Space",
      "tab-to selectAllButton", "key Space", "until photoCleanupPage pageModel.selectedCount 3", "tab-to actionBarRemove",
      "key Space", "until removalConfirm visible true", "tab-to removalConfirm", "key Space",
      "until photoCleanupPage pageModel.hasLastCleanup true"},
     "pageArea", nullptr, true},
    {"sessionsMoveToTrash", {"codingAgents"}, writeAgentSessions,
     {"tab-to sidebarRow-plugin:codingAgents", "key Return", "until pageArea shownPage plugin:codingAgents", "tab-to scanButton",
      "key Space", "until codingAgentsPage scanFinished true", "tab-to bucketTile1", "key Space", "tab-to lookInsideButton",
      "key Space", "until sessionsSheet visible true", "tab-to filterTile1", "key Space", "tab-to checkListed", "key Space",
      "tab-to trashMarked", "key Space", "until confirmSessionsTrash visible true", "tab-to confirmSessionsTrash", "key Space",
      "until sessionsResult visible true"},
     "sessionsSheet", nullptr, true},
    {"backgroundChooser", {"clean"}, nullptr,
     {"key Ctrl+,", "until pageArea shownPage settings", "tab-to chooseBackground", "key Space",
      "panel cancel"},
     "pageArea", "chooseBackground", true},
    {"duplicatesFolderChooser", {"duplicates"}, [](const FixtureHome& root) { root.makeDir("home/Stuff"); },
     {"tab-to sidebarRow-plugin:duplicates", "key Return", "until pageArea shownPage plugin:duplicates", "tab-to chooseButton",
      "key Space", "panel {home}/Stuff"},
     "pageArea", "chooseButton", false},
    {"iCloudFolderChooser", {"iCloudCleanup"},
     [](const FixtureHome& root) { root.makeDir("home/Library/Mobile Documents/com~apple~CloudDocs/Docs"); },
     {"tab-to sidebarRow-plugin:iCloudCleanup", "key Return", "until pageArea shownPage plugin:iCloudCleanup",
      "tab-to chooseFolderButton", "key Space", "panel cancel"},
     "pageArea", "chooseFolderButton", false},
    {"iCloudFolderChosen", {"iCloudCleanup"},
     [](const FixtureHome& root) { root.makeDir("home/Library/Mobile Documents/com~apple~CloudDocs/Docs"); },
     {"tab-to sidebarRow-plugin:iCloudCleanup", "key Return", "until pageArea shownPage plugin:iCloudCleanup",
      "tab-to chooseFolderButton", "key Space", "panel {home}/Library/Mobile Documents/com~apple~CloudDocs/Docs",
      "until iCloudCleanupPage pageState nothing"},
     "pageArea", "changeFolderButton", false},
    {"iCloudFolderChanged", {"iCloudCleanup"},
     [](const FixtureHome& root) {
         // Docs stays empty while Notes gets a file, so the two choices bring the page to
         // different states, `nothing` and then `list`. With equal states the second wait could be
         // met by the first choice's result, before the change had taken effect.
         root.makeDir("home/Library/Mobile Documents/com~apple~CloudDocs/Docs");
         root.writeFile("home/Library/Mobile Documents/com~apple~CloudDocs/Notes/todo.txt", "milk\n");
     },
     {"tab-to sidebarRow-plugin:iCloudCleanup", "key Return", "until pageArea shownPage plugin:iCloudCleanup",
      "tab-to chooseFolderButton", "key Space", "panel {home}/Library/Mobile Documents/com~apple~CloudDocs/Docs",
      "until iCloudCleanupPage pageState nothing", "tab-to changeFolderButton", "key Space",
      "panel {home}/Library/Mobile Documents/com~apple~CloudDocs/Notes", "until iCloudCleanupPage pageState list"},
     "pageArea", "changeFolderButton", false},
    {"projectFolderChooser", {"purge"}, [](const FixtureHome& root) { root.makeDir("home/Code"); },
     {"tab-to sidebarRow-plugin:purge", "key Return", "until pageArea shownPage plugin:purge", "tab-to chooseButton",
      "key Space", "panel {home}/Code"},
     "pageArea", "chooseButton", false},
    {"analysisFolderChooser", {"analyze"}, [](const FixtureHome& root) { root.writeFile("home/Stuff/a.bin", "a"); },
     {"tab-to sidebarRow-plugin:analyze", "key Return", "until pageArea shownPage plugin:analyze", "tab-to chooseButton",
      "key Space", "panel {home}/Stuff", "until storageAnalysisPage locationPath {home}/Stuff"},
     "pageArea", "chooseButton", false},
    {"photoFolderChooser", {"photoCleanup"}, [](const FixtureHome& root) { root.makeDir("home/Shots"); },
     {"tab-to sidebarRow-plugin:photoCleanup", "key Return", "until pageArea shownPage plugin:photoCleanup",
      "tab-to addFolderButton", "key Space", "panel {home}/Shots"},
     "pageArea", "addFolderButton", false},
    {"historyExport", {"storageHistory"}, writeCleanupHistory,
     {"tab-to sidebarRow-plugin:storageHistory", "key Return", "until pageArea shownPage plugin:storageHistory",
      "until storageHistoryPage pageModel.cleanupEventCount 1", "tab-to exportButton", "key Space",
      "panel {home}/cleanup-history.json"},
     "pageArea", "exportButton", false},
    {"analysisRowTrash", {"analyze"},
     [](const FixtureHome& root) {
         // Three distinct sizes give the folders a definite order by size. The steps go to
         // `trashButton` twice and the case then expects the focus in `row-C`, so the sizes, the
         // repeated step and the expected row depend on one another.
         root.writeFile("home/A/a.bin", std::string(3'000'000, 'a'));
         root.writeFile("home/B/b.bin", std::string(2'000'000, 'b'));
         root.writeFile("home/C/c.bin", std::string(1'000'000, 'c'));
     },
     {"tab-to sidebarRow-plugin:analyze", "key Return", "until pageArea shownPage plugin:analyze", "tab-to analyzeButton",
      "key Space", "until storageAnalysisPage browsing true", "tab-to trashButton", "tab-to trashButton",
      "key Space", "until trashConfirm visible true", "tab-to trashConfirm", "key Space",
      "until receiptBanner visible true", "until storageAnalysisPage browsing true"},
     "row-C", "trashButton", false},
};

// What the automation's `focus` says: the item's name, whether it and its ring show, and the
// named items it lies in.
struct FocusAt {
    QString name;
    // False unless the answer says otherwise, so an answer that lacks the part counts as hidden;
    // `ring` works the same way.
    bool shown = false;
    bool ring = false;
    QStringList in;

    // Takes the text after `focus=`. For example,
    // `chooseBackground;shown=true;ring=true;in=a/pageArea` gives that name, both flags set and
    // the list `a`, `pageArea`. The parts after the name may come in any order.
    static FocusAt parse(const QString& line) {
        FocusAt at;
        const QStringList parts = line.split(QLatin1Char(';'));
        // `value(0)` and `mid(1)` accept a short answer: with no semicolon the whole text is the
        // name and the loop has nothing to read.
        at.name = parts.value(0);
        for (const QString& part : parts.mid(1)) {
            // Only the exact text sets the flag; `shown=false` and unknown parts leave the
            // defaults as they are.
            if (part == QStringLiteral("shown=true")) at.shown = true;
            if (part == QStringLiteral("ring=true")) at.ring = true;
            // `mid(3)` drops the `in=`. Empty parts are skipped, so a leading slash or an empty
            // list adds no blank names.
            if (part.startsWith(QStringLiteral("in="))) at.in = part.mid(3).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        }
        return at;
    }
    // A control of the area that shows with its ring: not the sidebar, not a loader or host item.
    [[nodiscard]] bool isRingedControlOf(const QString& area) const {
        // Items that merely hold a page or sheet. One of them can show and lie in the area, yet
        // focus resting on it means that no control inside received it.
        static const QStringList holders{QStringLiteral("pageLoader"), QStringLiteral("pluginPageLoader"),
                                         QStringLiteral("pluginPageHost"), QStringLiteral("onboardingHost"), QStringLiteral("sheetLayer")};
        // The holders are compared with the item's own name, not with `in`: a proper control may
        // well lie inside a loader, and only focus on the loader itself is refused. The sidebar is
        // the opposite, refused as a surrounding item.
        return shown && ring && in.contains(area) && !in.contains(QStringLiteral("sidebar")) && !holders.contains(name);
    }
};

class FocusAfterActionEndToEndTest : public ::testing::TestWithParam<FocusCase> {
protected:
    // Runs one command of a case. When it returns false the failure is already recorded with its
    // reason, so the caller only has to stop.
    bool step(SorviSession& sorvi, QString line) {
        // Done on the by-value copy before the line is split or sent, so the folder is filled in
        // wherever it stands: in a panel's answer, in an awaited value or within the JSON list of
        // a `set`.
        line.replace(QStringLiteral("{home}"), QString::fromStdString(m_root.home()));
        const QStringList words = line.split(QLatin1Char(' '));
        // The line must split into exactly four words, so an awaited value cannot contain a space;
        // a line with another count goes to the automation like an ordinary command.
        if (words.first() == QStringLiteral("until") && words.size() == 4) {
            if (sorvi.waitFor(words[1], words[2], words[3], 120000)) return true;
            ADD_FAILURE() << line.toStdString() << " never held; it reads " << sorvi.print(words[1], words[2]).toStdString();
            return false;
        }
        if (words.first() == QStringLiteral("panel")) {
            // The panel opens a moment after the key.
            for (int attempt = 0; attempt < 100; ++attempt) {
                // Every error is read as "not open yet" and tried again, up to 100 times. The
                // pause between tries is itself an automation command.
                if (!sorvi.run(line).startsWith(QStringLiteral("error"))) return true;
                (void)sorvi.run(QStringLiteral("wait 100"));
            }
            ADD_FAILURE() << "no file panel opened for " << line.toStdString();
            return false;
        }
        // Other commands get a single try, so a key that needs a page or sheet to be ready wants
        // an `until` before it in the table.
        const QString answer = sorvi.run(line);
        if (!answer.startsWith(QStringLiteral("error"))) return true;
        ADD_FAILURE() << line.toStdString() << ": " << answer.toStdString();
        return false;
    }

    // Asks where the focus is until `holds` accepts it (the window settles a moment after the
    // action); the last answer.
    template <typename Accepts>
    FocusAt focusWhen(SorviSession& sorvi, Accepts holds) {
        FocusAt at;
        for (int attempt = 0; attempt < 50; ++attempt) {
            const QString line = sorvi.run(QStringLiteral("focus"));
            // Cuts at the first `=` only, since the later ones belong to the parts. Without any
            // `=`, `indexOf` gives -1 and `mid(0)` keeps the whole line, so an error text becomes
            // the name and is refused for having neither flag.
            at = FocusAt::parse(line.mid(line.indexOf(QLatin1Char('=')) + 1));
            // Asks at most 50 times. When nothing is accepted, the caller still gets the last
            // reading and has to check it again itself, which also lets its message say where the
            // focus was.
            if (holds(at)) break;
            (void)sorvi.run(QStringLiteral("wait 100"));
        }
        return at;
    }

    // Belongs to the fixture, while the session is a local of the test body. The session is
    // therefore destroyed first, and the home outlives it.
    FixtureHome m_root{"sorvi-focus-e2e"};
};

// Prepares the home, plays the steps, then reads the focus twice: where the action left it and,
// for the cases that ask for it, where one Tab takes it.
TEST_P(FocusAfterActionEndToEndTest, TheFocusIsOnAControlOfThePageWithItsRing) {
    const FocusCase& focusCase = GetParam();
    // The settings are written only for a case that lists features; the `getStarted` case relies
    // on their absence to meet the first run.
    if (!focusCase.installed.empty()) m_root.writeSettings(focusCase.installed);
    if (focusCase.fixture != nullptr) focusCase.fixture(m_root);
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    for (const char* line : focusCase.steps) {
        // Each step builds on the state the earlier ones left, so the first that fails ends the
        // case.
        ASSERT_TRUE(step(sorvi, QString::fromLatin1(line))) << sorvi.transcript();
    }
    const QString area = QString::fromLatin1(focusCase.area);
    // Waits for the area and the ring but not for the intended control. The name is compared
    // afterwards, so focus on the wrong control of the right area is reported by its name.
    const FocusAt landed = focusWhen(sorvi, [&](const FocusAt& at) { return at.isRingedControlOf(area); });
    // An EXPECT, so a misplaced focus does not hide what the checks of the name, of Tab and of the
    // exit code have to say.
    EXPECT_TRUE(landed.isRingedControlOf(area))
        << "the focus is on " << landed.name.toStdString() << (landed.shown ? "" : " (hidden)") << (landed.ring ? "" : " without a ring")
        << " in " << landed.in.join(QLatin1Char('/')).toStdString();
    if (focusCase.control != nullptr) {
        // The left side is a `std::string`, so this compares the text and not the pointers.
        EXPECT_EQ(landed.name.toStdString(), focusCase.control);
    }
    if (focusCase.tabStaysInside) {
        ASSERT_TRUE(step(sorvi, QStringLiteral("key Tab")));
        const FocusAt next = focusWhen(sorvi, [&](const FocusAt& at) { return at.isRingedControlOf(area); });
        EXPECT_TRUE(next.isRingedControlOf(area)) << "Tab went to " << next.name.toStdString() << " in "
                                                  << next.in.join(QLatin1Char('/')).toStdString();
        // Staying in the area is not enough, because a Tab that did nothing would also pass the
        // check above. The name has to change too, so the two neighbouring controls need different
        // names.
        EXPECT_NE(next.name, landed.name) << "Tab moved on";
    }
    // A case also fails when Sorvi ends with a code other than 0, even if the focus was right
    // throughout.
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
}

// Makes one test of each row, with the row's name at its end, as in
// `EveryAction/FocusAfterActionEndToEndTest.TheFocusIsOnAControlOfThePageWithItsRing/marketRemoval`,
// so that a filter can run a single case.
INSTANTIATE_TEST_SUITE_P(EveryAction, FocusAfterActionEndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FocusCase>& shown) { return std::string(shown.param.name); });

}  // namespace
