/*
 * Checks the cleanup history from single events up to the file on disk. Events go in through
 * append(), which merges them with what the file already holds, trims the result and writes it,
 * and come back through load(), sorted by date. Several tests plant a file directly, to reach
 * states that append() would not write: damaged text, later schemas, oversized histories. The
 * other rule under test is that bytes append() cannot use are moved aside under a new name, while
 * bytes it failed to read make it give up.
 */
#include "core/cleanup/CleanupHistory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/scan-model/VolumeCapacity.h"
#include "platform/testing/TempDir.h"

namespace sorvi::cleanup {
namespace {

using scan::AggregateReclaimable;
using sorvi::testing::TempDir;
namespace fs = std::filesystem;

using sorvi::testing::writeFileAt;

// Gives a fixed id for a number, so order and identity can be checked: 1 ends in 000000000001. The
// text is 36 characters, which fits the buffer with its terminator.
std::string uuid(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

// Equal arguments give equal events, so a loaded event can be compared with a newly built one. The
// counts 3 succeeded, 1 failed and 2 skipped come back in the file text and in the trend sums.
CleanupHistoryEvent event(int n, HistoryTime at, std::string feature = "smartClean") {
    return CleanupHistoryEvent::withFields(uuid(n), at, std::move(feature), 3, 1, 2, AggregateReclaimable::exact(4096),
                                           std::nullopt, std::nullopt, CleanupDestination::Trash, std::nullopt,
                                           CleanupHistoryKind::Cleanup, std::nullopt);
}

// Directory order is unspecified, so the names are sorted to let tests pick entries by index.
// Folders and links are listed too, but not what a folder holds.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CleanupHistoryEventTest, SchemaVersionAndRecoveryFollowTheFields) {
    struct Case {
        CleanupHistoryKind kind;
        std::optional<std::int64_t> bytesWritten;
        CleanupDestination destination;
        std::optional<CleanupHistoryRecovery> recovery;
        CleanupHistoryRecovery expectedRecovery;
        std::int64_t expectedSchema;
    };
    using K = CleanupHistoryKind;
    using R = CleanupHistoryRecovery;
    using D = CleanupDestination;
    // With no recovery given, Trash recovers from Trash and Permanent from nothing. The schema
    // stays 1 for a plain cleanup and rises to 2 when the event holds something more: another
    // kind, a byte count written, or recovery from Photos. An explicit recovery equal to the
    // default does not raise it.
    const std::vector<Case> cases = {
        {K::Cleanup, std::nullopt, D::Trash, std::nullopt, R::Trash, 1},
        {K::Cleanup, std::nullopt, D::Permanent, std::nullopt, R::None, 1},
        {K::Cleanup, std::nullopt, D::Trash, R::Trash, R::Trash, 1},
        {K::Cleanup, std::nullopt, D::Trash, R::PhotosRecentlyDeleted, R::PhotosRecentlyDeleted, 2},
        {K::System, std::nullopt, D::Permanent, std::nullopt, R::None, 2},
        {K::FileChange, std::nullopt, D::Permanent, std::nullopt, R::None, 2},
        {K::Cleanup, 10, D::Permanent, std::nullopt, R::None, 2},
    };
    for (const Case& c : cases) {
        const CleanupHistoryEvent e = CleanupHistoryEvent::withFields(
            uuid(1), 0, "f", 0, 0, 0, AggregateReclaimable::unavailable(), std::nullopt, std::nullopt, c.destination,
            std::nullopt, c.kind, c.bytesWritten, c.recovery);
        EXPECT_EQ(e.recovery, c.expectedRecovery);
        EXPECT_EQ(e.schemaVersion, c.expectedSchema);
    }
    // The owner is the plugin when one is set, and the feature otherwise.
    CleanupHistoryEvent owned = event(1, 0, "feature");
    EXPECT_EQ(owned.ownerID(), "feature");
    owned.pluginID = "plugin";
    EXPECT_EQ(owned.ownerID(), "plugin");
}

TEST(CleanupHistoryEventTest, MakeFromRunUsesCapacityReceiptWhenPresent) {
    CleanupExecutionReceipt execution;
    execution.requestedCount = 9;
    execution.succeededCount = 5;
    execution.failedCount = 1;
    execution.skippedCount = 3;
    execution.estimatedBytesBefore = AggregateReclaimable::exact(7000);
    execution.destination = CleanupDestination::Trash;

    // The per-volume readings add up to the delta: a gives 1500 - 1000 = 500 and b gives 1800 -
    // 2000 = -200, so 300 in all. c spans the whole 64-bit range, so its difference overflows and
    // is skipped. The counts 99 and 98 differ from the execution receipt's on purpose, to show
    // which receipt is used.
    const scan::CleanupCapacityReceipt capacity(
        scan::DeletionMethod::MoveToTrash, AggregateReclaimable::upperBound(9000), AggregateReclaimable::exact(800), 99,
        98, {{"a", 1000, 1500}, {"b", 2000, 1800}, {"c", INT64_MIN, INT64_MAX}});
    const CleanupHistoryEvent withCapacity = CleanupHistoryEvent::make("com.sorvi.smartclean", execution, &capacity, 42.5);
    EXPECT_EQ(withCapacity.observedAvailableDeltaBytes, 300) << "a delta that does not fit is left out";
    EXPECT_EQ(withCapacity.estimatedBytesBefore, AggregateReclaimable::upperBound(9000));
    EXPECT_EQ(withCapacity.successfulEstimate, AggregateReclaimable::exact(800));
    EXPECT_EQ(withCapacity.succeededCount, 5) << "counts come from the cleanup receipt";
    EXPECT_EQ(withCapacity.failedCount, 1);
    EXPECT_EQ(withCapacity.skippedCount, 3);
    EXPECT_EQ(withCapacity.featureRawValue, "com.sorvi.smartclean");
    EXPECT_EQ(withCapacity.pluginID, "com.sorvi.smartclean");
    EXPECT_EQ(withCapacity.recovery, CleanupHistoryRecovery::Trash);
    EXPECT_EQ(withCapacity.schemaVersion, 1);
    EXPECT_EQ(withCapacity.id.size(), 36u);

    // Without a capacity receipt the estimate falls back to the execution receipt's 7000, and the
    // measured fields stay absent instead of becoming 0.
    const CleanupHistoryEvent without = CleanupHistoryEvent::make("p", execution, nullptr, 1);
    EXPECT_FALSE(without.observedAvailableDeltaBytes.has_value());
    EXPECT_FALSE(without.successfulEstimate.has_value());
    EXPECT_EQ(without.estimatedBytesBefore, AggregateReclaimable::exact(7000));
    EXPECT_NE(without.id, withCapacity.id);

    const CleanupHistoryEvent feature = CleanupHistoryEvent::make(scan::AppFeature::ICloudCleanup, execution, nullptr, 1);
    EXPECT_EQ(feature.featureRawValue, "iCloudCleanup");
    EXPECT_EQ(feature.ownerID(), "iCloudCleanup");

    // A capacity receipt with no volumes measured nothing, which is told as an absent delta and
    // not as a delta of 0.
    const scan::CleanupCapacityReceipt noDeltas(scan::DeletionMethod::Permanent, AggregateReclaimable::exact(1),
                                                std::nullopt, 0, 0, {});
    EXPECT_FALSE(CleanupHistoryEvent::make("p", execution, &noDeltas, 1).observedAvailableDeltaBytes.has_value());
}

class CleanupHistoryStoreTest : public ::testing::Test {
protected:
    // Members are initialized in this order and each uses the one before it, so they must not be
    // rearranged. The "Sorvi" folder does not exist at first, so the first append has to create
    // it.
    TempDir folder{"sorvi-history"};
    std::string file = folder / "Sorvi/cleanup-history.json";
    CleanupHistoryStore store{file};
};

TEST_F(CleanupHistoryStoreTest, WritesTheCompactFileAndReadsDefaults) {
    // A missing file is an ordinary state: loading gives no events and clearing succeeds.
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(store.clear().ok());
    ASSERT_TRUE(store.append(event(1, 1.25)).ok());
    // The exact bytes are compared, so the order of members counts, and fields without a value are
    // left out altogether. The file's own schema is 2 while this event's is 1.
    EXPECT_EQ(sorvi::testing::readFileText(file),
              "{\"schemaVersion\":2,\"events\":[{\"id\":\"00000000-0000-4000-8000-000000000001\",\"schemaVersion\":1,"
              "\"recordedAt\":1.25,\"featureRawValue\":\"smartClean\",\"succeededCount\":3,\"failedCount\":1,"
              "\"skippedCount\":2,\"estimatedBytesBefore\":{\"exact\":{\"_0\":4096}},\"destination\":\"trash\","
              "\"kind\":\"cleanup\",\"recovery\":\"trash\"}]}");
    EXPECT_EQ(store.load(), std::vector<CleanupHistoryEvent>{event(1, 1.25)});

    // Older files: absent members take their defaults, the recovery from the destination.
    const std::string minimal = R"({"events":[{"id":"00000000-0000-4000-8000-000000000002","schemaVersion":1,
        "recordedAt":5,"featureRawValue":"f","succeededCount":1,"failedCount":0,"skippedCount":0,
        "estimatedBytesBefore":{"unavailable":{}},"destination":"DEST","extra":true}],"schemaVersion":1})";
    for (const auto& [destination, recovery] : {std::pair{"trash", CleanupHistoryRecovery::Trash},
                                                std::pair{"permanent", CleanupHistoryRecovery::None}}) {
        std::string text = minimal;
        // DEST is a four-character placeholder, replaced to run the same text with both
        // destinations. The unknown member "extra" must be ignored.
        text.replace(text.find("DEST"), 4, destination);
        writeFileAt(file, text);
        const std::vector<CleanupHistoryEvent> loaded = store.load();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].kind, CleanupHistoryKind::Cleanup);
        EXPECT_EQ(loaded[0].recovery, recovery);
        EXPECT_FALSE(loaded[0].pluginID || loaded[0].bytesWritten || loaded[0].successfulEstimate ||
                     loaded[0].observedAvailableDeltaBytes);
    }
}

