// Optimize through the real Sorvi executable, offscreen, in a temporary home laid out the way
// Linux keeps one, with a filled freedesktop thumbnail cache. The resolver control program is a
// recording stand-in script (the test-only setting points the DNS step at it), so the machine's
// own services are never touched: the test previews, puts the DNS step on the safeguard list in
// the sheet, runs, and checks what ran, what was emptied and that nothing else changed.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/testing/FeatureEndToEnd.h"

namespace {

namespace fs = std::filesystem;

using namespace sorvi::testing::automation;

class OptimizeEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The thumbnail cache as desktops fill it, and files of the user's that no step names.
        m_root.writeFile("home/.cache/thumbnails/normal/0a1b2c.png", "png", 6000);
        m_root.writeFile("home/.cache/thumbnails/normal/3d4e5f.png", "png", 9000);
        m_root.writeFile("home/.cache/thumbnails/large/0a1b2c.png", "png", 24000);
        // Lies one level deeper than the other thumbnails, so the reset has to empty nested
        // folders too.
        m_root.writeFile("home/.cache/thumbnails/fail/gnome-thumbnail-factory/77aa.png", "png", 300);
        m_root.writeFile("home/.cache/fontconfig/cache-1", "font", 2000);
        m_root.writeFile("home/Documents/notes.txt", "notes", 1200);
        m_root.writeFile("home/.config/app/settings.ini", "[app]", 100);
        // The stand-in for resolvectl: records every start with its arguments.
        m_root.writeFile("bin/resolvectl", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log() + "'\n");
        ::chmod((m_root / "bin/resolvectl").c_str(), 0755);
        // Both the preview and the maintenance operation take this setting into their machine
        // facts, so the step that is described and the program that is started agree.
        m_root.writeSettings({"optimize"}, "\"testing.optimize.resolverControlProgram\": {\"string\": \"" +
                                               (m_root / "bin/resolvectl") + "\"}");
    }

    // Directly below the root and outside the home; the tree comparison allows it under this
    // relative name.
    [[nodiscard]] std::string log() const { return m_root / "resolvectl.log"; }
    [[nodiscard]] std::string listPath() const { return m_root / "home/.config/sorvi/whitelist_optimize"; }

    // The defaults describe a run that did not get through: no rows, no texts, and an exit code of
    // -1 until quit() gives the real one.
    struct Run {
        QJsonArray entries;
        bool sheetSaved = false;
        QString resultLine;
        QString lastRunLine;
        int exitCode = -1;
    };

    // Opens the page by its shortcut, previews, optionally ticks `safeguard` in the sheet and
    // saves, then confirms a run.
    Run optimize(SorviSession& sorvi, const QString& safeguard) {
        // Each step that fails returns what was gathered so far. The result line then stays empty
        // and the exit code -1, so the caller's checks fail and print the transcript.
        Run run;
        if (sorvi.run(QStringLiteral("key Ctrl+5")).startsWith(QStringLiteral("error"))) return run;
        if (!sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:optimize"), 10000))
            return run;
        if (!sorvi.click(QStringLiteral("previewButton"))) return run;
        if (!sorvi.waitFor(QStringLiteral("previewPanel"), QStringLiteral("visible"), QStringLiteral("true"), 90000)) return run;
        // Read before the run, because the run takes the preview again and the rows would then
        // describe the emptied cache.
        run.entries =
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("optimizePage"), QStringLiteral("entriesJson")).toUtf8()).array();
        if (!safeguard.isEmpty()) {
            if (!sorvi.click(QStringLiteral("safeguardsButton"))) return run;
            if (!sorvi.waitFor(QStringLiteral("optimizePage"), QStringLiteral("safeguardsShown"), QStringLiteral("true"), 10000))
                return run;
            if (!sorvi.click(QStringLiteral("safeguard-") + safeguard)) return run;
            if (!sorvi.click(QStringLiteral("saveButton"))) return run;
            // A closed sheet is the sign of a successful save, since a failed one keeps it open.
            run.sheetSaved =
                sorvi.waitFor(QStringLiteral("optimizePage"), QStringLiteral("safeguardsShown"), QStringLiteral("false"), 10000);
        }
        // Taken before the start button is clicked: the wait below looks for a text that differs
        // from this one, and a later reading could already hold the result.
        const QString before = sorvi.print(QStringLiteral("resultLine"), QStringLiteral("text"));
        if (!sorvi.click(QStringLiteral("startButton"))) return run;
        if (!sorvi.waitFor(QStringLiteral("confirmRun"), QStringLiteral("visible"), QStringLiteral("true"), 10000)) return run;
        if (!sorvi.click(QStringLiteral("confirmRun"))) return run;
        if (!sorvi.waitForChange(QStringLiteral("resultLine"), QStringLiteral("text"), before, 60000)) return run;
        run.resultLine = sorvi.print(QStringLiteral("resultLine"), QStringLiteral("text"));
        run.lastRunLine = sorvi.print(QStringLiteral("lastRunLine"), QStringLiteral("text"));
        // Comes last, since the texts above can be read only while the application is running.
        run.exitCode = sorvi.quit();
        return run;
    }

    void expectThumbnailsEmptiedAndNothingElse(const TreeState& before, const std::string& transcript) const {
        // The reset empties the cache folder but keeps the folder itself, so both are checked
        // apart.
        EXPECT_TRUE(fs::is_directory(m_root / "home/.cache/thumbnails")) << transcript;
        EXPECT_TRUE(fs::is_empty(m_root / "home/.cache/thumbnails")) << transcript;
        const TreeState after = describeTree(m_root.path());
        // Accepts what lies below the thumbnail folder but not the folder itself. It is given full
        // paths, while the next rule is given paths relative to the root.
        const auto removed = [this](const std::string& path) {
            return isAtOrBelow(path, m_root / "home/.cache/thumbnails") && path != m_root / "home/.cache/thumbnails";
        };
        const auto ours = [](const std::string& relative) {
            return relative == "resolvectl.log" || isAtOrBelow(relative, "home/.config/sorvi");
        };
        // What neither rule accounts for is reported, so a change to the font cache, the notes or
        // the other application's settings would fail here.
        EXPECT_EQ(m_root.unexpectedChanges(before, after, removed, ours), std::vector<std::string>{}) << transcript;
    }

    FixtureHome m_root{"sorvi-optimize-e2e"};
};

