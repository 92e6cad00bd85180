/*
 * Checks the record of how large the folders of a home have grown: its model, its file and the
 * sampler that fills it. StorageHistorySampler::capture measures the tracked places of a
 * HomeLayout into a snapshot, StorageHistoryStore::append writes that snapshot into a JSON file,
 * and growth and chartSnapshots work on the snapshots read back. The model and the time rules are
 * tested with made-up snapshots around a fixed kNow. The store and sampler tests use real files in
 * temporary directories, and sizes are compared with what the file system allocated.
 */
#include "core/system-status/StorageHistory.h"
#include "core/system-status/StorageHistoryStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "core/system-status/LowSpaceAlertPolicy.h"
#include "platform/HomeLayout.h"
#include "platform/Json.h"
#include "platform/testing/TempDir.h"

namespace sorvi::status {
namespace {

using namespace std::chrono_literals;
using TimePoint = StorageHistorySnapshot::TimePoint;

// A fixed time, so the ages and cutoffs below do not depend on when the tests run.
const TimePoint kNow = fromReferenceDateSeconds(790000000);

// Makes a snapshot with 100 bytes available of 200 in total. An empty id asks for a fresh one.
StorageHistorySnapshot snapshotAt(TimePoint when, std::vector<StorageHistoryEntry> entries = {}, std::string id = {}) {
    // Writer threads make snapshots at the same time: each must still get its own identifier.
    static std::atomic<int> counter{0};
    if (id.empty()) {
        char text[40];
        // Twelve padded digits complete the last group of a UUID, which makes 36 characters and
        // fits the buffer. The text has to be a well-formed UUID, because reading a snapshot back
        // rejects any other id.
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", ++counter);
        id = text;
    }
    return StorageHistorySnapshot::make(id, when, 100, 200, std::move(entries));
}

StorageHistoryEntry entry(const std::string& path, std::int64_t bytes) {
    return StorageHistoryEntry::make(path, bytes, StorageHistoryKind::directory, true);
}

TEST(StorageHistoryModelTest, EntriesSnapshotsAndJson) {
    // The path is normalised before it is stored: ".." is resolved and the trailing slash dropped.
    // Both spellings therefore share one display path and one key.
    auto a = entry("/Users/a/Documents/../Desktop/", 10);
    EXPECT_EQ(a.displayPath, "/Users/a/Desktop");
    EXPECT_EQ(a.pathKey, StorageHistoryEntry::makePathKey("/Users/a/Desktop"));
    EXPECT_EQ(a.name(), "Desktop");
    // A literal key pins the derivation. Keys are written into the history file, so a different
    // derivation would no longer match the entries already stored there.
    EXPECT_EQ(StorageHistoryEntry::makePathKey("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Paths that differ only in case are different places.
    EXPECT_NE(StorageHistoryEntry::makePathKey("/Users/A"), StorageHistoryEntry::makePathKey("/Users/a"));
    // A negative size is raised to 0.
    EXPECT_EQ(entry("/x", -5).byteCount, 0);
    EXPECT_EQ(StorageHistoryEntry::make("/x", 1, StorageHistoryKind::cache, false, std::string("given")).pathKey, "given");

    // Entries are put in order of size, largest first; /b and /c are equal at 9 and come out in
    // path order.
    auto snapshot = StorageHistorySnapshot::make("3F2504E0-4F89-41D3-9A0C-0305E82C3301", kNow, std::nullopt, 5000,
                                                 {entry("/a", 5), entry("/b", 9), entry("/c", 9), entry("/d", 1)});
    std::vector<std::string> order;
    for (const auto& e : snapshot.entries) order.push_back(e.displayPath);
    EXPECT_EQ(order, (std::vector<std::string>{"/b", "/c", "/a", "/d"}));

    auto json = snapshot.toJson();
    // An unknown volume figure is left out of the JSON, and reading accepts its absence.
    EXPECT_FALSE(json.contains("volumeAvailableBytes"));
    auto back = StorageHistorySnapshot::fromJson(json);
    ASSERT_TRUE(back.ok()) << back.error().describe();
    EXPECT_EQ(back->entries, snapshot.entries);
    EXPECT_EQ(back->volumeTotalBytes, 5000);
    EXPECT_FALSE(back->volumeAvailableBytes.has_value());
    // The time is stored as a number of seconds, so a round trip may lose a fraction of a
    // microsecond.
    EXPECT_NEAR(std::chrono::duration<double>(back->recordedAt - snapshot.recordedAt).count(), 0.0, 1e-6);

    // Identifiers are brought to upper case on reading, so two spellings of one UUID compare
    // equal.
    json["id"] = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    EXPECT_EQ(StorageHistorySnapshot::fromJson(json)->id, "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    // These four keys are required; a snapshot without one of them is refused, not filled with
    // defaults.
    for (const char* broken : {"entries", "id", "recordedAt", "schemaVersion"}) {
        auto copy = snapshot.toJson();
        copy.erase(broken);
        EXPECT_FALSE(StorageHistorySnapshot::fromJson(copy).ok()) << broken;
    }
    auto badKind = snapshot.toJson();
    // One unknown kind makes the whole snapshot unreadable; the entry is not skipped.
    badKind["entries"][0]["kind"] = "folder";
    EXPECT_FALSE(StorageHistorySnapshot::fromJson(badKind).ok());
    auto badId = snapshot.toJson();
    badId["id"] = "not-a-uuid";
    EXPECT_FALSE(StorageHistorySnapshot::fromJson(badId).ok());

    // A clock that counts nanoseconds in 64 bits covers about 292 years each side of 1970. 1e10
    // seconds is about 317 years, so such times have to be refused before they are converted, or
    // the conversion would overflow.
    for (double beyond : {1e300, -1e300, 1e10, -2e10}) {
        auto far = snapshot.toJson();
        far["recordedAt"] = beyond;
        EXPECT_FALSE(StorageHistorySnapshot::fromJson(far).ok()) << beyond;
    }
    // The last snapshot lies near the end of the clock's range and now near its start. Subtracting
    // one from the other would overflow, so the order of the two has to be settled first.
    EXPECT_TRUE(StorageHistoryStore::isAutomaticSnapshotDue(std::chrono::system_clock::time_point::max() - 24h,
                                                            std::chrono::system_clock::time_point::min() + 24h));

    // Seven days of 86400 seconds.
    EXPECT_EQ(duration(StorageHistoryWindow::week), 604800);
    EXPECT_EQ(storageHistoryWindow("month"), StorageHistoryWindow::month);
    EXPECT_EQ(storageHistoryWindow("year"), std::nullopt);
    EXPECT_EQ(storageHistoryKind("cache"), StorageHistoryKind::cache);
}

TEST(StorageHistoryModelTest, ChartLabelsTellBarsApart) {
    // The previous size of -1 is deliberate: make raises it to 0, so the growth below is 10 and
    // not 11.
    auto delta = [](std::string key, std::string path) {
        return StorageGrowthDelta::make(std::move(key), std::move(path), StorageHistoryKind::directory, -1, 10, false);
    };
    const auto support = delta("1", "/Users/a/Library/Application Support");
    EXPECT_EQ(support.previousBytes, 0);
    EXPECT_EQ(support.deltaBytes(), 10);
    // The label is the last path component for as long as no other bar ends in the same one.
    EXPECT_EQ(StorageGrowthDelta::chartLabel(support, {}), "Application Support");
    EXPECT_EQ(StorageGrowthDelta::chartLabel(support, {support}), "Application Support");
    EXPECT_EQ(StorageGrowthDelta::chartLabel(support, {support, delta("2", "/Users/a/Library/Caches")}),
              "Application Support");
    // Both paths end in the same folder name, so one parent folder is added, and "Library" tells
    // this bar from the one under "Documents".
    EXPECT_EQ(StorageGrowthDelta::chartLabel(support, {support, delta("2", "/Users/a/Documents/Application Support")}),
              "Library/Application Support");
    // Two bars with the same path can never be told apart. The label takes in parents until the
    // path is used up and then has to stop.
    EXPECT_EQ(StorageGrowthDelta::chartLabel(support, {support, delta("2", "/Users/a/Library/Application Support")}),
              "Users/a/Library/Application Support");
    // "/Users" has no parent to add, so its label stays as it is although the other bar has the
    // same last component.
    EXPECT_EQ(StorageGrowthDelta::chartLabel(delta("1", "/Users"), {delta("2", "/home/Users")}), "Users");
}

TEST(StorageHistoryStoreTest, TrimDueGrowthAndChart) {
    std::vector<StorageHistorySnapshot> many;
    for (int i = 60; i >= 0; --i) many.push_back(snapshotAt(kNow - std::chrono::hours(i)));
    // The loop built the list oldest first; reversed, it shows that trim orders by time itself and
    // does not rely on the order it is given.
    std::reverse(many.begin(), many.end());
    // 61 snapshots with a limit of 60 lose only the oldest, the one from 60 hours ago.
    auto trimmed = StorageHistoryStore::trim(many, 60);
    ASSERT_EQ(trimmed.size(), 60u);
    EXPECT_EQ(trimmed.back().recordedAt, kNow);
    EXPECT_EQ(trimmed.front().recordedAt, kNow - 59h);
    EXPECT_EQ(StorageHistoryStore::trim(many, 100).size(), 61u);

    EXPECT_TRUE(StorageHistoryStore::isAutomaticSnapshotDue(std::nullopt, kNow));
    EXPECT_FALSE(StorageHistoryStore::isAutomaticSnapshotDue(kNow - 86399s, kNow));
    // Exactly one day is already due.
    EXPECT_TRUE(StorageHistoryStore::isAutomaticSnapshotDue(kNow - 86400s, kNow));
    // A last snapshot in the future means the clock was set back. Treating it as due keeps the
    // history from standing still until the clock catches up.
    EXPECT_TRUE(StorageHistoryStore::isAutomaticSnapshotDue(kNow + 1s, kNow));

    // For the week window the cutoff lies 7 days back, so d40 and d10 are before it and d2 is
    // inside.
    const auto d40 = snapshotAt(kNow - 40 * 24h, {entry("/grew", 5), entry("/shrank", 9), entry("/gone", 3)});
    const auto d10 = snapshotAt(kNow - 10 * 24h, {entry("/grew", 5), entry("/shrank", 9), entry("/gone", 3)});
    const auto d2 = snapshotAt(kNow - 2 * 24h, {entry("/grew", 7), entry("/shrank", 4), entry("/empty-new", 0),
                                                 entry("/big-new", 100)});
    // Deliberately out of order: growth and chartSnapshots must find the newest snapshot and the
    // baseline by their times.
    const std::vector<StorageHistorySnapshot> history{d2, d40, d10};
    // Compares d2 with the baseline. "/shrank" went from 9 to 4 and "/gone" is missing from d2, so
    // neither counts as growth; the other three come largest increase first.
    auto growth = StorageHistoryStore::growth(history, StorageHistoryWindow::week, kNow, 20);
    ASSERT_EQ(growth.size(), 3u);
    EXPECT_EQ(growth[0].displayPath, "/big-new");
    EXPECT_TRUE(growth[0].isNew);
    EXPECT_EQ(growth[1].displayPath, "/grew");
    EXPECT_EQ(growth[1].previousBytes, 5);  // baseline: the snapshot of 10 days ago
    EXPECT_EQ(growth[1].deltaBytes(), 2);
    // A new place is listed even when it is empty and its growth is 0.
    EXPECT_EQ(growth[2].displayPath, "/empty-new");
    EXPECT_EQ(growth[2].deltaBytes(), 0);
    EXPECT_TRUE(StorageHistoryStore::growth(history, StorageHistoryWindow::week, kNow, 0).empty());
    // A single snapshot has nothing to be compared with, so there is no growth.
    EXPECT_TRUE(StorageHistoryStore::growth({d2}, StorageHistoryWindow::week, kNow, 20).empty());
    // Both newer than the cutoff: the older one is the baseline.
    auto recent = StorageHistoryStore::growth({d10, d2}, StorageHistoryWindow::month, kNow, 20);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[1].previousBytes, 5);

    // The chart takes the snapshots inside the window and the newest one before it, so that the
    // line has a value to start from. d40 is older than that and is dropped.
    auto chart = StorageHistoryStore::chartSnapshots(history, StorageHistoryWindow::week, kNow);
    ASSERT_EQ(chart.size(), 2u);
    EXPECT_EQ(chart[0].id, d10.id);
    EXPECT_EQ(chart[1].id, d2.id);
    // A snapshot exactly at the cutoff belongs to the chart.
    const auto atCutoff = snapshotAt(kNow - 7 * 24h);
    const auto future = snapshotAt(kNow + 1h);
    auto edge = StorageHistoryStore::chartSnapshots({atCutoff, d2, future}, StorageHistoryWindow::week, kNow);
    ASSERT_EQ(edge.size(), 3u);
    EXPECT_EQ(edge[0].id, atCutoff.id);
    // There is no upper limit: a snapshot later than now is kept.
    EXPECT_EQ(edge[2].id, future.id);
}

TEST(StorageHistoryStoreTest, SavesLoadsAndSetsBrokenFilesAside) {
    sorvi::testing::TempDir dir;
    StorageHistoryStore store(dir / "Sorvi/storage-history.json");
    // A file that does not exist yet is an empty history, not an error.
    EXPECT_TRUE(store.load().empty());
    ASSERT_TRUE(store.append(snapshotAt(kNow - 1h, {entry("/a", 1)})).ok());
    // Appended second but recorded earlier, so the order of the loaded list has to come from the
    // times.
    ASSERT_TRUE(store.append(snapshotAt(kNow - 2h)).ok());
    auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_LT(loaded[0].recordedAt, loaded[1].recordedAt);  // oldest first
    struct stat st {};
    ASSERT_EQ(::stat(store.fileURL().c_str(), &st), 0);
    // The file lists folders of the user's home, so only the owner may read or write it. The mask
    // removes the file type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Newer snapshot versions are dropped, whatever the file's own version says.
    auto v2 = snapshotAt(kNow).toJson();
    v2["schemaVersion"] = 2;
    auto v0 = snapshotAt(kNow).toJson();
    v0["schemaVersion"] = 0;
    dir.writeFile("Sorvi/storage-history.json",
                  R"({"schemaVersion":7,"snapshots":[)" + v2.dump() + "," + v0.dump() + "]}");
    // Only v0 is left: version 2 is newer than this code reads, and the file's own 7 does not
    // matter.
    EXPECT_EQ(store.load().size(), 1u);

    // A file with an unknown kind loads as empty; the next append sets it aside intact.
    const std::string broken = R"({"schemaVersion":1,"snapshots":[{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301",)"
                               R"("recordedAt":1,"entries":[{"pathKey":"k","displayPath":"/p","byteCount":1,)"
                               R"("kind":"folder","isComplete":true}],"schemaVersion":1}]})";
    dir.writeFile("Sorvi/storage-history.json", broken);
    EXPECT_TRUE(store.load().empty());
    // load hides the difference between an empty and an unreadable file; loadChecked reports it.
    EXPECT_FALSE(store.loadChecked().ok());
    ASSERT_TRUE(store.append(snapshotAt(kNow)).ok());
    // The new file starts over with the appended snapshot alone.
    EXPECT_EQ(store.load().size(), 1u);
    int asideFiles = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir / "Sorvi")) {
        const std::string name = item.path().filename().string();
        // The name goes on after this prefix, so the file is looked for by its beginning.
        if (name.rfind("storage-history.json.corrupt-", 0) == 0) {
            ++asideFiles;
            EXPECT_EQ(sorvi::testing::readFileText(item.path().string()), broken);
        }
    }
    EXPECT_EQ(asideFiles, 1);

