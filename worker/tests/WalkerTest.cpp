/*
 * Checks the parallel folder walk on real directories, and the helpers for output: JSON string
 * escaping, the rule for sending progress, and numbered event lines. In the walk tests a decision
 * callback judges entries, and a consumer receives one listing per call, possibly a null one, and
 * returns whether to go on. The consumers fill plain containers without a lock, so the tests rely
 * on their calls not overlapping.
 */
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/lib/ParallelWalker.h"
#include "worker/src/lib/PathText.h"
#include "worker/src/worker/EventWriter.h"

namespace sorvi::worker {
namespace {

using sorvi::testing::TempDir;

void makeTree(const TempDir& dir, int folders, int filesPerFolder) {
    for (int d = 0; d < folders; ++d) {
        for (int f = 0; f < filesPerFolder; ++f) dir.writeFile("t/d" + std::to_string(d) + "/f" + std::to_string(f), "x");
    }
}

TEST(ParallelWalkerTest, ListsEveryEntryOnceAndNeverEntersSymbolicLinks) {
    TempDir dir;
    makeTree(dir, 30, 5);
    dir.makeSymlink(dir / "t/d0", "t/link");
    std::set<std::string> seen;
    std::set<std::uint64_t> tasks;
    bool sawLink = false;
    const WalkOutcome outcome = walkParallelRoots(
        {dir / "t"}, [](std::uint32_t, std::string_view, std::string_view, const ListedEntry&) { return WalkDecision::Keep; },
        [&](DirectoryListing* listing) {
            if (listing == nullptr) return true;
            EXPECT_TRUE(tasks.insert(listing->task).second);
            EXPECT_NE(listing->path, dir / "t/link") << "a symbolic link was entered";
            for (const auto& entry : listing->entries) {
                EXPECT_TRUE(seen.insert(joinPath(listing->path, listing->name(entry))).second);
                sawLink = sawLink || (entry.kind == EntryKind::Symlink && listing->name(entry) == "link");
            }
            return true;
        },
        4);
    EXPECT_FALSE(outcome.failed);
    // The tree has 30 folders of 5 files and one link, so 30 + 150 + 1 = 181 entries are listed.
    // Only the root and the 30 folders are opened, which gives 31 tasks; entering the link would
    // add another.
    EXPECT_EQ(seen.size(), 30u + 150u + 1u);
    EXPECT_EQ(tasks.size(), 31u);
    EXPECT_TRUE(sawLink);
}

// Folders around the sizes where reading them changes: empty, one block, just past one block,
// and more records than one 128 KiB read holds. Every entry must be listed exactly once.
TEST(ParallelWalkerTest, FoldersOfEverySizeAreListedCompletely) {
    TempDir dir;
    struct Case {
        const char* folder;
        int files;
        std::size_t nameLength;
    };
    // The last folder holds 600 names of 240 bytes, 144,000 bytes before any other record fields,
    // which is more than the 131,072 of one read.
    const Case cases[] = {{"empty", 0, 0}, {"one", 1, 8}, {"block", 100, 20}, {"over-block", 200, 40}, {"many-reads", 600, 240}};
    std::map<std::string, std::set<std::string>> expected;
    for (const Case& c : cases) {
        dir.makeDir(std::string("t/") + c.folder);
        auto& names = expected[dir / (std::string("t/") + c.folder)];
        for (int i = 0; i < c.files; ++i) {
            std::string name = std::to_string(i) + "-";
            // Pads with n to the wanted length, so 0- becomes 0-nnnnnn at length 8. resize also
            // cuts, so the length must leave room for the number and dash, or names would collide.
            name.resize(c.nameLength, 'n');
            dir.writeFile(std::string("t/") + c.folder + "/" + name, "");
            names.insert(name);
        }
    }
    // A multiset keeps repeats, so a name listed twice shows as a wrong size, which the set
    // comparison alone would miss.
    std::map<std::string, std::multiset<std::string>> listed;
    const WalkOutcome outcome = walkParallelRoots(
        {dir / "t"}, [](std::uint32_t, std::string_view, std::string_view, const ListedEntry&) { return WalkDecision::Keep; },
        [&](DirectoryListing* listing) {
            if (listing == nullptr || listing->path == dir / "t") return true;
            EXPECT_EQ(listing->unreadable, 0u) << listing->path;
            // Creates the record even when the listing has no entries, so the empty folder counts
            // in the size check below.
            auto& names = listed[listing->path];
            for (const auto& entry : listing->entries) names.insert(std::string(listing->name(entry)));
            return true;
        },
        2);
    EXPECT_FALSE(outcome.failed);
    ASSERT_EQ(listed.size(), expected.size());
    for (const auto& [folder, names] : expected) {
        const auto& got = listed[folder];
        EXPECT_EQ(got.size(), names.size()) << folder;
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), names) << folder;
    }
}

