/*
 * Drives a job engine through faked operations and checks the events each job delivers, their
 * order, the limit on concurrent jobs, cancellation and exit codes. The tests take a set of
 * dependencies, replace the one operation under test with a lambda that fills or holds back a
 * signal stream or returns a finished result, then start a job and drain its events. The second
 * half does the same for jobs run on the caller's thread, where a sink collects the events. State
 * that a fake captures by reference is declared before the engine, so that it is destroyed after
 * it.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/tests/EngineTestSupport.h"

namespace sorvi::engine {
namespace {

using namespace std::chrono_literals;
using testsupport::drain;
using testsupport::kindsOf;
using testsupport::strictDependencies;
using Names = std::vector<std::string>;

// An app scan whose producer the test releases: it yields progress, waits, then completes.
struct GatedScan {
    // Made up front and shared between the fake scan and the test, so the test can finish it later
    // or leave it open to imitate work that ignores its cancel.
    std::shared_ptr<EngineSignalStream> stream = std::make_shared<EngineSignalStream>();
    // Null until the engine calls the fake scan, which stores its token here. Tests spin on it to
    // learn that the scan has begun, since start can return before that.
    CancellationPointer token;
};

// Asks for the automatic backend, so the engine has to choose one. For this scan the started event
// names Swift, as the test on numbering checks.
SorviCommand smartScan() { return ScanRequest{ScanKind::smartClean(), ScannerBackend::Automatic}; }

// The limit is two, so the third start has to fail on its own, without a job or an event stream.
// Counting calls to makeJobID shows that the limit is checked before an identifier is made.
TEST(SorviEngineTest, RefusesAThirdJobAsBusyWithoutMakingAnIdentifierAndAdmitsOneAfterAnEnd) {
    auto dependencies = strictDependencies();
    std::atomic<int> idsMade{0};
    // The original function is kept in its own variable because the replacement calls it. Calling
    // dependencies.makeJobID from inside the lambda would call the lambda itself without end.
    auto makeID = dependencies.makeJobID;
    dependencies.makeJobID = [&] { ++idsMade; return makeID(); };
    std::vector<std::shared_ptr<EngineSignalStream>> streams;
    // Guards the list of streams, because the fake scan appends to it while the test's own thread
    // looks at it.
    std::mutex lock;
    dependencies.appScan = [&](const ScanKind&, const CancellationPointer&) {
        auto stream = std::make_shared<EngineSignalStream>();
        const std::lock_guard guard(lock);
        streams.push_back(stream);
        return stream;
    };
    SorviEngine engine(SorviEngineConfiguration(2, 2.0), dependencies);
    auto first = engine.start(smartScan(), RequestID("a"));
    auto second = engine.start(smartScan(), RequestID("b"));
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());

    auto third = engine.start(smartScan(), RequestID("c"));
    ASSERT_FALSE(third.ok());
    // Busy is marked retryable, since the same request can succeed once a job has ended.
    EXPECT_EQ(std::get<SorviError>(third.error()),
              SorviError(SorviErrorCode::Busy, "The maximum number of concurrent jobs is already running.", true,
                         std::nullopt));
    EXPECT_EQ(idsMade.load(), 2);
    EXPECT_EQ(exitCodeFor(std::get<SorviError>(third.error())), SorviExitCode::InternalError);

    // End one of the two jobs; its slot frees once its terminal event was delivered.
    for (;;) {
        // The lock is taken anew on each pass. Holding it across the whole wait would keep the
        // fake scan from adding the second stream, and the loop would not end.
        const std::lock_guard guard(lock);
        if (streams.size() == 2) break;
    }
    {
        const std::lock_guard guard(lock);
        // The completion alone does not end the producer. The stream is finished as well, so that
        // the work counts as over and its slot can be given away.
        streams.front()->yield(signal::Completed{{false}});
        streams.front()->finish();
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;  // a limit for a broken run, not a wait
    while (engine.activeJobCount() != 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // The loop above leaves either on the right count or at its deadline. This check tells the two
    // apart.
    EXPECT_EQ(engine.activeJobCount(), 1u);
    // The returned job is a temporary that is dropped at the end of the statement, so only its
    // admission is tested here.
    EXPECT_TRUE(engine.start(smartScan(), RequestID("d")).ok());
}

// Five signals and a failing finish go in, five events come out: accepted and started come from
// the engine as 0 and 1, then progress, warning and completed as 2, 3 and 4. The first completion
// is final, so neither the later progress nor the failure "late" changes the outcome.
TEST(SorviEngineTest, NumbersAndStampsEveryEventAndEndsTheStreamAfterTheTerminalOne) {
    auto dependencies = strictDependencies();
    dependencies.appScan = [](const ScanKind&, const CancellationPointer&) {
        auto stream = std::make_shared<EngineSignalStream>();
        // The stream is filled and finished before the engine gets it, so the signals must be kept
        // until they are read.
        stream->yield(signal::Progress{scan::ScanProgress(1, 2, 3, 4, false, false)});
        stream->yield(signal::Warning{{"w", "careful"}});
        stream->yield(signal::Completed{{true}});
        // Signals after completion are drained but produce nothing.
        stream->yield(signal::Progress{scan::ScanProgress(9, 9, 9, 9, false, false)});
        stream->finish(UnknownFailure{"late"});
        return stream;
    };
    SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
    // The leading space and the slash show that a request identifier is passed through as given,
    // neither trimmed nor escaped.
    auto job = engine.start(smartScan(), RequestID(" spaced/id"));
    ASSERT_TRUE(job.ok());
    const auto events = drain(job.value());
    EXPECT_EQ(kindsOf(events), (Names{"accepted", "started", "progress", "warning", "completed"}));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].sequence, i);
        EXPECT_EQ(events[i].jobID, job.value().id());
        EXPECT_EQ(events[i].requestID, RequestID(" spaced/id"));
        // One exact time for every event is possible because the test dependencies supply a fixed
        // clock. The odd 123 milliseconds would expose a stamp that was cut to whole seconds.
        EXPECT_EQ(events[i].timestamp, EngineTime(1'700'000'000'123ms));
    }
    EXPECT_EQ(std::get<event::Started>(events[1].kind).backend, ScannerBackend::Swift);
    EXPECT_TRUE(job.value().events().isFinished());
    // Read without polling: once the job is drained to its end, it must no longer be counted as
    // active.
    EXPECT_EQ(engine.activeJobCount(), 0u);
    // The completion was sent with true, which marks a partial run. For a scan that gives
    // IncompleteScan, while a partial cleanup gives PartialExecution.
    EXPECT_EQ(exitCodeForOutcome(smartScan(), events.back().kind), SorviExitCode::IncompleteScan);
}

// The grace is 0.3 seconds and the producer never finishes, so the engine itself has to end the
// job when the grace runs out. The bounds allow for timers: at least 250 ms shows that the grace
// was waited for, and under 3 s that the wait ended because of it.
TEST(SorviEngineTest, CancelSetsTheTokenAtOnceAndEndsAJobWhoseProducerIgnoresItWithinTheGrace) {
    auto dependencies = strictDependencies();
    auto held = std::make_shared<GatedScan>();
    dependencies.appScan = [held](const ScanKind&, const CancellationPointer& token) {
        held->token = token;
        held->stream->yield(signal::Progress{scan::ScanProgress(1, 1, 0, 0, false, false)});
        return held->stream;  // never finished: the producer does not look at the token
    };
    SorviEngine engine(SorviEngineConfiguration(2, 0.3), dependencies);
    auto job = engine.start(smartScan(), RequestID("r"));
    ASSERT_TRUE(job.ok());
    while (!held->token) std::this_thread::yield();
    ASSERT_TRUE(job.value().events().next(5s));  // accepted
    // Taken before the cancel, so the measured time cannot come out shorter than the grace because
    // of a late start of the clock.
    const auto cancelledAt = std::chrono::steady_clock::now();
    engine.cancel(job.value().id());
    // Checked right after cancel returns, with no wait: the token must be set inside the call, not
    // later by a job thread.
    EXPECT_TRUE(held->token->isCancelled());
    const auto events = drain(job.value());
    const auto took = std::chrono::steady_clock::now() - cancelledAt;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(kindsOf({events.back()}), Names{"cancelled"});
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(exitCodeForOutcome(smartScan(), events.back().kind), SorviExitCode::Cancelled);
    // An ended job ignores a second cancel, and an unknown identifier is ignored too.
    engine.cancel(job.value().id());
    // An identifier that no job of this test has. The call must return quietly and leave the count
    // alone.
    engine.cancel(JobID(JobID::Bytes{0xff}));
    // The count is zero although the producer's stream is still open. It covers jobs that have not
    // ended, while admission also counts work left behind, as the next test shows. So a zero here
    // does not promise that a new job will be admitted.
    EXPECT_EQ(engine.activeJobCount(), 0u);
}

// A cancelled job whose producer goes on (a walk that does not watch the token) still takes a
// slot: three walks never run under a limit of two.
TEST(SorviEngineTest, ACancelledJobKeepsItsSlotUntilItsWorkHasEnded) {
    auto dependencies = strictDependencies();
    std::vector<std::shared_ptr<EngineSignalStream>> streams;
    std::mutex lock;
    dependencies.appScan = [&](const ScanKind&, const CancellationPointer&) {
        auto stream = std::make_shared<EngineSignalStream>();
        const std::lock_guard guard(lock);
        streams.push_back(stream);
        return stream;
    };
    const auto startedWalks = [&] {
        const std::lock_guard guard(lock);
        return streams.size();
    };
    // A short grace of 0.05 seconds makes the first job end as cancelled quickly while its walk
    // stays open.
    SorviEngine engine(SorviEngineConfiguration(2, 0.05), dependencies);
    auto first = engine.start(smartScan(), RequestID("a"));
    ASSERT_TRUE(first.ok());
    while (startedWalks() < 1) std::this_thread::yield();
    engine.cancel(first.value().id());
    EXPECT_EQ(kindsOf({drain(first.value()).back()}), Names{"cancelled"});

    // The first walk still runs: one more job fits, a third does not.
    auto second = engine.start(smartScan(), RequestID("b"));
    ASSERT_TRUE(second.ok());
    // The walk left over from "a" and the running job "b" make two, which is the limit, so "c" is
    // refused even though only one job is still delivering events.
    auto third = engine.start(smartScan(), RequestID("c"));
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(std::get<SorviError>(third.error()).code(), SorviErrorCode::Busy);

    // Once the cancelled walk has ended, its slot is free again.
    while (startedWalks() < 2) std::this_thread::yield();
    {
        const std::lock_guard guard(lock);
        // The front stream belongs to the first job, because the test waited for that walk to
        // begin before it started the second.
        streams.front()->finish();
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;  // a limit for a broken run, not a wait
    // An optional, so that each attempt can replace the refused result of the one before. The test
    // polls by starting a job, because activeJobCount no longer includes the cancelled one and
    // could not show when the slot is freed.
    std::optional<OperationResult<SorviJob>> fourth;
    while (std::chrono::steady_clock::now() < deadline) {
        fourth.emplace(engine.start(smartScan(), RequestID("d")));
        if (fourth->ok()) break;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(fourth && fourth->ok());
}

// After a cancel the two kinds of signal are treated differently: the progress sent then is
// dropped, but the items are delivered ahead of the terminal event. Results already found are
// therefore not lost to the caller.
TEST(SorviEngineTest, ItemsFoundBeforeACancelStillArriveBeforeTheCancelledEvent) {
    auto dependencies = strictDependencies();
    auto held = std::make_shared<GatedScan>();
    std::atomic<bool> release{false};
    dependencies.appScan = [held, &release](const ScanKind&, const CancellationPointer& token) {
        held->token = token;
        // The thread is detached and writes to the local flag release, so the test must not return
        // before that flag is set. The flag is the last thing it touches in the test's frame; the
        // stream and the token are held by shared pointers of its own.
        std::thread([held, token, &release] {
            while (!token->isCancelled()) std::this_thread::sleep_for(1ms);
            held->stream->yield(signal::Progress{scan::ScanProgress(5, 5, 0, 0, false, true)});
            held->stream->yield(signal::Items{EngineResult(ScanItemResults{})});
            held->stream->finish(CancellationError{});
            release = true;
        }).detach();
        return held->stream;
    };
    // The 30 second grace is far longer than the producer needs, so the job ends because its
    // stream finishes and the items are not cut off by the grace.
    SorviEngine engine(SorviEngineConfiguration(2, 30.0), dependencies);
    auto job = engine.start(smartScan(), RequestID("r"));
    ASSERT_TRUE(job.ok());
    while (!held->token) std::this_thread::yield();
    engine.cancel(job.value().id());
    const auto events = drain(job.value());
    EXPECT_EQ(kindsOf(events), (Names{"accepted", "started", "items", "cancelled"}));
    while (!release) std::this_thread::yield();
}

// The job handle owns the job's life: when it goes out of scope, the job is cancelled as if by
// cancel. A caller that wants the job to go on must therefore keep the handle.
TEST(SorviEngineTest, AConsumerThatDropsItsJobCancelsIt) {
    auto dependencies = strictDependencies();
    auto held = std::make_shared<GatedScan>();
    dependencies.appScan = [held](const ScanKind&, const CancellationPointer& token) {
        held->token = token;
        return held->stream;
    };
    // With a grace of zero the engine gives up on the producer at once, so the count can fall to
    // zero although the stream is never finished.
    SorviEngine engine(SorviEngineConfiguration(1, 0.0), dependencies);
    {
        auto job = engine.start(smartScan(), RequestID("r"));
        ASSERT_TRUE(job.ok());
        while (!held->token) std::this_thread::yield();
    }
    // The token is already set when the scope closes, so the cancel is made by the destruction
    // itself and not by a later look at the job.
    EXPECT_TRUE(held->token->isCancelled());
    const auto deadline = std::chrono::steady_clock::now() + 60s;  // a limit for a broken run, not a wait
    while (engine.activeJobCount() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(engine.activeJobCount(), 0u);
}

// A refusal comes after accepted and before started, so the scan is not run. The job reports the
// requirement first and then fails with the requirement's own message, as a retryable error, since
// access can be granted later.
TEST(SorviEngineTest, RefusedAuthorizationFailsWithoutStarting) {
    auto dependencies = strictDependencies();
    std::optional<ScanRequest> asked;
    dependencies.authorize = [&asked](const ScanRequest& request) {
        asked = request;
        return EngineAuthorizationDecision{AuthorizationRequirement{"folder_access_required", "No.", std::nullopt}};
    };
    SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
    // The path is untidy on purpose. Trimming gives "/tmp/a/../b/", the ".." removes "a", and
    // dropping the last slash leaves "/tmp/b", the value expected at the end.
    const SorviCommand command = ScanRequest{ScanKind::duplicateFiles("  /tmp/a/../b/ \n"), ScannerBackend::Swift};
    auto job = engine.start(command, RequestID("r"));
    ASSERT_TRUE(job.ok());
    const auto events = drain(job.value());
    EXPECT_EQ(kindsOf(events), (Names{"accepted", "authorization_required", "failed"}));
    EXPECT_EQ(std::get<event::Failed>(events.back().kind).error,
              SorviError(SorviErrorCode::AuthorizationRequired, "No.", true, std::nullopt));
    EXPECT_EQ(exitCodeForOutcome(command, events.back().kind), SorviExitCode::AuthorizationRequired);
    // The folder is checked in its one standard form, the form the scan would use.
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->kind, ScanKind::duplicateFiles("/tmp/b"));
}

// With a worker available, automatic is announced as NativeWorker in the started event, while the
// operation itself is still handed Automatic. The path is put in standard form on the way:
// "/srv//data/./x" loses the doubled slash and the "." and arrives as "/srv/data/x".
TEST(SorviEngineTest, AnalysisRunsWithTheBackendItAnnouncesAndTheAuthorizedPath) {
    auto dependencies = strictDependencies();
    dependencies.workerAvailable = [] { return true; };
    std::optional<std::pair<std::string, ScannerBackend>> called;
    dependencies.analysis = [&called](const std::string& path, ScannerBackend backend, const CancellationPointer&) {
        called.emplace(path, backend);
        auto stream = std::make_shared<EngineSignalStream>();
        stream->yield(signal::Completed{{false}});
        stream->finish();
        return stream;
    };
    SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
    auto job = engine.start(ScanRequest{ScanKind::analysis("/srv//data/./x"), ScannerBackend::Automatic}, RequestID("r"));
    ASSERT_TRUE(job.ok());
    const auto events = drain(job.value());
    EXPECT_EQ(kindsOf(events), (Names{"accepted", "started", "completed"}));
    EXPECT_EQ(std::get<event::Started>(events[1].kind).backend, ScannerBackend::NativeWorker);
    ASSERT_TRUE(called);
    // The operation still gets `automatic`: a worker that cannot be launched falls back in process.
    EXPECT_EQ(*called, std::make_pair(std::string("/srv/data/x"), ScannerBackend::Automatic));
    // Cleared so that the second run cannot pass on the values recorded by the first.
    called.reset();
    auto forced = engine.start(ScanRequest{ScanKind::analysis("/srv/data"), ScannerBackend::NativeWorker}, RequestID("r"));
    ASSERT_TRUE(forced.ok());
    (void)drain(forced.value());
    ASSERT_TRUE(called);
    // A backend that was asked for by name reaches the operation unchanged, so the operation can
    // tell a forced worker from one chosen automatically.
    EXPECT_EQ(called->second, ScannerBackend::NativeWorker);
}

// A finish without an error is not enough for success; a completion signal must come before it.
// Items already delivered are not taken back, so a consumer may hold results of a job that then
// fails.
TEST(SorviEngineTest, AStreamThatEndsWithoutCompletionIsAProtocolViolation) {
    auto dependencies = strictDependencies();
    dependencies.appScan = [](const ScanKind&, const CancellationPointer&) {
        auto stream = std::make_shared<EngineSignalStream>();
        stream->yield(signal::Items{EngineResult(ScanItemResults{})});
        stream->finish();
        return stream;
    };
    SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
    auto job = engine.start(ScanRequest{ScanKind::installers(), ScannerBackend::NativeWorker}, RequestID("r"));
    ASSERT_TRUE(job.ok());
    const auto events = drain(job.value());
    EXPECT_EQ(kindsOf(events), (Names{"accepted", "started", "items", "failed"}));
    EXPECT_EQ(std::get<event::Failed>(events.back().kind).error,
              SorviError(SorviErrorCode::ProtocolViolation, "Scan backend ended without completion.", true,
                         std::nullopt));
}

// Status returns one finished output instead of a stream, and the engine turns it into events:
// each warning, then the result as items, then completed. The request names NativeWorker, yet
// Swift is both announced and passed on, because status does not follow the requested backend.
TEST(SorviEngineTest, StatusReportsSwiftAndItsWarningsBeforeItsResult) {
    auto dependencies = strictDependencies();
    std::optional<ScannerBackend> passed;
    dependencies.status = [&passed](ScannerBackend backend, const CancellationPointer&)
        -> OperationResult<EngineOperationOutput> {
        passed = backend;
        return EngineOperationOutput{EngineResult(SystemStatusResult{}), {{"slow", "took long"}}, false};
    };
    SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
    const SorviCommand command = ScanRequest{ScanKind::systemStatus(), ScannerBackend::NativeWorker};
    auto job = engine.start(command, RequestID("r"));
    ASSERT_TRUE(job.ok());
    const auto events = drain(job.value());
    EXPECT_EQ(kindsOf(events), (Names{"accepted", "started", "warning", "items", "completed"}));
    EXPECT_EQ(std::get<event::Started>(events[1].kind).backend, ScannerBackend::Swift);
    EXPECT_EQ(passed, ScannerBackend::Swift);
    EXPECT_EQ(exitCodeForOutcome(command, events.back().kind), SorviExitCode::Success);
}

TEST(SorviEngineTest, VersionAndCapabilitiesAnswerAtOnce) {
    // Both values are out of range and are corrected to one job and no grace. The later checks,
    // including the limit reported in the capabilities, rely on the corrected values.
    SorviEngine engine(SorviEngineConfiguration(0, -5), strictDependencies());
    EXPECT_EQ(engine.configuration().maxConcurrentJobs(), 1);
    EXPECT_EQ(engine.configuration().cancelGrace(), 0.0);
    const auto capabilities = engine.capabilities();
    EXPECT_EQ(capabilities.schemaVersions(), std::vector<std::string>{"1.0"});
    EXPECT_EQ(capabilities.commands(),
              (std::vector<std::string>{"capabilities", "version", "scan.status", "scan.analysis", "scan.smart",
                                        "scan.category", "scan.duplicates", "scan.projects", "scan.installers",
                                        "scan.uninstall", "scan.icloud", "cleanup.prepare", "cleanup.show",
                                        "cleanup.apply"}));
    EXPECT_EQ(capabilities.scannerBackends(),
              (std::vector<ScannerBackend>{ScannerBackend::Automatic, ScannerBackend::Swift, ScannerBackend::NativeWorker}));
    EXPECT_EQ(capabilities.maxConcurrentJobs(), 1);
    EXPECT_TRUE(capabilities.destructiveCommandsEnabled());

    auto version = engine.start(VersionCommand{}, RequestID("v"));
    ASSERT_TRUE(version.ok());
    auto events = drain(version.value());
    EXPECT_EQ(kindsOf(events), (Names{"accepted", "started", "items", "completed"}));
    // The number comes from the test dependencies. The result is the third event, index 2, after
    // accepted and started.
    EXPECT_EQ(std::get<event::Items>(events[2].kind).result, EngineResult(SorviVersionInfo{"1.2.3", std::nullopt}));

    // The limit is one, so this start also shows that the drained version job has given its slot
    // back.
    auto caps = engine.start(CapabilitiesCommand{}, RequestID("c"));
    ASSERT_TRUE(caps.ok());
    events = drain(caps.value());
    // The command must give the same answer as the direct call above, so a client sees one set of
    // capabilities whichever way it asks.
    EXPECT_EQ(std::get<event::Items>(events[2].kind).result, EngineResult(capabilities));
}

// Counts below one become one, and a negative grace becomes zero. NaN needs care, since it
// compares false with both limits and a plain comparison could let it through; it must become
// zero. Infinity and 1e300 are both cut to the maximum, which keeps the grace finite, while 7 and
// 2.5 pass unchanged.
TEST(SorviEngineTest, ConfigurationClampsGraceAndCount) {
    struct Case {
        std::int64_t count;
        double grace;
        std::int64_t expectedCount;
        double expectedGrace;
    };
    const double huge = SorviEngineConfiguration::kMaximumCancelGraceSeconds;
    for (const auto& c : std::vector<Case>{{0, -5, 1, 0},
                                           {-3, std::nan(""), 1, 0},
                                           {7, 2.5, 7, 2.5},
                                           {2, std::numeric_limits<double>::infinity(), 2, huge},
                                           {2, 1e300, 2, huge}}) {
        const SorviEngineConfiguration configuration(c.count, c.grace);
        EXPECT_EQ(configuration.maxConcurrentJobs(), c.expectedCount);
        EXPECT_EQ(configuration.cancelGrace(), c.expectedGrace) << c.grace;
    }
    // A job cancelled under an infinite grace still ends by its token.
    auto dependencies = strictDependencies();
    dependencies.appScan = [](const ScanKind&, const CancellationPointer& token) {
        auto stream = std::make_shared<EngineSignalStream>();
        // Stream and token are captured by value, because the detached thread can outlive the call
        // that created it.
        std::thread([stream, token] {
            while (!token->isCancelled()) std::this_thread::sleep_for(1ms);
            stream->finish(CancellationError{});
        }).detach();
        return stream;
    };
    SorviEngine engine(SorviEngineConfiguration(1, std::numeric_limits<double>::infinity()), dependencies);
    // No wait for the scan comes before the cancel, so the cancel may arrive before the producer
    // has begun. The last event must be cancelled either way.
    auto job = engine.start(smartScan(), RequestID("r"));
    ASSERT_TRUE(job.ok());
    engine.cancel(job.value().id());
    EXPECT_EQ(kindsOf({drain(job.value()).back()}), Names{"cancelled"});
}

// The plan identifier is arbitrary: the fake apply operations in these tests ignore the request
// and return a prepared receipt or failure.
SorviCommand applyCommand() {
    return CleanupApplyRequest{cleanup::CleanupPlanID("00000000-0000-4000-8000-000000000000")};
}

// Numbers the items from zero in the order given, so {Succeeded, Failed} gives "item-0" as
// succeeded and "item-1" as failed. Tests can then tell from an identifier which receipt an event
// carries.
cleanup::CleanupPlanExecutionReceipt receiptWith(std::vector<cleanup::CleanupItemResult> results) {
    cleanup::CleanupPlanExecutionReceipt receipt;
    int n = 0;
    for (const auto result : results) {
        receipt.itemReceipts.push_back({scan::ScanItemID("item-" + std::to_string(n++)), result, std::nullopt});
    }
    return receipt;
}

// The operation returns one receipt, and the engine reports each of its items before the receipt
// as a whole. The receipt is given no flag for a partial run, so the engine works it out: one
// failed or skipped item among the two is enough, and the exit code then differs from success.
TEST(SorviEngineTest, CleanupApplyReportsEachItemAndAPartialRunNeverExitsAsSuccess) {
    struct Case {
        std::vector<cleanup::CleanupItemResult> results;
        bool partial;
        SorviExitCode exit;
    };
    using R = cleanup::CleanupItemResult;
    for (const auto& c : std::vector<Case>{{{R::Succeeded, R::Succeeded}, false, SorviExitCode::Success},
                                           {{R::Succeeded, R::Failed}, true, SorviExitCode::PartialExecution},
                                           {{R::Skipped, R::Succeeded}, true, SorviExitCode::PartialExecution}}) {
        auto dependencies = strictDependencies();
        dependencies.cleanupApply = [&c](const CleanupApplyRequest&) -> OperationResult<cleanup::CleanupPlanExecutionReceipt> {
            return receiptWith(c.results);
        };
        SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
        auto job = engine.start(applyCommand(), RequestID("r"));
        ASSERT_TRUE(job.ok());
        const auto events = drain(job.value());
        EXPECT_EQ(kindsOf(events), (Names{"accepted", "started", "item_applied", "item_applied", "items", "completed"}));
        // Index 3 is the second item event, after accepted, started and the event for "item-0", so
        // this checks that the receipts keep their order.
        EXPECT_EQ(std::get<event::ItemApplied>(events[3].kind).receipt.itemID, scan::ScanItemID("item-1"));
        EXPECT_EQ(std::get<event::Completed>(events.back().kind).completion.isPartial, c.partial);
        EXPECT_EQ(exitCodeForOutcome(applyCommand(), events.back().kind), c.exit);
    }
}

// Each kind of failure must give one code, one retry flag and one exit code. Several codes can
// share an exit code: an expired and a tampered plan both exit as PlanConflict, but their error
// codes differ. An error that is already a SorviError keeps its own code and flag, so the crashed
// worker stays not retryable.
TEST(SorviEngineTest, OperationFailuresMapToOneErrorEach) {
    struct Case {
        EngineFailure failure;
        SorviErrorCode code;
        bool retryable;
        SorviExitCode exit;
    };
    using PE = cleanup::CleanupPlanError;
    const std::vector<Case> cases{
        {PE::expired(), SorviErrorCode::PlanExpired, false, SorviExitCode::PlanConflict},
        {PE::alreadyApplying(), SorviErrorCode::Busy, true, SorviExitCode::InternalError},
        {PE::tampered(), SorviErrorCode::IdentityConflict, false, SorviExitCode::PlanConflict},
        {PE::storage("Cleanup plan was not found."), SorviErrorCode::FileSystem, true, SorviExitCode::FileSystem},
        {PE::onProtectionList("/x"), SorviErrorCode::InvalidRequest, false, SorviExitCode::InvalidInput},
        {PE::approvalRequired(), SorviErrorCode::AuthorizationRequired, true, SorviExitCode::AuthorizationRequired},
        {UnknownFailure{"?"}, SorviErrorCode::InternalError, true, SorviExitCode::InternalError},
        {SorviError(SorviErrorCode::WorkerCrashed, "gone", false, "id-1"), SorviErrorCode::WorkerCrashed, false,
         SorviExitCode::InternalError},
    };
    for (const auto& c : cases) {
        auto dependencies = strictDependencies();
        dependencies.cleanupApply = [&c](const CleanupApplyRequest&) -> OperationResult<cleanup::CleanupPlanExecutionReceipt> {
            return c.failure;
        };
        SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
        auto job = engine.start(applyCommand(), RequestID("r"));
        ASSERT_TRUE(job.ok());
        const auto events = drain(job.value());
        // An assertion that stops the test here, because the next line reads the last event as a
        // failure.
        ASSERT_EQ(kindsOf(events), (Names{"accepted", "started", "failed"}));
        const auto& error = std::get<event::Failed>(events.back().kind).error;
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.retryable(), c.retryable);
        EXPECT_EQ(exitCodeForOutcome(applyCommand(), events.back().kind), c.exit);
        if (std::holds_alternative<UnknownFailure>(c.failure)) {
            // The text "?" carried by the unknown failure must not reach the client; a general
            // sentence takes its place.
            EXPECT_EQ(error.message(), "The operation could not be completed.");
        }
    }
}

// The grace is 600 seconds, so a destructor that waited for it would hang the test. The engine
// must instead end the job as cancelled, and the job's events must stay readable after the engine
// is gone.
TEST(SorviEngineTest, DestroyingTheEngineEndsRunningJobsAsCancelled) {
    auto dependencies = strictDependencies();
    auto held = std::make_shared<GatedScan>();
    dependencies.appScan = [held](const ScanKind&, const CancellationPointer& token) {
        held->token = token;
        return held->stream;
    };
    // Declared outside the engine's scope so that it outlives the engine. Inside, the handle would
    // be dropped first, and that alone would cancel the job and hide what the engine's destructor
    // does.
    std::optional<OperationResult<SorviJob>> job;
    {
        SorviEngine engine(SorviEngineConfiguration(1, 600.0), dependencies);
        job.emplace(engine.start(smartScan(), RequestID("r")));
        ASSERT_TRUE(job->ok());
        while (!held->token) std::this_thread::yield();
    }
    const auto events = drain(job->value(), 1s);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(kindsOf({events.back()}), Names{"cancelled"});
}

}  // namespace
}  // namespace sorvi::engine

namespace sorvi::engine {
namespace {

// A job run on its caller's thread: what each event saw when it arrived.
struct CallerRun {
    std::vector<EngineEvent> events;
    // Filled together with events, so threads[i] is the thread on which events[i] arrived.
    std::vector<std::thread::id> threads;
    // The returned function holds a pointer to this object, so the object must stay in place until
    // the run has ended.
    std::function<void(EngineEvent)> sink() {
        return [this](EngineEvent event) {
            threads.push_back(std::this_thread::get_id());
            events.push_back(std::move(event));
        };
    }
};

// On this path the fake does not return a stream; it is handed one and writes to it. Each yield
// calls the sink before it returns, so after the progress signal the caller has seen accepted,
// started and progress, which is the 3 recorded below.
TEST(SorviEngineRunTest, RunsTheJobAndItsScanOnTheCallersThreadHandingOverEachSignalAsItIsYielded) {
    auto dependencies = strictDependencies();
    std::vector<std::size_t> seenWhenYielding;
    CallerRun run;
    std::optional<std::thread::id> scanThread;
    dependencies.appScanHere = [&](const ScanKind& kind, const CancellationPointer&, const SignalStreamPointer& stream) {
        scanThread = std::this_thread::get_id();
        EXPECT_EQ(kind, ScanKind::smartClean());
        stream->yield(signal::Progress{scan::ScanProgress(1, 2, 3, 4, false, false)});
        // The progress reached the caller before the scan went on.
        seenWhenYielding.push_back(run.events.size());
        stream->yield(signal::Completed{{false}});
        stream->finish();
        stream->yield(signal::Progress{scan::ScanProgress(9, 9, 9, 9, false, false)});  // after the end: dropped
    };
    SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
    // Returns only when the job is over, and then gives its identifier. Code that needs the
    // identifier earlier has to take it from an event.
    const auto ran = engine.run(smartScan(), RequestID("here"), run.sink());
    ASSERT_TRUE(ran.ok());
    EXPECT_EQ(kindsOf(run.events), (Names{"accepted", "started", "progress", "completed"}));
    EXPECT_EQ(seenWhenYielding, (std::vector<std::size_t>{3}));
    // Together with the thread recorded for each event, this shows that the scan was not moved to
    // a thread of the engine.
    EXPECT_EQ(scanThread, std::this_thread::get_id());
    for (std::size_t i = 0; i < run.events.size(); ++i) {
        EXPECT_EQ(run.events[i].sequence, i);
        EXPECT_EQ(run.events[i].jobID, ran.value());
        EXPECT_EQ(run.threads[i], std::this_thread::get_id());
    }
    EXPECT_EQ(engine.activeJobCount(), 0u);

    // A scan that returns without ending its stream breaks the protocol.
    dependencies.appScanHere = [](const ScanKind&, const CancellationPointer&, const SignalStreamPointer&) {};
    SorviEngine careless(SorviEngineConfiguration(1, 2.0), dependencies);
    CallerRun broken;
    ASSERT_TRUE(careless.run(smartScan(), RequestID("careless"), broken.sink()).ok());
    ASSERT_EQ(kindsOf({broken.events.back()}), Names{"failed"});
    // The same code as for a started job whose stream ends without completion: returning from the
    // scan does not count as success.
    EXPECT_EQ(std::get<event::Failed>(broken.events.back().kind).error.code(), SorviErrorCode::ProtocolViolation);
}

// A run on the caller's thread takes a slot like a started job, so with a limit of one both start
// and run are refused meanwhile. The caller is busy inside run, so the cancel has to come from a
// second thread.
TEST(SorviEngineRunTest, SharesTheJobLimitWithStartedJobsAndIsCancelledFromAnotherThread) {
    auto dependencies = strictDependencies();
    std::atomic<bool> scanning{false};
    dependencies.appScanHere = [&](const ScanKind&, const CancellationPointer& token, const SignalStreamPointer& stream) {
        // Set from inside the scan, when accepted and started have already been delivered, so the
        // other thread finds the job's identifier in the first event.
        scanning = true;
        while (!token->isCancelled()) std::this_thread::sleep_for(1ms);
        stream->finish(CancellationError{});
    };
    SorviEngine engine(SorviEngineConfiguration(1, 2.0), dependencies);
    CallerRun run;
    std::thread canceller([&] {
        while (!scanning) std::this_thread::sleep_for(1ms);
        // The engine is full while the job runs on the caller's thread.
        const auto refused = engine.start(smartScan(), RequestID("second"));
        EXPECT_FALSE(refused.ok());
        CallerRun other;
        const auto alsoRefused = engine.run(smartScan(), RequestID("third"), other.sink());
        ASSERT_FALSE(alsoRefused.ok());
        EXPECT_EQ(std::get<SorviError>(alsoRefused.error()).code(), SorviErrorCode::Busy);
        // A refused run does not call its sink, not even for an accepted event; the returned error
        // is the sole report.
        EXPECT_TRUE(other.events.empty());
        engine.cancel(run.events.front().jobID);
    });
    ASSERT_TRUE(engine.run(smartScan(), RequestID("first"), run.sink()).ok());
    canceller.join();
    EXPECT_EQ(kindsOf(run.events), (Names{"accepted", "started", "cancelled"}));
    EXPECT_EQ(engine.activeJobCount(), 0u);
    EXPECT_TRUE(engine.start(smartScan(), RequestID("after")).ok());
}

// Sets only the streaming appScan, so run has to read a stream instead of letting the scan write
// on the caller's thread. That lets it stop waiting after the grace of 0.1 seconds and return
// while the operation is still open, with its slot still taken.
TEST(SorviEngineRunTest, AStreamingOperationThatIgnoresTheCancelIsLeftAfterTheGraceAndHoldsItsSlot) {
    auto dependencies = strictDependencies();
    auto held = std::make_shared<GatedScan>();
    dependencies.appScan = [held](const ScanKind&, const CancellationPointer& token) {
        held->token = token;
        return held->stream;  // ends only when the test finishes it
    };
    SorviEngine engine(SorviEngineConfiguration(1, 0.1), dependencies);
    CallerRun run;
    std::thread canceller([&] {
        while (!held->token) std::this_thread::sleep_for(1ms);
        // Names the job by the identifier that ends in 1, so the test relies on makeJobID giving
        // that one to the first job.
        engine.cancel(JobID(JobID::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    });
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.run(smartScan(), RequestID("stuck"), run.sink()).ok());
    canceller.join();
    // A wide limit that covers the wait for the scan, the grace and the return, while still
    // catching a run that waits for the stream.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(kindsOf({run.events.back()}), Names{"cancelled"});
    // The operation still runs: no new job until it ends.
    EXPECT_FALSE(engine.start(smartScan(), RequestID("blocked")).ok());
    held->stream->finish(CancellationError{});
    // Not polled, unlike the started job above that outlived its cancel: here the slot must be
    // free by the time finish returns.
    EXPECT_TRUE(engine.start(smartScan(), RequestID("free")).ok());
}

}  // namespace
}  // namespace sorvi::engine
