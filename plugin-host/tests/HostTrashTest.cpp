#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionListStore.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/HomeLayout.h"
#include "platform/Settings.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"
#include "plugin-host/HostTrash.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-host/tests/RouteTestHost.h"
#include "plugin-kit/fakes/InMemoryDefaults.h"

namespace sorvi::pluginhost {
namespace {

using cleanup::CleanupExecutionReceipt;
using cleanup::CleanupHistoryEvent;
using cleanup::CleanupItemResult;
using pluginkit::TrashRequest;
using scan::AggregateReclaimable;
using scan::CleanupDestination;
using sorvi::testing::TempDir;

// Free space that grows by 4096 bytes between any two samples, so every run observes a change
// that no request's estimate could have made up.
class SteppingCapacity final : public scan::VolumeCapacitySampling {
public:
    platform::Result<std::vector<scan::VolumeCapacitySample>> samples(std::span<const std::string> paths) const override {
        if (paths.empty()) return std::vector<scan::VolumeCapacitySample>{};
        return std::vector<scan::VolumeCapacitySample>{{"volume", 1'000'000 + 4096 * m_calls++}};
    }

private:
    mutable std::atomic<std::int64_t> m_calls{0};
};

// A Mac-like fixture home (so iCloud Drive has a place), a data folder holding the
// freedesktop Trash, the plans and the history, and the host trash of plugin "cleaner".
class HostTrashTest : public ::testing::Test {
protected:
    HostTrashTest() {
        platform::FreedesktopTrashOptions trashOptions;
        trashOptions.dataHome = data / "share";
        trashOptions.uid = ::getuid();
        environment.home = home.path();
        environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(data / "plans");
        environment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        environment.capacity = std::make_shared<SteppingCapacity>();
        environment.defaults = defaults;
        environment.layout = std::make_shared<platform::HomeLayout>(platform::HomeLayout::macOS(home.path()));
    }

    HostTrash trashFor(std::string plugin = "cleaner") {
        return HostTrash(std::move(plugin), history, environment, HostTrash::destinationSetting(defaults),
                         [this] { ++recorded; });
    }

    // A request of paths as a scan of them right now saw them.
    static TrashRequest request(std::vector<std::string> paths) {
        TrashRequest out;
        out.paths = std::move(paths);
        out.estimatedBytes = AggregateReclaimable::exact(999'999'999);  // a plugin's claim, never trusted
        return testing::scannedNow(std::move(out));
    }

    std::string trashed(std::string_view name) const { return data / ("share/Trash/files/" + std::string(name)); }

    TempDir home{"sorvi-host-home"};
    TempDir data{"sorvi-host-data"};
    std::shared_ptr<pluginkit::InMemoryDefaults> defaults = std::make_shared<pluginkit::InMemoryDefaults>();
    std::shared_ptr<cleanup::CleanupHistoryStore> history =
        std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(data.path()));
    HostTrashEnvironment environment;
    int recorded = 0;
};

TEST_F(HostTrashTest, GuardedRouteMovesIntoTheTrashAndRecordsWhatWasMeasured) {
    home.writeFile("Downloads/a.bin", std::string(10000, 'a'));
    home.writeFile("Downloads/b.bin", "b");
    const std::int64_t measured = sorvi::testing::allocatedBytes(home / "Downloads/a.bin") +
                                  sorvi::testing::allocatedBytes(home / "Downloads/b.bin");
    HostTrash trash = trashFor();
    // The request is told of each item as it goes (on the removing thread).
    std::mutex lock;
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    TrashRequest sent = request({home / "Downloads/a.bin", home / "Downloads/b.bin"});
    sent.progress = [&](std::int64_t done, std::int64_t total) {
        const std::lock_guard guard(lock);
        told.emplace_back(done, total);
    };
    const auto result = testing::settle(trash.moveToTrash(sent));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(told, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 2}, {2, 2}}));
    const CleanupExecutionReceipt& receipt = result.value();
    EXPECT_EQ(receipt.requestedCount, 2);
    EXPECT_EQ(receipt.succeededCount, 2);
    EXPECT_EQ(receipt.destination, CleanupDestination::Trash);
    EXPECT_FALSE(platform::pathExists(home / "Downloads/a.bin"));
    EXPECT_TRUE(platform::pathExists(trashed("a.bin")));
    EXPECT_TRUE(platform::pathExists(data / "share/Trash/info/a.bin.trashinfo"));
    EXPECT_EQ(recorded, 1);

    const auto events = history->load();
    ASSERT_EQ(events.size(), 1u);
    const CleanupHistoryEvent& event = events[0];
    EXPECT_EQ(event.pluginID, "cleaner");
    EXPECT_EQ(event.featureRawValue, "cleaner");
    EXPECT_EQ(event.succeededCount, 2);
    EXPECT_EQ(event.recovery, cleanup::CleanupHistoryRecovery::Trash);
    EXPECT_EQ(event.estimatedBytesBefore, AggregateReclaimable::exact(999'999'999));  // labelled as the estimate
    EXPECT_EQ(event.successfulEstimate, AggregateReclaimable::upperBound(measured));    // what the host measured
    ASSERT_TRUE(event.observedAvailableDeltaBytes.has_value());  // sampled, not taken from the request
    EXPECT_GT(*event.observedAvailableDeltaBytes, 0);
    EXPECT_EQ(*event.observedAvailableDeltaBytes % 4096, 0);
}