TEST_F(CleanupHistoryStoreTest, LoadGivesEmptyForBrokenFilesAndSkipsLaterSchemas) {
    const std::string good = CleanupHistoryStore::encodeFile({event(1, 10)}).value();
    // In turn: text cut in half, an event without its schemaVersion, a file without events, and an
    // event with nothing but an id. One bad event empties the whole result, not just its own
    // place.
    const std::vector<std::string> broken = {
        good.substr(0, good.size() / 2),
        R"({"schemaVersion":2,"events":[{"id":"00000000-0000-4000-8000-000000000001","recordedAt":1,"featureRawValue":"f","succeededCount":1,"failedCount":0,"skippedCount":0,"estimatedBytesBefore":{"exact":{"_0":1}},"destination":"trash"}]})",
        R"({"schemaVersion":2})",
        R"({"schemaVersion":2,"events":[{"id":"x"}]})",
    };
    for (const std::string& text : broken) {
        writeFileAt(file, text);
        EXPECT_TRUE(store.load().empty()) << text;
    }
    CleanupHistoryEvent badKind = event(2, 1);
    std::string withBadKind = CleanupHistoryStore::encodeFile({badKind}).value();
    // Only the letter case changes, and that is enough: the strings are matched exactly. The 9 is
    // the length of the word with its two quotes.
    withBadKind.replace(withBadKind.find("\"cleanup\""), 9, "\"Cleanup\"");
    writeFileAt(file, withBadKind);
    EXPECT_TRUE(store.load().empty()) << "an enumeration string outside its table";

    CleanupHistoryEvent future = event(3, 5);
    future.schemaVersion = 3;
    // The dates are 30, 20 and 20 around the skipped event. Sorting gives 5, 6, 4: events 5 and 6
    // share a date, so the sort has to be stable to keep them in file order.
    writeFileAt(file, CleanupHistoryStore::encodeFile({event(4, 30), future, event(5, 20), event(6, 20)}).value());
    const std::vector<CleanupHistoryEvent> loaded = store.load();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].id, uuid(5)) << "oldest first, equal dates in file order";
    EXPECT_EQ(loaded[1].id, uuid(6));
    EXPECT_EQ(loaded[2].id, uuid(4));
}

