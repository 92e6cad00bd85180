#include <gtest/gtest.h>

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

scan::ScanProgress progressOf(std::int64_t scanned, std::int64_t discovered) {
    return scan::ScanProgress(scanned, discovered, 0, 0, false, false);
}

// An engine whose application scans answer from streams the test fills; a task handle whose
// detail lines the test reads.
struct ScanningRig {
    explicit ScanningRig(std::int64_t maxJobs = 2) {
        auto dependencies = engine::testsupport::strictDependencies();
        dependencies.appScan = [this](const ScanKind&, const engine::CancellationPointer&) {
            auto stream = std::make_shared<EngineSignalStream>();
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
    auto blocker = rig.engine->start(engine::ScanRequest{ScanKind::smartClean(), engine::ScannerBackend::Automatic},
                                     engine::RequestID("blocker"));
    ASSERT_TRUE(blocker.ok());
    HostScanning scanning(rig.engine);
    const EngineScanOutcome outcome = scanning.scan(ScanKind::installers(), *rig.handle).result();
    EXPECT_EQ(outcome.errorMessage, "The maximum number of concurrent jobs is already running.");
    EXPECT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.progress, scan::ScanProgress::idle());
    EXPECT_EQ(rig.handle->reportedProblem()->en, "Another scan is still running. Try again in a moment.");

    const auto stream = scanning.events(ScanKind::installers(), *rig.handle).result();
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error().message, "The maximum number of concurrent jobs is already running.");
    std::lock_guard lock(rig.mutex);
    for (auto& s : rig.streams) s->finish();
}

TEST(HostScanning, CancellingTheTaskCancelsTheJobAndStopsTheProgressLines) {
    ScanningRig rig;
    rig.primed = [](EngineSignalStream& stream) { stream.yield(signal::Progress{progressOf(1, 2)}); };
    HostScanning scanning(rig.engine);
    std::thread canceller([&] {
        // Cancel once the job has started reading, as a user would.
        while (rig.engine->activeJobCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

TEST(HostScanning, TheRequirementsTextStaysTheProblemAndStreamsForwardEveryEvent) {
    ScanningRig rig;
    auto dependencies = engine::testsupport::strictDependencies();
    dependencies.authorize = [](const engine::ScanRequest&) {
        return engine::EngineAuthorizationDecision{engine::AuthorizationRequirement{"analysis_path_required", "need a folder", std::nullopt}};
    };
    rig.engine = std::make_shared<engine::SorviEngine>(engine::SorviEngineConfiguration(1, 0.0), dependencies);
    HostScanning scanning(rig.engine);
    const EngineScanOutcome outcome = scanning.scan(ScanKind::installers(), *rig.handle).result();
    EXPECT_EQ(outcome.errorMessage, "need a folder");
    EXPECT_EQ(rig.handle->reportedProblem()->en, "Choose a folder to analyze first.");

    auto fresh = std::make_shared<HostTaskHandle>(rig.events);
    auto stream = scanning.events(ScanKind::installers(), *fresh).result();
    ASSERT_TRUE(stream.ok());
    stream.value().waitForFinished();
    std::vector<std::string> kinds;
    for (const auto& event : stream.value().results()) kinds.push_back(engine::testsupport::kindsOf({event}).front());
    EXPECT_EQ(kinds.back(), "failed");
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "authorization_required"), kinds.end());
    EXPECT_EQ(fresh->reportedProblem()->en, "Choose a folder to analyze first.");
}

}  // namespace
}  // namespace sorvi::pluginhost