    ASSERT_TRUE(store.clear().ok());
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
    // Clearing a history that has no file succeeds too.
    EXPECT_TRUE(store.clear().ok());
}

// A file can be well formed and still hold snapshots this code cannot read. Rewriting it with the
// readable ones alone would lose the rest, so append has to keep the original first.
TEST(StorageHistoryStoreTest, AppendSetsAsideAFileHoldingANewerSchema) {
    sorvi::testing::TempDir dir;
    StorageHistoryStore store(dir / "storage-history.json");
    auto newer = snapshotAt(kNow - 1h).toJson();
    newer["schemaVersion"] = StorageHistorySnapshot::currentSchemaVersion + 1;
    const auto current = snapshotAt(kNow - 2h);
    const std::string original =
        R"({"schemaVersion":1,"snapshots":[)" + newer.dump() + "," + current.toJson().dump() + "]}";
    dir.writeFile("storage-history.json", original);

    const auto added = snapshotAt(kNow);
    ASSERT_TRUE(store.append(added).ok());

    // The new file holds what this build can read plus the new snapshot...
    auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].id, current.id);
    EXPECT_EQ(loaded[1].id, added.id);
    // ...and the newer snapshot survives, untouched, in the file set aside.
    std::vector<std::string> aside;
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = item.path().filename().string();
        // Files with newer data get a different prefix from the broken ones.
        if (name.rfind("storage-history.json.newer-", 0) == 0) {
            aside.push_back(sorvi::testing::readFileText(item.path().string()));
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    // Byte for byte the old content, including the snapshot that is also carried over into the new
    // file.
    EXPECT_EQ(aside[0], original);

    // A file of readable snapshots only is appended to in place, nothing set aside.
    ASSERT_TRUE(store.append(snapshotAt(kNow + 1h)).ok());
    EXPECT_EQ(store.load().size(), 3u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 3u);  // the history, its lock and the one file set aside
}