TEST_F(HostTrashTest, PermanentRouteRemovesAFolderWithoutTheTrash) {
    home.writeFile("Projects/build/out/x.o", "xx");
    home.writeFile("Projects/build/y.o", "y");
    ASSERT_TRUE(defaults->setValue("cleanupDestination", "permanent").ok());
    HostTrash trash = trashFor();
    EXPECT_EQ(trash.preferredDestination(), CleanupDestination::Permanent);
    const auto result = testing::settle(trash.remove(request({home / "Projects/build"}), CleanupDestination::Permanent));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().succeededCount, 1);
    EXPECT_EQ(result.value().destination, CleanupDestination::Permanent);
    EXPECT_FALSE(platform::pathExists(home / "Projects/build"));
    EXPECT_TRUE(platform::pathExists(home / "Projects"));
    EXPECT_FALSE(platform::pathExists(trashed("build")));
    const auto events = history->load();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].destination, CleanupDestination::Permanent);
    EXPECT_EQ(events[0].recovery, cleanup::CleanupHistoryRecovery::None);

    ASSERT_TRUE(defaults->setValue("cleanupDestination", "trash").ok());
    EXPECT_EQ(trash.preferredDestination(), CleanupDestination::Trash);
}

// A removed folder records what it held: the plugin's own item of that very folder when the
// request carries one, else what the host measured of it before the removal.
TEST_F(HostTrashTest, RemovedFoldersRecordWhatTheyHeld) {
    home.writeFile("Projects/app/node_modules/a/index.js", std::string(9000, 'a'));
    home.writeFile("Projects/app/node_modules/.bin/b", std::string(5000, 'b'));
    home.writeFile("Projects/lib/build/out.o", std::string(7000, 'o'));
    const std::int64_t walked = sorvi::testing::allocatedBytes(home / "Projects/app/node_modules/a/index.js") +
                                sorvi::testing::allocatedBytes(home / "Projects/app/node_modules/.bin/b");
    auto folder = scan::ScanItemInspector::inspect(home / "Projects/lib/build", std::nullopt,
                                                   scan::ScanItemSource::unknown(), std::nullopt,
                                                   scan::DeletionDisposition::allowed(scan::DeletionMethod::Permanent,
                                                                                      scan::DeletionRationale::UserSelected),
                                                   scan::DeletionRisk::Safe);
    ASSERT_TRUE(folder);
    scan::ScanItemFields fields = folder->fields();
    fields.reclaimableBytes = scan::ReclaimableBytes::exact(123'456);
    // A folder without an item of its own is measured. (An item of the same path but another
    // object means the folder was replaced since the scan: it is skipped, see below.)
    TrashRequest asked = request({home / "Projects/app/node_modules", home / "Projects/lib/build"});
    asked.knownItems.push_back(std::make_shared<const scan::ScanItem>(fields));

    HostTrash trash = trashFor();
    const auto result = testing::settle(trash.remove(asked, CleanupDestination::Permanent));
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().succeededCount, 2);
    const auto events = history->load();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(events[0].successfulEstimate.has_value());
    EXPECT_EQ(events[0].successfulEstimate->bytes(), walked + 123'456);
}

TEST_F(HostTrashTest, RefusedPathsAreSkippedAndLeftInPlace) {
    home.writeFile("Documents/keep/report.txt", "keep");
    home.writeFile("Documents/free.txt", "free");
    TempDir outside{"sorvi-host-outside"};
    outside.writeFile("elsewhere.txt", "x");
    ASSERT_TRUE(cleanup::CleanWhitelistStore::save({{home / "Documents/keep"}}, home.path()).ok());

    HostTrash trash = trashFor();
    const auto result = testing::settle(trash.moveToTrash(
        request({home / "Documents/keep/report.txt", outside / "elsewhere.txt", home / "Documents/free.txt"})));
    ASSERT_TRUE(result.ok());
    const CleanupExecutionReceipt& receipt = result.value();
    EXPECT_EQ(receipt.requestedCount, 3);
    EXPECT_EQ(receipt.skippedCount, 2);
    EXPECT_EQ(receipt.succeededCount, 1);
    std::map<std::string, CleanupItemResult> results;
    std::map<std::string, std::string> reasons;
    for (const auto& item : receipt.itemReceipts) {
        results[item.path] = item.result;
        reasons[item.path] = item.reason.value_or("");
    }
    EXPECT_EQ(results[home / "Documents/keep/report.txt"], CleanupItemResult::Skipped);
    EXPECT_EQ(reasons[home / "Documents/keep/report.txt"], "protected by whitelist");
    EXPECT_EQ(results[outside / "elsewhere.txt"], CleanupItemResult::Skipped);
    EXPECT_TRUE(platform::pathExists(home / "Documents/keep/report.txt"));
    EXPECT_TRUE(platform::pathExists(outside / "elsewhere.txt"));
    EXPECT_FALSE(platform::pathExists(home / "Documents/free.txt"));
    EXPECT_EQ(history->load().size(), 1u);
}

// What the feature held back before asking (a transcript another process holds open) is told
// by the removal it was chosen for: in its receipt and in its history event, beside what went.
TEST_F(HostTrashTest, WhatTheFeatureHeldBackIsToldInTheReceiptAndTheHistoryEvent) {
    home.writeFile("Documents/free.txt", "free");
    home.writeFile("Documents/held.txt", "held");
    const cleanup::CleanupItemReceipt held{home / "Documents/held.txt", CleanupItemResult::Skipped, "in use"};
    TrashRequest sent = request({home / "Documents/free.txt"});
    sent.heldBack = {held};
    const auto result = testing::settle(trashFor().moveToTrash(sent));
    ASSERT_TRUE(result.ok());
    const CleanupExecutionReceipt& receipt = result.value();
    EXPECT_EQ(receipt.requestedCount, 2);
    EXPECT_EQ(receipt.succeededCount, 1);
    EXPECT_EQ(receipt.skippedCount, 1);
    EXPECT_NE(std::find(receipt.itemReceipts.begin(), receipt.itemReceipts.end(), held), receipt.itemReceipts.end());
    EXPECT_TRUE(platform::pathExists(home / "Documents/held.txt"));
    const auto events = history->load();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].succeededCount, 1);
    EXPECT_EQ(events[0].skippedCount, 1);
}

