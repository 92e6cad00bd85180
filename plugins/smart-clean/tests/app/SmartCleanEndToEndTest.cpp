// Smart Clean through the real Sorvi executable, offscreen, in a temporary home laid out the
// way Linux keeps one: the page is opened, previewed, its suggested rows confirmed with the
// cleanup method of the settings, and the home, the Trash, the receipt and the cleanup history
// checked afterwards. Everything the application reads or writes lies in the temporary folder;
// the only process it may see as "running" for the fixture is a child of this test.
#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/FeatureEndToEnd.h"
#include "core/scan-model/EnglishCount.h"
#include "platform/testing/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

using namespace sorvi::testing::automation;

// The fixture home below <root>/home; a folder outside it that a cache link points to; and a
// stand-in for the Zed editor, started by the test, so that Zed's cache counts as in use.
class SmartCleanEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto file = [this](const std::string& relative, std::size_t size, char fill) {
            m_root.writeFile(relative, std::string(size, fill));
        };
        // Caches of the user, of browsers and of developer tools.
        file("home/.cache/fontconfig/cache-1", 9000, 'f');
        file("home/.cache/pip/http/a/b/entry", 20000, 'p');
        file("home/.cache/google-chrome/Default/Cache/Cache_Data/data_0", 65536, 'c');
        file("home/.cache/google-chrome/Default/Cache/Cache_Data/index", 4096, 'i');
        file("home/.cache/mozilla/firefox/abc.default-release/cache2/entries/E1", 30000, 'm');
        file("home/.cache/yarn/v6/npm-left-pad-1.3.0/package.json", 800, 'y');
        file("home/.npm/_cacache/content-v2/sha512/ab/cd", 12000, 'n');
        file("home/.config/google-chrome/Default/Code Cache/js/index", 5000, 'j');
        // The cache of an application that runs: kept.
        file("home/.cache/zed/blobs/one", 7000, 'z');
        // On the protection list: kept.
        file("home/.cache/keep-me/notes.db", 3000, 'k');
        m_root.writeFile("home/.config/sorvi/whitelist", m_root / "home/.cache/keep-me" + "\n");
        // A link among the caches to a folder outside the home: its target stays.
        file("outside/precious/data.txt", 2500, 'o');
        m_root.makeSymlink(m_root / "outside/precious", "home/.cache/linked-data");
        // The user's own files, which no row names.
        file("home/Documents/report.txt", 1200, 'd');
        file("home/.config/app/settings.ini", 100, 's');

        m_protectedBytes = sorvi::testing::allocatedBytes(m_root / "home/.cache/keep-me/notes.db");
        m_removedFromCacheRow = sorvi::testing::allocatedBytes(m_root / "home/.cache/fontconfig/cache-1") +
                                sorvi::testing::allocatedBytes(m_root / "home/.cache/pip/http/a/b/entry");

        // A copy of sleep named like the editor: the process table shows "zed" running.
        m_root.makeDir("bin");
        fs::copy_file("/bin/sleep", m_root / "bin/zed");
        m_zed.start(QString::fromStdString(m_root / "bin/zed"), {QStringLiteral("600")});
        ASSERT_TRUE(m_zed.waitForStarted(10000));
    }

    void TearDown() override {
        m_zed.kill();
        m_zed.waitForFinished(10000);
    }

    [[nodiscard]] std::string home() const { return m_root / "home"; }

    void writeSettings(bool toTrash) const {
        m_root.writeSettings({"clean"}, toTrash ? "\"cleanupDestination\": {\"string\": \"trash\"}" : "");
    }

    [[nodiscard]] QProcessEnvironment environment() const { return m_root.environment(); }

    [[nodiscard]] static bool isApplicationOwned(const std::string& relative) {
        return FixtureHome::isApplicationOwned(relative);
    }

    // The rows the preview suggests for this fixture and what a cleanup of them removes: the
    // content of each row's folder, without the folders measured as rows of their own, the
    // running editor's cache, the protected folder, the link and the application's own caches.
    [[nodiscard]] std::set<std::string> suggestedRows() const {
        return {home() + "/.cache",
                home() + "/.cache/google-chrome",
                home() + "/.config/google-chrome/Default/Code Cache",
                home() + "/.cache/mozilla/firefox",
                home() + "/.npm",
                home() + "/.cache/yarn"};
    }
    [[nodiscard]] static std::set<std::string> removedItems() {
        return {"home/.cache/fontconfig",
                "home/.cache/pip",
                "home/.cache/google-chrome/Default",
                "home/.config/google-chrome/Default/Code Cache/js",
                "home/.cache/mozilla/firefox/abc.default-release",
                "home/.npm/_cacache",
                "home/.cache/yarn/v6"};
    }

    struct CleanupRun {
        QJsonArray bucketsBefore;
        std::map<std::string, qint64> suggestedBytesBefore;
        QStringList selected;
        QString confirmationTitle;
        // The selection after Space, Down and Space were pressed with the confirmation open.
        QStringList selectedWhileConfirming;
        QJsonObject receipt;
        bool receiptShown = false;
        QString lastCleanLine;
        bool receiptClearedByPreview = false;
        // The suggested rows of the cleanup's closing preview and of one more preview.
        std::map<std::string, qint64> suggestedBytesAfter;
        std::map<std::string, qint64> suggestedBytesRescanned;
        int exitCode = -1;
    };

    static std::map<std::string, qint64> suggestedRows(SorviSession& sorvi) {
        std::map<std::string, qint64> rows;
        const QJsonArray array =
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("suggestedRowsJson")).toUtf8())
                .array();
        for (const QJsonValue& row : array) {
            rows[row[QStringLiteral("path")].toString().toStdString()] = row[QStringLiteral("bytes")].toInteger();
        }
        return rows;
    }

    // Opens the page, previews and confirms the suggested rows, without waiting for the cleanup.
    static bool startCleanup(SorviSession& sorvi) {
        return !sorvi.run(QStringLiteral("key Ctrl+2")).startsWith(QStringLiteral("error")) &&
               sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:clean"), 10000) &&
               sorvi.click(QStringLiteral("previewButton")) &&
               sorvi.waitFor(QStringLiteral("reviewPanel"), QStringLiteral("visible"), QStringLiteral("true"), 90000) &&
               sorvi.click(QStringLiteral("commitButton")) &&
               sorvi.waitFor(QStringLiteral("confirmationTitle"), QStringLiteral("visible"), QStringLiteral("true"), 10000) &&
               sorvi.click(QStringLiteral("confirmClean"));
    }

    // Opens the page, previews, confirms the suggested rows and previews once more.
    CleanupRun runCleanup(SorviSession& sorvi) {
        CleanupRun run;
        // The page opens by the feature's own shortcut, as declared in its metadata.
        if (sorvi.run(QStringLiteral("key Ctrl+2")).startsWith(QStringLiteral("error"))) return run;
        if (!sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:clean"), 10000)) {
            return run;
        }
        if (!sorvi.click(QStringLiteral("previewButton"))) return run;
        if (!sorvi.waitFor(QStringLiteral("reviewPanel"), QStringLiteral("visible"), QStringLiteral("true"), 90000)) return run;
        run.bucketsBefore =
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("bucketPathsJson")).toUtf8()).array();
        run.suggestedBytesBefore = suggestedRows(sorvi);
        run.selected = jsonStrings(
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("selectedPathsJson")).toUtf8()).array());
        if (!sorvi.click(QStringLiteral("commitButton"))) return run;
        if (!sorvi.waitFor(QStringLiteral("confirmationTitle"), QStringLiteral("visible"), QStringLiteral("true"), 10000)) return run;
        run.confirmationTitle = sorvi.print(QStringLiteral("confirmationTitle"), QStringLiteral("text"));
        // Keys that would move or tick rows behind (Space presses the Cancel the confirmation
        // opens on, so it is not among them).
        for (const char* key : {"key Down", "key End", "key Up"}) {
            if (sorvi.run(QString::fromLatin1(key)).startsWith(QStringLiteral("error"))) return run;
        }
        run.selectedWhileConfirming = jsonStrings(
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("selectedPathsJson")).toUtf8()).array());
        if (!sorvi.click(QStringLiteral("confirmClean"))) return run;
        run.receiptShown =
            sorvi.waitFor(QStringLiteral("receiptBanner"), QStringLiteral("visible"), QStringLiteral("true"), 90000);
        run.receipt =
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("receiptJson")).toUtf8()).object();
        run.lastCleanLine = sorvi.print(QStringLiteral("lastCleanLine"), QStringLiteral("text"));
        run.suggestedBytesAfter = suggestedRows(sorvi);
        // A preview of its own after the cleanup's closing one: a new report, without the receipt.
        const QString stamp = sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("reportStamp"));
        // The suggested bucket may be empty now (the rows the cleanup emptied are gone): the new
        // report's stamp says the preview is shown.
        if (sorvi.click(QStringLiteral("previewButton")) &&
            sorvi.waitForChange(QStringLiteral("smartCleanPage"), QStringLiteral("reportStamp"), stamp, 90000)) {
            run.receiptClearedByPreview = sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("receiptJson")).isEmpty();
            run.suggestedBytesRescanned = suggestedRows(sorvi);
        }
        run.exitCode = sorvi.quit();
        return run;
    }

    // Checks everything a run of either method must leave behind.
    void expectOnlyTheSelectionChanged(const CleanupRun& run, const TreeState& before, const std::string& transcript) {
        ASSERT_EQ(run.bucketsBefore.size(), 3) << transcript;
        const std::set<std::string> suggested = stringSet(jsonStrings(run.bucketsBefore[0]));
        EXPECT_EQ(suggested, suggestedRows()) << transcript;
        EXPECT_EQ(stringSet(run.selected), suggested) << transcript;
        // The editor's cache is listed as skipped; the protected folder and the link are not rows.
        const QStringList excluded = jsonStrings(run.bucketsBefore[2]);
        EXPECT_TRUE(excluded.contains(QStringLiteral("Zed is running, cache cleanup skipped"))) << transcript;
        for (const QJsonValue& bucket : run.bucketsBefore) {
            for (const QString& path : jsonStrings(bucket)) {
                EXPECT_FALSE(path.contains(QStringLiteral("keep-me")) || path.contains(QStringLiteral("linked-data")) ||
                             path.endsWith(QStringLiteral("/zed")))
                    << path.toStdString();
            }
        }

        for (const std::string& row : suggestedRows()) {
            EXPECT_GT(run.suggestedBytesBefore.contains(row) ? run.suggestedBytesBefore.at(row) : 0, 0) << row << "\n" << transcript;
        }
        EXPECT_TRUE(run.receiptShown) << transcript;
        // The receipt and the last-clean line count the rows the person chose, each gone whole:
        // the cache folder's row went with its two entries (what went of every row is checked
        // file by file below).
        const auto chosenRows = static_cast<qint64>(suggested.size());
        ASSERT_LT(chosenRows, static_cast<qint64>(removedItems().size()));
        EXPECT_EQ(run.receipt.value(QStringLiteral("requestedCount")).toInteger(), chosenRows) << transcript;
        EXPECT_EQ(run.receipt.value(QStringLiteral("succeededCount")).toInteger(), chosenRows) << transcript;
        EXPECT_EQ(run.receipt.value(QStringLiteral("failedCount")).toInteger(), 0) << transcript;
        EXPECT_EQ(run.receipt.value(QStringLiteral("skippedCount")).toInteger(), 0) << transcript;
        const QJsonArray rowReceipts = run.receipt.value(QStringLiteral("itemReceipts")).toArray();
        EXPECT_EQ(rowReceipts.size(), static_cast<qsizetype>(suggested.size())) << transcript;
        for (const QJsonValue& item : rowReceipts) {
            EXPECT_TRUE(suggested.contains(item[QStringLiteral("path")].toString().toStdString())) << transcript;
            EXPECT_EQ(item[QStringLiteral("result")].toString(), QStringLiteral("succeeded")) << transcript;
        }
        EXPECT_TRUE(run.lastCleanLine.startsWith(QStringLiteral("Last cleaned ")) &&
                    run.lastCleanLine.endsWith(QString::fromStdString(
                        " · " + sorvi::scan::EnglishCount::text(suggested.size(), "item", "items"))))
            << run.lastCleanLine.toStdString();
        // The previews after the cleanup list nothing of what went: a cleaned row is gone (the
        // closing preview drops the rows the cleanup emptied) or empty, and the cache folder's row
        // lost at least the removed items' bytes.
        const qint64 removedFromCache = m_removedFromCacheRow;
        EXPECT_TRUE(run.receiptClearedByPreview) << transcript;
        for (const auto* shown : {&run.suggestedBytesAfter, &run.suggestedBytesRescanned}) {
            for (const auto& [path, bytes] : *shown) {
                if (!suggestedRows().contains(path)) continue;
                if (path == home() + "/.cache") {
                    // What stays is the protected file, which the row never counts; the
                    // application's own caches are no part of the row either.
                    EXPECT_LE(bytes, run.suggestedBytesBefore.at(path) - removedFromCache) << transcript;
                    EXPECT_EQ(bytes, 0) << transcript;
                } else {
                    EXPECT_EQ(bytes, 0) << path << "\n" << transcript;
                }
            }
        }
        EXPECT_EQ(run.exitCode, 0) << transcript;

        // Nothing outside the removed items changed; the removed items are gone.
        const TreeState after = describeTree(m_root.path());
        const auto removedBelow = [](const std::string& path) {
            for (const std::string& item : removedItems()) {
                if (isAtOrBelow(path, item)) return true;
            }
            return false;
        };
        for (const auto& [path, what] : before) {
            if (isApplicationOwned(path)) continue;
            if (removedBelow(path)) {
                EXPECT_FALSE(after.contains(path)) << path << " was to be removed";
            } else {
                const auto found = after.find(path);
                EXPECT_TRUE(found != after.end() && found->second == what) << path << " changed or went";
            }
        }
        for (const auto& [path, what] : after) {
            EXPECT_TRUE(before.contains(path) || isApplicationOwned(path)) << path << " appeared";
        }
        EXPECT_EQ(after.at("outside/precious/data.txt"), before.at("outside/precious/data.txt"));

        // Each row's plan was sealed in the application's data folder of this home.
        EXPECT_FALSE(describeTree(m_root / "home/.local/share/Sorvi/CleanupPlans").empty());
        // One history event, by Smart Clean, counting as the receipt: the rows that went.
        const QJsonObject history =
            QJsonDocument::fromJson(QByteArray::fromStdString(sorvi::testing::readFileText(m_root / "home/.local/share/Sorvi/cleanup-history.json")))
                .object();
        const QJsonArray events = history.value(QStringLiteral("events")).toArray();
        ASSERT_EQ(events.size(), 1) << QJsonDocument(history).toJson().toStdString();
        EXPECT_EQ(events[0].toObject().value(QStringLiteral("pluginID")).toString(), QStringLiteral("clean"));
        EXPECT_EQ(events[0].toObject().value(QStringLiteral("succeededCount")).toInteger(), chosenRows);
        EXPECT_EQ(events[0].toObject().value(QStringLiteral("failedCount")).toInteger(), 0);
        EXPECT_EQ(events[0].toObject().value(QStringLiteral("skippedCount")).toInteger(), 0);
    }

    FixtureHome m_root{"sorvi-smart-clean-e2e"};
    QProcess m_zed;
    // What the cleanup takes out of the cache folder's own row (not rows of their own).
    qint64 m_removedFromCacheRow = 0;
    qint64 m_protectedBytes = 0;
};