TEST(StorageHistoryStoreTest, BoundsTheFileByCountAndSize) {
    // A higher i is a later snapshot, and pathBytes sets how much room it takes once encoded.
    auto big = [](int i, std::size_t pathBytes) {
        std::vector<StorageHistoryEntry> entries;
        entries.push_back(entry("/" + std::string(pathBytes, 'p'), i));
        return snapshotAt(kNow - std::chrono::hours(100 - i), std::move(entries));
    };
    // Counts the snapshots that made it into the encoded text by parsing it again. EXPECT_TRUE is
    // used because ASSERT_TRUE cannot return from a lambda that yields a value.
    auto countOf = [](const std::vector<StorageHistorySnapshot>& list) {
        auto bytes = StorageHistoryStore::encode(list);
        EXPECT_TRUE(bytes.ok());
        auto document = platform::json::parseStrict(*bytes);
        return (*document)["snapshots"].size();
    };
    std::vector<StorageHistorySnapshot> sixty, ten, five;
    for (int i = 0; i < 60; ++i) sixty.push_back(big(i, 26000));  // about 1.57 MB together
    for (int i = 0; i < 10; ++i) ten.push_back(big(i, 200000));
    for (int i = 0; i < 5; ++i) five.push_back(big(i, 400000));
    // 60 snapshots are too large together, so the count is halved to 30, about 0.78 MB.
    EXPECT_EQ(countOf(sixty), 30u);
    // Eight of these take about 1.6 MB, more than the 1.57 MB that was too much for sixty. They
    // are kept all the same, so eight is the floor below which size no longer removes anything.
    EXPECT_EQ(countOf(ten), 8u);
    EXPECT_EQ(countOf(five), 5u);  // halving 16 gives 8, more than there are
    std::vector<StorageHistorySnapshot> small;
    for (int i = 0; i < 70; ++i) small.push_back(big(i, 10));
    // Small snapshots are bounded by count alone: 70 become 60.
    EXPECT_EQ(countOf(small), 60u);
    auto newest = StorageHistoryStore::trim(sixty, 30);
    auto bytes = StorageHistoryStore::encode(sixty);
    // What is cut away is the old end: the newest snapshot is still in the text and the oldest is
    // gone.
    EXPECT_NE(bytes->find(newest.back().id), std::string::npos);
    EXPECT_EQ(bytes->find(sixty.front().id), std::string::npos);
}