// A request that carries what the plugin's scan saw: a path whose file was replaced since then
// is skipped and the new file stays; an unchanged one goes. Permanent deletion alike.
TEST_F(HostTrashTest, KnownItemsSkipPathsReplacedSinceTheScan) {
    for (const auto destination : {CleanupDestination::Trash, CleanupDestination::Permanent}) {
        home.writeFile("Documents/replaced.txt", "old");
        home.writeFile("Documents/same.txt", "same");
        const auto seen = [&](const std::string& path) {
            return std::make_shared<const scan::ScanItem>(
                scan::ScanItemInspector::inspect(path, std::nullopt, scan::ScanItemSource::categoryCleanup(), std::nullopt,
                                                 scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                                    scan::DeletionRationale::UserSelected),
                                                 scan::DeletionRisk::Review)
                    .value());
        };
        TrashRequest wanted = request({home / "Documents/replaced.txt", home / "Documents/same.txt"});
        wanted.knownItems = {seen(home / "Documents/replaced.txt"), seen(home / "Documents/same.txt")};
        // Replaced by a new file (another inode) of the same size at the same path.
        home.writeFile("Documents/new.txt", "new");
        ASSERT_EQ(std::rename((home / "Documents/new.txt").c_str(), (home / "Documents/replaced.txt").c_str()), 0);

        const auto result = testing::settle(trashFor().remove(wanted, destination));
        ASSERT_TRUE(result.ok());
        const CleanupExecutionReceipt& receipt = result.value();
        EXPECT_EQ(receipt.requestedCount, 2);
        EXPECT_EQ(receipt.succeededCount, 1);
        ASSERT_EQ(receipt.skippedCount, 1);
        const auto skipped = std::find_if(receipt.itemReceipts.begin(), receipt.itemReceipts.end(), [](const auto& item) {
            return item.result == CleanupItemResult::Skipped;
        });
        ASSERT_NE(skipped, receipt.itemReceipts.end());
        EXPECT_EQ(skipped->path, home / "Documents/replaced.txt");
        EXPECT_EQ(skipped->reason, std::optional<std::string>("changed since scan"));
        EXPECT_EQ(sorvi::testing::readFileText(home / "Documents/replaced.txt"), "new");
        EXPECT_FALSE(platform::pathExists(home / "Documents/same.txt"));
        std::filesystem::remove(home / "Documents/replaced.txt");
    }
}