TEST_F(CleanupHistoryStoreTest, KeepsNewest120AndHalvesOversizedHistory) {
    // The dates fall from 999 to 879, so the 121st append adds the oldest event and that same
    // event is the one dropped. The call still succeeds, because trimming is not a failure.
    for (int n = 1; n <= 121; ++n) ASSERT_TRUE(store.append(event(n, 1000.0 - n)).ok());
    // Appended newest-first in time: the oldest (the last appended) is the one dropped.
    std::vector<CleanupHistoryEvent> loaded = store.load();
    ASSERT_EQ(loaded.size(), 120u);
    EXPECT_EQ(loaded.front().id, uuid(120));
    EXPECT_EQ(loaded.back().id, uuid(1));

    // 120 events whose encoding passes 1,500,000 bytes are saved as their 60 newest.
    std::vector<CleanupHistoryEvent> big;
    // Planted through encodeFile(), which does not trim; repeated appends would have halved the
    // list on the way. With the appended event there are 120 names of 13,000 characters, 1,560,000
    // bytes before any other field. The 60 newest are 61 to 119 and the new one.
    for (int n = 1; n <= 119; ++n) big.push_back(event(n, n, std::string(13000, 'f')));
    writeFileAt(file, CleanupHistoryStore::encodeFile(big).value());
    ASSERT_TRUE(store.append(event(500, 500, std::string(13000, 'f'))).ok());
    loaded = store.load();
    ASSERT_EQ(loaded.size(), 60u);
    EXPECT_EQ(loaded.front().id, uuid(61));
    EXPECT_EQ(loaded.back().id, uuid(500));

    // A few huge events: half of 32, once, written whatever its size.
    std::vector<CleanupHistoryEvent> huge;
    // Twenty events of 100,000 characters pass the limit. Plain halving would leave 10, but the
    // floor keeps 16, which is still about 1,600,000 bytes and is written all the same.
    for (int n = 1; n <= 19; ++n) huge.push_back(event(n, n, std::string(100000, 'h')));
    writeFileAt(file, CleanupHistoryStore::encodeFile(huge).value());
    ASSERT_TRUE(store.append(event(600, 600, std::string(100000, 'h'))).ok());
    loaded = store.load();
    ASSERT_EQ(loaded.size(), 16u);
    EXPECT_GT(sorvi::testing::readFileText(file).size(), CleanupHistoryStore::maximumPayloadBytes);
    EXPECT_EQ(loaded.back().id, uuid(600));
}