// append reads the file, adds to it and writes it back. Without a lock around those steps, two
// writers could start from the same content and one snapshot would vanish.
TEST(StorageHistoryStoreTest, ConcurrentAppendsLoseNothing) {
    sorvi::testing::TempDir dir;
    StorageHistoryStore store(dir / "storage-history.json");
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            // w * 10 + i gives each snapshot its own minute, from 0 to 39.
            for (int i = 0; i < 10; ++i) EXPECT_TRUE(store.append(snapshotAt(kNow + std::chrono::minutes(w * 10 + i))).ok());
        });
    }
    for (auto& writer : writers) writer.join();
    // 40 stays below the limit of 60, so trimming cannot be the reason for a missing snapshot.
    EXPECT_EQ(store.load().size(), 40u);
}

TEST(StorageHistorySamplerTest, MeasuresTrackedLocationsOfAMacHome) {
    sorvi::testing::TempDir home;
    home.writeFile("Documents/a.txt", std::string(5000, 'a'));
    home.writeFile("Documents/sub/b.txt", std::string(5000, 'b'));
    // At 100000 bytes this file would put Documents ahead of Downloads if hidden files were
    // counted.
    home.writeFile("Documents/.hidden", std::string(100000, 'h'));
    // Following this link would add the size of /usr.
    home.makeSymlink("/usr", "Documents/link");
    home.writeFile("Downloads/one.bin", std::string(20000, 'x'));
    home.makeDir("Library/Caches");
    for (const char* name : {"Desktop", "Music", "Pictures", "Library/Developer", "Library/Application Support",
                             "Applications"}) {
        home.makeDir(name);
    }
    auto snapshot = StorageHistorySampler::capture(platform::HomeLayout::macOS(home.path()), kNow);
    // These six folders plus Documents, Downloads and Library/Caches make nine. A place that does
    // not exist gets no entry.
    EXPECT_EQ(snapshot.entries.size(), 9u);  // no Movies
    EXPECT_EQ(snapshot.recordedAt, kNow);
    // The length of a UUID in text form.
    EXPECT_EQ(snapshot.id.size(), 36u);
    EXPECT_TRUE(snapshot.volumeTotalBytes.has_value());
    ASSERT_FALSE(snapshot.entries.empty());
    EXPECT_EQ(snapshot.entries[0].name(), "Downloads");  // largest first
    const auto documents = std::find_if(snapshot.entries.begin(), snapshot.entries.end(),
                                        [](const auto& e) { return e.name() == "Documents"; });
    ASSERT_NE(documents, snapshot.entries.end());
    // Sizes are the space allocated on disk, which depends on the file system and is usually more
    // than the 5000 bytes written. The expected value is therefore measured as well.
    EXPECT_EQ(documents->byteCount, sorvi::testing::allocatedBytes(home / "Documents/a.txt") +
                                        sorvi::testing::allocatedBytes(home / "Documents/sub/b.txt"));  // hidden and link left out
    EXPECT_EQ(documents->kind, StorageHistoryKind::directory);
    EXPECT_EQ(documents->displayPath, home / "Documents");

    // sub, a.txt, b.txt, link: four visible items.
    EXPECT_TRUE(StorageHistorySampler::measureAllocatedBytes(home / "Documents", 4).isComplete);
    auto cut = StorageHistorySampler::measureAllocatedBytes(home / "Documents", 3);
    // With one item too many the walk stops, and the flag marks the sum as partial.
    EXPECT_FALSE(cut.isComplete);
    auto missing = StorageHistorySampler::measureAllocatedBytes(home / "nothing", 10);
    EXPECT_EQ(missing.bytes, 0);
    // A missing path is a complete measurement of 0, not a failed one.
    EXPECT_TRUE(missing.isComplete);
    // A path to a single file gives that file's own size.
    EXPECT_EQ(StorageHistorySampler::measureAllocatedBytes(home / "Downloads/one.bin", 10).bytes,
              sorvi::testing::allocatedBytes(home / "Downloads/one.bin"));
}