TEST_F(SmartCleanEndToEndTest, MovesTheSuggestedRowsToTheTrashOfTheDataHome) {
    writeSettings(true);
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    const CleanupRun run = runCleanup(sorvi);
    const std::string transcript = sorvi.transcript();
    EXPECT_EQ(run.confirmationTitle, QStringLiteral("Move to Trash?")) << transcript;
    // Keys pressed while the confirmation is open leave the list beneath alone.
    EXPECT_EQ(run.selectedWhileConfirming, run.selected) << transcript;
    EXPECT_EQ(run.receipt.value(QStringLiteral("destination")).toString(), QStringLiteral("trash")) << transcript;
    expectOnlyTheSelectionChanged(run, before, transcript);

    // The Trash holds exactly the removed items, each with its record and its content.
    const std::string trash = m_root / "home/.local/share/Trash";
    const TreeState trashed = describeTree(trash + "/files");
    std::set<std::string> originals;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(trash + "/info")) {
        const std::string name = entry.path().filename().string();
        ASSERT_TRUE(name.ends_with(".trashinfo")) << name;
        const std::string item = name.substr(0, name.size() - std::string(".trashinfo").size());
        const std::string original = trashInfoPath(sorvi::testing::readFileText(entry.path().string()));
        ASSERT_TRUE(original.starts_with(m_root.path() + "/")) << original;
        const std::string relative = original.substr(m_root.path().size() + 1);
        originals.insert(relative);
        names.insert(item);
        EXPECT_EQ(subtree(trashed, item), subtree(before, relative)) << relative;
    }
    EXPECT_EQ(originals, removedItems()) << transcript;
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(trash + "/files")) files.insert(entry.path().filename().string());
    EXPECT_EQ(files, names);
}