TEST_F(OptimizeEndToEndTest, ASafeguardedStepNeverStartsAndTheOthersRun) {
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    const Run run = optimize(sorvi, QStringLiteral("system_maintenance"));
    const std::string transcript = sorvi.transcript();

    // The preview: the DNS step is offered (through the stand-in), the Dock is not available.
    ASSERT_EQ(run.entries.size(), 3) << transcript;
    EXPECT_EQ(run.entries[0][QStringLiteral("id")].toString(), QStringLiteral("system_maintenance"));
    EXPECT_EQ(run.entries[0][QStringLiteral("detail")].toString(), QStringLiteral("Runs resolvectl flush-caches.")) << transcript;
    EXPECT_TRUE(run.entries[1][QStringLiteral("detail")].toString().startsWith(QStringLiteral("Thumbnail cache: ")))
        << transcript;
    EXPECT_NE(run.entries[1][QStringLiteral("detail")].toString(), QStringLiteral("Thumbnail cache: 0 KB"));
    EXPECT_EQ(run.entries[2][QStringLiteral("detail")].toString(), QStringLiteral("Not available on this system.")) << transcript;

    EXPECT_TRUE(run.sheetSaved) << transcript;
    EXPECT_EQ(sorvi::testing::readFileText(listPath()),
              "# Sorvi Optimization Whitelist - These optimization steps will be skipped\n\nsystem_maintenance\n");
    EXPECT_EQ(run.resultLine, QStringLiteral("Completed 1, skipped 1 safeguarded, Restart Desktop Panel not available on this system."))
        << transcript;
    // One step completed, so the count takes the singular; the safeguarded DNS step and the
    // unavailable Dock are not counted.
    EXPECT_TRUE(run.lastRunLine.startsWith(QStringLiteral("Last optimized ")) &&
                run.lastRunLine.endsWith(QStringLiteral(" · 1 item")))
        << run.lastRunLine.toStdString();
    EXPECT_EQ(run.exitCode, 0) << transcript;

    EXPECT_FALSE(fs::exists(log())) << "the safeguarded DNS stand-in was started";
    expectThumbnailsEmptiedAndNothingElse(before, transcript);
}

TEST_F(OptimizeEndToEndTest, WithoutASafeguardTheResolverStandInRunsOnce) {
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(m_root.environment())) << sorvi.transcript();
    // The empty name leaves out the sheet altogether, so nothing is safeguarded and no list file
    // is written.
    const Run run = optimize(sorvi, QString());
    const std::string transcript = sorvi.transcript();
    EXPECT_EQ(run.resultLine, QStringLiteral("Completed 2, Restart Desktop Panel not available on this system.")) << transcript;
    EXPECT_EQ(run.exitCode, 0) << transcript;
    // The script appends a line at each start, so exactly one line proves one start, with
    // flush-caches as its argument.
    EXPECT_EQ(sorvi::testing::readFileText(log()), "flush-caches\n");
    EXPECT_FALSE(fs::exists(listPath()));
    expectThumbnailsEmptiedAndNothingElse(before, transcript);
}

}  // namespace