TEST_F(HostTrashTest, AnEmptyRequestRecordsNothingButStillCompletes) {
    HostTrash trash = trashFor();
    const auto result = testing::settle(trash.moveToTrash(request({})));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().requestedCount, 0);
    EXPECT_TRUE(history->load().empty());
    EXPECT_EQ(recorded, 1);

    // A host without its plan store removes nothing, and says so for every path.
    home.writeFile("Downloads/kept.bin", "k");
    environment.planStore = nullptr;
    const auto refused = testing::settle(trashFor().moveToTrash(request({home / "Downloads/kept.bin"})));
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused.value().failedCount, 1);
    EXPECT_TRUE(platform::pathExists(home / "Downloads/kept.bin"));
}

TEST_F(HostTrashTest, ARequestOnARouteNobodyRegisteredRemovesNothing) {
    home.writeFile("Downloads/kept.bin", "k");
    TrashRequest routed = request({home / "Downloads/kept.bin"});
    routed.route = "nowhere";
    const auto result = testing::settle(trashFor().remove(routed, CleanupDestination::Trash));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().requestedCount, 1);
    EXPECT_EQ(result.value().failedCount, 1);
    ASSERT_EQ(result.value().itemReceipts.size(), 1u);
    EXPECT_EQ(result.value().itemReceipts[0].reason, "no removal route \"nowhere\"");
    EXPECT_TRUE(platform::pathExists(home / "Downloads/kept.bin"));
}

TEST_F(HostTrashTest, ConcurrentRemovalsEachLeaveOneHistoryEvent) {
    constexpr int kRemovals = 8;
    std::vector<QFuture<pluginkit::PluginResult<CleanupExecutionReceipt>>> futures;
    std::vector<HostTrash> services;
    for (int i = 0; i < kRemovals; ++i) {
        home.writeFile("Downloads/file" + std::to_string(i), "data");
        services.push_back(trashFor("plugin" + std::to_string(i)));
    }
    for (int i = 0; i < kRemovals; ++i)
        futures.push_back(services[static_cast<std::size_t>(i)].moveToTrash(request({home / ("Downloads/file" + std::to_string(i))})));
    for (auto& future : futures) {
        const auto result = testing::settle(future);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.value().succeededCount, 1);
    }
    const auto events = history->load();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kRemovals));
    std::set<std::string> owners;
    for (const auto& event : events) owners.insert(event.ownerID());
    EXPECT_EQ(owners.size(), static_cast<std::size_t>(kRemovals));
    EXPECT_EQ(recorded, kRemovals);
}