TEST_F(SmartCleanEndToEndTest, DeletesTheSuggestedRowsPermanentlyByDefault) {
    writeSettings(false);
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    const CleanupRun run = runCleanup(sorvi);
    const std::string transcript = sorvi.transcript();
    EXPECT_EQ(run.confirmationTitle, QStringLiteral("Delete Permanently?")) << transcript;
    EXPECT_EQ(run.receipt.value(QStringLiteral("destination")).toString(), QStringLiteral("permanent")) << transcript;
    expectOnlyTheSelectionChanged(run, before, transcript);
    // Nothing went to the Trash.
    EXPECT_TRUE(describeTree(m_root / "home/.local/share/Trash/files").empty());
}

// Quitting while a cleanup runs: the task waiting for the removal or for the closing preview
// gets no answer once the host goes away, and the application still ends normally. Whatever
// was removed was among the suggested rows; the link's target outside the home is untouched.
TEST_F(SmartCleanEndToEndTest, QuittingDuringACleanupEndsTheApplicationNormally) {
    writeSettings(false);
    const TreeState before = describeTree(m_root.path());
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    ASSERT_TRUE(startCleanup(sorvi)) << sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();

    const TreeState after = describeTree(m_root.path());
    const auto removable = [&](const std::string& relative) {
        for (const std::string& item : removedItems()) {
            if (isAtOrBelow(relative, item)) return true;
        }
        return isApplicationOwned(relative);
    };
    for (const auto& [relative, what] : before) {
        if (removable(relative)) continue;
        const auto found = after.find(relative);
        EXPECT_TRUE(found != after.end() && found->second == what) << relative << " changed or went";
    }
    EXPECT_EQ(subtree(after, "outside/precious"), subtree(before, "outside/precious"));
}

