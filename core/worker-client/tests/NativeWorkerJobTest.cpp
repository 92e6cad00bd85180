/*
 * Starts analysis jobs against a stub worker process whose output, exit status and reaction to
 * cancelling are scripted through STUB_ variables. A job sends one request line, turns the
 * worker's output lines into events, and ends its stream with one terminal event. Most tests drain
 * that stream and compare the events, and many also read the file in which the stub records its
 * input, to see exactly what was sent. The stream can end before the process does, so tests that
 * depend on the finished process call waitUntilClosed first.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/worker-client/NativeWorkerJob.h"
#include "core/worker-client/tests/WorkerTestSupport.h"
#include "platform/testing/TempDir.h"

namespace sorvi::workerclient {
namespace {

using namespace testsupport;
namespace ev = worker_events;
using std::chrono::milliseconds;

// The same row as kRecord below in its JSON form; change both together, or the comparisons of
// decoded rows fail.
const std::string kRecordJson =
    R"({"fileCount":2,"isDirectory":true,"name":"b","parentPath":"/r","path":"/r/b","size":4096})";

// A complete successful run with sequence numbers 0 to 4. The extra line break after the progress
// event puts an empty line in the stream, which has to be skipped without using up a sequence
// number.
std::string fullRun() {
    return envelope(0, R"({"operation":"analysis","type":"started"})") +
           envelope(1, R"({"bytesScanned":10,"objectsScanned":3,"type":"progress"})") + "\n" +
           envelope(2, R"({"records":[)" + kRecordJson + R"(],"type":"analysis_index"})") +
           envelope(3, R"({"analysis":{"entries":[{"is_dir":true,"name":"b","path":"/r/b","size":4096}],)"
                       R"("large_files":[],"overview":false,"path":"/r","total_size":4096,"total_files":2},"type":"items"})") +
           envelope(4, R"({"partial":false,"type":"completed"})");
}

const AnalysisIndexRecord kRecord{"b", "/r/b", "/r", 4096, true, 2};

TEST(NativeWorkerJobTest, DeliversEventsInLineOrderEvenWhenOutputArrivesByteByByte) {
    // The second round makes the stub write in tiny pieces, so lines must be put together across
    // reads; both rounds must give identical events.
    for (const char* dribble : {"0", "1"}) {
        sorvi::testing::TempDir dir;
        const std::string recordFile = dir / "input";
        // The path is cleaned before it is sent: the request recorded below carries "/r".
        auto start = stubClient({{"STUB_LINES", fullRun()}, {"STUB_DRIBBLE", dribble}, {"STUB_RECORD", recordFile}})
                         .startAnalysis("/r/./x/../", "req-1", {}, std::string("/idx/staging.sqlite"));
        ASSERT_TRUE(start) << start.failure->message;
        EXPECT_EQ(start.job->requestID(), "req-1");
        const auto events = drain(*start.job);
        const std::vector<NativeWorkerEvent> expected = {
            ev::Started{"analysis"},
            ev::Progress{3, 10},
            ev::AnalysisIndex{{kRecord}},
            ev::Analysis{AnalysisReport{"/r", false, {AnalysisReport::Entry{"b", "/r/b", 4096, true}}, {}, 4096, 2}},
            ev::Completed{false},
        };
        EXPECT_EQ(events, expected) << "dribble=" << dribble;
        EXPECT_TRUE(start.job->events().finished());
        // A finished stream answers with an empty optional; it does not repeat its last event.
        EXPECT_FALSE(start.job->events().next(milliseconds(10)).has_value());
        ASSERT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
        const auto input = readLines(recordFile);
        // A single line means that a run which completes by itself gets no cancel line.
        ASSERT_EQ(input.size(), 1u);
        EXPECT_EQ(input[0],
                  R"({"operation":{"indexPath":"/idx/staging.sqlite","kind":"analysis","path":"/r"},)"
                  R"("requestID":"req-1","schemaVersion":"1"})");
    }
}

TEST(NativeWorkerJobTest, IndexSinkTakesRowsBeforeLaterEventsAreDelivered) {
    std::mutex mutex;
    std::vector<AnalysisIndexRecord> sunk;
    auto start = stubClient({{"STUB_LINES", fullRun()}})
                     .startAnalysis("/r", "req-2", {}, std::nullopt, [&](std::vector<AnalysisIndexRecord> records) {
                         // The lock covers calls of the sink from a thread other than the test's.
                         std::lock_guard guard(mutex);
                         sunk.insert(sunk.end(), records.begin(), records.end());
                     });
    ASSERT_TRUE(start);
    const auto events = drain(*start.job);
    // fullRun has five events; the index event goes to the sink, which leaves four in the stream.
    ASSERT_EQ(events.size(), 4u);
    for (const auto& event : events) {
        EXPECT_FALSE(std::holds_alternative<ev::AnalysisIndex>(event));
    }
    // There is no waitUntilClosed before this check: once the later events have been drained, the
    // rows must already be in the sink.
    std::lock_guard guard(mutex);
    EXPECT_EQ(sunk, std::vector<AnalysisIndexRecord>{kRecord});
}

TEST(NativeWorkerJobTest, ProtocolViolationsCancelTheWorkerAndEndTheStream) {
    struct Case {
        std::string lines;
        std::string message;
    };
    // A valid first event for the two sequence cases: 0 then 2 leaves a gap, and 0 then 0 repeats
    // a number. Both must be refused.
    const std::string started = envelope(0, R"({"operation":"analysis","type":"started"})");
    const Case cases[] = {
        {started + envelope(2, R"({"type":"completed"})"), "Worker event sequence was not contiguous."},
        {started + envelope(0, R"({"type":"completed"})"), "Worker event sequence was not contiguous."},
        {envelope(0, R"({"type":"completed"})", "someone-else"),
         "Worker response requestID did not match the active request."},
        {envelope(0, R"({"type":"completed"})", "@ID@", "2"), "Unsupported worker schema version 2."},
        {envelope(0, R"({"operation":"analysis","type":"Started"})"), "Unknown worker event type Started."},
        {envelope(0, R"({"objectsScanned":1,"type":"progress"})"), "Progress event omitted counters."},
        {envelope(0, R"({"type":"warning"})"), "Warning event omitted payload."},
        {envelope(0, R"({"type":"items"})"), "Items event omitted analysis payload."},
        {envelope(0, R"({"type":"failed"})"), "Failed event omitted error payload."},
        {envelope(0, R"({"type":"analysis_index"})"), "Analysis index event omitted records."},
        {envelope(0, R"({"type":"analysis_index_written"})"), "Index written event omitted its count."},
        {envelope(0, R"({"type":"started"})"), "Started event omitted operation."},
    };
    for (const Case& c : cases) {
        sorvi::testing::TempDir dir;
        const std::string recordFile = dir / "input";
        // The stub waits for a cancel line after its output, so the job has to send one by itself
        // for the worker to finish.
        auto start = stubClient({{"STUB_LINES", c.lines}, {"STUB_WAIT", "cancel"}, {"STUB_RECORD", recordFile}})
                         .startAnalysis("/r", "req-3");
        ASSERT_TRUE(start);
        const auto events = drain(*start.job);
        ASSERT_FALSE(events.empty());
        // The failure is looked for at the end because the sequence cases deliver a valid Started
        // event before it.
        const auto* failed = std::get_if<ev::Failed>(&events.back());
        ASSERT_NE(failed, nullptr) << c.message;
        EXPECT_EQ(failed->failure, NativeWorkerFailure::protocolError(c.message));
        ASSERT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
        const auto input = readLines(recordFile);
        // The request and the cancel line. The test never calls cancel(), so the second line comes
        // from the handling of the violation.
        ASSERT_EQ(input.size(), 2u) << c.message;
        EXPECT_EQ(input[1], R"({"control":"cancel","requestID":"req-3","schemaVersion":"1"})");
    }
}

TEST(NativeWorkerJobTest, MalformedLinesAndMissingMembersAreMalformedEvents) {
    // In order: text that is not JSON, an envelope without a sequence, a warning without its
    // message, and a negative sequence number. Each fails while the line is being decoded, so the
    // code is the general protocol error with a "Malformed" message.
    const std::string lines[] = {
        "not json\n",
        R"({"schemaVersion":"1","requestID":"@ID@","event":{"type":"completed"}})" "\n",
        envelope(0, R"({"type":"warning","warning":{"code":"x"}})"),
        R"({"schemaVersion":"1","requestID":"@ID@","sequence":-1,"event":{"type":"completed"}})" "\n",
    };
    for (const std::string& line : lines) {
        auto start = stubClient({{"STUB_LINES", line}, {"STUB_WAIT", "cancel"}}).startAnalysis("/r", "req-4");
        ASSERT_TRUE(start);
        const auto events = drain(*start.job);
        ASSERT_EQ(events.size(), 1u);
        const auto& failure = std::get<ev::Failed>(events[0]).failure;
        EXPECT_EQ(failure.code, NativeWorkerFailure::kProtocolError);
        // rfind with position 0 tests for a prefix; the detail after it depends on what failed to
        // decode and is not pinned down.
        EXPECT_EQ(failure.message.rfind("Malformed worker event: ", 0), 0u) << failure.message;
        // Unlike a worker that exits early, a malformed event is not marked as worth retrying.
        EXPECT_FALSE(failure.retryable);
    }
}

TEST(NativeWorkerJobTest, WorkerEndingWithoutTerminalEventFailsWithStatusAndStderr) {
    std::mutex mutex;
    std::string handed;
    auto start = stubClient({{"STUB_LINES", envelope(0, R"({"operation":"analysis","type":"started"})")},
                             {"STUB_STDERR", "boom\n"},
                             {"STUB_EXIT", "3"}},
                            [&](std::string_view chunk) {
                                std::lock_guard guard(mutex);
                                handed += chunk;
                            })
                     .startAnalysis("/r", "req-5");
    ASSERT_TRUE(start);
    const auto events = drain(*start.job);
    ASSERT_EQ(events.size(), 2u);
    // The message carries the exit status and the stderr text without its final line break, while
    // the callback below receives the bytes unchanged.
    EXPECT_EQ(events[1], NativeWorkerEvent(ev::Failed{NativeWorkerFailure{
                             "worker_exited", "Native scanner worker exited with status 3. stderr: boom", true}}));
    std::lock_guard guard(mutex);
    EXPECT_EQ(handed, "boom\n");

    // Status 0 is still a failure when no terminal event came before the exit. With nothing on
    // stderr, the message leaves out the "stderr:" part.
    auto silent = stubClient({{"STUB_LINES", envelope(0, R"({"operation":"analysis","type":"started"})")}})
                      .startAnalysis("/r", "req-6");
    ASSERT_TRUE(silent);
    const auto quiet = drain(*silent.job);
    ASSERT_EQ(quiet.size(), 2u);
    EXPECT_EQ(std::get<ev::Failed>(quiet[1]).failure,
              (NativeWorkerFailure{"worker_exited", "Native scanner worker exited with status 0.", true}));
}

TEST(NativeWorkerJobTest, LastLineWithoutNewlineIsStillHandled) {
    std::string lines = envelope(0, R"({"type":"completed","partial":true})");
    // Removes the final line break, so the end of the output is what completes the line.
    lines.pop_back();
    auto start = stubClient({{"STUB_LINES", lines}}).startAnalysis("/r", "req-7");
    ASSERT_TRUE(start);
    EXPECT_EQ(drain(*start.job), std::vector<NativeWorkerEvent>{ev::Completed{true}});
}

TEST(NativeWorkerJobTest, AfterTheTerminalEventEventsAreDroppedButIndexRowsStillReachTheSink) {
    sorvi::testing::TempDir dir;
    const std::string recordFile = dir / "input";
    std::atomic<int> sunk{0};
    auto start =
        stubClient({{"STUB_LINES", envelope(0, R"({"type":"completed"})") +
                                       envelope(1, R"({"operation":"x","type":"started"})") +
                                       envelope(2, R"({"records":[)" + kRecordJson + R"(],"type":"analysis_index"})")},
                    {"STUB_RECORD", recordFile}})
            .startAnalysis("/r", "req-8", {}, std::nullopt,
                           [&](std::vector<AnalysisIndexRecord> records) { sunk += static_cast<int>(records.size()); });
    ASSERT_TRUE(start);
    EXPECT_EQ(drain(*start.job), std::vector<NativeWorkerEvent>{ev::Completed{false}});
    // The rows follow the terminal event, so drain may return before they are handled; only the
    // closed job makes the count final.
    ASSERT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
    EXPECT_EQ(sunk.load(), 1);
    start.job->cancel();
    EXPECT_EQ(readLines(recordFile).size(), 1u);  // the request only: no cancel line
}

TEST(NativeWorkerJobTest, CancelWritesOneCancelLineAndTheWorkersCancelledEventEndsTheStream) {
    sorvi::testing::TempDir dir;
    const std::string recordFile = dir / "input";
    auto start = stubClient({{"STUB_LINES", envelope(0, R"({"operation":"analysis","type":"started"})")},
                             {"STUB_WAIT", "cancel"},
                             {"STUB_ON_CANCEL", envelope(1, R"({"type":"cancelled"})")},
                             {"STUB_RECORD", recordFile}})
                     .startAnalysis("/r", "req-9");
    ASSERT_TRUE(start);
    // Taking the Started event first shows that the worker is running and leaves just the
    // cancelled event for the drain below.
    auto first = start.job->events().next(milliseconds(5000));
    ASSERT_TRUE(first);
    start.job->cancel();
    // The repeated call must add nothing: the recorded input stays at two lines, the request and
    // one cancel.
    start.job->cancel();
    EXPECT_EQ(drain(*start.job), std::vector<NativeWorkerEvent>{ev::Cancelled{}});
    ASSERT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
    EXPECT_EQ(readLines(recordFile).size(), 2u);
}

TEST(NativeWorkerJobTest, TokenCancelledBeforeStartSendsTheCancelLineRightAway) {
    auto token = std::make_shared<scan::ScanCancellationToken>();
    token->cancel();
    sorvi::testing::TempDir dir;
    const std::string recordFile = dir / "input";
    // No STUB_LINES here, so the cancelled event is the worker's first and carries sequence 0.
    auto start = stubClient({{"STUB_WAIT", "cancel"},
                             {"STUB_ON_CANCEL", envelope(0, R"({"type":"cancelled"})")},
                             {"STUB_RECORD", recordFile}})
                     .startAnalysis("/r", "req-10", cancellationProbe(token));
    ASSERT_TRUE(start);
    EXPECT_EQ(drain(*start.job), std::vector<NativeWorkerEvent>{ev::Cancelled{}});
    ASSERT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
    const auto input = readLines(recordFile);
    // The request is still sent although the token was cancelled beforehand, and the cancel line
    // follows it as the second line.
    ASSERT_EQ(input.size(), 2u);
    EXPECT_NE(input[1].find(R"("control":"cancel")"), std::string::npos);
}

TEST(NativeWorkerJobTest, AbandoningTheStreamCancelsTheWorker) {
    auto start = stubClient({{"STUB_WAIT", "cancel"}, {"STUB_ON_CANCEL", envelope(0, R"({"type":"cancelled"})")}})
                     .startAnalysis("/r", "req-11");
    ASSERT_TRUE(start);
    // Nobody calls cancel() here. The stub ends only after a cancel line, so the Cancelled event
    // proves that abandoning the stream sent one, and that the terminal event can still be read
    // afterwards.
    start.job->events().abandon();
    EXPECT_EQ(drain(*start.job), std::vector<NativeWorkerEvent>{ev::Cancelled{}});
}

TEST(NativeWorkerJobTest, WorkerIgnoringCancelAndSigtermIsKilledAfterTheEscalation) {
    auto start = stubClient({{"STUB_LINES", envelope(0, R"({"operation":"analysis","type":"started"})")},
                             {"STUB_WAIT", "stubborn"}})
                     .startAnalysis("/r", "req-12");
    ASSERT_TRUE(start);
    // Waits for the first event so that the time measured below starts with a worker that is
    // already running.
    ASSERT_TRUE(start.job->events().next(milliseconds(5000)));
    const auto cancelledAt = std::chrono::steady_clock::now();
    start.job->cancel();
    const auto events = drain(*start.job);
    const auto elapsed = std::chrono::steady_clock::now() - cancelledAt;
    ASSERT_EQ(events.size(), 1u);
    // Status 9 is the number of SIGKILL: a worker ended by a signal is reported with the signal's
    // number in place of an exit code.
    EXPECT_EQ(std::get<ev::Failed>(events[0]).failure,
              (NativeWorkerFailure{"worker_exited", "Native scanner worker exited with status 9.", true}));
    // SIGTERM after the 0.75 s grace is ignored; SIGKILL follows 0.2 s later.
    EXPECT_GE(elapsed, milliseconds(900));
    EXPECT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
    EXPECT_FALSE(start.job->isRunning());
}

TEST(NativeWorkerJobTest, ChildGetsExactlyTheGivenEnvironment) {
    sorvi::testing::TempDir dir;
    const std::string envFile = dir / "env";
    auto start = stubClient({{"STUB_ENV_OUT", envFile}}).startAnalysis("/r", "req-13");
    ASSERT_TRUE(start);
    (void)drain(*start.job);
    // One entry only: had the child inherited the parent's environment, variables such as PATH
    // would be listed too.
    EXPECT_EQ(readLines(envFile), std::vector<std::string>{"STUB_ENV_OUT=" + envFile});
}

TEST(NativeWorkerJobTest, MissingExecutableIsARetryableLaunchFailure) {
    NativeWorkerClient client{"/nonexistent/sorvi-scanner-worker", {}, NativeWorkerClient::kDefaultCancellationGrace, {}};
    auto start = client.startAnalysis("/r", "req-14");
    ASSERT_FALSE(start);
    ASSERT_TRUE(start.failure);
    EXPECT_EQ(start.failure->code, "worker_launch_failed");
    EXPECT_TRUE(start.failure->retryable);
    EXPECT_EQ(start.failure->message.rfind("Could not launch native scanner worker: ", 0), 0u);
}

// A start has three outcomes: a job, a launch failure, or a request error. The byte 0xFF is never
// valid UTF-8, so the path cannot be written as JSON and the third outcome applies before any
// process exists.
TEST(NativeWorkerJobTest, RequestThatCannotBeEncodedStartsNothingAndIsNotALaunchFailure) {
    sorvi::testing::TempDir dir;
    const std::string recordFile = dir / "input";
    auto start = stubClient({{"STUB_RECORD", recordFile}}).startAnalysis("/r/\xFF", "req-15");
    ASSERT_FALSE(start);
    EXPECT_FALSE(start.failure.has_value());
    EXPECT_TRUE(start.requestError.has_value());
    EXPECT_TRUE(readLines(recordFile).empty());  // no worker ever read a request
}

// The open descriptor count once it has stopped changing. A worker that an earlier test in this
// process let go (an abandoned stream) keeps its pipes until it has answered the cancel line and
// ended, so the count taken at once may still include them.
int settledDescriptorCount() {
    int count = openDescriptorCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ten equal readings in a row, 20 ms apart, count as settled, so the shortest wait is about
    // 200 ms. Any change starts the run again: 9, 9, 8 leaves it at 0. After 60 seconds the latest
    // count is returned even if it is still moving.
    for (int unchanged = 0; unchanged < 10 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(milliseconds(20));
        const int now = openDescriptorCount();
        unchanged = now == count ? unchanged + 1 : 0;
        count = now;
    }
    return count;
}

TEST(NativeWorkerJobTest, CancelStormLeavesNoZombieAndNoDescriptor) {
    // Taken before this test starts a worker, and settled, so that pipes of earlier workers
    // closing later do not distort the comparison at the end.
    const int descriptorsBefore = settledDescriptorCount();
    const auto client = stubClient({{"STUB_WAIT", "cancel"}, {"STUB_ON_CANCEL", envelope(0, R"({"type":"cancelled"})")}});
    for (int i = 0; i < 100; ++i) {
        auto start = client.startAnalysis("/r", "storm-" + std::to_string(i));
        ASSERT_TRUE(start);
        // Cancels straight after the start, without waiting for an event, so the request, the
        // worker's startup and the cancel overlap closely.
        start.job->cancel();
        const auto events = drain(*start.job);
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(isTerminal(events.back()));
        // Each job is closed before the next starts, so the counts below show what finished jobs
        // leave behind, not workers still running.
        ASSERT_TRUE(start.job->waitUntilClosed(milliseconds(30000)));
    }
    // A zombie is a child that has ended but was never waited for, so zero means that every worker
    // was reaped.
    EXPECT_EQ(zombieChildren(), 0);
    EXPECT_EQ(settledDescriptorCount(), descriptorsBefore);
}

}  // namespace
}  // namespace sorvi::workerclient