// The request's own record (a feature's "last clean" figures) is written by the thread that
// removed, right after the history event and before anything reaches the main thread: it needs
// no event loop, as after a quit.
TEST_F(HostTrashTest, TheRequestsOwnRecordFollowsTheHistoryEventOnTheRemovingThread) {
    home.writeFile("Downloads/a.bin", "a");
    home.writeFile("Downloads/b.bin", "b");
    struct Seen {
        std::mutex lock;
        bool called = false;
        std::thread::id thread;
        std::int64_t succeeded = -1;
        std::size_t eventsThen = 0;
        int deliveredThen = -1;
    };
    auto seen = std::make_shared<Seen>();
    TrashRequest asked = request({home / "Downloads/a.bin", home / "Downloads/b.bin"});
    asked.afterRecord = [seen, history = history, this](const CleanupExecutionReceipt& receipt) {
        const std::lock_guard lock(seen->lock);
        seen->called = true;
        seen->thread = std::this_thread::get_id();
        seen->succeeded = receipt.succeededCount;
        seen->eventsThen = history->load().size();
        seen->deliveredThen = recorded;
    };
    HostTrash trash = trashFor();
    auto future = trash.moveToTrash(asked);
    // No event is processed while waiting.
    ASSERT_TRUE(sorvi::testing::waitUntil([&] {
        const std::lock_guard lock(seen->lock);
        return seen->called;
    }));
    {
        const std::lock_guard lock(seen->lock);
        EXPECT_NE(seen->thread, std::this_thread::get_id());
        EXPECT_EQ(seen->succeeded, 2);
        EXPECT_EQ(seen->eventsThen, 1u) << "the history event comes first";
        EXPECT_EQ(seen->deliveredThen, 0) << "before the main thread hears of it";
    }
    const auto result = testing::settle(future);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().succeededCount, 2);
    EXPECT_EQ(recorded, 1);
}

// A task body asks from its own thread and waits there: it is answered there, with no help from
// the main thread's event loop (which runs no more after a quit), and the main thread hears of
// the record afterwards.
TEST_F(HostTrashTest, ARemovalAskedOffTheMainThreadIsAnsweredThereWithoutTheEventLoop) {
    home.writeFile("Downloads/a.bin", "a");
    HostTrash trash = trashFor();
    std::optional<pluginkit::PluginResult<CleanupExecutionReceipt>> answer;
    std::thread body([&] {
        auto future = trash.moveToTrash(request({home / "Downloads/a.bin"}));
        // Bounded, so that a body left waiting fails the test instead of hanging it.
        if (sorvi::testing::waitUntil([&] { return future.isFinished(); })) answer = future.result();
    });
    body.join();
    ASSERT_TRUE(answer.has_value()) << "the body was left waiting for the main thread";
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->value().succeededCount, 1);
    EXPECT_EQ(history->load().size(), 1u);
    EXPECT_EQ(recorded, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded, 1);
}

// A removal still running when the application quits: the application object's end waits for
// it, its history event and the request's own record, however long it takes, here longer than
// the few seconds other background work is given. The quit is a child run of this test program:
// the child's only test starts a removal on a route that takes five seconds and returns at once,
// so its application object ends while the removal runs.
constexpr const char* kQuitChildData = "SORVI_HOST_TRASH_QUIT_DATA";

// Runs the disabled test `name` of HostTrashQuitTest as a child of this program on `data`, which
// must end normally, and gives the history it left there.
std::vector<CleanupHistoryEvent> historyAfterChild(const char* name, const TempDir& data) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kQuitChildData), QString::fromStdString(data.path()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HostTrashQuitTest.") + QString::fromLatin1(name),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    const bool finished = child.waitForFinished(60000);
    const std::string output = child.readAll().toStdString();
    EXPECT_TRUE(finished) << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    return cleanup::CleanupHistoryStore(cleanup::CleanupHistoryStore::defaultFileURL(data.path())).load();
}