// Quitting right after confirming a large cleanup, once its first item is in the Trash: the
// application ends normally only after the removal it started is done and recorded, so the
// cleanup history holds the clean and every item it moved, as the next start shows it.
TEST_F(SmartCleanEndToEndTest, QuittingRightAfterALargeCleanupBeganStillRecordsIt) {
    writeSettings(true);
    constexpr int bulk = 4000;
    for (int i = 0; i < bulk; ++i) m_root.writeFile("home/.cache/bulk-" + std::to_string(i) + "/entry", "x");
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    ASSERT_TRUE(startCleanup(sorvi)) << sorvi.transcript();
    const std::string info = m_root / "home/.local/share/Trash/info";
    ASSERT_TRUE(::sorvi::testing::waitUntil([&] { return fs::is_directory(info) && !fs::is_empty(info); },
                                          std::chrono::seconds(90)))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    const std::string transcript = sorvi.transcript();

    // The removal ran to its end: no bulk folder is left in the cache, each is in the Trash.
    int left = 0;
    for (const auto& entry : fs::directory_iterator(m_root / "home/.cache")) {
        left += entry.path().filename().string().starts_with("bulk-") ? 1 : 0;
    }
    EXPECT_EQ(left, 0) << transcript;
    const auto trashed = static_cast<int>(std::count_if(fs::directory_iterator(info), fs::directory_iterator(), [](const auto& entry) {
        return entry.path().filename().string().starts_with("bulk-");
    }));
    EXPECT_EQ(trashed, bulk) << transcript;
    // And it is recorded: one event of Smart Clean counting, as its receipt, the rows chosen,
    // each gone whole (the 4,000 bulk folders went with the cache folder's row, as the Trash
    // shows above), none cut short by the quit.
    const std::string historyFile = m_root / "home/.local/share/Sorvi/cleanup-history.json";
    ASSERT_TRUE(fs::exists(historyFile)) << transcript;
    const QJsonArray events = QJsonDocument::fromJson(QByteArray::fromStdString(::sorvi::testing::readFileText(historyFile)))
                                  .object()
                                  .value(QStringLiteral("events"))
                                  .toArray();
    ASSERT_EQ(events.size(), 1) << transcript;
    EXPECT_EQ(events[0].toObject().value(QStringLiteral("pluginID")).toString(), QStringLiteral("clean"));
    const QJsonObject event = events[0].toObject();
    EXPECT_EQ(event.value(QStringLiteral("succeededCount")).toInteger(), static_cast<qint64>(suggestedRows().size()))
        << transcript;
    EXPECT_EQ(event.value(QStringLiteral("failedCount")).toInteger(), 0) << transcript;
    EXPECT_EQ(event.value(QStringLiteral("skippedCount")).toInteger(), 0) << transcript;
}