// A Linux home whose user folders carry French names, with data in every place the page names:
// two snapshots stored after one of an older version, read back.
TEST(StorageHistorySamplerTest, MeasuresEveryPlaceThePageNamesWhereALinuxHomeKeepsIt) {
    sorvi::testing::TempDir home;
    // The folder names come from this file, so looking for the English names would miss most of
    // them. Templates and Public are set here too, but they are not tracked places.
    home.writeFile(".config/user-dirs.dirs",
                   "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
                   "XDG_MUSIC_DIR=\"$HOME/Musique\"\n"
                   "XDG_PICTURES_DIR=\"$HOME/Images\"\n"
                   "XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n"
                   "XDG_TEMPLATES_DIR=\"$HOME/Modèles\"\n"
                   "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n");
    struct Place {
        std::string relative;
        StorageHistoryKind kind;
        std::string file;  // the one file of the place's own
    };
    const std::vector<Place> places{
        {"Bureau", StorageHistoryKind::directory, "Bureau/note.txt"},
        {"Documents", StorageHistoryKind::directory, "Documents/report.odt"},
        {"Téléchargements", StorageHistoryKind::directory, "Téléchargements/setup.tar"},
        {"Vidéos", StorageHistoryKind::directory, "Vidéos/clip.mkv"},
        {"Musique", StorageHistoryKind::directory, "Musique/song.ogg"},
        {"Images", StorageHistoryKind::directory, "Images/photo.jpg"},
        {".cache", StorageHistoryKind::cache, ".cache/pip/wheel.bin"},
        {".cargo", StorageHistoryKind::project, ".cargo/registry/crate.tar"},
        {".config", StorageHistoryKind::directory, ".config/editor/settings.json"},
        {".local/share", StorageHistoryKind::directory, ".local/share/editor/state.db"},
        {"Applications", StorageHistoryKind::application, "Applications/Krita.AppImage"},
        {".local/share/flatpak", StorageHistoryKind::application, ".local/share/flatpak/app/org.gimp.GIMP/files.bin"},
    };
    // Each place gets a different size, from 4096 bytes upwards, so bytes booked to the wrong
    // place show up in the comparison.
    for (std::size_t i = 0; i < places.size(); ++i) home.writeFile(places[i].file, std::string(4096 * (i + 1), 'd'));
    // The desktop's Trash holds what was removed: no place's data.
    home.writeFile(".local/share/Trash/files/old.iso", std::string(200000, 't'));

    // What an older version recorded: the Mac's list joined to the home.
    sorvi::testing::TempDir data;
    StorageHistoryStore store(data / "storage-history.json");
    // Two of its three paths do not exist in this home, yet the snapshot has to stay readable and
    // unchanged.
    const auto old = StorageHistorySnapshot::make(
        "00000000-0000-4000-8000-000000000001", kNow - 48h, 100, 200,
        {entry(home / "Documents", 4096), entry(home / "Downloads", 0), entry(home / "Library/Caches", 0)});
    ASSERT_TRUE(store.save({old}));

    const platform::HomeLayout layout = platform::HomeLayout::forHome(home.path());
    ASSERT_TRUE(store.append(StorageHistorySampler::capture(layout, kNow - 24h)));
    // Written between the two captures, so only the last snapshot may contain it.
    home.writeFile("Téléchargements/second.tar", std::string(50000, 's'));
    ASSERT_TRUE(store.append(StorageHistorySampler::capture(layout, kNow)));

    const auto stored = store.loadChecked();
    ASSERT_TRUE(stored) << stored.error().describe();
    ASSERT_EQ(stored->size(), 3u);
    // Appending must not rewrite or drop what was recorded earlier.
    EXPECT_EQ(stored->front(), old);
    // Index 0 is the older snapshot, 1 the capture before the second download and 2 the one after
    // it.
    for (std::size_t s = 1; s < 3; ++s) {
        const StorageHistorySnapshot& snapshot = (*stored)[s];
        std::vector<std::string> shown;
        for (const auto& e : snapshot.entries) shown.push_back(e.displayPath);
        for (const Place& place : places) {
            SCOPED_TRACE(place.relative);
            const auto found = std::find_if(snapshot.entries.begin(), snapshot.entries.end(),
                                            [&](const auto& e) { return e.displayPath == home / place.relative; });
            ASSERT_NE(found, snapshot.entries.end()) << ::testing::PrintToString(shown);
            EXPECT_EQ(found->kind, place.kind);
            EXPECT_TRUE(found->isComplete);
            std::int64_t expected = sorvi::testing::allocatedBytes(home / place.file);
            if (s == 2 && place.relative == "Téléchargements") {
                expected += sorvi::testing::allocatedBytes(home / "Téléchargements/second.tar");
            }
            // The configuration folder holds the user-dirs file too. Flatpak (inside the data
            // folder) counts once, as an application; the Trash nowhere.
            if (place.relative == ".config") expected += sorvi::testing::allocatedBytes(home / ".config/user-dirs.dirs");
            EXPECT_EQ(found->byteCount, expected);
        }
        // No Mac place and no folder the page does not name (Templates, Public, the home).
        EXPECT_EQ(snapshot.entries.size(), places.size()) << ::testing::PrintToString(shown);
    }
    // The older snapshot still serves as a baseline: the same Documents folder is no new place.
    const auto grown = StorageHistoryStore::growth(*stored, StorageHistoryWindow::month, kNow, 50);
    const auto documents = std::find_if(grown.begin(), grown.end(),
                                        [&](const auto& d) { return d.displayPath == home / "Documents"; });
    // Documents was stored with 4096 bytes and now holds a file of 8192, so it has grown and must
    // be in the list.
    ASSERT_NE(documents, grown.end());
    EXPECT_FALSE(documents->isNew);
}

