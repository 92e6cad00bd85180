/*
 * Feeds hand-built engine events to the two reducers that turn a scan's event stream into state,
 * then checks the texts shown for problems and the fake scanner that plugin tests rely on.
 * EngineScanOutcome gathers results, warnings and flags over the whole stream, while
 * AnalysisScanProjection keeps one terminal state that later events replace. The order of the
 * reduce calls matters in these tests, since many expectations are about which of two events wins.
 * The fake scanner's tests run inside a task body, because its event call refuses the main thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "plugin-kit/EngineScanOutcome.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/tests/TestSupport.h"

namespace sorvi::pluginkit {
namespace {

namespace ev = engine::event;
using engine::EngineEventKind;
using testing::settle;

// Wraps a kind in an envelope that is the same for every event, so only the kind can affect what a
// reducer does.
EngineEvent at(EngineEventKind kind) {
    return EngineEvent{engine::RequestID("r"), engine::JobID(engine::JobID::Bytes{}), 0, {}, std::move(kind)};
}

// Reports built here differ only in their root, which is enough to tell which of two was kept.
AppScanResult purgeReport(std::string root) { return previews::PurgePreviewReport{std::move(root), {}, {}, false}; }

TEST(EngineScanOutcome, FoldsEventsWithoutEverResetting) {
    EngineScanOutcome outcome;
    EXPECT_EQ(outcome, EngineScanOutcome{});
    outcome.reduce(at(ev::Started{ScannerBackend::Automatic}));
    // The negative inputs -3 and -1 have become 0 in the final comparison, while 10 and 400 come
    // through unchanged.
    outcome.reduce(at(ev::Progress{scan::ScanProgress::fromStored(-3, 10, 400, -1, false, false)}));
    outcome.reduce(at(ev::Warning{{"w", "slow disk"}}));
    // The same warning twice on purpose: warnings are appended without removing duplicates.
    outcome.reduce(at(ev::Warning{{"w", "slow disk"}}));
    outcome.reduce(at(ev::Items{purgeReport("/first")}));
    outcome.reduce(at(ev::Items{purgeReport("/second")}));
    // Version information is not an application scan result, so it must leave the "/second" report
    // in place.
    outcome.reduce(at(ev::Items{engine::SorviVersionInfo{"1.0", std::nullopt}}));
    outcome.reduce(at(ev::AuthorizationRequired{{"folder_access_required", "no access", std::nullopt}}));
    // Arrives after the authorization event, and its "denied" is the message that remains, not "no
    // access".
    outcome.reduce(at(ev::Failed{SorviError(SorviErrorCode::AuthorizationRequired, "denied", false, std::nullopt)}));
    outcome.reduce(at(ev::Cancelled{}));
    outcome.reduce(at(ev::Completed{{true}}));

    EXPECT_EQ(outcome.result, purgeReport("/second"));
    EXPECT_EQ(outcome.warnings, (std::vector<std::string>{"slow disk", "slow disk"}));
    EXPECT_EQ(outcome.errorMessage, "denied");
    EXPECT_TRUE(outcome.cancelled);  // a later completion leaves it
    EXPECT_TRUE(outcome.partial);
    // The two flags follow the last event, so the completion leaves progress complete and not
    // cancelled, although outcome.cancelled above stays set.
    EXPECT_EQ(outcome.progress, scan::ScanProgress(0, 10, 400, 0, true, false));
}

TEST(EngineScanOutcome, CancellationKeepsCountsAndPartial) {
    EngineScanOutcome outcome;
    // Set by hand before any event, to show that cancelling does not clear it.
    outcome.partial = true;
    outcome.reduce(at(ev::Progress{scan::ScanProgress(5, 9, 50, 90, false, false)}));
    outcome.reduce(at(ev::Cancelled{}));
    // Only the last flag differs from the progress sent in: the four counts stay, so a cancelled
    // scan can still show how far it got.
    EXPECT_EQ(outcome.progress, scan::ScanProgress(5, 9, 50, 90, false, true));
    EXPECT_TRUE(outcome.partial);
}

// Unlike EngineScanOutcome, where a cancellation survives a later completion, the projection holds
// a single terminal state: authorization, then failure, then completion, each taking the place of
// the one before.
TEST(AnalysisScanProjection, TerminalEventsReplaceEachOther) {
    AnalysisScanProjection projection;
    projection.reduce(at(ev::Started{ScannerBackend::NativeWorker}));
    projection.reduce(at(ev::AuthorizationRequired{{"x", "need access", std::nullopt}}));
    ASSERT_TRUE(projection.terminal.has_value());
    EXPECT_EQ(projection.terminal->kind, AnalysisScanProjection::Terminal::Case::AuthorizationRequired);
    projection.reduce(at(ev::Failed{SorviError(SorviErrorCode::FileSystem, "gone", false, std::nullopt)}));
    // Compares the whole value, so nothing of the earlier "need access" text may linger.
    EXPECT_EQ(projection.terminal, (AnalysisScanProjection::Terminal{AnalysisScanProjection::Terminal::Case::Failed, false, "gone"}));
    projection.reduce(at(ev::Completed{{true}}));
    EXPECT_EQ(projection.terminal->kind, AnalysisScanProjection::Terminal::Case::Completed);
    EXPECT_TRUE(projection.terminal->partial);
    // The backend comes from the Started event and outlasts every terminal change.
    EXPECT_EQ(projection.backend, ScannerBackend::NativeWorker);
    EXPECT_TRUE(projection.progress.isComplete());
}

// Sends the same analysis to both reducers: the outcome ignores it and keeps only the status
// report and its processes, whereas the projection turns it into a report, with rootPath read back
// as path and totalSizeBytes as totalSize.
TEST(EngineScanOutcome, TakesStatusAndAnalysisResultsInTheEnginesShapes) {
    engine::AppStatusResult status;
    status.report.host = "box";
    status.processes.resize(2);
    engine::AnalysisResult analysis;
    analysis.rootPath = "/data";
    analysis.totalSizeBytes = 4096;
    analysis.entries.push_back({"a", "/data/a", 4096, false});

    EngineScanOutcome outcome;
    outcome.reduce(at(ev::Items{status}));
    outcome.reduce(at(ev::Items{analysis}));  // not an application scan: no result
    EXPECT_FALSE(outcome.result.has_value());
    ASSERT_TRUE(outcome.statusReport.has_value());
    EXPECT_EQ(outcome.statusReport->host, "box");
    EXPECT_EQ(outcome.processes.size(), 2u);

    AnalysisScanProjection projection;
    projection.reduce(at(ev::Items{analysis}));
    ASSERT_TRUE(projection.report.has_value());
    EXPECT_EQ(projection.report->path, "/data");
    EXPECT_EQ(projection.report->overview, false);
    EXPECT_EQ(projection.report->totalSize, 4096);
    ASSERT_EQ(projection.report->entries.size(), 1u);
    EXPECT_EQ(projection.report->entries[0].path, "/data/a");
}

TEST(EngineProblem, TextsPerErrorCodeAndRequirement) {
    // Every error carries the message "m", so a text without it, as for ProtocolViolation, shows
    // that the raw message is withheld from the user.
    auto sorvi = [](SorviErrorCode code) { return EngineProblem::message(SorviError(code, "m", false, std::nullopt)).en; };
    EXPECT_EQ(sorvi(SorviErrorCode::FileSystem), "Couldn't read the files: m");
    EXPECT_EQ(sorvi(SorviErrorCode::ProtocolViolation), "The scanner stopped unexpectedly. Try again.");
    EXPECT_EQ(sorvi(SorviErrorCode::Cancelled), "The scan didn't finish: m");
    EXPECT_EQ(EngineProblem::message(SorviError(SorviErrorCode::Busy, "m", true, std::nullopt)).zh,
              "另一个扫描还在进行，请稍后再试。");
    EXPECT_EQ(EngineProblem::message(PluginError::failed("boom")).en, "The scan didn't finish: boom");
    EXPECT_EQ(EngineProblem::message(AuthorizationRequirement{"analysis_path_required", "x", "y"}).en,
              "Choose a folder to analyze first.");
    // The capital F makes this an identifier with no text of its own, so it falls back to the
    // general wording around the requirement's message.
    EXPECT_EQ(EngineProblem::message(AuthorizationRequirement{"Folder_access_required", "x", std::nullopt}).en,
              "The scan didn't finish: x");
}

TEST(EngineScanOutcome, StatusLineKinds) {
    EXPECT_TRUE(reportsProgressInStatusLine(ScanKind::installers()));
    EXPECT_TRUE(reportsProgressInStatusLine(ScanKind::iCloud("/x")));
    EXPECT_FALSE(reportsProgressInStatusLine(ScanKind::smartClean()));
    EXPECT_FALSE(reportsProgressInStatusLine(ScanKind::analysis("/x")));
}

TEST(FakeScanning, AnswersByKindRecordsEveryCallAndCountsACancellationCheck) {
    FakePluginContext fake(testing::metadataDeclaring({}), ::testing::TempDir());
    EngineScanOutcome primed;
    primed.warnings = {"primed"};
    fake.engine().setOutcome(EngineScanOutcome{}, ScanKind::analysis("/a"));
    // Set twice for the same kind: the later outcome, with its one warning, replaces the empty
    // one.
    fake.engine().setOutcome(primed, ScanKind::analysis("/a"));
    fake.engine().setEvents({at(ev::Accepted{}), at(ev::Completed{{false}})}, ScanKind::smartClean());
    fake.tasks().setCancelAtCheck(1);
    auto context = fake.context();
    const auto outcome = settle(context->tasks().run<std::size_t>(
        TaskSpec{{"扫描", "Scan"}, std::nullopt, true}, [context](TaskHandle<PluginTasks::NoItem>& h) -> PluginResult<std::size_t> {
            const EngineScanOutcome a = context->engine().scan(ScanKind::analysis("/a"), h.control()).result();
            // Nothing is primed for "/b", so its outcome has no warnings: the path is part of what
            // selects an answer.
            const EngineScanOutcome b = context->engine().scan(ScanKind::analysis("/b"), h.control()).result();
            std::size_t events = 0;
            auto ran = context->engine().forEachEvent(ScanKind::smartClean(), h.control(),
                                                      [&events](const EngineEvent&) { ++events; });
            if (!ran.ok()) return ran.error();
            // Packs three counts into one number: 1 warning for "/a", 0 for "/b" and 2 events give
            // 1 * 100 + 0 * 10 + 2 = 102.
            return a.warnings.size() * 100 + b.warnings.size() * 10 + events;
        }));
    EXPECT_EQ(outcome.kind, TaskOutcome<std::size_t>::Case::Cancelled);
    // The task ends as cancelled and still carries the value, because the body ran to its end and
    // returned it.
    EXPECT_EQ(outcome.value, 102u);
    EXPECT_EQ(fake.engine().scans(),
              (std::vector<ScanKind>{ScanKind::analysis("/a"), ScanKind::analysis("/b"), ScanKind::smartClean()}));
}

// The fake keeps the contract's thread rule: the primed events reach the handler in order on
// the body's thread, and a call on the main thread is refused without counting as a scan.
TEST(FakeScanning, HandsThePrimedEventsOverOnTheBodysThreadAndRefusesTheMainThread) {
    FakePluginContext fake(testing::metadataDeclaring({}), ::testing::TempDir());
    const std::vector<EngineEvent> primed{at(ev::Accepted{}), at(ev::Progress{scan::ScanProgress::idle()}),
                                          at(ev::Completed{{false}})};
    fake.engine().setEvents(primed, ScanKind::smartClean());
    auto context = fake.context();
    struct SeenEvents {
        std::vector<std::size_t> kinds;
        // Starts true and is only ever narrowed, so one event on another thread makes it false for
        // good. With no events it would stay true; the comparison of kinds rules that case out.
        bool sameThread = true;
    };
    const auto outcome = settle(context->tasks().run<SeenEvents>(
        TaskSpec{{"扫描", "Scan"}, std::nullopt, true}, [context](TaskHandle<PluginTasks::NoItem>& h) -> PluginResult<SeenEvents> {
            SeenEvents seen;
            const auto body = std::this_thread::get_id();
            auto ran = context->engine().forEachEvent(ScanKind::smartClean(), h.control(), [&](const EngineEvent& event) {
                // The variant's index identifies the kind without its payload, which is enough to
                // check order and completeness.
                seen.kinds.push_back(event.kind.index());
                seen.sameThread = seen.sameThread && std::this_thread::get_id() == body;
            });
            if (!ran.ok()) return ran.error();
            return seen;
        }));
    ASSERT_EQ(outcome.kind, TaskOutcome<SeenEvents>::Case::Finished);
    std::vector<std::size_t> expected;
    for (const auto& event : primed) expected.push_back(event.kind.index());
    EXPECT_EQ(outcome.value->kinds, expected);
    EXPECT_TRUE(outcome.value->sameThread);

    FakeTaskHandle handle(std::nullopt);
    bool called = false;
    // Called straight from the test's thread instead of a task body, which is what triggers the
    // refusal.
    const auto refused = fake.engine().forEachEvent(ScanKind::smartClean(), handle, [&](const EngineEvent&) { called = true; });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), PluginScanning::mainThreadRefusal());
    EXPECT_EQ(refused.error().domain, PluginScanning::refusalDomain);
    EXPECT_FALSE(called);
    // The single scan is the one made inside the task; the refused call is not recorded.
    EXPECT_EQ(fake.engine().scans().size(), 1u);
}

}  // namespace
}  // namespace sorvi::pluginkit