TEST_F(CleanupHistoryStoreTest, UnreadableOrNewerHistoryIsSetAsideNotLost) {
    writeFileAt(file, "{\"schemaVersion\":2,\"events\":[{\"id\":");
    EXPECT_TRUE(store.load().empty());
    // load() changed nothing on disk; it is append() that moves the damaged file away before it
    // writes a new one.
    ASSERT_TRUE(store.append(event(1, 1)).ok());
    EXPECT_EQ(store.load().size(), 1u);
    std::vector<std::string> names = filesIn(folder / "Sorvi");
    ASSERT_EQ(names.size(), 3u) << "history, lock file and the set-aside copy";
    EXPECT_EQ(names[0], "cleanup-history.json");
    // rfind with position 0 can match only at the start, so it tests for a prefix. The rest of the
    // name varies and is not checked.
    EXPECT_EQ(names[1].rfind("cleanup-history.json.corrupt-", 0), 0u) << names[1];
    EXPECT_EQ(sorvi::testing::readFileText(folder / ("Sorvi/" + names[1])), "{\"schemaVersion\":2,\"events\":[{\"id\":");

    CleanupHistoryEvent future = event(2, 2);
    future.schemaVersion = 3;
    const std::string newer = CleanupHistoryStore::encodeFile({event(3, 3), future}).value();
    writeFileAt(file, newer);
    ASSERT_TRUE(store.append(event(4, 4)).ok());
    // Event 3 is kept and event 4 added. The event with the later schema is not in the new file,
    // but the copy set aside still holds it, byte for byte.
    EXPECT_EQ(store.load().size(), 2u) << "the readable events carry over";
    names = filesIn(folder / "Sorvi");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(sorvi::testing::readFileText(folder / ("Sorvi/" + names[3])), newer) << names[3];

}