// A user folder or base folder moved inside another tracked place counts in its own entry only,
// and two user folders set to one folder make one entry.
TEST(StorageHistorySamplerTest, CountsAPlaceInsideAnotherOnce) {
    sorvi::testing::TempDir home;
    // Downloads lies inside Documents, and the desktop is Documents itself.
    home.writeFile(".config/user-dirs.dirs",
                   "XDG_DOWNLOAD_DIR=\"$HOME/Documents/Incoming\"\nXDG_DESKTOP_DIR=\"$HOME/Documents\"\n");
    home.writeFile("Documents/own.txt", std::string(8192, 'o'));
    home.writeFile("Documents/Incoming/file.bin", std::string(40000, 'i'));
    home.writeFile("Documents/cache/blob", std::string(30000, 'c'));
    // Filled in by hand, so that the cache can be placed inside Documents without touching the
    // environment.
    platform::UserFolders folders;
    folders.home = home.path();
    folders.configHome = home / ".config";
    folders.dataHome = home / ".local/share";
    folders.cacheHome = home / "Documents/cache";
    const auto layout = platform::HomeLayout::linuxDesktop(folders, sorvi::testing::readFileText(home / ".config/user-dirs.dirs"));
    const auto snapshot = StorageHistorySampler::capture(layout, kNow);
    std::map<std::string, std::int64_t> bytes;
    for (const auto& e : snapshot.entries) {
        // Checked before the value is stored, because a second entry for the same path would
        // simply overwrite the first one in the map.
        EXPECT_EQ(bytes.count(e.displayPath), 0u) << e.displayPath;
        bytes[e.displayPath] = e.byteCount;
    }
    // Only own.txt is left for Documents: the downloads and the cache below it have entries of
    // their own. A missing entry would read as 0 here and fail as well.
    EXPECT_EQ(bytes[home / "Documents"], sorvi::testing::allocatedBytes(home / "Documents/own.txt"));
    EXPECT_EQ(bytes[home / "Documents/Incoming"], sorvi::testing::allocatedBytes(home / "Documents/Incoming/file.bin"));
    EXPECT_EQ(bytes[home / "Documents/cache"], sorvi::testing::allocatedBytes(home / "Documents/cache/blob"));
}

