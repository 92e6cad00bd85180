/*
 * Pins the text exchanged with the worker process. Requests are compared byte for byte, while
 * response lines are read in two steps: decodeEnvelope takes the line apart, then mapEvent turns
 * its event object into a NativeWorkerEvent or, when a sink is set, into IndexRows. Index records
 * are checked in both directions, so writer and reader cannot drift apart unnoticed. LineBuffer is
 * fed one output cut at several chunk sizes and must give the same lines each time.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/worker-client/NativeWorkerWire.h"

namespace sorvi::workerclient::wire {
namespace {

namespace ev = worker_events;

TEST(NativeWorkerWireTest, RequestLeavesOutAnAbsentIndexPathAndRefusesInvalidText) {
    // An absent index path leaves no key behind, not even a null one. The exact comparison below
    // also fixes the key order, which is alphabetical here.
    auto request = encodeAnalysisRequest("id", "/a", std::nullopt);
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(*request, R"({"operation":{"kind":"analysis","path":"/a"},"requestID":"id","schemaVersion":"1"})");
    // The encoded request holds no line break of its own, so a reader that splits on newlines sees
    // it as one line.
    EXPECT_EQ(request->find('\n'), std::string::npos);
    // The byte 0xFF never occurs in valid UTF-8, and the encoder answers it with an error result
    // instead of writing a damaged path.
    EXPECT_FALSE(encodeAnalysisRequest("id", "/a\xFF", std::nullopt).ok());
    EXPECT_EQ(*encodeCancel("x\"y"), R"({"control":"cancel","requestID":"x\"y","schemaVersion":"1"})");
}

TEST(NativeWorkerWireTest, MapsEventObjectsWithTheirDefaults) {
    struct Case {
        const char* event;
        NativeWorkerEvent expected;
    };
    // Members left out take their defaults: "completed" without "partial" gives false, and so does
    // the last member of the failure. "cancelled" has no place for "partial", so the one sent with
    // it is dropped.
    const Case cases[] = {
        {R"({"type":"completed"})", ev::Completed{false}},
        {R"({"type":"cancelled","partial":true})", ev::Cancelled{}},
        {R"({"type":"failed","error":{"code":"invalid_request","message":"m"}})",
         ev::Failed{NativeWorkerFailure{"invalid_request", "m", false}}},
        {R"({"type":"warning","warning":{"code":"partial_scan","message":"3 filesystem objects could not be read."}})",
         ev::Warning{"partial_scan", "3 filesystem objects could not be read."}},
        {R"({"type":"analysis_index_written","indexedRecords":12})", ev::AnalysisIndexWritten{12}},
    };
    for (const Case& c : cases) {
        // The sequence is 2^64 - 1, which would be lost if it were read as a signed integer or
        // through a double. The unknown member "extra" must not disturb the reading.
        const std::string line =
            std::string(R"({"schemaVersion":"1","requestID":"r","sequence":18446744073709551615,"extra":1,"event":)") +
            c.event + "}";
        auto envelope = decodeEnvelope(line);
        ASSERT_TRUE(envelope.ok()) << c.event << ": " << envelope.error().describe();
        EXPECT_EQ(envelope->sequence, UINT64_MAX);
        auto mapped = mapEvent(envelope->event, false);
        ASSERT_TRUE(std::holds_alternative<NativeWorkerEvent>(mapped)) << c.event;
        EXPECT_EQ(std::get<NativeWorkerEvent>(mapped), c.expected) << c.event;
    }
}

TEST(NativeWorkerWireTest, IndexRecordsGoToTheSinkOnlyWhenOneIsSet) {
    auto envelope = decodeEnvelope(
        R"({"schemaVersion":"1","requestID":"r","sequence":0,"event":{"type":"analysis_index","records":[)"
        R"({"fileCount":0,"isDirectory":false,"name":"f","parentPath":"/a/..","path":"/a/../f","size":-5}]}})");
    ASSERT_TRUE(envelope.ok());
    // Records are taken as they are: no standardizing, no clamping.
    const AnalysisIndexRecord raw{"f", "/a/../f", "/a/..", -5, false, 0};
    // The flag alone picks the alternative: one envelope gives IndexRows with true and an
    // AnalysisIndex event with false, both holding the same record.
    auto withSink = mapEvent(envelope->event, true);
    ASSERT_TRUE(std::holds_alternative<IndexRows>(withSink));
    EXPECT_EQ(std::get<IndexRows>(withSink).records, std::vector<AnalysisIndexRecord>{raw});
    auto without = mapEvent(envelope->event, false);
    EXPECT_EQ(std::get<NativeWorkerEvent>(without), NativeWorkerEvent(ev::AnalysisIndex{{raw}}));
    // The written form keeps the keys in their documented order and reads back unchanged.
    const std::string written = encodeAnalysisIndexRecord(raw).dump();
    EXPECT_EQ(written, R"({"name":"f","path":"/a/../f","parentPath":"/a/..","size":-5,"isDirectory":false,"fileCount":0})");
    EXPECT_EQ(decodeAnalysisIndexRecord(nlohmann::json::parse(written)).value(), raw);
    // Built records are standardized and clamped.
    EXPECT_EQ(AnalysisIndexRecord::make("f", "/a/../f", "/a/..", -5, false, -1, {{7, 8}, 9}),
              (AnalysisIndexRecord{"f", "/f", "/", 0, false, 0, {{7, 8}, 9}}));
    // The walked record, written by the same rule it is read by.
    const AnalysisIndexRecord walked = AnalysisIndexRecord::make("f", "/f", "/", 1, false, 0, {{7, 8}, 9});
    // A known identity adds "device", "inode" and "mount" after "fileCount"; the record written
    // above had none, and its text shows no such keys.
    EXPECT_EQ(encodeAnalysisIndexRecord(walked).dump(),
              R"({"name":"f","path":"/f","parentPath":"/","size":1,"isDirectory":false,"fileCount":0,"device":7,)"
              R"("inode":8,"mount":9})");
    EXPECT_EQ(decodeAnalysisIndexRecord(nlohmann::json::parse(encodeAnalysisIndexRecord(walked).dump())).value(), walked);
}

TEST(NativeWorkerWireTest, LineBufferHandsTheSameLinesHoweverTheOutputIsCut) {
    // Empty lines are skipped, a line may span many chunks or share one with others, and the
    // unterminated end stays behind until it is taken.
    const std::string longLine(3000, 'x');
    const std::string text = "\n{\"a\":1}\n\n" + longLine + "\nb\nc\n\n\nd" + longLine + "\ne\npartial";
    const std::vector<std::string> expected{R"({"a":1})", longLine, "b", "c", "d" + longLine, "e"};
    // With chunks of 1 or 2 bytes a line arrives in many pieces, 1024 splits the 3000-character
    // lines, and text.size() delivers everything in a single append.
    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1024}, text.size()}) {
        LineBuffer copying;
        LineBuffer viewing;
        std::vector<std::string> copied;
        std::vector<std::string> viewed;
        for (std::size_t at = 0; at < text.size(); at += size) {
            const std::string_view chunk = std::string_view(text).substr(at, size);
            copying.append(chunk, copied);
            // The line is copied inside the callback, so nothing here depends on the view staying
            // valid afterwards.
            viewing.append(chunk, [&viewed](std::string_view line) { viewed.emplace_back(line); });
        }
        EXPECT_EQ(copied, expected) << "chunks of " << size;
        EXPECT_EQ(viewed, expected) << "chunks of " << size;
        EXPECT_EQ(copying.takeRest(), "partial");
        EXPECT_EQ(viewing.takeRest(), "partial");
        // Taking the rest empties the buffer, so a second call finds nothing.
        EXPECT_EQ(viewing.takeRest(), "");
    }
}

}  // namespace
}  // namespace sorvi::workerclient::wire