// One home layout for the whole run: with the caches in a custom $XDG_CACHE_HOME the preview
// offers that folder's row, the cleanup removes it, and what the protection list names there
// (Playwright's browsers, listed for the Mac cache folder) stays, as it would in ~/.cache. The
// ~/.cache folder is then just a folder of the user's, and so is a plain ~/.Trash: neither is
// offered nor touched.
TEST_F(SmartCleanEndToEndTest, CleansTheRowsOfACustomCacheFolderAndKeepsWhatTheListProtects) {
    writeSettings(false);
    // The default protection list applies.
    fs::remove(m_root / "home/.config/sorvi/whitelist");
    m_root.writeFile("home/.xdg-cache/fontconfig/cache-1", std::string(9000, 'f'));
    m_root.writeFile("home/.xdg-cache/pip/http/entry", std::string(20000, 'p'));
    m_root.writeFile("home/.xdg-cache/ms-playwright/chromium-1134/chrome-linux/chrome", std::string(40000, 'c'));
    m_root.writeFile("home/.Trash/old-notes.txt", std::string(3000, 't'));
    const TreeState before = describeTree(m_root.path());

    QProcessEnvironment custom = environment();
    custom.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(home() + "/.xdg-cache"));
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(custom)) << sorvi.transcript();
    const CleanupRun run = runCleanup(sorvi);
    const std::string transcript = sorvi.transcript();

    ASSERT_EQ(run.bucketsBefore.size(), 3) << transcript;
    const std::set<std::string> suggested = stringSet(jsonStrings(run.bucketsBefore[0]));
    EXPECT_TRUE(suggested.contains(home() + "/.xdg-cache")) << transcript;
    for (const QJsonValue& bucket : run.bucketsBefore) {
        for (const QString& path : jsonStrings(bucket)) {
            const std::string row = path.toStdString();
            EXPECT_FALSE(isAtOrBelow(row, home() + "/.cache") || isAtOrBelow(row, home() + "/.Trash")) << row;
        }
    }
    EXPECT_EQ(stringSet(run.selected), suggested) << transcript;
    EXPECT_TRUE(run.receiptShown) << transcript;
    // Every selected row is cleaned, apart from Playwright's own row, which the catalogue offers
    // and the protection list keeps: it is skipped for that reason, as it would be in ~/.cache.
    const std::string playwright = home() + "/.xdg-cache/ms-playwright";
    std::map<std::string, std::pair<QString, QString>> outcomes;
    for (const QJsonValue& item : run.receipt.value(QStringLiteral("itemReceipts")).toArray()) {
        outcomes[item[QStringLiteral("path")].toString().toStdString()] = {item[QStringLiteral("result")].toString(),
                                                                          item[QStringLiteral("reason")].toString()};
    }
    EXPECT_EQ(outcomes.size(), suggested.size()) << transcript;
    for (const std::string& row : suggested) {
        const auto found = outcomes.find(row);
        ASSERT_NE(found, outcomes.end()) << row << "\n" << transcript;
        if (row == playwright) {
            EXPECT_EQ(found->second, std::make_pair(QStringLiteral("skipped"), QStringLiteral("protected by whitelist")))
                << transcript;
        } else {
            EXPECT_EQ(found->second.first, QStringLiteral("succeeded")) << row << "\n" << transcript;
        }
    }
    EXPECT_EQ(run.receipt.value(QStringLiteral("failedCount")).toInteger(), 0) << transcript;
    EXPECT_EQ(run.exitCode, 0) << transcript;

    const TreeState after = describeTree(m_root.path());
    EXPECT_FALSE(after.contains("home/.xdg-cache/fontconfig")) << transcript;
    EXPECT_FALSE(after.contains("home/.xdg-cache/pip")) << transcript;
    for (const std::string& kept : {std::string("home/.xdg-cache/ms-playwright"), std::string("home/.cache"),
                                    std::string("home/.Trash"), std::string("home/Documents")}) {
        EXPECT_EQ(subtree(after, kept), subtree(before, kept)) << kept << "\n" << transcript;
    }
}

// Opens the page and previews; false when the review panel never showed.
bool openAndPreview(SorviSession& sorvi) {
    return !sorvi.run(QStringLiteral("key Ctrl+2")).startsWith(QStringLiteral("error")) &&
           sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:clean"), 10000) &&
           sorvi.click(QStringLiteral("previewButton")) &&
           sorvi.waitFor(QStringLiteral("reviewPanel"), QStringLiteral("visible"), QStringLiteral("true"), 90000);
}

// With "Move to Trash" chosen, the Trash row is still emptied for good: the confirmation says
// so before, the receipt after, and the receipt offers nothing to restore.
TEST_F(SmartCleanEndToEndTest, EmptyingTheTrashIsCalledPermanentInTheConfirmationAndTheReceipt) {
    writeSettings(true);
    for (const std::string name : {"old-1", "old-2"}) {
        m_root.writeFile("home/.local/share/Trash/files/" + name, std::string(4000, 't'));
        m_root.writeFile("home/.local/share/Trash/info/" + name + ".trashinfo",
                         "[Trash Info]\nPath=/tmp/" + name + "\nDeletionDate=2026-01-01T10:00:00\n");
    }
    const QString trashRow = QString::fromStdString(home() + "/.local/share/Trash");
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    ASSERT_TRUE(openAndPreview(sorvi)) << sorvi.transcript();
    const QStringList suggested = jsonStrings(
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("bucketPathsJson")).toUtf8())
            .array()[0]);
    ASSERT_TRUE(suggested.contains(trashRow)) << sorvi.transcript();
    // Only the Trash row selected.
    ASSERT_EQ(sorvi.run(QStringLiteral("set smartCleanPage selectedPaths [\"") + trashRow + QStringLiteral("\"]")), QString())
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("commitButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmationTitle"), QStringLiteral("visible"), QStringLiteral("true"), 10000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("confirmationMessage"), QStringLiteral("text")),
              QStringLiteral("The selected 1 item will move to Trash. The Trash will be emptied: its contents are "
                             "permanently deleted and cannot be restored."))
        << sorvi.transcript();
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmClean"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("receiptBanner"), QStringLiteral("visible"), QStringLiteral("true"), 90000))
        << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("receiptBanner/trashNote"), QStringLiteral("text")),
              QStringLiteral("The Trash was emptied: its contents were permanently deleted and cannot be restored."))
        << sorvi.transcript();
    EXPECT_TRUE(sorvi.print(QStringLiteral("receiptBanner/openTrash"), QStringLiteral("visible")).startsWith(QLatin1Char('<')))
        << "nothing to restore, so no Open Trash button\n" << sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    EXPECT_TRUE(describeTree(m_root / "home/.local/share/Trash/files").empty());
}