// A place whose folder's name says little is named by what it holds, wherever this run keeps it
// (a data folder moved by $XDG_DATA_HOME too); a place named by its folder keeps that name.
TEST(StorageHistoryPlaceTest, NamesThePlacesWhoseFolderNameSaysLittleByWhatTheyHold) {
    // None of these folders has to exist: the places are taken from the layout, and nothing is
    // measured.
    platform::UserFolders folders;
    folders.home = "/home/you";
    folders.configHome = "/home/you/.config";
    folders.dataHome = "/home/you/.local/share";
    folders.cacheHome = "/home/you/.cache";
    platform::UserFolders moved = folders;
    moved.dataHome = "/srv/data/you";
    // An absent title means that the folder's own name is expected. The folders are held by
    // reference, so they have to outlive the table.
    struct Case {
        const platform::UserFolders& folders;
        std::string path;
        std::optional<std::string> english;
        std::optional<std::string> chinese;
    } cases[] = {
        {folders, "/home/you/.local/share", "Application data", "应用数据"},
        {folders, "/home/you/.config", "Application settings", "应用设置"},
        {folders, "/home/you/.cache", "Caches", "缓存"},
        {folders, "/home/you/.local/bin", "User programs", "用户程序"},
        {folders, "/home/you/.local/share/flatpak", "Flatpak apps", "Flatpak 应用"},
        {folders, "/home/you/Downloads", std::nullopt, std::nullopt},
        {folders, "/home/you/.cargo", std::nullopt, std::nullopt},
        {folders, "/home/you/Applications", std::nullopt, std::nullopt},
        {moved, "/srv/data/you", "Application data", "应用数据"},
        {moved, "/srv/data/you/flatpak", "Flatpak apps", "Flatpak 应用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The empty text stands for a home without user-dirs settings, where the default English
        // folder names apply.
        const auto places = StorageHistoryPlace::tracked(platform::HomeLayout::linuxDesktop(c.folders, ""));
        const auto place = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.path == c.path; });
        // The path has to be a tracked place first. Otherwise a title equal to the folder name
        // would prove nothing.
        ASSERT_NE(place, places.end());
        const std::string folderName = c.path.substr(c.path.rfind('/') + 1);
        EXPECT_EQ(StorageHistoryPlace::title(c.path, places, scan::AppResolvedLanguage::English),
                  c.english.value_or(folderName));
        EXPECT_EQ(StorageHistoryPlace::title(c.path, places, scan::AppResolvedLanguage::Chinese),
                  c.chinese.value_or(folderName));
    }
    // A path that is no tracked place keeps its folder's name, even below one that is named.
    const auto places = StorageHistoryPlace::tracked(platform::HomeLayout::linuxDesktop(folders, ""));
    EXPECT_EQ(StorageHistoryPlace::title("/home/you/.local/share/krita", places, scan::AppResolvedLanguage::English), "krita");
    // With no places to look in, even a path that normally has a title falls back to its folder
    // name.
    EXPECT_EQ(StorageHistoryPlace::title("/home/you/.local/share", {}, scan::AppResolvedLanguage::English), "share");
}

}  // namespace
}  // namespace sorvi::status