TEST(HostTrashQuitTest, DISABLED_ChildStartsASlowRemovalAndQuits) {
    const char* folder = std::getenv(kQuitChildData);
    ASSERT_NE(folder, nullptr);
    const std::string data = folder;
    RemovalRoutes routes;
    RemovalRoute slow;
    slow.measuresItself = true;
    slow.remove = [](const TrashRequest& request, CleanupDestination destination, const RemovalRouteContext&) {
        std::this_thread::sleep_for(std::chrono::seconds(5));  // a long removal, not a wait for a state
        RemovalRouteResult routed;
        routed.receipt.destination = destination;
        routed.receipt.requestedCount = 1;
        routed.receipt.succeededCount = 1;
        routed.receipt.itemReceipts.push_back({request.paths.at(0), CleanupItemResult::Succeeded, std::nullopt});
        return routed;
    };
    routes.add("slow", std::move(slow));
    HostTrashEnvironment environment;
    environment.home = data;
    environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(data + "/plans");
    platform::FreedesktopTrashOptions trashOptions;
    trashOptions.dataHome = data + "/share";
    environment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
    environment.routes = std::make_shared<const RemovalRoutes>(std::move(routes));
    HostTrash trash("cleaner", std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(data)),
                    environment, nullptr, nullptr);
    TrashRequest request;
    request.paths = {data + "/item"};
    request.route = "slow";
    auto settings = std::make_shared<platform::FileSettingsStore>(data + "/settings.json");
    request.afterRecord = [settings](const CleanupExecutionReceipt& receipt) {
        (void)settings->setValue("lastCleanCount", receipt.succeededCount);
    };
    (void)trash.remove(request, CleanupDestination::Permanent);
}

TEST(HostTrashQuitTest, QuittingDuringARemovalWaitsForItsHistoryEvent) {
    TempDir data{"sorvi-host-quit"};
    const auto events = historyAfterChild("DISABLED_ChildStartsASlowRemovalAndQuits", data);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pluginID, "cleaner");
    EXPECT_EQ(events[0].succeededCount, 1);
    EXPECT_EQ(platform::FileSettingsStore(data / "settings.json").int64Value("lastCleanCount"), 1);
}

// A long removal that stops between items at a quit, when the application quits: the quit
// waits for one item rather than for all of them, and the history event counts what went and
// what was left.
// The child's only test starts moving 3,000 files to the Trash and returns at once.
constexpr int kStoppedFiles = 3000;

TEST(HostTrashQuitTest, DISABLED_ChildStartsALongRemovalAndQuits) {
    const char* folder = std::getenv(kQuitChildData);
    ASSERT_NE(folder, nullptr);
    const std::string data = folder;
    HostTrashEnvironment environment;
    environment.home = data + "/home";
    environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(data + "/plans");
    platform::FreedesktopTrashOptions trashOptions;
    trashOptions.dataHome = data + "/share";
    trashOptions.uid = ::getuid();
    environment.trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
    HostTrash trash("cleaner", std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(data)),
                    environment, nullptr, nullptr);
    TrashRequest request;
    for (int i = 0; i < kStoppedFiles; ++i) request.paths.push_back(data + "/home/Downloads/f" + std::to_string(i));
    request.atQuit = pluginkit::RemovalAtQuit::StopBetweenItems;
    (void)trash.moveToTrash(testing::scannedNow(std::move(request)));
}

TEST(HostTrashQuitTest, QuittingDuringALongRemovalStopsBetweenItemsAndRecordsIt) {
    TempDir data{"sorvi-host-quit-long"};
    for (int i = 0; i < kStoppedFiles; ++i) data.writeFile("home/Downloads/f" + std::to_string(i), "x");
    const auto events = historyAfterChild("DISABLED_ChildStartsALongRemovalAndQuits", data);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].failedCount, 0);
    EXPECT_GT(events[0].skippedCount, 0) << "the removal ran to its end";
    EXPECT_EQ(events[0].succeededCount + events[0].skippedCount, kStoppedFiles);
    // What went is in the Trash; what was left is where it was.
    int left = 0;
    for (int i = 0; i < kStoppedFiles; ++i) left += platform::pathExists(data / ("home/Downloads/f" + std::to_string(i))) ? 1 : 0;
    EXPECT_EQ(left, events[0].skippedCount);
}

}  // namespace
}  // namespace sorvi::pluginhost