// Rows the user unticked stay unticked after the cleanup's closing preview; the others that
// remain keep their tick.
TEST_F(SmartCleanEndToEndTest, UntickedRowsStayUntickedAfterACleanup) {
    writeSettings(false);
    const QString yarn = QString::fromStdString(home() + "/.cache/yarn");
    const QString npm = QString::fromStdString(home() + "/.npm");
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    ASSERT_TRUE(openAndPreview(sorvi)) << sorvi.transcript();
    const auto selectedNow = [&sorvi] {
        return jsonStrings(
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("selectedPathsJson")).toUtf8())
                .array());
    };
    QStringList chosen = selectedNow();
    ASSERT_TRUE(chosen.contains(yarn) && chosen.contains(npm)) << sorvi.transcript();
    chosen.removeAll(yarn);
    ASSERT_EQ(sorvi.run(QStringLiteral("set smartCleanPage selectedPaths ") +
                        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(chosen)).toJson(QJsonDocument::Compact))),
              QString())
        << sorvi.transcript();
    const QString stamp = sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("reportStamp"));
    ASSERT_TRUE(sorvi.click(QStringLiteral("commitButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("confirmationTitle"), QStringLiteral("visible"), QStringLiteral("true"), 10000));
    ASSERT_TRUE(sorvi.click(QStringLiteral("confirmClean"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("receiptBanner"), QStringLiteral("visible"), QStringLiteral("true"), 90000))
        << sorvi.transcript();
    ASSERT_NE(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("reportStamp")), stamp);
    // The unticked row is still offered, and still unticked; the other rows went with the cleanup.
    const QStringList offered = jsonStrings(
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("bucketPathsJson")).toUtf8())
            .array()[0]);
    EXPECT_TRUE(offered.contains(yarn)) << sorvi.transcript();
    const QStringList after = selectedNow();
    EXPECT_FALSE(after.contains(yarn)) << sorvi.transcript();
    for (const QString& path : after) EXPECT_TRUE(offered.contains(path)) << path.toStdString();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
    // The unticked row was left alone.
    EXPECT_TRUE(fs::exists(m_root / "home/.cache/yarn/v6/npm-left-pad-1.3.0/package.json"));
}

// The protection-list sheet opens on screen from the page (its Save button can be pressed),
// and what the list protects is shown as protected, never suggested or counted: a folder
// whose every child is protected (Gradle's caches by the default rule) and one added by the
// user (yarn's).
TEST_F(SmartCleanEndToEndTest, ProtectedFoldersAreShownProtectedAndTheSheetOpensOnScreen) {
    writeSettings(false);
    m_root.writeFile("home/.gradle/caches/modules-2/files-2.1/lib.jar", std::string(30000, 'g'));
    m_root.writeFile("home/.config/sorvi/whitelist",
                     m_root / "home/.cache/keep-me" + "\n$HOME/.gradle/caches/*\n~/.cache/yarn\n");
    const QString gradle = QString::fromStdString(home() + "/.gradle/caches");
    const QString yarn = QString::fromStdString(home() + "/.cache/yarn");
    SorviSession sorvi;
    ASSERT_TRUE(sorvi.start(environment())) << sorvi.transcript();
    ASSERT_TRUE(sorvi.run(QStringLiteral("key Ctrl+2")).isEmpty()) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:clean"), 10000));
    ASSERT_TRUE(sorvi.click(QStringLiteral("protectionListButton"))) << sorvi.transcript();
    EXPECT_EQ(sorvi.print(QStringLiteral("saveButton"), QStringLiteral("visible")), QStringLiteral("true"));
    // The sheet shows the user's list of three patterns (not the defaults), read through the
    // protection-list service of the plugin's context.
    EXPECT_EQ(sorvi.print(QStringLiteral("editorText"), QStringLiteral("lineCount")), QStringLiteral("3")) << sorvi.transcript();
    // Pointer commands refuse a point the window does not show.
    EXPECT_TRUE(sorvi.click(QStringLiteral("cancelButton"))) << "the sheet lies off-screen\n" << sorvi.transcript();
    EXPECT_TRUE(sorvi.print(QStringLiteral("saveButton"), QStringLiteral("visible")).startsWith(QLatin1Char('<')))
        << "the sheet did not close\n" << sorvi.transcript();

    ASSERT_TRUE(sorvi.click(QStringLiteral("previewButton"))) << sorvi.transcript();
    ASSERT_TRUE(sorvi.waitFor(QStringLiteral("reviewPanel"), QStringLiteral("visible"), QStringLiteral("true"), 90000));
    const QJsonArray buckets =
        QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("bucketPathsJson")).toUtf8()).array();
    ASSERT_EQ(buckets.size(), 3) << sorvi.transcript();
    for (const QString& path : {gradle, yarn}) {
        EXPECT_FALSE(jsonStrings(buckets[0]).contains(path)) << path.toStdString() << "\n" << sorvi.transcript();
        EXPECT_FALSE(jsonStrings(buckets[1]).contains(path)) << path.toStdString();
        EXPECT_TRUE(jsonStrings(buckets[2]).contains(path)) << path.toStdString() << "\n" << sorvi.transcript();
    }
    EXPECT_FALSE(QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("selectedPathsJson")).toUtf8())
                     .toVariant()
                     .toStringList()
                     .contains(gradle));
    // The caches row counts neither the protected file nor yarn's folder inside it.
    const auto rows = suggestedRows(sorvi);
    const qint64 cacheRow = rows.contains(home() + "/.cache") ? rows.at(home() + "/.cache") : -1;
    const qint64 unprotected = sorvi::testing::allocatedBytes(m_root / "home/.cache/fontconfig/cache-1") +
                               sorvi::testing::allocatedBytes(m_root / "home/.cache/pip/http/a/b/entry");
    EXPECT_GE(cacheRow, unprotected) << sorvi.transcript();
    EXPECT_LT(cacheRow, unprotected + m_protectedBytes) << sorvi.transcript();
    EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
}

