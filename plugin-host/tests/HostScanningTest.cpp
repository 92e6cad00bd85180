/*
 * Checks how scans run for a plugin task, over a real engine whose application scans read from
 * streams the test controls. scan() is judged by its outcome, forEachEvent() by the events, their
 * order and their thread, and both by the problem left on the task handle. ScanningRig supplies
 * engine, streams and handle; a test sets primed before scanning, and signals given there are
 * waiting when the engine starts to read. A stream left open keeps its job alive until the test
 * finishes it or cancels. Since forEachEvent() refuses the main thread, the tests that expect
 * events call it through a helper thread.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/SorviEngine.h"
#include "engine/tests/EngineTestSupport.h"
#include "plugin-host/HostScanning.h"
#include "plugin-host/HostTaskHandle.h"

namespace sorvi::pluginhost {
namespace {

using engine::EngineSignalStream;
using pluginkit::EngineScanOutcome;
using pluginkit::ScanKind;
namespace signal = engine::signal;

// Only the first two numbers matter to the progress lines: progressOf(3, 9) reads as "Checked 3
// items · found 9".
scan::ScanProgress progressOf(std::int64_t scanned, std::int64_t discovered) {
    return scan::ScanProgress(scanned, discovered, 0, 0, false, false);
}

// What a call of forEachEvent handed over, made on a thread of its own as a task body's is.
struct HandedOver {
    pluginkit::PluginStatus status;
    std::vector<pluginkit::EngineEvent> events;
    std::vector<std::thread::id> threads;
    std::thread::id caller;

    std::vector<std::string> kinds() const { return engine::testsupport::kindsOf(events); }
};

// Joins the thread before returning, so the references captured by the body stay valid and the
// caller reads the lists without a lock. The handler records each event before alsoOnEvent runs,
// so an event that triggers a cancel is still listed.
HandedOver forEachEventOffMainThread(HostScanning& scanning, const ScanKind& kind, pluginkit::TaskControl& task,
                                     const std::function<void(const pluginkit::EngineEvent&)>& alsoOnEvent = nullptr) {
    HandedOver out;
    std::thread body([&] {
        out.caller = std::this_thread::get_id();
        out.status = scanning.forEachEvent(kind, task, [&](const pluginkit::EngineEvent& event) {
            out.events.push_back(event);
            out.threads.push_back(std::this_thread::get_id());
            if (alsoOnEvent) alsoOnEvent(event);
        });
    });
    body.join();
    return out;
}

// An engine whose application scans answer from streams the test fills; a task handle whose
// detail lines the test reads.
struct ScanningRig {
    explicit ScanningRig(std::int64_t maxJobs = 2) {
        auto dependencies = engine::testsupport::strictDependencies();
        // The callback keeps a pointer to this rig, so the rig must stay in place while its engine
        // can still start scans.
        dependencies.appScan = [this](const ScanKind&, const engine::CancellationPointer&) {
            auto stream = std::make_shared<EngineSignalStream>();
            // Guards streams, which the test also reads from its own threads. primed runs with the
            // lock held, so a primed function must not lock the mutex itself.
            std::lock_guard lock(mutex);
            if (primed) primed(*stream);
            streams.push_back(stream);
            return stream;
        };
        engine = std::make_shared<engine::SorviEngine>(engine::SorviEngineConfiguration(maxJobs, 0.0), dependencies);
    }

    std::vector<std::string> details() {
        std::vector<std::string> out;
        for (auto& event : events->take())
            if (auto* text = std::get_if<pluginkit::LocalizedText>(&event.payload)) out.push_back(text->en);
        return out;
    }

    std::mutex mutex;
    // Fills each new stream before the engine gets it. Left empty, the scan gives nothing and
    // stays open, which is how a test occupies a job.
    std::function<void(EngineSignalStream&)> primed;
    std::vector<std::shared_ptr<EngineSignalStream>> streams;
    std::shared_ptr<engine::SorviEngine> engine;
    std::shared_ptr<HostTaskEventStream> events = std::make_shared<HostTaskEventStream>(nullptr);
    std::shared_ptr<HostTaskHandle> handle = std::make_shared<HostTaskHandle>(events);
};

TEST(HostScanning, ProgressLinesOnlyForKindsThatShowThemAndAtMostOnePerQuarterSecond) {
    for (const auto& [kind, expected] : std::vector<std::pair<ScanKind, std::vector<std::string>>>{
             {ScanKind::installers(), {"Checked 3 items · found 9", "Checked 5 items · found 9"}},
             {ScanKind::smartClean(), {}}}) {
        ScanningRig rig;
        rig.primed = [](EngineSignalStream& stream) {
            stream.yield(signal::Progress{progressOf(3, 9)});
            stream.yield(signal::Progress{progressOf(4, 9)});  // within 0.25 s: no line
            stream.yield(signal::Progress{progressOf(5, 9)});  // 0.25 s after the first line
            stream.yield(signal::Items{engine::AppScanResult{previews::PurgePreviewReport{"/p", {}, {}, true}}});
            stream.yield(signal::Completed{{false}});
            stream.finish();
        };
        // Each reading of the clock moves it on by 0.125 s: the line after the first comes two
        // progress events later.
        auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
        // The clock is shared because std::function copies its callable, and every copy must move
        // the same time on. The three progress events are read 0.125 s apart: 4 comes 0.125 s
        // after the line for 3 and is skipped, 5 comes 0.25 s after it and is shown.
        HostScanning scanning(rig.engine, [clock] { return *clock += std::chrono::milliseconds(125); });
        const EngineScanOutcome outcome = scanning.scan(kind, *rig.handle).result();
        EXPECT_TRUE(outcome.result.has_value());
        EXPECT_FALSE(outcome.errorMessage.has_value());
        EXPECT_TRUE(outcome.progress.isComplete());
        EXPECT_EQ(rig.details(), expected);
        EXPECT_FALSE(rig.handle->reportedProblem().has_value());
    }
    EXPECT_EQ(HostScanning::progressDetail(progressOf(12, 0)).en, "Checked 12 items");
    EXPECT_EQ(HostScanning::progressDetail(progressOf(12, 3)).zh, "已检查 12 项 · 发现 3 项");
}

TEST(HostScanning, ABusyEngineGivesTheMessageAndTheBusyProblem) {
    ScanningRig rig(1);
    // primed is unset, so this job's stream stays open and holds the only slot.
    auto blocker = rig.engine->start(engine::ScanRequest{ScanKind::smartClean(), engine::ScannerBackend::Automatic},
                                     engine::RequestID("blocker"));
    ASSERT_TRUE(blocker.ok());
    HostScanning scanning(rig.engine);
    const EngineScanOutcome outcome = scanning.scan(ScanKind::installers(), *rig.handle).result();
    EXPECT_EQ(outcome.errorMessage, "The maximum number of concurrent jobs is already running.");
    EXPECT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.progress, scan::ScanProgress::idle());
    // The outcome keeps the engine's message, while the task gets a text worded for the user.
    EXPECT_EQ(rig.handle->reportedProblem()->en, "Another scan is still running. Try again in a moment.");

    // The same refusal through forEachEvent() comes back as an error status with no event at all,
    // not as a failed event.
    const HandedOver refused = forEachEventOffMainThread(scanning, ScanKind::installers(), *rig.handle);
    ASSERT_FALSE(refused.status.ok());
    EXPECT_EQ(refused.status.error().message, "The maximum number of concurrent jobs is already running.");
    EXPECT_EQ(refused.status.error().domain, "sorvi.engine");
    EXPECT_EQ(refused.status.error().code, static_cast<int>(engine::SorviErrorCode::Busy));
    EXPECT_TRUE(refused.events.empty());
    EXPECT_EQ(rig.handle->reportedProblem()->en, "Another scan is still running. Try again in a moment.");
    std::lock_guard lock(rig.mutex);
    for (auto& s : rig.streams) s->finish();
}

TEST(HostScanning, CancellingTheTaskCancelsTheJobAndStopsTheProgressLines) {
    ScanningRig rig;
    // The stream never finishes by itself, so result() below returns only if the cancel gets
    // through to the job.
    rig.primed = [](EngineSignalStream& stream) { stream.yield(signal::Progress{progressOf(1, 2)}); };
    HostScanning scanning(rig.engine);
    std::thread canceller([&] {
        // Cancel once the job has started reading, as a user would.
        while (rig.engine->activeJobCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The pause gives the progress signal time to be read. The test doesn't depend on it: with
        // the line or without it, the check for at most one line holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rig.handle->cancel();
    });
    const EngineScanOutcome outcome = scanning.scan(ScanKind::installers(), *rig.handle).result();
    canceller.join();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.progress.isCancelled());
    EXPECT_FALSE(rig.handle->reportedProblem().has_value());
    EXPECT_LE(rig.details().size(), 1u);
}

TEST(HostScanning, TheRequirementsTextStaysTheProblemAndEveryEventIsHandedOver) {
    ScanningRig rig;
    auto dependencies = engine::testsupport::strictDependencies();
    // A requirement in place of an authorization stops the job before any scan, so this engine
    // gets no appScan of its own.
    dependencies.authorize = [](const engine::ScanRequest&) {
        return engine::EngineAuthorizationDecision{engine::AuthorizationRequirement{"analysis_path_required", "need a folder", std::nullopt}};
    };
    rig.engine = std::make_shared<engine::SorviEngine>(engine::SorviEngineConfiguration(1, 0.0), dependencies);
    HostScanning scanning(rig.engine);
    const EngineScanOutcome outcome = scanning.scan(ScanKind::installers(), *rig.handle).result();
    EXPECT_EQ(outcome.errorMessage, "need a folder");
    EXPECT_EQ(rig.handle->reportedProblem()->en, "Choose a folder to analyze first.");

    // A new handle, because the first already holds this problem and the last check would pass
    // without the second call reporting anything.
    auto fresh = std::make_shared<HostTaskHandle>(rig.events);
    const HandedOver handed = forEachEventOffMainThread(scanning, ScanKind::installers(), *fresh);
    ASSERT_TRUE(handed.status.ok());
    const std::vector<std::string> kinds = handed.kinds();
    EXPECT_EQ(kinds.back(), "failed");
    // The requirement arrives as an event before the closing failure, and the failure doesn't
    // overwrite the text it left.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "authorization_required"), kinds.end());
    EXPECT_EQ(fresh->reportedProblem()->en, "Choose a folder to analyze first.");
}

// A job whose scan yields one progress and goes on with `atProgress` only once that progress
// has reached the handler (a hand-over that waited for the job's end would wait for ever).
HandedOver runPastFirstProgress(ScanningRig& rig, HostScanning& scanning,
                                const std::function<void(EngineSignalStream&)>& atProgress) {
    rig.primed = [](EngineSignalStream& stream) { stream.yield(signal::Progress{progressOf(1, 4)}); };
    return forEachEventOffMainThread(scanning, ScanKind::smartClean(), *rig.handle,
                                     [&](const pluginkit::EngineEvent& event) {
                                         if (!std::holds_alternative<engine::event::Progress>(event.kind)) return;
                                         // Taken because streams is filled by the scan callback,
                                         // under the same lock. front() is the rig's first scan,
                                         // so each call of this helper needs a new rig.
                                         std::lock_guard lock(rig.mutex);
                                         atProgress(*rig.streams.front());
                                     });
}

TEST(HostScanning, ForEachEventHandsEveryEventOverInOrderOnTheCallingThreadAsTheJobMakesIt) {
    ScanningRig rig;
    HostScanning scanning(rig.engine);
    const HandedOver handed = runPastFirstProgress(rig, scanning, [](EngineSignalStream& stream) {
        stream.yield(signal::Items{engine::AppScanResult{previews::PurgePreviewReport{"/p", {}, {}, true}}});
        stream.yield(signal::Completed{{false}});
        stream.finish();
    });
    ASSERT_TRUE(handed.status.ok());
    // The first two events come from the engine itself; the other three match the signals put into
    // the stream, one each.
    EXPECT_EQ(handed.kinds(), (std::vector<std::string>{"accepted", "started", "progress", "items", "completed"}));
    for (std::size_t i = 0; i < handed.events.size(); ++i) {
        EXPECT_EQ(handed.events[i].sequence, i);
        EXPECT_EQ(handed.events[i].jobID, handed.events.front().jobID);
        EXPECT_EQ(handed.threads[i], handed.caller);
    }
    // The call returned after the job's end: its slot is free, and nothing went wrong.
    EXPECT_EQ(rig.engine->activeJobCount(), 0u);
    EXPECT_FALSE(rig.handle->reportedProblem().has_value());
    EXPECT_TRUE(rig.details().empty());
}

TEST(HostScanning, CancellingTheTaskMidStreamEndsTheCallWithCancelledAndDropsLaterProgress) {
    ScanningRig rig;
    HostScanning scanning(rig.engine);
    // The scan ignores its token: the engine's grace (none here) ends the job.
    const HandedOver handed = runPastFirstProgress(rig, scanning, [&](EngineSignalStream& stream) {
        // Cancelled from inside the handler, so the progress yielded next is certain to come after
        // the cancel.
        rig.handle->cancel();
        stream.yield(signal::Progress{progressOf(2, 4)});  // after the cancel: dropped
    });
    ASSERT_TRUE(handed.status.ok());
    EXPECT_EQ(handed.kinds(), (std::vector<std::string>{"accepted", "started", "progress", "cancelled"}));
    EXPECT_FALSE(rig.handle->reportedProblem().has_value());
    {
        // The job is over but its stream is still open; it is closed here as a cancelled scan
        // would close it.
        std::lock_guard lock(rig.mutex);
        rig.streams.front()->finish(engine::CancellationError{});
    }

    // A task cancelled before the call: the job is cancelled as it is accepted; its scan never starts.
    auto cancelled = std::make_shared<HostTaskHandle>(rig.events);
    cancelled->cancel();
    const HandedOver early = forEachEventOffMainThread(scanning, ScanKind::smartClean(), *cancelled);
    ASSERT_TRUE(early.status.ok());
    EXPECT_EQ(early.kinds(), (std::vector<std::string>{"accepted", "cancelled"}));
    std::lock_guard lock(rig.mutex);
    // Still just the stream of the first call, which shows that the second never asked for a scan.
    EXPECT_EQ(rig.streams.size(), 1u);
}

TEST(HostScanning, ForEachEventMakesEveryFailureTheTasksProblem) {
    // The problem is the text the user sees: a file system error keeps its own words inside it,
    // while a stream closed without a completed signal gets a general text.
    const struct {
        const char* name;
        std::function<void(EngineSignalStream&)> scan;
        std::string problem;
    } cases[] = {
        {"a failure of the scan",
         [](EngineSignalStream& stream) {
             stream.finish(engine::SorviError(engine::SorviErrorCode::FileSystem, "disk gone", true, std::nullopt));
         },
         "Couldn't read the files: disk gone"},
        {"a scan that ends without completing", [](EngineSignalStream& stream) { stream.finish(); },
         "The scanner stopped unexpectedly. Try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanningRig rig;
        rig.primed = c.scan;
        HostScanning scanning(rig.engine);
        const HandedOver handed = forEachEventOffMainThread(scanning, ScanKind::smartClean(), *rig.handle);
        // The call succeeds even though the scan failed; the failure shows as the last event and
        // as the task's problem.
        ASSERT_TRUE(handed.status.ok());
        EXPECT_EQ(handed.kinds().back(), "failed");
        ASSERT_TRUE(rig.handle->reportedProblem().has_value());
        EXPECT_EQ(rig.handle->reportedProblem()->en, c.problem);
    }
}

TEST(HostScanning, ForEachEventOnTheMainThreadIsRefusedAtOnceWithoutAJob) {
    ScanningRig rig;
    // A scan that never ends: a call that started it here would never return.
    rig.primed = [](EngineSignalStream& stream) { stream.yield(signal::Progress{progressOf(1, 1)}); };
    HostScanning scanning(rig.engine);
    bool called = false;
    // Called directly, without the helper thread, because the test body itself runs on the main
    // thread.
    const auto refused =
        scanning.forEachEvent(ScanKind::smartClean(), *rig.handle, [&](const pluginkit::EngineEvent&) { called = true; });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), pluginkit::PluginScanning::mainThreadRefusal());
    EXPECT_FALSE(called);
    EXPECT_EQ(rig.engine->activeJobCount(), 0u);
    // Unlike the busy refusal, this one leaves the task without a problem.
    EXPECT_FALSE(rig.handle->reportedProblem().has_value());
    std::lock_guard lock(rig.mutex);
    EXPECT_TRUE(rig.streams.empty());
}

}  // namespace
}  // namespace sorvi::pluginhost