// Bytes that could not be read are not corrupt bytes: the append fails and the history stays
// where it is, untouched.
TEST_F(CleanupHistoryStoreTest, AReadErrorFailsTheAppendAndKeepsTheHistory) {
    ASSERT_TRUE(store.append(event(1, 1)).ok());
    const std::string valid = sorvi::testing::readFileText(file);

    // No descriptor left for the read: the lock is taken, the history cannot be opened.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // A low soft limit makes the descriptors quick to use up. The hard limit stays as it was, so
    // the old value can be set again afterwards.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    // Copies a descriptor until the process has none left. If descriptor 0 were closed the loop
    // would end at once, which the check below catches.
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) held.push_back(fd);
    ASSERT_FALSE(held.empty());
    ::close(held.back());
    // Exactly one descriptor is now free: enough for the lock file, and none is left for opening
    // the history.
    held.pop_back();
    const auto exhausted = store.append(event(2, 2));
    // The descriptors and the limit are given back before the result is judged, because reading
    // the file and listing the folder need descriptors themselves.
    for (int fd : held) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(exhausted.ok());
    EXPECT_EQ(sorvi::testing::readFileText(file), valid);
    EXPECT_EQ(filesIn(folder / "Sorvi").size(), 2u) << "history and lock file, nothing set aside";
    EXPECT_EQ(store.load().size(), 1u);

}

// What can never be a history (a folder, a FIFO, a link, a file over the cap) is set aside with
// what it holds, and the append goes on; it never blocks later appends.
TEST_F(CleanupHistoryStoreTest, WhatCanNeverBeAHistoryIsSetAsideAndAppendsGoOn) {
    struct Case {
        std::string name;
        std::function<void()> plant;
        std::string reason;
    };
    const std::string target = folder / "elsewhere.json";
    // Opening a FIFO for reading can block until a writer comes, so that case would hang if
    // append() simply opened the path. The last file is one byte over the cap. An ASSERT inside
    // these lambdas leaves only the lambda, not the test.
    const std::vector<Case> cases{
        {"folder", [&] { folder.writeFile("Sorvi/cleanup-history.json/inside", "kept"); }, "unusable"},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "unusable"},
        {"link", [&] { writeFileAt(target, "theirs"); fs::create_symlink(target, file); }, "unusable"},
        {"dangling link", [&] { fs::create_symlink(folder / "missing", file); }, "unusable"},
        {"over the cap", [&] { writeFileAt(file, std::string(CleanupHistoryStore::maximumFileBytes + 1, ' ')); },
         "too-large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so the three files counted below belong to it
        // alone.
        fs::remove_all(folder / "Sorvi");
        fs::create_directories(folder / "Sorvi");
        c.plant();
        ASSERT_TRUE(store.append(event(1, 1)).ok());
        ASSERT_TRUE(store.append(event(2, 2)).ok()) << "later appends go on";
        EXPECT_EQ(store.load().size(), 2u);
        const std::vector<std::string> names = filesIn(folder / "Sorvi");
        // Still three after the second append: it found a normal history and set nothing more
        // aside.
        ASSERT_EQ(names.size(), 3u) << "history, lock file and what was set aside";
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const std::string& name) {
                                    return name.rfind("cleanup-history.json." + c.reason + "-", 0) == 0;
                                }),
                  1);
    }
    EXPECT_EQ(sorvi::testing::readFileText(target), "theirs") << "a link is moved aside, never followed";
}