// Three hundred folders in the cache folder; a program keeps adding files to one of them from
// before the removal is confirmed until its receipt is shown, so that folder changes after the
// row's plan is made. The row is removed in part: the 299 others go, the receipt, the page and
// the cleanup history say how many went and their size, and the folder that stayed is named
// with its reason.
class SmartCleanBusyCacheEndToEndTest : public ::testing::Test {
protected:
    static constexpr int kFolders = 300;
    static constexpr int kBusy = 137;

    void SetUp() override {
        for (int index = 0; index < kFolders; ++index) {
            const std::string file = "home/.cache/" + folder(index) + "/blob";
            m_root.writeFile(file, folder(index), 3000 + 100 * static_cast<std::size_t>(index % 7));
            if (index != kBusy) m_othersBytes += sorvi::testing::allocatedBytes(m_root / file);
        }
    }

    [[nodiscard]] static std::string folder(int index) {
        char name[16];
        std::snprintf(name, sizeof name, "app-%03d", index);
        return name;
    }
    [[nodiscard]] std::string cache() const { return m_root.home() + "/.cache"; }

    struct Outcome {
        QJsonObject receipt;
        QString partialTitle;
        QString stayedLine;
        QString lastCleanLine;
        std::map<std::string, qint64> rowsAfter;
        QJsonArray history;
    };

