/*
 * Tests the blocking calls that run one worker operation to its end and return either its decoded
 * payload or nothing. The fixture points the client at the stub worker and hands each call its
 * script as an environment, while the stub records the input it receives. A result needs a
 * contiguous event stream, a usable payload, a completed event and a clean exit; a failure in any
 * of these, or a cancellation, gives an empty optional.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "core/worker-client/tests/WorkerTestSupport.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace sorvi::workerclient::NativeWorkerSnapshotBridge {
namespace {

using testsupport::envelope;
using testsupport::readLines;

// Wraps a comma-separated list of summary objects in one items event. The kind can be changed to
// build a payload that directorySummaries must refuse.
std::string summariesItems(std::uint64_t sequence, const std::string& summaries, const std::string& kind = "summaries") {
    return envelope(sequence, R"({"payload":{"summaries":[)" + summaries + R"(]},"payloadKind":")" + kind +
                                  R"(","type":"items"})");
}

class SnapshotBridgeTest : public ::testing::Test {
protected:
    // The override is shared by the whole process, so it is set for each test and cleared again in
    // TearDown, which runs even after a failed assertion.
    void SetUp() override { NativeWorkerClient::useWorkerForBenchmarks(::sorvi::testing::buildPath(SORVI_STUB_WORKER)); }
    void TearDown() override { NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }

    // The two common variables are written last, so they replace entries of the same name in
    // extra.
    WorkerEnvironment stub(const std::string& lines, WorkerEnvironment extra = {}) {
        extra["STUB_LINES"] = lines;
        extra["STUB_RECORD"] = m_record;
        return extra;
    }

    sorvi::testing::TempDir m_dir;
    // Initialised from m_dir, which therefore has to be declared first.
    std::string m_record = m_dir / "input";
};

TEST_F(SnapshotBridgeTest, SummariesAreMappedWithTheirDefaultsAndProgressIsPassedOn) {
    const std::string lines =
        envelope(0, R"({"operation":"summaries","type":"started"})") + "\n" +
        envelope(1, R"({"bytesScanned":0,"objectsScanned":7,"type":"progress"})") +
        envelope(2, R"({"bytesScanned":0,"type":"progress"})") +
        envelope(3, R"({"type":"warning","warning":{"code":"partial_scan","message":"m"}})") +
        summariesItems(4, R"({"path":"/a","bytes":-5,"items":2},)"
                          R"({"path":"/b","bytes":10,"items":1,"truncated":true,"inaccessible_item_count":3},)"
                          R"({"path":"/a","bytes":9,"items":4,"truncated":null})") +
        envelope(5, R"({"partial":false,"type":"completed"})");
    // Only event 1 reports a count. Event 2 has no objectsScanned and is passed over without
    // breaking the run.
    std::vector<std::int64_t> progress;
    auto result = directorySummaries({"/a", "/b"}, 20000, stub(lines), {},
                                     [&](std::int64_t count) { progress.push_back(count); });
    ASSERT_TRUE(result);
    // "/a" occurs twice and the later object replaces the earlier one whole: 9 bytes and 4 items.
    // A null truncated flag reads as false and a missing inaccessible count as 0.
    const std::map<std::string, DirectorySummary> expected{{"/a", {9, 4, false, 0}}, {"/b", {10, 1, true, 3}}};
    EXPECT_EQ(*result, expected);
    EXPECT_EQ(progress, std::vector<std::int64_t>{7});
    const auto input = readLines(m_record);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_NE(input[0].find(R"("operation":{"itemLimit":20000,"kind":"summaries","partition":false,"paths":["/a","/b"]})"),
              std::string::npos);

    // The same negative size without a later duplicate to hide it: -5 bytes becomes 0 and does not
    // wrap to a huge unsigned number.
    auto negative = directorySummaries({"/a"}, 1, stub(summariesItems(0, R"({"path":"/a","bytes":-5,"items":2})") +
                                                        envelope(1, R"({"type":"completed"})")));
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->at("/a").bytes, 0u);
}

TEST_F(SnapshotBridgeTest, ProgressCountIsPassedOnOnlyWhenItIsAWhole64BitNumber) {
    const char* counts[] = {"7.0", "2.5", "1e300", "-3", "18446744073709551615", "\"12\"", "null"};
    std::string lines;
    std::uint64_t sequence = 0;
    for (const char* count : counts) {
        // Each count gets its own event with the next sequence number, since a gap would fail the
        // run for another reason.
        lines += envelope(sequence++, std::string(R"({"bytesScanned":0,"objectsScanned":)") + count +
                                          R"(,"type":"progress"})");
    }
    lines += summariesItems(sequence++, R"({"path":"/a","bytes":1,"items":1})");
    lines += envelope(sequence, R"({"type":"completed"})");
    std::vector<std::int64_t> progress;
    auto result = directorySummaries({"/a"}, 10, stub(lines), {}, [&](std::int64_t count) { progress.push_back(count); });
    EXPECT_TRUE(result.has_value());  // a count that cannot be read does not break the stream
    // 7.0 is whole and gives 7, and -3 passes unchanged. 18446744073709551615 is too large for a
    // signed 64-bit number and is held at INT64_MAX. The fraction, 1e300, the string and null are
    // dropped.
    EXPECT_EQ(progress, (std::vector<std::int64_t>{7, -3, INT64_MAX}));
}

TEST_F(SnapshotBridgeTest, AnyBrokenRunGivesNothing) {
    // This event followed by completed1 is a valid run, so most cases below differ from a working
    // one in a single point.
    const std::string good = summariesItems(0, R"({"path":"/a","bytes":1,"items":1})");
    const std::string completed1 = envelope(1, R"({"type":"completed"})");
    struct Case {
        const char* name;
        WorkerEnvironment environment;
    };
    const Case cases[] = {
        {"payload of another kind", stub(summariesItems(0, R"({"path":"/a","bytes":1,"items":1})", "purge") + completed1)},
        {"sequence gap", stub(good + envelope(2, R"({"type":"completed"})"))},
        {"no completed event", stub(good)},
        {"no items event", stub(envelope(0, R"({"type":"completed"})"))},
        {"failed event", stub(good + envelope(1, R"({"type":"failed","error":{"code":"x","message":"y"}})"))},
        {"non-zero exit after completion", stub(good + completed1, {{"STUB_EXIT", "1"}})},
        {"foreign request id", stub(envelope(0, R"({"type":"completed"})", "other"))},
        {"payload that does not decode", stub(summariesItems(0, R"({"path":"/a","items":1})") + completed1)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(directorySummaries({"/a"}, 10, c.environment).has_value()) << c.name;
    }
}

TEST_F(SnapshotBridgeTest, LastPayloadWinsAndAnUnterminatedLastLineCounts) {
    std::string lines = summariesItems(0, R"({"path":"/old","bytes":1,"items":1})") +
                        summariesItems(1, R"({"path":"/new","bytes":2,"items":1})") +
                        envelope(2, R"({"type":"completed"})");
    lines.pop_back();
    auto result = directorySummaries({"/a"}, 10, stub(lines));
    ASSERT_TRUE(result);
    // The later payload replaces the earlier one without merging. The paths come from the payload
    // alone: "/a" was asked for, yet "/new" is returned.
    EXPECT_EQ(result->count("/new"), 1u);
    EXPECT_EQ(result->count("/old"), 0u);
}

TEST_F(SnapshotBridgeTest, NothingStartsForAnEmptyListOrAnAlreadyCancelledToken) {
    EXPECT_FALSE(directorySummaries({}, 10, stub(envelope(0, R"({"type":"completed"})"))).has_value());
    // The probe says cancelled from its first call, so the operation must give up before starting
    // a process.
    EXPECT_FALSE(runOperation(nlohmann::json{{"kind", "summaries"}}, "summaries", stub(""), [] { return true; }));
    struct stat st {};
    EXPECT_NE(::stat(m_record.c_str(), &st), 0);  // the worker never read a request
}

TEST_F(SnapshotBridgeTest, AnalysisTakesTheAnalysisMemberWhateverThePayloadKind) {
    // directorySummaries refuses a payload marked "purge", but analysis looks only for the
    // analysis member. The event also leaves out "overview", which is therefore optional.
    const std::string lines =
        envelope(0, R"({"analysis":{"path":"/r","entries":[],"large_files":[],"total_size":5,"total_files":1},)"
                    R"("payloadKind":"purge","type":"items"})") +
        envelope(1, R"({"type":"completed"})");
    auto report = analysis("/r/", stub(lines));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->totalSize, 5);
    // The trailing slash of "/r/" is gone in the request, and no index path is sent.
    EXPECT_NE(readLines(m_record).at(0).find(R"({"kind":"analysis","path":"/r"})"), std::string::npos);
}

TEST_F(SnapshotBridgeTest, WorkerIgnoringCancelIsTerminatedThenKilledAndGivesNothing) {
    const std::string lines = summariesItems(0, R"({"path":"/a","bytes":1,"items":1})") +
                              envelope(1, R"({"type":"completed"})");
    std::atomic<int> probes{0};
    const auto started = std::chrono::steady_clock::now();
    auto result = directorySummaries({"/a"}, 10, stub(lines, {{"STUB_WAIT", "stubborn"}}),
                                     [&] { return ++probes > 3; });
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // The stub's script holds a valid payload and a completed event, yet a cancelled run returns
    // nothing.
    EXPECT_FALSE(result.has_value());
    // The lower bound shows that the worker is given time to react before it is killed; the upper
    // bound shows that a worker ignoring both requests cannot block the caller for long.
    EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(8000));
    const auto input = readLines(m_record);
    // The request followed by one cancel line: the worker is asked to stop before signals are
    // used.
    ASSERT_EQ(input.size(), 2u);
    EXPECT_NE(input[1].find(R"("control":"cancel")"), std::string::npos);
}

}  // namespace
}  // namespace sorvi::workerclient::NativeWorkerSnapshotBridge