TEST_F(CleanupHistoryStoreTest, ConcurrentAppendsLoseNoEvent) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The stores share no object, so their appends have to be kept apart through the file
            // system. Without that, two threads could read the same history and the later write
            // would drop the other's event.
            const CleanupHistoryStore own(file);  // separate stores, as separate processes would have
            for (int i = 0; i < kEach; ++i) {
                // Numbers of the form t * 100 + i do not repeat, and 40 events stay below the
                // limit of 120, so a missing one can only mean a lost write.
                if (!own.append(event(t * 100 + i, t * 100 + i)).ok()) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(store.load().size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(CleanupHistoryStoreTest, ExportsSortedIndentedIsoDates) {
    // An empty history exports as a complete document, not as an error.
    EXPECT_EQ(store.exportData().value(), "{\n  \"events\": [],\n  \"schemaVersion\": 2\n}\n");
    CleanupHistoryEvent e = event(1, 0.75);  // 2001-01-01T00:00:00.75Z
    e.pluginID = "p";
    e.observedAvailableDeltaBytes = -5;
    ASSERT_TRUE(store.append(e).ok());
    // Dates count seconds from the start of 2001. That year has 365 days, so 366 days lead to
    // January 2, 2002, and 3661.9 seconds to 01:01:01: the fraction is cut off, not rounded.
    ASSERT_TRUE(store.append(event(2, 86400.0 * 366 + 3661.9)).ok());
    const std::string exported = store.exportData().value();
    EXPECT_NE(exported.find("\"recordedAt\": \"2001-01-01T00:00:00Z\""), std::string::npos) << exported;
    EXPECT_NE(exported.find("\"recordedAt\": \"2002-01-02T01:01:01Z\""), std::string::npos) << exported;
    // The members come in alphabetical order here, unlike in the stored file, which keeps its own
    // order.
    EXPECT_LT(exported.find("\"destination\""), exported.find("\"estimatedBytesBefore\""));
    EXPECT_LT(exported.find("\"estimatedBytesBefore\""), exported.find("\"failedCount\""));
    EXPECT_NE(exported.find("\n      \"id\": \"00000000-0000-4000-8000-000000000001\""), std::string::npos);

    // A stored date beyond what a four-digit calendar year can show makes the export fail with
    // a clear error; the history itself stays readable.
    for (double far : {1e300, -1e300, 4e11}) {
        // The name is far-1 for the negative date and far-0 for both positive ones, so these two
        // share a file. The clear() at the end of the round is what keeps the count at 2 for the
        // second of them.
        const CleanupHistoryStore farStore(folder / ("far-" + std::to_string(far < 0) + "/cleanup-history.json"));
        ASSERT_TRUE(farStore.append(event(1, 10)).ok());
        ASSERT_TRUE(farStore.append(event(3, far)).ok());
        const auto farExport = farStore.exportData();
        ASSERT_FALSE(farExport.ok()) << far;
        EXPECT_NE(farExport.error().describe().find("date"), std::string::npos) << farExport.error().describe();
        EXPECT_EQ(farStore.load().size(), 2u);
        ASSERT_TRUE(farStore.clear().ok());
    }

    ASSERT_TRUE(store.clear().ok());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(folder / "Sorvi")) << "clear removes the file, not the folder";
}

TEST(CleanupHistoryTrendTest, SumsTheWindow) {
    const HistoryTime now = 1'000'000;
    const double week = 604800;
    std::vector<CleanupHistoryEvent> events;
    auto add = [&](HistoryTime at, std::optional<std::int64_t> delta) {
        // The number of events so far serves as the id, so each one is distinct.
        CleanupHistoryEvent e = event(static_cast<int>(events.size()), at);
        e.observedAvailableDeltaBytes = delta;
        events.push_back(e);
    };
    add(now - week - 1, 99999);  // before the window
    add(now - week, 1000);       // exactly one window before: counted
    add(now - 10, -50);
    add(now - 5, std::nullopt);
    add(now + 100, 0);  // dated after now: counted
    const CleanupHistoryTrend trend = CleanupHistoryStore::trend(events, week, now);
    // Four events are in the window, with 4 x 3 = 12 succeeded and 4 x 1 = 4 failed. The freed
    // bytes are 1000, not 950, because a negative delta takes nothing away. Three events have a
    // delta at all: 1000, -50 and 0.
    EXPECT_EQ(trend, (CleanupHistoryTrend{4, 12, 4, 1000, 3}));
    EXPECT_EQ(CleanupHistoryStore::trend({}, week, now), CleanupHistoryTrend{});
}

}  // namespace
}  // namespace sorvi::cleanup