    // Previews, selects the cache folder's row alone and cleans it while the folder is written to.
    Outcome cleanWhileWriting(bool toTrash) {
        m_root.writeSettings({"clean"}, toTrash ? "\"cleanupDestination\": {\"string\": \"trash\"}" : "");
        Outcome out;
        SorviSession sorvi;
        if (!sorvi.start(m_root.environment())) {
            ADD_FAILURE() << sorvi.transcript();
            return out;
        }
        const auto step = [&sorvi](bool done, const char* what) {
            if (!done) ADD_FAILURE() << what << "\n" << sorvi.transcript();
            return done;
        };
        if (!step(!sorvi.run(QStringLiteral("key Ctrl+2")).startsWith(QStringLiteral("error")) &&
                      sorvi.waitFor(QStringLiteral("pageArea"), QStringLiteral("shownPage"), QStringLiteral("plugin:clean"), 10000) &&
                      sorvi.click(QStringLiteral("previewButton")) &&
                      sorvi.waitFor(QStringLiteral("reviewPanel"), QStringLiteral("visible"), QStringLiteral("true"), 90000),
                  "the preview")) {
            return out;
        }
        const QString row = QString::fromStdString(cache());
        const QStringList suggested = jsonStrings(
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("bucketPathsJson")).toUtf8())
                .array()[0]);
        if (!step(suggested.contains(row), "the cache folder's row is suggested") ||
            !step(sorvi.run(QStringLiteral("set smartCleanPage selectedPaths [\"") + row + QStringLiteral("\"]")).isEmpty(),
                  "selecting the row")) {
            return out;
        }

        // The program: a new file in the folder at every turn, its oldest file taken away once it
        // holds fifty, until it is stopped.
        const std::string busy = cache() + "/" + folder(kBusy);
        std::atomic<int> written{0};
        std::jthread writer([&](std::stop_token stop) {
            for (int turn = 0; !stop.stop_requested(); ++turn) {
                std::ofstream(busy + "/.part-" + std::to_string(turn)) << turn;
                if (turn >= 50) std::remove((busy + "/.part-" + std::to_string(turn - 50)).c_str());
                ++written;
            }
        });
        while (written.load() == 0) std::this_thread::yield();
        const bool shown =
            step(sorvi.click(QStringLiteral("commitButton")) &&
                     sorvi.waitFor(QStringLiteral("confirmationTitle"), QStringLiteral("visible"), QStringLiteral("true"), 10000) &&
                     sorvi.click(QStringLiteral("confirmClean")) &&
                     sorvi.waitFor(QStringLiteral("receiptBanner"), QStringLiteral("visible"), QStringLiteral("true"), 120000),
                 "the cleanup and its receipt");
        writer.request_stop();
        writer.join();
        if (!shown) return out;

        out.receipt =
            QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("receiptJson")).toUtf8()).object();
        out.partialTitle = sorvi.print(QStringLiteral("partialRow0/title"), QStringLiteral("text"));
        out.stayedLine = sorvi.print(QStringLiteral("partialRow0/stayed0"), QStringLiteral("text"));
        out.lastCleanLine = sorvi.print(QStringLiteral("lastCleanLine"), QStringLiteral("text"));
        for (const QJsonValue& shownRow :
             QJsonDocument::fromJson(sorvi.print(QStringLiteral("smartCleanPage"), QStringLiteral("suggestedRowsJson")).toUtf8()).array()) {
            out.rowsAfter[shownRow[QStringLiteral("path")].toString().toStdString()] = shownRow[QStringLiteral("bytes")].toInteger();
        }
        EXPECT_EQ(sorvi.quit(), 0) << sorvi.transcript();
        out.history = QJsonDocument::fromJson(QByteArray::fromStdString(sorvi::testing::readFileText(
                                                  m_root / "home/.local/share/Sorvi/cleanup-history.json")))
                          .object()
                          .value(QStringLiteral("events"))
                          .toArray();
        return out;
    }

    // What every run must leave: the row removed in part, the folder that stayed named with its
    // reason, in the receipt, on the page and in the history.
    void expectRemovedInPart(const Outcome& out, const std::string& verb) const {
        const std::string busy = cache() + "/" + folder(kBusy);
        const QJsonArray items = out.receipt.value(QStringLiteral("itemReceipts")).toArray();
        ASSERT_EQ(items.size(), 2) << QJsonDocument(out.receipt).toJson().toStdString();
        const QJsonObject row = items[0].toObject();
        EXPECT_EQ(row.value(QStringLiteral("path")).toString().toStdString(), cache());
        EXPECT_EQ(row.value(QStringLiteral("result")).toString(), QStringLiteral("succeeded"));
        EXPECT_EQ(row.value(QStringLiteral("removedCount")).toInteger(), kFolders - 1);
        EXPECT_EQ(row.value(QStringLiteral("removedBytes")).toInteger(), m_othersBytes);
        const QJsonObject stayed = items[1].toObject();
        EXPECT_EQ(stayed.value(QStringLiteral("path")).toString().toStdString(), busy);
        EXPECT_EQ(stayed.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
        const std::string reason = stayed.value(QStringLiteral("reason")).toString().toStdString();
        EXPECT_EQ(reason, "The item changed after the cleanup was prepared. Scan again.");
        // Counted as the person chose: one row, which failed since one of its entries did (what
        // went of it, the row's line tells).
        EXPECT_EQ(out.receipt.value(QStringLiteral("requestedCount")).toInteger(), 1);
        EXPECT_EQ(out.receipt.value(QStringLiteral("succeededCount")).toInteger(), 0);
        EXPECT_EQ(out.receipt.value(QStringLiteral("failedCount")).toInteger(), 1);
        EXPECT_EQ(out.receipt.value(QStringLiteral("skippedCount")).toInteger(), 0);

        // The page: what went of the row, and the folder that stayed with its reason.
        EXPECT_TRUE(out.partialTitle.startsWith(QString::fromStdString("~/.cache: 299 items " + verb + " (")) &&
                    out.partialTitle.endsWith(QStringLiteral("), 1 stayed")))
            << out.partialTitle.toStdString();
        EXPECT_EQ(out.stayedLine.toStdString(), "Stayed: ~/.cache/" + folder(kBusy) + " — " + reason);
        // The last-clean line says the receipt's succeeded figure: the one row chosen failed in
        // part, so none succeeded, as the receipt says.
        EXPECT_TRUE(out.lastCleanLine.startsWith(QStringLiteral("Last cleaned ")) &&
                    out.lastCleanLine.endsWith(QStringLiteral(" · 0 items")))
            << out.lastCleanLine.toStdString();
        // The closing preview counts what is there now: the folder that stayed.
        ASSERT_TRUE(out.rowsAfter.contains(cache()));
        EXPECT_GE(out.rowsAfter.at(cache()), sorvi::testing::allocatedBytes(busy + "/blob"));
        EXPECT_LT(out.rowsAfter.at(cache()), m_othersBytes);

        // The history: counted as the receipt, and the size of what went.
        ASSERT_EQ(out.history.size(), 1);
        const QJsonObject event = out.history[0].toObject();
        EXPECT_EQ(event.value(QStringLiteral("succeededCount")).toInteger(), 0);
        EXPECT_EQ(event.value(QStringLiteral("failedCount")).toInteger(), 1);
        EXPECT_EQ(event.value(QStringLiteral("skippedCount")).toInteger(), 0);
        const QJsonObject estimate = event.value(QStringLiteral("successfulEstimate")).toObject();
        EXPECT_EQ(estimate.value(QStringLiteral("upperBound")).toObject().value(QStringLiteral("_0")).toInteger(), m_othersBytes)
            << QJsonDocument(event).toJson().toStdString();

        // The folder stayed whole, with what the program wrote; the others went.
        EXPECT_TRUE(fs::exists(busy + "/blob"));
        for (int index = 0; index < kFolders; ++index) {
            if (index == kBusy) continue;
            EXPECT_FALSE(fs::exists(cache() + "/" + folder(index))) << folder(index);
        }
    }

    FixtureHome m_root{"sorvi-smart-clean-busy-e2e"};
    qint64 m_othersBytes = 0;
};

TEST_F(SmartCleanBusyCacheEndToEndTest, AFolderWrittenToDuringTheMoveToTheTrashStaysAndTheRowSaysWhatWent) {
    const Outcome out = cleanWhileWriting(true);
    expectRemovedInPart(out, "moved to Trash");
    const std::set<std::string> trashed = m_root.trashList();
    EXPECT_EQ(trashed.size(), static_cast<std::size_t>(kFolders - 1));
    EXPECT_FALSE(trashed.contains(cache() + "/" + folder(kBusy)));
}

TEST_F(SmartCleanBusyCacheEndToEndTest, AFolderWrittenToDuringAPermanentDeletionStaysAndTheRowSaysWhatWent) {
    const Outcome out = cleanWhileWriting(false);
    expectRemovedInPart(out, "permanently deleted");
    EXPECT_TRUE(m_root.trashList().empty());
}

}  // namespace
