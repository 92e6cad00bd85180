#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <thread>

#include "core/cleanup/CleanupHistory.h"
#include "core/system-status/StorageHistoryStore.h"
#include "plugin-host/HostHistory.h"
#include "plugin-host/HostStorageHistory.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/space-history/SpaceHistoryModel.h"
#include "plugins/space-history/SpaceHistoryPlugin.h"
#include "plugins/space-history/tests/SpaceHistoryTestSupport.h"

namespace sorvi::spacehistory {
namespace {

using sorvi::testing::TempDir;
using spacehistory::testing::describeTree;
using spacehistory::testing::baseTime;
using spacehistory::testing::settled;
using spacehistory::testing::snapshotAt;

// A home laid out as Linux keeps it: the user folders, the application's data folder under
// ~/.local/share with its cleanup history, and the model on the host's storage-history and
// history services (every other service in memory).
struct HostHome {
    TempDir home{"sorvi-space-history"};
    std::string dataFolder;
    std::string snapshotFile;
    std::string historyFile;
    pluginkit::FakePluginContext fake{SpaceHistoryPlugin::metadata()};
    std::shared_ptr<pluginhost::HostStorageHistory> storage;
    std::shared_ptr<pluginkit::PluginContext> context;
    std::unique_ptr<SpaceHistoryModel> model;