TEST(ParallelWalkerTest, UnreadableRootAndPseudoFileSystemsYieldOneUnreadableRecord) {
    TempDir dir;
    for (const std::string& root : {dir / "missing", std::string("/proc")}) {
        SCOPED_TRACE(root);
        std::uint64_t unreadable = 0;
        std::size_t entries = 0;
        std::vector<UnreadablePlace> places;
        const WalkOutcome outcome = walkParallelRoots(
            {root}, [](std::uint32_t, std::string_view, std::string_view, const ListedEntry&) { return WalkDecision::Keep; },
            [&](DirectoryListing* listing) {
                if (listing != nullptr) {
                    unreadable += listing->unreadable;
                    entries += listing->entries.size();
                    places.insert(places.end(), listing->unreadablePlaces.begin(), listing->unreadablePlaces.end());
                }
                return true;
            },
            2);
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(unreadable, 1u);
        EXPECT_EQ(entries, 0u);
        ASSERT_EQ(places.size(), 1u) << "failures are data: the place and its errno";
        EXPECT_EQ(places[0].path, root);
        // The missing root gives ENOENT; /proc exists but is not walked, which is recorded as
        // EXDEV.
        EXPECT_EQ(places[0].error, root == "/proc" ? EXDEV : ENOENT);
    }
}

// The exception leaves the decision callback in the middle of a walk with 4 threads. The walk has
// to catch it, stop the remaining work and return its text in `failure` instead of letting it
// reach the caller.
TEST(ParallelWalkerTest, FailingThreadEndsTheWalkPromptlyInsteadOfHanging) {
    TempDir dir;
    makeTree(dir, 200, 3);
    const auto start = std::chrono::steady_clock::now();
    const WalkOutcome outcome = walkParallelRoots(
        {dir / "t"},
        [](std::uint32_t, std::string_view, std::string_view name, const ListedEntry&) {
            if (name == "d17") throw std::runtime_error("boom");
            return WalkDecision::Keep;
        },
        [](DirectoryListing*) { return true; }, 4);
    EXPECT_TRUE(outcome.failed);
    EXPECT_NE(outcome.failure.find("boom"), std::string::npos) << outcome.failure;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ParallelWalkerTest, ConsumerThatStopsEndsTheWalk) {
    TempDir dir;
    makeTree(dir, 100, 2);
    int calls = 0;
    const WalkOutcome outcome = walkParallelRoots(
        {dir / "t"}, [](std::uint32_t, std::string_view, std::string_view, const ListedEntry&) { return WalkDecision::Keep; },
        [&](DirectoryListing*) {
            ++calls;
            return false;
        },
        4);
    EXPECT_FALSE(outcome.failed);
    // Calls with a null listing are counted too, so after the first false the consumer must not be
    // called again, not even to mark an end. Stopping this way is not a failure.
    EXPECT_EQ(calls, 1);
}

TEST(JsonTextTest, EscapesExactlyAndReplacesInvalidUtf8) {
    // `out` includes the surrounding quotes. The zero byte needs an explicit length, as a plain
    // literal would end there, and a literal is split after \xff because a following b would be
    // read as another hex digit.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"/\x7f\xC2\x85\xC3\xA9", "\"/\x7f\xC2\x85\xC3\xA9\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"a\xff" "b", "\"a\xEF\xBF\xBD" "b\""},
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},            // truncated sequence: one replacement
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate: each byte
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), c.out);
}

TEST(WalkProgressStateTest, SendsAfter256ObjectsOr250Milliseconds) {
    using Clock = WalkProgressState::Clock;
    using std::chrono::milliseconds;
    WalkProgressState state;
    const auto t0 = Clock::now();
    // With 1000 objects sent at t0, 1300 is 300 more and due after 10 ms, while 1255 is only 255
    // more and has to wait for the time limit. Times are passed in, so nothing sleeps.
    state.markSent(1000, t0);
    EXPECT_TRUE(state.due(1300, t0 + milliseconds(10)));
    EXPECT_FALSE(state.due(1255, t0 + milliseconds(100)));
    EXPECT_TRUE(state.due(1001, t0 + milliseconds(300)));
    EXPECT_TRUE(state.due(10, t0 + milliseconds(300))) << "a smaller count after 250 ms still goes out";
    // 10 is less than 1000; an unsigned difference that wrapped would look like far more than 256
    // objects and be due here.
    EXPECT_FALSE(state.due(10, t0 + milliseconds(249)));
}

TEST(EventWriterTest, NumbersLinesAndWritesAtMostOneTerminalEvent) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    WorkerFlags flags;
    EventWriter writer(fds[1], "r", flags);
    EXPECT_TRUE(writer.writeEvent(startedEvent("purge")));
    EXPECT_TRUE(writer.writeTerminalEvent(cancelledEvent()));
    EXPECT_FALSE(writer.writeTerminalEvent(completedEvent(false)));
    // Set after the writer was built, yet the writer has to notice it, so it must be looking at
    // this same `flags` object, which has to outlive it.
    flags.disconnected = true;
    EXPECT_FALSE(writer.writeEvent(progressEvent(0, 1)));
    // Refused events take no number: two lines went out as 0 and 1, so the next would be 2.
    EXPECT_EQ(writer.sequence(), 2u);
    ::close(fds[1]);
    char buffer[512] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
              "{\"schemaVersion\":\"1\",\"requestID\":\"r\",\"sequence\":0,\"event\":{\"operation\":\"purge\",\"type\":\"started\"}}\n"
              "{\"schemaVersion\":\"1\",\"requestID\":\"r\",\"sequence\":1,\"event\":{\"type\":\"cancelled\"}}\n");
}

}  // namespace
}  // namespace sorvi::worker
