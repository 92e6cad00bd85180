/*
 * Checks the model behind the sessions sheet: what it selects, how it reads titles and messages,
 * what it lets a user mark, and what a move to the Trash leaves behind. Most tests build the model
 * from an in-memory entry, readers that count their calls and a Trash that records its requests,
 * so the test decides when a read or a move ends. Reads run on other threads, so tests wait with
 * waitFor, which keeps the event loop turning. The readers and the Trash are declared before the
 * model, so they are destroyed after it.
 */
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/scan-model/SizeText.h"
#include "plugins/coding-agents/CodingAgentSessionsModel.h"
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"
#include "plugins/coding-agents/tests/CodingAgentsFixture.h"

namespace sorvi::codingagentsfeature {
namespace {

using namespace testing;
using cleanup::CleanupItemResult;

constexpr std::int64_t kMegabyte = 1'000'000;

// qWaitFor processes events while it polls, so results posted to the main thread still arrive; a
// blocking wait would hold them back. Returns false after 30 seconds, which the callers turn into
// a failed assertion.
bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

// Readers that count their calls: every session is titled by its path, and has `messageCount`
// messages. A read may still run when a test ends (a message load started by its last
// selection), so what the readers touch is shared with them and outlives the test.
// hold() keeps every read waiting until open(): a read that ends before the model has attached its
// continuation has it run at once, inside the call that started the read, so a test that looks at
// the state while reading goes on holds the reads.
struct CountingReaders {
    // Held by the reader lambdas through a shared_ptr. The counters are atomic because reads raise
    // them on their own threads while the test looks at them.
    struct Shared {
        std::atomic<int> summaries{0};
        std::atomic<int> messageLoads{0};
        std::atomic<int> messageCount{3};
        // Stays invalid unless hold() is called, and an invalid future makes the readers go
        // straight on. It is written without a lock, so it has to be set before a read can start.
        std::shared_future<void> held;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // These references let a test write counting.summaries. They bind to members of `shared`,
    // which therefore has to be declared above them.
    std::atomic<int>& summaries = shared->summaries;
    std::atomic<int>& messageLoads = shared->messageLoads;
    std::atomic<int>& messageCount = shared->messageCount;
    std::promise<void> gate;

    CountingReaders() = default;
    // A copy's references would be bound to its own `shared`, but the promise can't be copied, so
    // the gate belongs to exactly one object.
    CountingReaders(const CountingReaders&) = delete;
    CountingReaders& operator=(const CountingReaders&) = delete;
    ~CountingReaders() { open(); }

    // Before the readers are handed out.
    void hold() { shared->held = gate.get_future().share(); }
    // Safe to call twice, as happens when a test opens the gate and the destructor does so again:
    // set_value() on a promise already fulfilled would throw. The valid() test comes first because
    // waiting on an invalid future is undefined.
    void open() {
        if (shared->held.valid() && shared->held.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            gate.set_value();
        }
    }

    // Starts from the readers the feature registers and replaces the summary and message readers;
    // whatever else SessionReaders holds stays as registered.
    SessionReaders readers() {
        SessionReaders readers = features::codingAgentsSessionReaders();
        readers.summary = [shared = shared](const std::string& path) {
            if (shared->held.valid()) shared->held.wait();
            // Counted after the wait, so a held read doesn't show in the counters until open().
            ++shared->summaries;
            return CodingAgentSessions::Summary{"title of " + path, std::nullopt};
        };
        readers.messages = [shared = shared](const std::string& path, std::int64_t limit) {
            if (shared->held.valid()) shared->held.wait();
            ++shared->messageLoads;
            const std::int64_t count = shared->messageCount.load();
            CodingAgentSessions::MessagePage page;
            // Gives at most `limit` messages. With 250 messages and a limit of 200 the page holds
            // 200 and hasMore is true; with 3 it holds 3 and hasMore is false.
            for (int i = 0; i < std::min<std::int64_t>(count, limit); ++i) {
                page.messages.push_back({i, i % 2 == 0, path, std::nullopt});
            }
            page.hasMore = count > limit;
            return page;
        };
        return readers;
    }
};

// A Trash operation that answers with a prepared outcome and records what it was asked.
struct RecordingTrash {
    std::vector<std::set<std::string>> asked;
    SessionTrashOutcome answer;
    std::shared_ptr<QPromise<SessionTrashOutcome>> held;  // set: the answer waits for release()

