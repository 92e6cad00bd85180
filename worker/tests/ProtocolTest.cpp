/*
 * Checks the worker's line protocol on two levels. The parser tests call readWorkerRequest and
 * isMatchingCancelLine in this process and compare results and error texts. The process tests run
 * a worker, write a request line, sometimes add a cancel line or close one of its streams, and
 * then read the exit status and the JSON lines it wrote. The order of these steps matters: the end
 * of input during a request ends that request, so a test that waits for a completed event keeps
 * the input open until it has seen one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/TempDir.h"
#include "worker/src/worker/WorkerMain.h"
#include "worker/src/worker/WorkerRequest.h"
#include "worker/tests/TestJson.h"
#include "worker/tests/WorkerProcess.h"

namespace sorvi::worker {
namespace {

using testing::Envelope;
using testing::parseEnvelope;
using testing::WorkerProcess;

std::string analysisRequest(std::string_view id, std::string_view path) {
    return R"({"schemaVersion":"1","requestID":")" + std::string(id) + R"(","operation":{"kind":"analysis","path":")" +
           std::string(path) + "\"}}";
}

// Every line must be one JSON object, sequences must run 0, 1, 2 … and at most one terminal
// event may come, as the last line.
void expectWellFormedStream(const WorkerProcess& process) {
    std::uint64_t expected = 0;
    int terminals = 0;
    for (const auto& line : process.lines()) {
        const Envelope envelope = parseEnvelope(line);
        ASSERT_TRUE(envelope.valid) << "not one JSON object: " << line << "\n" << process.describe();
        EXPECT_EQ(envelope.sequence(), expected++) << process.describe();
        const std::string type = envelope.type();
        if (type == "completed" || type == "cancelled" || type == "failed") {
            ++terminals;
            // Compares addresses, not text, so a terminal event followed by an identical line is
            // still caught. This needs lines() to hand out the same stored strings on each call.
            EXPECT_EQ(&line, &process.lines().back()) << "terminal event is not last\n" << process.describe();
        }
    }
    // Zero is allowed because a request dropped when the input closes gets no terminal event.
    EXPECT_LE(terminals, 1) << process.describe();
}

struct InvalidCase {
    const char* name;
    std::string line;
    std::string replyID;
    std::string message;
};

TEST(WorkerProtocolTest, InvalidRequestsGetOneFailedEnvelopeWithTheExactMessage) {
    // The reply carries the request's own id where one was read and is not empty, even if the
    // request is malformed elsewhere; the other cases get "unknown". A blank id is refused but
    // echoed as sent. The version is judged before the id, so version 2 with an empty id reports
    // the version. Columns count from 1: in {"schemaVersion":1 the quoted name fills columns 2 to
    // 16, the colon is 17 and the number 18.
    const std::vector<InvalidCase> cases{
        {"empty input", "", "unknown", "malformed worker request: EOF while parsing a value at line 1 column 1"},
        {"wrong version", R"({"schemaVersion":"2","requestID":"x","operation":{"kind":"analysis","path":"/"}})", "x",
         "unsupported worker schema version: 2 (expected 1)"},
        {"version with a space", R"({"schemaVersion":"1 ","requestID":"x","operation":{"kind":"analysis","path":"/"}})",
         "x", "unsupported worker schema version: 1  (expected 1)"},
        {"version as a number", R"({"schemaVersion":1,"requestID":"x","operation":{"kind":"analysis","path":"/"}})", "x",
         "malformed worker request: invalid type: integer `1`, expected a string at line 1 column 18"},
        {"empty id", R"({"schemaVersion":"1","requestID":"","operation":{"kind":"analysis","path":"/"}})", "unknown",
         "worker requestID must not be empty"},
        {"blank id", R"({"schemaVersion":"1","requestID":"  ","operation":{"kind":"analysis","path":"/"}})", "  ",
         "worker requestID must not be empty"},
        {"unicode blank id", "{\"schemaVersion\":\"1\",\"requestID\":\"\\u3000\\t\",\"operation\":{\"kind\":\"analysis\",\"path\":\"/\"}}",
         "\xE3\x80\x80\t", "worker requestID must not be empty"},
        {"version before empty id", R"({"schemaVersion":"2","requestID":"","operation":{"kind":"analysis","path":"/"}})",
         "unknown", "unsupported worker schema version: 2 (expected 1)"},
        {"not an object", "[1]", "unknown",
         "malformed worker request: invalid type: sequence, expected struct WorkerRequestV1 at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerProcess process;
        // The empty case writes nothing at all, so the worker meets the end of input rather than
        // an empty line.
        if (!c.line.empty()) process.write(c.line + "\n");
        process.closeInput();
        const int status = process.finish();
        // A refused request still ends with status 0: the refusal is reported as an event, not
        // through the exit status or standard error.
        EXPECT_EQ(status, 0) << process.describe();
        EXPECT_EQ(process.standardError(), "");
        ASSERT_EQ(process.lines().size(), 1u) << process.describe();
        const Envelope envelope = parseEnvelope(process.lines()[0]);
        ASSERT_TRUE(envelope.valid) << process.lines()[0];
        EXPECT_EQ(testing::text(findLastMember(envelope.root, "requestID")), c.replyID);
        EXPECT_EQ(envelope.sequence(), 0u);
        const JsonNode* error = testing::member(envelope.event(), "error");
        EXPECT_EQ(testing::text(testing::member(error, "message")), c.message);
    }
}

// Compares raw bytes, where the test above looks at decoded members, so it also fixes the member
// order and shows that the quote in the id is escaped again on output.
TEST(WorkerProtocolTest, FailedEnvelopeHasTheExactBytes) {
    WorkerProcess process;
    process.write(R"({"schemaVersion":"2","requestID":"r\"1","operation":{"kind":"analysis","path":"/"}})" "\n");
    ASSERT_EQ(process.finish(), 0) << process.describe();
    ASSERT_EQ(process.lines().size(), 1u) << process.describe();
    // The second literal uses the delimiter x because its text contains )" itself, which would end
    // a plain raw string early.
    EXPECT_EQ(process.lines()[0],
              R"({"schemaVersion":"1","requestID":"r\"1","sequence":0,"event":{"error":{"code":"invalid_request",)"
              R"x("message":"unsupported worker schema version: 2 (expected 1)","retryable":false},"type":"failed"}})x");
}

struct StrictCase {
    const char* name;
    std::string line;
    std::string message;  // expected message after "malformed worker request: "; "" = accepted
    std::string marker;   // the fault is at the last occurrence of this text in the line
};

TEST(WorkerRequestTest, RefusesWhatTheProtocolDoesNotAllowAndReportsTheFirstFault) {
    const std::string head = R"({"schemaVersion":"1","requestID":"r","operation":)";
    // The outer object is level 1 and the operation object level 2, so 125 brackets reach level
    // 127 and the {"y":1} after them opens level 128. That case never closes the brackets: the
    // parser has to stop at the limit before it could notice.
    std::string deep;
    for (int i = 0; i < 125; ++i) deep += '[';  // levels 3 to 127; the next one is the 128th
    // Several cases turn on when `kind` becomes known. Once it has been read, an unknown member is
    // refused on the spot, so `bogus` is reported ahead of a later syntax fault. While it is still
    // to come, members cannot be judged yet, so a syntax fault or the depth limit met on the way
    // is reported first. A missing member is reported at the operation's closing brace, the first
    // of the final two.
    const std::vector<StrictCase> cases{
        {"duplicate top-level member", R"({"schemaVersion":"1","schemaVersion":"1","requestID":"r","operation":{"kind":"analysis","path":"/"}})",
         "duplicate field `schemaVersion`", "\"schemaVersion\":\"1\",\"requestID"},
        {"duplicate operation member", head + R"({"kind":"analysis","path":"/","path":"/"}})", "duplicate field `path`", "\"path"},
        {"unknown top-level member", R"({"schemaVersion":"1","requestID":"r","extra":0,"operation":{"kind":"analysis","path":"/"}})",
         "unknown field `extra`, expected one of `schemaVersion`, `requestID`, `operation`", "\"extra"},
        {"unknown scan path member", head + R"({"kind":"installer","maxDepth":1,"scanPaths":[{"path":"/","source":"s","x":1}]}})",
         "unknown field `x`, expected one of `path`, `source`", "\"x\""},
        {"second value", head + R"({"kind":"analysis","path":"/"}} {})", "trailing characters", "{}"},
        {"fraction", head + R"({"kind":"purge","path":"/","maxDepth":1.0,"fast":true}})",
         "invalid type: floating point `1.0`, expected u64", "1.0"},
        {"exponent", head + R"({"kind":"purge","path":"/","maxDepth":1e2,"fast":true}})",
         "invalid type: floating point `1e2`, expected u64", "1e2"},
        {"negative", head + R"({"kind":"purge","path":"/","maxDepth":-1,"fast":true}})",
         "invalid value: integer `-1`, expected u64", "-1"},
        {"above 2^64-1", head + R"({"kind":"purge","path":"/","maxDepth":18446744073709551616,"fast":true}})",
         "number out of range", "18446744073709551616"},
        {"2^64-1 accepted", head + R"({"kind":"purge","path":"/","maxDepth":18446744073709551615,"fast":true}})", "", ""},
        {"null for required", head + R"({"kind":"purge","path":null,"maxDepth":1,"fast":true}})",
         "invalid type: null, expected a string", "null"},
        {"missing member", head + R"({"kind":"purge","path":"/","fast":true}})", "missing field `maxDepth`", "}}"},
        {"kind not a string", head + R"({"kind":1,"path":"/"}})", "invalid type: integer `1`, expected variant identifier", "1,"},
        {"unknown kind", head + R"({"kind":"scan","path":"/"}})",
         "unknown variant `scan`, expected one of `analysis`, `purge`, `installer`, `summaries`", "\"scan"},
        {"kind last, null index", head + R"({"path":"/","indexPath":null,"kind":"analysis"}})", "", ""},
        {"128 levels inside a member rejected later", head + R"({"x":)" + deep + R"({"y":1})" + R"(,"kind":"analysis"}})",
         "recursion limit exceeded", "{\"y"},
        {"schema fault before a syntax fault", head + R"({"kind":"analysis","bogus":1,"path":})",
         "unknown field `bogus`, expected one of `kind`, `path`, `indexPath`", "\"bogus"},
        {"syntax fault before kind is known", head + R"({"bogus":1,"path": ,"kind":"analysis"}})", "expected value", ","},
        {"control character in a string", std::string(R"({"schemaVersion":"1","requestID":"a)") + '\x01' + "\"}",
         "control character (\\u0000-\\u001F) found while parsing a string", "\x01"},
        {"lone surrogate", R"({"schemaVersion":"1","requestID":"\ud800","operation":{"kind":"analysis","path":"/"}})",
         "lone leading surrogate in hex escape", "\\ud800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestIntake intake = readWorkerRequest(c.line);
        if (c.message.empty()) {
            EXPECT_TRUE(intake.request.has_value()) << intake.errorMessage;
        } else {
            EXPECT_FALSE(intake.request.has_value());
            // `at` is a zero-based index and the reported column is one more. For "kind not a
            // string", `head` is 49 bytes and {"kind": takes 8 more, so the marker is found at
            // index 57 and the column is 58. The comma case is found through the space before it,
            // which the + 1 steps over.
            const std::size_t at = c.marker == "," ? c.line.find(" ,") + 1 : c.line.rfind(c.marker);
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(intake.errorMessage,
                      "malformed worker request: " + c.message + " at line 1 column " + std::to_string(at + 1));
        }
    }
}

// Members need not come in a fixed order: the first request has `kind` last in its operation and
// the version at the very end. Values are kept as sent, so the spaces around the id stay and the
// repeated path /a counts twice.
TEST(WorkerRequestTest, ReadsEveryOperationWithItsMembers) {
    const RequestIntake installer = readWorkerRequest(
        R"({"operation":{"maxDepth":3,"scanPaths":[{"source":"Homebrew","path":"/c"}],"kind":"installer"},"requestID":" id ","schemaVersion":"1"})");
    ASSERT_TRUE(installer.request) << installer.errorMessage;
    EXPECT_EQ(installer.request->requestID, " id ");
    const auto& op = std::get<InstallerOperation>(installer.request->operation);
    EXPECT_EQ(op.maxDepth, 3u);
    ASSERT_EQ(op.scanPaths.size(), 1u);
    EXPECT_EQ(op.scanPaths[0].path, "/c");
    EXPECT_EQ(op.scanPaths[0].source, "Homebrew");

    const RequestIntake summaries = readWorkerRequest(
        R"({"schemaVersion":"1","requestID":"s","operation":{"kind":"summaries","paths":["/a","/a"],"itemLimit":0,"partition":true}})");
    ASSERT_TRUE(summaries.request) << summaries.errorMessage;
    const auto& sop = std::get<SummariesOperation>(summaries.request->operation);
    EXPECT_EQ(sop.paths.size(), 2u);
    EXPECT_TRUE(sop.partition);

    const RequestIntake analysis = readWorkerRequest(
        R"({"schemaVersion":"1","requestID":"a","operation":{"kind":"analysis","path":"/x","indexPath":"/i.sqlite"}})");
    ASSERT_TRUE(analysis.request);
    EXPECT_EQ(std::get<AnalysisOperation>(analysis.request->operation).indexPath.value_or(""), "/i.sqlite");
}

// The control may be the string "cancel" or an object with a null member of that name, in either
// member order. The id is compared without trimming. Another version, another control, an extra
// member or text that is not JSON gives false.
TEST(WorkerRequestTest, CancelLineMatchesOnlyTheExactRequest) {
    EXPECT_TRUE(isMatchingCancelLine(R"({"schemaVersion":"1","requestID":"r1","control":"cancel"})", "r1"));
    EXPECT_TRUE(isMatchingCancelLine(R"({"control":{"cancel":null},"requestID":"r1","schemaVersion":"1"})", "r1"));
    EXPECT_FALSE(isMatchingCancelLine(R"({"schemaVersion":"1","requestID":" r1","control":"cancel"})", "r1"));
    EXPECT_FALSE(isMatchingCancelLine(R"({"schemaVersion":"2","requestID":"r1","control":"cancel"})", "r1"));
    EXPECT_FALSE(isMatchingCancelLine(R"({"schemaVersion":"1","requestID":"r1","control":"stop"})", "r1"));
    EXPECT_FALSE(isMatchingCancelLine(R"({"schemaVersion":"1","requestID":"r1","control":"cancel","x":1})", "r1"));
    EXPECT_FALSE(isMatchingCancelLine("cancel", "r1"));
}

// The byte 0xFF never occurs in UTF-8, so the line cannot be read as text. Unlike a malformed
// request, which gets a failed event and status 0, this ends with status 1 and a message on
// standard error.
TEST(WorkerProtocolTest, RequestLineThatIsNotUtf8EndsWithStatusOneAndNoOutput) {
    WorkerProcess process;
    process.write("{\"schemaVersion\":\"1\",\"requestID\":\"\xff\"}\n");
    EXPECT_EQ(process.finish(), 1);
    EXPECT_TRUE(process.lines().empty()) << process.describe();
    EXPECT_EQ(process.standardError().rfind("sorvi-scanner-worker: could not read worker request: ", 0), 0u)
        << process.standardError();
}

// A tree whose directory rows (long names) form an event far larger than a pipe holds, so the
// worker blocks on its output until the test reads it.
void makeWideTree(const sorvi::testing::TempDir& dir) {
    // The longest name is d299 plus 200 letters, 204 bytes, under the usual 255-byte limit for a
    // file name. The names alone come to 61,090 bytes; with fewer or shorter ones the event could
    // fit in the pipe, and the worker would no longer block.
    for (int i = 0; i < 300; ++i) dir.makeDir("d" + std::to_string(i) + std::string(200, 'n'));
}

// The cancel line can arrive in the same read as the request, so bytes after the first line feed
// must not be lost. The stream has to start with started and end with cancelled, with no items
// event between them.
TEST(WorkerProtocolTest, CancelLineInTheSameWriteAsTheRequestEndsCancelled) {
    sorvi::testing::TempDir dir;
    makeWideTree(dir);
    WorkerProcess process;
    process.write(analysisRequest("r1", dir.path()) + "\n" +
                  R"({"schemaVersion":"1","requestID":"r1","control":"cancel"})" "\n");
    const int status = process.finish();
    EXPECT_EQ(status, 0) << process.describe();
    expectWellFormedStream(process);
    ASSERT_GE(process.lines().size(), 2u) << process.describe();
    EXPECT_EQ(parseEnvelope(process.lines().front()).type(), "started");
    EXPECT_EQ(parseEnvelope(process.lines().back()).type(), "cancelled") << process.describe();
    for (const auto& line : process.lines()) EXPECT_NE(parseEnvelope(line).type(), "items");
}

// The id in the cancel line differs only by a leading space, and the line before it is not JSON;
// neither may disturb the running request.
TEST(WorkerProtocolTest, CancelLinesForOtherRequestsAndGarbageAreIgnored) {
    sorvi::testing::TempDir dir;
    dir.writeFile("a", "x");
    WorkerProcess process;
    process.write(analysisRequest("r1", dir.path()) + "\nnot json\n" +
                  R"({"schemaVersion":"1","requestID":" r1","control":"cancel"})" "\n");
    bool ok = true;
    std::string last;
    while (ok) {
        const std::string line = process.readLine(ok);
        if (!ok) break;
        last = line;
        const std::string type = parseEnvelope(line).type();
        if (type == "completed" || type == "cancelled") break;
    }
    EXPECT_EQ(parseEnvelope(last).type(), "completed") << process.describe();
    // Only now: closing the input while the request still runs would end it without a completed
    // event.
    process.closeInput();
    EXPECT_EQ(process.finish(), 0);
    expectWellFormedStream(process);
}

// The end of input counts as the client having gone: the worker stops with status 0 and writes no
// closing event, which expectWellFormedStream permits.
TEST(WorkerProtocolTest, ClosingInputMidRequestEndsQuietlyWithStatusZero) {
    sorvi::testing::TempDir dir;
    makeWideTree(dir);
    WorkerProcess process;
    process.write(analysisRequest("r1", dir.path()) + "\n");
    bool ok = false;
    // Each line is flushed as written: "started" is readable while the worker is still busy.
    const std::string first = process.readLine(ok);
    ASSERT_TRUE(ok) << process.describe();
    EXPECT_EQ(parseEnvelope(first).type(), "started");
    // The worker now blocks on the large "analysis_index" event until we read. Close its
    // input and let its control reader see the end of input (it ends then) before reading on,
    // so nothing after that event may be written.
    ASSERT_TRUE(process.waitUntilOutputBlocks()) << "the worker's output never filled its pipe";
    process.closeInput();
    ASSERT_TRUE(process.waitUntilThreadEnds(kControlThreadName)) << "the control reader did not see the end of input";
    EXPECT_EQ(process.finish(), 0) << process.describe();
    EXPECT_EQ(process.standardError(), "");
    expectWellFormedStream(process);
    for (const auto& line : process.lines()) {
        const std::string type = parseEnvelope(line).type();
        EXPECT_NE(type, "completed") << process.describe();
        EXPECT_NE(type, "cancelled") << process.describe();
        EXPECT_NE(type, "items");
    }
}

// The wide tree leaves the worker with output still to write when the reader goes. Writing to a
// pipe without a reader raises SIGPIPE, which kills a process by default, so the worker has to
// handle that case to end with status 0.
TEST(WorkerProtocolTest, OutputClosedByTheReaderEndsTheWorkerWithStatusZero) {
    sorvi::testing::TempDir dir;
    makeWideTree(dir);
    WorkerProcess process;
    process.write(analysisRequest("r1", dir.path()) + "\n");
    bool ok = false;
    (void)process.readLine(ok);
    ASSERT_TRUE(ok);
    process.closeOutput();
    EXPECT_EQ(process.finish(), 0) << process.describe();
    EXPECT_EQ(process.standardError(), "");
}

TEST(WorkerProtocolTest, RequestIdentifierIsEscapedExactly) {
    sorvi::testing::TempDir dir;
    WorkerProcess process;
    // a " b \ c TAB d U+0001 é / U+007F
    const std::string id = R"(a\"b\\c\td\u0001\u00e9/)" "\x7f";
    const int status = runRequestLine(process, analysisRequest(id, dir.path()));
    EXPECT_EQ(status, 0) << process.describe();
    ASSERT_FALSE(process.lines().empty());
    const std::string expected = std::string(R"({"schemaVersion":"1","requestID":"a\"b\\c\td\u0001)") + "\xC3\xA9/\x7f\",\"sequence\":0,";
    EXPECT_EQ(process.lines()[0].substr(0, expected.size()), expected);
    expectWellFormedStream(process);
}

// A worker whose set-up found it cannot run here ends with kNotPossibleHere before it reads its
// request, and the test reads that exit whether the request went into the pipe before the end
// or not (one larger than the pipe cannot: its write fails once the worker is gone).
TEST(WorkerProcessTest, AWorkerThatEndsBeforeItsRequestIsWrittenIsReadAsNotPossibleHere) {
    // 16 bytes fit in a pipe; 4 << 20 is 4,194,304 bytes, far above the usual 64 KiB capacity, so
    // that write cannot finish without a reader.
    for (const std::size_t bytes : {std::size_t{16}, std::size_t{4} << 20}) {
        WorkerProcess process({}, [] { return false; });
        EXPECT_EQ(runRequestLine(process, std::string(bytes, 'x')), WorkerProcess::kNotPossibleHere) << bytes << " bytes";
    }
}

}  // namespace
}  // namespace sorvi::worker