    HostHome() {
        home.writeFile("Documents/report.txt", std::string(40000, 'r'));
        home.writeFile("Downloads/setup.tar.gz", std::string(90000, 'd'));
        home.writeFile("Desktop/note.md", "note");
        home.writeFile(".config/Sorvi/settings.json", "{}");
        dataFolder = home / ".local/share/Sorvi";
        home.makeDir(".local/share/Sorvi");
        snapshotFile = dataFolder + "/storage-history.json";
        historyFile = dataFolder + "/cleanup-history.json";
        const cleanup::CleanupHistoryStore history(historyFile);
        for (int i = 0; i < 2; ++i) {
            const auto event = cleanup::CleanupHistoryEvent::withFields(
                "0000000" + std::to_string(i) + "-0000-4000-8000-000000000000", 800000000.0 + i * 3600, "smartClean",
                3, 1, 2, scan::AggregateReclaimable::upperBound(5'000'000), std::nullopt, 4'000'000,
                scan::CleanupDestination::Trash, std::string("smartClean"), cleanup::CleanupHistoryKind::Cleanup,
                std::nullopt);
            EXPECT_TRUE(history.append(event));
        }
        storage = std::make_shared<pluginhost::HostStorageHistory>(snapshotFile, home.path());
        pluginkit::PluginServices services = fake.services();
        services.history = std::make_shared<pluginhost::HostHistory>(
            "storageHistory", std::make_shared<const cleanup::CleanupHistoryStore>(historyFile));
        services.storageHistory = storage;
        context = std::make_shared<pluginkit::PluginContext>(SpaceHistoryPlugin::metadata(), std::move(services));
        model = std::make_unique<SpaceHistoryModel>(context);
    }
};

TEST(SpaceHistoryOnTheHost, RecordExportAndClearTouchOnlyTheirOwnFiles) {
    HostHome h;
    const auto before = describeTree(h.home.path());
    const std::string historyBytes = sorvi::testing::readFileText(h.historyFile);

    settled(h.model->recordSnapshot());
    ASSERT_TRUE(h.model->alertMessage().isEmpty()) << h.model->alertMessage().toStdString();
    const auto stored = status::StorageHistoryStore(h.snapshotFile).load();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(h.model->snapshots(), stored);
    bool measuredDownloads = false;
    for (const auto& entry : stored[0].entries) {
        if (entry.displayPath == h.home / "Downloads") measuredDownloads = entry.byteCount >= 90000;
    }
    EXPECT_TRUE(measuredDownloads);

    // The export: the whole history, indented, keys sorted, ISO-8601 dates.
    TempDir elsewhere{"sorvi-space-history-export"};
    h.fake.files().chosenSaveLocation = elsewhere / "exported.json";
    settled(h.model->exportCleanupHistory());
    ASSERT_TRUE(h.model->alertMessage().isEmpty()) << h.model->alertMessage().toStdString();
    const std::string exported = sorvi::testing::readFileText(elsewhere / "exported.json");
    EXPECT_NE(exported.find("\n  "), std::string::npos) << exported;
    EXPECT_NE(exported.find("\"recordedAt\": \"2026-"), std::string::npos) << exported;
    EXPECT_LT(exported.find("\"estimatedBytesBefore\""), exported.find("\"featureRawValue\"")) << exported;

    settled(h.model->load());
    EXPECT_EQ(h.model->cleanupEvents().size(), 2u);
    h.model->clearSpaceHistory();
    EXPECT_FALSE(std::filesystem::exists(h.snapshotFile));
    EXPECT_TRUE(h.model->snapshots().empty());
    EXPECT_EQ(sorvi::testing::readFileText(h.historyFile), historyBytes);

    // Nothing else in the home changed (the store's lock file is its own).
    auto after = describeTree(h.home.path());
    after.erase(".local/share/Sorvi/storage-history.json.lock");
    EXPECT_EQ(after, before);
}

// The applications' data folder (~/.local/share) is named by what it holds, in the list of
// places and on the growth chart alike, in both languages; every growth row writes its path from
// the home on ("~/…").
TEST(SpaceHistoryOnTheHost, TheDataFolderIsNamedByWhatItHoldsInTheListAndOnTheChart) {
    HostHome h;
    // The pages read the user's home from the environment.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(h.home.path()));
    struct RestoreHome {
        QByteArray saved;
        ~RestoreHome() { qputenv("HOME", saved); }
    } restore{savedHome};
    settled(h.model->recordSnapshot());
    h.home.writeFile(".local/share/krita/brushes.bin", std::string(300000, 'k'));
    settled(h.model->recordSnapshot());
    ASSERT_EQ(h.model->snapshots().size(), 2u);
    // Written from the home on, as every page writes a path in the home.
    const QString dataPath = QStringLiteral("~/.local/share");
    for (const auto& [english, expected] : {std::pair{true, "Application data"}, std::pair{false, "应用数据"}}) {
        SCOPED_TRACE(expected);
        h.model->setEnglish(english);
        const QVariantMap growth = h.model->growth(SpaceHistoryModel::windowIndex(status::StorageHistoryWindow::day));
        QString rowName;
        for (const QVariant& row : growth[QStringLiteral("rows")].toList()) {
            if (row.toMap()[QStringLiteral("path")].toString() == dataPath) rowName = row.toMap()[QStringLiteral("name")].toString();
        }
        EXPECT_EQ(rowName.toStdString(), expected);
        for (const QVariant& row : growth[QStringLiteral("rows")].toList()) {
            EXPECT_TRUE(row.toMap()[QStringLiteral("path")].toString().startsWith(QStringLiteral("~/")))
                << row.toMap()[QStringLiteral("path")].toString().toStdString();
        }
        QStringList labels;
        for (const QVariant& bar : growth[QStringLiteral("bars")].toList()) labels << bar.toMap()[QStringLiteral("label")].toString();
        EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << labels.join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(labels.contains(QStringLiteral("share"))) << labels.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(SpaceHistoryOnTheHost, AppendsThatMeetKeepEverySnapshot) {
    HostHome h;
    const auto generation = h.storage->generation();
    auto appendMany = [&](int first) {
        for (int i = 0; i < 10; ++i) {
            const auto snapshot = snapshotAt(baseTime() + std::chrono::seconds(first + i),
                                             "00000000-0000-4000-8000-0000000000" + std::to_string(first + i));
            EXPECT_TRUE(h.storage->append(snapshot, generation).ok());
        }
    };
    std::thread manual(appendMany, 10);
    std::thread automatic(appendMany, 50);
    manual.join();
    automatic.join();
    EXPECT_EQ(h.storage->load().size(), 20u);
}

// Clearing the history, or deleting the feature's data (which clears it), turns the append away.
TEST(SpaceHistoryOnTheHost, ClearingOrDeletingTheDataTurnsAwayAnAppendStartedBefore) {
    HostHome h;
    for (const bool deletingData : {false, true}) {
        const auto generation = h.storage->generation();
        if (deletingData) EXPECT_EQ(h.model->deleteStoredData(), std::nullopt);
        else ASSERT_TRUE(h.storage->clear().ok());
        auto appended = h.storage->append(snapshotAt(baseTime(), "00000000-0000-4000-8000-000000000001"), generation);
        ASSERT_TRUE(appended.ok());
        EXPECT_FALSE(appended.value());
        EXPECT_FALSE(std::filesystem::exists(h.snapshotFile));
    }
}

TEST(SpaceHistoryOnTheHost, AHistoryFileThatCannotBeReadIsNeverReplaced) {
    // What stands where the snapshots belong but cannot be read as them is set aside whole
    // (".corrupt-<time>", ".unusable-<time>") before the recording writes a new file.
    struct Case {
        const char* name;
        const char* relative;  // below the snapshot file's place
        const char* content;
    } cases[] = {
        {"undecodable file", "", "{not json"},
        {"folder in its place", "/inside", "kept"},
    };
    for (const Case& c : cases) {
        HostHome h;
        h.home.writeFile(std::string(".local/share/Sorvi/storage-history.json") + c.relative, c.content);
        settled(h.model->recordSnapshot());
        EXPECT_TRUE(h.model->alertMessage().isEmpty()) << c.name;
        EXPECT_EQ(status::StorageHistoryStore(h.snapshotFile).load().size(), 1u) << c.name;
        bool keptAside = false;
        for (const auto& item : std::filesystem::directory_iterator(h.dataFolder)) {
            const std::string name = item.path().filename().string();
            if (name.starts_with("storage-history.json.corrupt-") || name.starts_with("storage-history.json.unusable-")) {
                keptAside = sorvi::testing::readFileText(item.path().string() + c.relative) == c.content;
            }
        }
        EXPECT_TRUE(keptAside) << c.name;
    }
}

// Clearing removes the snapshot file it finds, and nothing else: a folder at the file's place is
// set aside whole, with what it holds (".unusable-<time>"), and the page's clear and the removal
// with the feature's data both leave it there. A data folder that is a link to another place is
// followed, as every write follows it.
TEST(SpaceHistoryOnTheHost, ClearingRemovesOnlyTheSnapshotFileAndSaysWhenItCannot) {
    const auto asideWith = [](const std::string& folder, const std::string& relative, const std::string& content) {
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            if (item.path().filename().string().starts_with("storage-history.json.unusable-") &&
                sorvi::testing::readFileText(item.path().string() + relative) == content) {
                return true;
            }
        }
        return false;
    };
    for (const bool page : {true, false}) {
        HostHome h;
        h.home.writeFile(".local/share/Sorvi/storage-history.json/kept/notes.txt", "the user's");
        if (page) {
            h.model->clearSpaceHistory();
            EXPECT_TRUE(h.model->alertMessage().isEmpty()) << h.model->alertMessage().toStdString();
        } else {
            h.model->deleteStoredData();
        }
        EXPECT_FALSE(std::filesystem::exists(h.snapshotFile)) << page;
        EXPECT_TRUE(asideWith(h.dataFolder, "/kept/notes.txt", "the user's")) << page;
    }

    // The data folder is a link to a folder elsewhere: the file there goes.
    {
        HostHome h;
        TempDir elsewhere{"sorvi-space-history-elsewhere"};
        std::filesystem::remove_all(h.dataFolder);
        h.home.makeSymlink(elsewhere.path(), ".local/share/Sorvi");
        settled(h.model->recordSnapshot());
        ASSERT_TRUE(std::filesystem::exists(elsewhere / "storage-history.json"));
        h.model->clearSpaceHistory();
        EXPECT_TRUE(h.model->alertMessage().isEmpty()) << h.model->alertMessage().toStdString();
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "storage-history.json"));
        EXPECT_TRUE(h.model->snapshots().empty());
    }
}

}  // namespace
}  // namespace sorvi::spacehistory