    CodingAgentSessionsModel::Trash trash() {
        return [this](std::set<std::string> paths) {
            asked.push_back(std::move(paths));
            // A held answer returns a started but unfinished future, which keeps the model in its
            // trashing state until the test finishes the promise. Otherwise the future is ready on
            // return.
            if (held) {
                held->start();
                return held->future();
            }
            return QtFuture::makeReadyFuture(answer);
        };
    }
};

CodingAgentEntry history(std::vector<Member> members) {
    return entry("claude-history", "claude", Kind::History, Handling::review(), std::move(members));
}

// Five files make four sessions, because s1.jsonl and s1 share the ID "/h/s1". Their sizes are 3,
// 4, 4 and 1 MB, 12 MB together. With a 30-day limit s2, s3 and the undated s4 count as older, and
// s1 as recent. The expected figures in the tests below derive from these.
CodingAgentEntry fourSessions() {
    return history({Member("/h/s1.jsonl", 2 * kMegabyte, daysBefore(3)), Member("/h/s1", 1 * kMegabyte, daysBefore(5)),
                    Member("/h/s2.jsonl", 4 * kMegabyte, daysBefore(40)), Member("/h/s3.jsonl", 4 * kMegabyte, daysBefore(200)),
                    Member("/h/s4.jsonl", 1 * kMegabyte, std::nullopt)});
}

TEST(CodingAgentSessionsModel, StartSelectsTheLargestAndReadsTitlesOnce) {
    std::vector<Member> members;
    // IDs run from s10 to s39, so none collides with s99 added below. At 9 bytes against 5, s99 is
    // the largest although it isn't the newest: s10 is dated the scan date itself.
    for (int i = 0; i < 30; ++i) members.emplace_back("/h/s" + std::to_string(10 + i) + ".jsonl", 5, daysBefore(i));
    members.emplace_back("/h/s99.jsonl", 9, daysBefore(1));
    CountingReaders counting;
    // Without the hold the reads could end inside start(), and the in-progress checks below would
    // depend on timing.
    counting.hold();
    RecordingTrash trash;
    CodingAgentSessionsModel model(history(members), "Claude Code", 30, scanDate(), trash.trash(), counting.readers());
    EXPECT_FALSE(model.summarizing());
    model.start();
    EXPECT_EQ(model.selectedID(), "/h/s99");
    // An empty value means no titles are being read; 0.0 means reading has begun and none is done
    // yet.
    EXPECT_EQ(model.summarizing(), 0.0);
    EXPECT_TRUE(model.isLoadingMessages());
    counting.open();
    ASSERT_TRUE(waitFor([&] { return !model.summarizing() && !model.isLoadingMessages(); }));
    // 30 small sessions and s99, one title read apiece.
    EXPECT_EQ(counting.summaries.load(), 31);
    for (const AgentSession& session : model.sessions()) EXPECT_EQ(session.title(), "title of " + session.primaryPath());
    EXPECT_EQ(model.messages().size(), 3u);
    model.start();  // once per model
    model.setSelectedID("/h/s99");  // the same again: nothing reloads
    // A wrong second read would start on another thread, so the test gives it time to show up
    // before checking that the counts stayed put.
    QTest::qWait(50);
    EXPECT_EQ(counting.summaries.load(), 31);
    EXPECT_EQ(counting.messageLoads.load(), 1);
}

TEST(CodingAgentSessionsModel, WithoutSessionsNothingIsSelectedAndReadingEndsAtOnce) {
    CountingReaders counting;
    RecordingTrash trash;
    CodingAgentSessionsModel model(history({}), "Codex", 30, scanDate(), trash.trash(), counting.readers());
    model.start();
    // Checked right after start() with no wait: with no sessions there is nothing to read that
    // could end later.
    EXPECT_FALSE(model.selectedID());
    EXPECT_FALSE(model.summarizing());
    EXPECT_FALSE(model.selected());
}

TEST(CodingAgentSessionsModel, AStoppedReadingDropsItsResults) {
    CountingReaders counting;
    counting.messageCount = 250;
    counting.hold();
    RecordingTrash trash;
    CodingAgentSessionsModel model(fourSessions(), "Claude Code", 30, scanDate(), trash.trash(), counting.readers());
    model.start();
    // Stopped while the reads are still held, so their results are certain to come after the stop.
    model.stop();
    counting.open();
    // The held reads end now, and what they read reaches the model, which drops it.
    ASSERT_TRUE(waitFor([&] { return model.titlesRead().isFinished() && model.messagesLoaded().isFinished(); }));
    // Stopping doesn't keep the reads from running: four titles and one message page were read,
    // and the checks below show that none of it was stored.
    EXPECT_EQ(counting.summaries.load(), 4);
    EXPECT_EQ(counting.messageLoads.load(), 1);
    EXPECT_EQ(model.summarizing(), 0.0);  // the last fraction stays
    EXPECT_TRUE(model.isLoadingMessages());  // a cancelled load leaves it
    EXPECT_TRUE(model.messages().empty());
    for (const AgentSession& session : model.sessions()) EXPECT_FALSE(session.summary);
}

// Closing the sheet while titles and messages load: the model goes on the main thread as its
// reads end on their threads, many times over. Its continuations must neither run nor be posted
// to it once it is gone (under AddressSanitizer a single post to the freed model fails the run).
TEST(CodingAgentSessionsModel, ASheetClosedAsItsReadsEndIsNeverReachedByThem) {
    // Counts a read as entered before it waits, so the test knows that both kinds of read are
    // inside their reader when it opens the gate.
    struct Reads {
        std::atomic<int> entered{0};
        std::atomic<bool> open{false};
        void hold() {
            ++entered;
            while (!open) std::this_thread::yield();
        }
    };
    RecordingTrash trash;
    std::vector<QFuture<void>> reads;
    // The outcome depends on how the threads interleave, so one round proves little; many rounds
    // give the end of a read and the destructor many chances to meet.
    for (int round = 0; round < 1000; ++round) {
        // A fresh gate for each round, shared with the lambdas because a read may still be using
        // it after the model is gone.
        auto held = std::make_shared<Reads>();
        SessionReaders readers = features::codingAgentsSessionReaders();
        readers.summary = [held](const std::string& path) {
            held->hold();
            return CodingAgentSessions::Summary{path, std::nullopt};
        };
        readers.messages = [held](const std::string&, std::int64_t) {
            held->hold();
            return CodingAgentSessions::MessagePage{};
        };
        auto model = std::make_unique<CodingAgentSessionsModel>(fourSessions(), "Claude Code", 30, scanDate(),
                                                                trash.trash(), readers);
        model->start();
        // The futures are taken while the model lives, since they are the only way to learn
        // afterwards how its reads ended.
        reads.push_back(model->titlesRead());
        reads.push_back(model->messagesLoaded());
        while (held->entered < 2) std::this_thread::yield();  // the first title read and the message load
        held->open = true;
        // Follows the opening at once, so the destructor runs while the reads are returning.
        model.reset();
    }
    ASSERT_TRUE(waitFor([&] { return std::all_of(reads.begin(), reads.end(), [](const auto& f) { return f.isFinished(); }); }));
    // Their continuations never ran.
    EXPECT_TRUE(std::all_of(reads.begin(), reads.end(), [](const auto& f) { return f.isCanceled(); }));
}

TEST(CodingAgentSessionsModel, MoreThan200MessagesLoad200) {
    CountingReaders counting;
    counting.messageCount = 250;
    RecordingTrash trash;
    CodingAgentSessionsModel model(fourSessions(), "Claude Code", 30, scanDate(), trash.trash(), counting.readers());
    // Selecting a session is enough to load its messages; start() isn't needed.
    model.setSelectedID("/h/s2");
    ASSERT_TRUE(waitFor([&] { return !model.isLoadingMessages(); }));
    EXPECT_EQ(model.messages().size(), 200u);
    EXPECT_TRUE(model.hasMoreMessages());
    // Pins the language while it is in scope, so the literal below doesn't depend on the current
    // preference.
    ScopedLanguage english(scan::AppLanguagePreference::English);
    EXPECT_EQ(model.detail().value("showingLine").toString(), "Showing the first 200 messages");
}

TEST(CodingAgentSessionsModel, MarksFollowCheckListedAndSurviveTheFilter) {
    CountingReaders counting;
    RecordingTrash trash;
    CodingAgentSessionsModel model(fourSessions(), "Claude Code", 30, scanDate(), trash.trash(), counting.readers());
    model.toggleMark("/h/s1");
    model.setFilter(SessionFilter::Older);
    model.markAllListed();
    // The Older filter lists s2, s3 and s4, and marking what is listed adds to the marks: s1 stays
    // marked although the filter hides it.
    EXPECT_EQ(model.marked(), (std::set<std::string>{"/h/s1", "/h/s2", "/h/s3", "/h/s4"}));
    model.toggleMark("/h/s4");
    // s1, s2 and s3 remain: 3 + 4 + 4 = 11 MB, counted whether or not the filter lists them.
    EXPECT_EQ(model.markedBytes(), 11 * kMegabyte);
    model.setSearch("nothing like it");
    EXPECT_TRUE(model.listed().empty());
    EXPECT_EQ(model.marked().size(), 3u);
}

// A transcript in a folder `sudo claude` left to root: its session shows the Trash's refusal, and
// no mark (a tick, Mark All, marks written whole) takes it, so no figure counts it and the move
// never asks for it.
TEST(CodingAgentSessionsModel, ASessionTheTrashRefusesIsShownLockedAndNeverMarked) {
    CountingReaders counting;
    RecordingTrash trash;
    const cleanup::RemovalRefusal denied{scan::NonDeletableRationale::PermissionDenied, "permission denied"};
    CodingAgentSessionsModel model(
        history({Member("/h/own.jsonl", 2 * kMegabyte, daysBefore(40)),
                 Member("/h/root/s.jsonl", 4 * kMegabyte, daysBefore(40)).refusedBy({denied, denied}),
                 Member("/h/root/s", 1 * kMegabyte, daysBefore(40))}),
        "Claude Code", 30, scanDate(), trash.trash(), counting.readers());
    // The refusal sits on s.jsonl alone, not on the path s beside it, yet the two form one session
    // and it is locked as a whole.
    const QVariantMap locked = model.row("/h/root/s");
    EXPECT_TRUE(locked.value("locked").toBool());
    // No language is pinned in this test, so either wording is accepted.
    EXPECT_TRUE(locked.value("lockedReason").toString().toStdString() == denied.text().en ||
                locked.value("lockedReason").toString().toStdString() == denied.text().zh);
    EXPECT_FALSE(model.row("/h/own").value("locked").toBool());
    model.toggleMark("/h/root/s");
    EXPECT_TRUE(model.marked().empty());
    model.markAllListed();
    EXPECT_EQ(model.marked(), std::set<std::string>{"/h/own"});
    // Marks written whole are filtered too: the locked ID is dropped and the other kept.
    model.setMarked({"/h/own", "/h/root/s"});
    EXPECT_EQ(model.marked(), std::set<std::string>{"/h/own"});
    EXPECT_EQ(model.markedBytes(), 2 * kMegabyte);
    trash.answer = SessionTrashOutcome{{"/h/own.jsonl"}, {{"/h/own.jsonl", CleanupItemResult::Succeeded, std::nullopt}}};
    model.trashMarked();
    ASSERT_EQ(trash.asked.size(), 1u);
    EXPECT_EQ(trash.asked[0], std::set<std::string>{"/h/own.jsonl"});
}

TEST(CodingAgentSessionsModel, TrashingMovesWhatMovedAndKeepsWhatStayedWithItsReason) {
    ScopedLanguage english(scan::AppLanguagePreference::English);
    CountingReaders counting;
    RecordingTrash trash;
    // The first list names the paths that went, the second how items ended. Here s1 is split: its
    // .jsonl went while the path /h/s1 stayed.
    trash.answer = {{"/h/s2.jsonl", "/h/s1.jsonl"},
                    {{"/h/s1", CleanupItemResult::Skipped, "in use"},
                     {"/h/s2.jsonl", CleanupItemResult::Succeeded, std::nullopt}}};
    CodingAgentSessionsModel model(fourSessions(), "Claude Code", 30, scanDate(), trash.trash(), counting.readers());
    model.setSelectedID("/h/s2");
    model.setMarked({"/h/s1", "/h/s2"});
    model.runTrash().waitForFinished();
    ASSERT_TRUE(waitFor([&] { return model.lastResult().has_value(); }));
    ASSERT_EQ(trash.asked.size(), 1u);
    EXPECT_EQ(trash.asked.front(), (std::set<std::string>{"/h/s1", "/h/s1.jsonl", "/h/s2.jsonl"}));
    // Only s2 counts as moved, with its 4 MB. Part of s1 stayed, so s1 is reported under its
    // reason, and the 2 MB of its moved .jsonl are not in the figure.
    EXPECT_EQ(*model.lastResult(), (SessionsResult{1, 4 * kMegabyte, {{"Still in use", 1}}}));
    EXPECT_EQ(model.marked(), (std::set<std::string>{"/h/s1"}));
    ASSERT_EQ(model.sessions().size(), 3u);
    EXPECT_EQ(model.sessions().front().paths(), (std::vector<std::string>{"/h/s1"}));  // only what stayed
    // 12 MB less s2 (4 MB) and s1.jsonl (2 MB). The total follows the files that went, unlike the
    // result's byte count.
    EXPECT_EQ(model.totalBytes(), 6 * kMegabyte);
    EXPECT_EQ(model.selectedID(), "/h/s3");  // the first listed, by size
    const QVariantMap result = model.resultMap();
    // One moved session makes the result a success even though another stayed.
    EXPECT_TRUE(result.value("isSuccess").toBool());
    EXPECT_EQ(result.value("headline").toString().toStdString(),
              "Moved 1 session to the Trash, about " + scan::SizeText::bytes(4 * kMegabyte));
    EXPECT_EQ(result.value("lines").toStringList(), QStringList{"1 stayed: Still in use"});
}

TEST(CodingAgentSessionsModel, NothingMarkedOrATrashRunningChangesNothing) {
    CountingReaders counting;
    RecordingTrash trash;
    trash.held = std::make_shared<QPromise<SessionTrashOutcome>>();
    CodingAgentSessionsModel model(fourSessions(), "Claude Code", 30, scanDate(), trash.trash(), counting.readers());
    model.trashMarked();
    // With no marks the Trash isn't asked at all.
    EXPECT_TRUE(trash.asked.empty());
    model.toggleMark("/h/s3");
    model.trashMarked();
    EXPECT_TRUE(model.isTrashing());
    // A second request while the first is running is ignored: the Trash has still been asked once.
    model.trashMarked();
    EXPECT_EQ(trash.asked.size(), 1u);
    // The operation gives nothing back (the Coding Agents model is gone).
    trash.held->addResult(SessionTrashOutcome{});
    trash.held->finish();
    ASSERT_TRUE(waitFor([&] { return model.lastResult().has_value(); }));
    EXPECT_FALSE(model.isTrashing());
    for (const auto preference : {scan::AppLanguagePreference::English, scan::AppLanguagePreference::Chinese}) {
        ScopedLanguage language(preference);
        const QVariantMap result = model.resultMap();
        EXPECT_FALSE(result.value("isSuccess").toBool());
        EXPECT_EQ(result.value("headline").toString(), preference == scan::AppLanguagePreference::English
                                                           ? "No sessions were moved to the Trash"
                                                           : "没有会话移到回收站");
    }
    // The reason's title stays in the language it was built in.
    EXPECT_EQ(model.lastResult()->stayed, (std::vector<StayedReason>{{"The cleanup didn't finish", 1}}));
}

TEST(CodingAgentSessionsModel, TheSheetsTextsFollowTheLanguage) {
    CountingReaders counting;
    RecordingTrash trash;
    CodingAgentSessionsModel model(fourSessions(), "Claude Code", 30, scanDate(), trash.trash(), counting.readers());
    // 3 MB and 1 MB, which gives the 4 MB in the texts below.
    model.setMarked({"/h/s1", "/h/s4"});
    const std::string four = scan::SizeText::bytes(4 * kMegabyte);
    {
        ScopedLanguage english(scan::AppLanguagePreference::English);
        EXPECT_EQ(model.pageTitle(), "Claude Code · Entry");
        EXPECT_EQ(model.chosenText(), "2 sessions chosen");
        EXPECT_EQ(model.aboutText().toStdString(), "About " + four);
        EXPECT_EQ(model.confirmationMessage().toStdString(),
                  "2 sessions, about " + four +
                      ". They can no longer be resumed or viewed in Claude Code; you can restore them from the Trash.");
        const QVariantList tiles = model.tiles();
        EXPECT_EQ(tiles[1].toMap().value("title").toString(), "Older than 30 days");
        // s2, s3 and the undated s4.
        EXPECT_EQ(tiles[1].toMap().value("count").toInt(), 3);
        EXPECT_EQ(tiles[2].toMap().value("title").toString(), "Last 30 days");
        EXPECT_EQ(model.timeline().value("markerLabel").toString(), "30 days ago");
        EXPECT_EQ(model.overview().value("sessions").toString(), "4");
    }
    // The English scope above has ended by now, so the same model is asked again in the other
    // language; its texts are built when asked for, not stored.
    ScopedLanguage chinese(scan::AppLanguagePreference::Chinese);
    EXPECT_EQ(model.chosenText(), "已选 2 个会话");
    EXPECT_EQ(model.overview().value("sessions").toString(), "4 个");
    EXPECT_EQ(model.listedLine().toStdString(), "4 个 · " + scan::SizeText::bytes(12 * kMegabyte));
    model.setSelectedID("/h/s4");
    const QStringList tags = model.detail().value("tags").toStringList();
    // s4 has no date and is still tagged as older than the limit, in line with the tile's count.
    EXPECT_EQ(tags, (QStringList{QString::fromStdString(scan::SizeText::bytes(1 * kMegabyte)), "早于 30 天"}));
}

}  // namespace
}  // namespace sorvi::codingagentsfeature
