/*
 * Checks the worker's line protocol at two levels: some tests call the parsing, writing and
 * summary functions directly, others start the worker as a process, feed it request lines and
 * inspect its output lines, error text and exit status. Several compare whole lines byte for byte,
 * so member order, escaping and sequence numbers all count. Where the lines of an in-process
 * writer are compared, they go to a pipe or a file and come back through drain, once the write end
 * is closed or the file is rewound. The wire form test takes its expected numbers from the file
 * system.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileTimes.h"
#include "platform/testing/TempDir.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/worker/DirectorySummaries.h"
#include "worker/src/worker/EventWriter.h"
#include "worker/src/worker/ProjectArtifactScan.h"
#include "worker/src/worker/WorkerRequest.h"
#include "worker/tests/TestJson.h"
#include "worker/tests/WorkerProcess.h"

namespace sorvi::worker {
namespace {

using testing::parseEnvelope;
using testing::WorkerProcess;

// The lines a writer put into a pipe, read back after the write end was closed.
std::vector<std::string> drain(int readFd) {
    std::string all;
    char buffer[4096];
    // Reading ends at 0, the end of the data, and equally at -1, so a read error yields the lines
    // gathered so far. On a pipe, 0 arrives only when no write end is open any more.
    ssize_t n = 0;
    while ((n = ::read(readFd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<std::size_t>(n));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\n', start);
        // A last line without a newline gives end == npos; npos - start is then a huge count,
        // which substr cuts down to the rest of the text.
        lines.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
}

TEST(WorkerProtocolConformanceTest, UnwritableInvalidRequestReplyEndsWithStatusOneAndTheWriteErrorAlone) {
    WorkerProcess process;
    // The output is closed before the request is sent, so the worker's reply to the wrong schema
    // version has no reader. The exact status and error text require the worker to get EPIPE back
    // from its write, not to be ended by SIGPIPE.
    process.closeOutput();
    process.write(R"({"schemaVersion":"2","requestID":"r","operation":{"kind":"analysis","path":"/"}})" "\n");
    process.closeInput();
    EXPECT_EQ(process.finish(), 1) << process.describe();
    EXPECT_EQ(process.standardError(), "sorvi-scanner-worker: " + std::string(std::strerror(EPIPE)) + "\n");
}

TEST(WorkerProtocolConformanceTest, ReplyIdentifierComesFromTheLineOnlyWhenItIsJsonWithinTheNestingLimit) {
    // An unknown member holding `levels` nested arrays below the request object (level 1).
    const auto line = [](int levels) {
        // The brackets add to the level of the request object: 126 arrays reach level 127, which
        // is still read as JSON, and 127 arrays reach level 128, which is not.
        return R"({"schemaVersion":"1","requestID":"id","operation":{"kind":"analysis","path":"/"},"zz":)" +
               std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']') + "}";
    };
    const struct {
        int levels;
        const char* replyID;
    } cases[] = {{126, "id"}, {127, "unknown"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        // Both lines are refused as requests; what differs is whether the refusal can still carry
        // the identifier of the sender.
        EXPECT_FALSE(readWorkerRequest(line(c.levels)).request.has_value());
        EXPECT_EQ(replyRequestID(line(c.levels)), c.replyID);
    }
    EXPECT_EQ(replyRequestID(R"({"requestID":"a","requestID":"b"})"), "b") << "the last of repeated members";
    EXPECT_EQ(replyRequestID(R"({"requestID":"  "})"), "  ") << "used untrimmed";
    // An empty string, a number and a line that is not an object all fall back to the same
    // identifier, whereas the two spaces above count as a usable string.
    EXPECT_EQ(replyRequestID(R"({"requestID":""})"), "unknown");
    EXPECT_EQ(replyRequestID(R"({"requestID":1})"), "unknown");
    EXPECT_EQ(replyRequestID(R"(["requestID"])"), "unknown");
}

TEST(WorkerProtocolConformanceTest, ValueCutOffByTheEndOfTheLineIsReportedAsCutOffNotJudged) {
    // Everything up to the operation is valid, so the fault found can only lie in the cut-off tail
    // each case appends.
    const std::string head = R"({"schemaVersion":"1","requestID":"x","operation":)";
    const struct {
        std::string line;
        const char* fault;
    } cases[] = {
        {head + R"({"kind":"anal)", "EOF while parsing a string"},
        {head + R"({"kind":tru)", "EOF while parsing a value"},
        {head + R"({"kind":"analysis","path":tru)", "EOF while parsing a value"},
        {head + R"({"kind":"purge","path":"/","maxDepth":1,"fast":nul)", "EOF while parsing a value"},
        {head + R"({"kind":"purge","path":"/","maxDepth":"1)", "EOF while parsing a string"},
        {head + R"({"kind":"purge","path":"/","maxDepth":1.)", "EOF while parsing a value"},
        {head + R"({"kind":"summaries","paths":["/a)", "EOF while parsing a string"},
        {R"({"schemaVersion":"1","requestID":fals)", "EOF while parsing a value"},
        {"tru", "EOF while parsing a value"},
    };
    // Several tails would also be of the wrong type if completed, such as tru for a path or a
    // string for maxDepth. The end of the line must win over that. The column is one past the last
    // byte: the three bytes of tru give column 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(readWorkerRequest(c.line).errorMessage, "malformed worker request: " + std::string(c.fault) +
                                                                " at line 1 column " + std::to_string(c.line.size() + 1));
    }
    // A value read to its end is still judged before the fault that follows it.
    const std::string complete = head + R"({"kind":"purge","path":"/","maxDepth":1,"fast":null)";
    EXPECT_EQ(readWorkerRequest(complete).errorMessage,
              "malformed worker request: invalid type: null, expected a boolean at line 1 column " +
                  std::to_string(complete.rfind("null") + 1));
}

TEST(WorkerProtocolConformanceTest, ProgressThrottleLetsTheFirstAnalysisObjectAndEvery256NewObjectsThrough) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    WorkerFlags flags;
    // The few short lines written here fit into the pipe's buffer, so they can all be written
    // before anything is read.
    EventWriter writer(fds[1], "p", flags);
    WalkProgressState analysis;
    analysis.emit(writer, 1, 4096, true);   // the first object of an analysis always goes out
    analysis.emit(writer, 2, 8192, true);   // one more object, no time passed: dropped
    analysis.emit(writer, 258, 9000, true); // 257 since the last event: goes out
    WalkProgressState plain;
    plain.emit(writer, 1);                  // the plain scans have no first-object rule
    plain.emit(writer, 256);                // exactly 256 new objects: goes out with bytes 0
    ::close(fds[1]);
    // The write end has to be closed by now; with it open, the last read in drain would wait for
    // more data forever.
    const std::vector<std::string> lines = drain(fds[0]);
    ::close(fds[0]);
    // Five calls leave three lines. Sequence numbers run on without a gap across both progress
    // states, because the writer does the numbering and a dropped event takes no number. The
    // second state measures from zero: object 1 is dropped, 256 passes.
    const std::vector<std::string> expected{
        R"({"schemaVersion":"1","requestID":"p","sequence":0,"event":{"bytesScanned":4096,"objectsScanned":1,"type":"progress"}})",
        R"({"schemaVersion":"1","requestID":"p","sequence":1,"event":{"bytesScanned":9000,"objectsScanned":258,"type":"progress"}})",
        R"({"schemaVersion":"1","requestID":"p","sequence":2,"event":{"bytesScanned":0,"objectsScanned":256,"type":"progress"}})",
    };
    EXPECT_EQ(lines, expected);
}

// The purge payload is built in place on the writer's line; the line must be the very bytes
// of the payload and event built as texts of their own, around events before and after it.
TEST(WorkerProtocolConformanceTest, ItemsEventBuiltInPlaceIsTheSameLineAsTheEventText) {
    PurgeSnapshot small;
    // Quotes, a backslash and multi-byte UTF-8 in the root, then a tab and a control byte in the
    // object paths, make both ways of building the line go through the escaping.
    small.rootPath = "/home/u/\"projects\"\\ \xC3\xA9t\xC3\xA9";
    small.inaccessible = 3;
    // The members are given by position, so a member inserted into PurgeEntry or its objects
    // shifts the values after it. The second object carries -1 values to cover negative numbers,
    // and the next entry has no objects at all.
    small.entries.push_back(PurgeEntry{"node_modules", small.rootPath + "/web/node_modules", 8192, 2, 1, 2,
                                       {{small.rootPath + "/web/node_modules/a\tb", {2049, 77, 0}, 2, 10, 4096},
                                        {small.rootPath + "/web/node_modules/\x01ctl", {2049, 78, 0}, 1, -1, -1}},
                                       true, 1});
    small.entries.push_back(PurgeEntry{"target", small.rootPath + "/rs/target", 0, 0, 0, 0, {}, false, 0});
    // A payload of several megabytes: the line outgrows every earlier one.
    PurgeSnapshot large;
    large.rootPath = "/r";
    // 2000 entries of 40 objects make 80,000 objects. The number i * 40 + j runs from 0 to 79,999
    // without repeats, so an object that is lost, doubled or moved changes the line.
    for (int i = 0; i < 2000; ++i) {
        PurgeEntry entry{"build", "/r/p" + std::to_string(i) + "/build", i * 4096, 40, 1, 2, {}, false, 0};
        for (int j = 0; j < 40; ++j) {
            entry.objects.push_back({entry.path + "/f" + std::to_string(j),
                                     {2049, static_cast<std::uint64_t>(i * 40 + j), 0}, 1, 100, 4096});
        }
        large.entries.push_back(std::move(entry));
    }

    sorvi::testing::TempDir dir;
    const auto run = [&](const std::string& name, bool inPlace) {
        const std::string path = dir / name;
        // A regular file takes the megabytes that would fill a pipe with nobody reading. It is
        // opened for reading too, since the same descriptor is rewound and drained below.
        const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        WorkerFlags flags;
        EventWriter writer(fd, "req-\"1\"", flags);
        EXPECT_TRUE(writer.writeEvent(startedEvent("purge")));
        // The small snapshot comes again after the large one, so bytes left over from the longer
        // line would show up in the comparison.
        for (const PurgeSnapshot* snapshot : {&small, &large, &small}) {
            if (inPlace) {
                EXPECT_TRUE(writer.writeItemsEvent("purge", [&](std::string& line) { appendPurgePayload(line, *snapshot); }));
            } else {
                EXPECT_TRUE(writer.writeEvent(itemsEvent("purge", purgePayload(*snapshot))));
            }
        }
        EXPECT_TRUE(writer.writeTerminalEvent(completedEvent(true)));
        ::lseek(fd, 0, SEEK_SET);
        const std::vector<std::string> lines = drain(fd);
        ::close(fd);
        return lines;
    };
    const std::vector<std::string> built = run("in-place", true);
    const std::vector<std::string> text = run("as-text", false);
    // One started line, three items lines and one completed line. Index 2 is therefore the large
    // snapshot, whose line must exceed 4 << 20 = 4,194,304 bytes for the growth case to be
    // exercised.
    ASSERT_EQ(built.size(), 5u);
    EXPECT_EQ(built, text);
    EXPECT_GT(built[2].size(), std::size_t{4} << 20);
    // The line is also spelled out once, because two equal runs could share a mistake: the quotes
    // in the request identifier are escaped, and the terminal event carries on the numbering at 4.
    EXPECT_EQ(built[4], R"({"schemaVersion":"1","requestID":"req-\"1\"","sequence":4,"event":{"partial":true,"type":"completed"}})");
}

// A purge line rendered on several threads while it is written in pieces must be the very line
// of the payload and event built as texts of their own; a write that fails stops the payload at
// the next piece, and the writer with it.
TEST(WorkerProtocolConformanceTest, ItemsLineRenderedInParallelAndWrittenInPiecesIsTheSameLine) {
    PurgeSnapshot small;
    small.rootPath = "/home/u/\"projects\"\\ \xC3\xA9t\xC3\xA9";
    PurgeEntry modules;
    modules.name = "node_modules";
    modules.path = small.rootPath + "/web/node_modules";
    modules.byteCount = 8192;
    modules.fileCount = 2;
    modules.directoryCount = 1;
    modules.evidenceVersion = 2;
    modules.objects = {{modules.path + "/a\tb", {2049, 77, 0}, 2, 10, 4096}, {modules.path + "/\x01ctl", {2049, 78, 0}, 1, -1, -1}};
    modules.truncated = true;
    modules.inaccessible = 1;
    small.entries.push_back(modules);
    PurgeEntry target;
    target.name = "target";
    target.path = small.rootPath + "/rs/target";
    small.entries.push_back(target);
    // Many times the spill size, so the line leaves in many pieces.
    PurgeSnapshot large;
    large.rootPath = "/r";
    large.inaccessible = 5;
    for (int i = 0; i < 2000; ++i) {
        PurgeEntry entry;
        entry.name = "build";
        entry.path = "/r/p" + std::to_string(i) + "/build";
        entry.byteCount = i * 4096;
        entry.fileCount = 40;
        entry.directoryCount = 1;
        entry.evidenceVersion = 2;
        // Every seventh entry, beginning with 0, is marked truncated. Together with the distinct
        // paths and byte counts this makes entries tell apart, so output joined in the wrong order
        // cannot match.
        entry.truncated = i % 7 == 0;
        for (int j = 0; j < 40; ++j) {
            entry.objects.push_back({entry.path + "/f" + std::to_string(j), {2049, static_cast<std::uint64_t>(i * 40 + j), 0},
                                     1, 100, 4096});
        }
        large.entries.push_back(std::move(entry));
    }
    // With no entries at all, the rendering has nothing to share out among threads and must still
    // produce the complete payload around an empty list.
    PurgeSnapshot empty;
    empty.rootPath = "/e";

    sorvi::testing::TempDir dir;
    const auto run = [&](const std::string& name, bool rendered, unsigned processors) {
        const std::string path = dir / name;
        const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        WorkerFlags flags;
        EventWriter writer(fd, "req-\"1\"", flags);
        EXPECT_TRUE(writer.writeEvent(startedEvent("purge")));
        for (const PurgeSnapshot* snapshot : {&small, &large, &empty, &small}) {
            if (rendered) {
                // Rendering empties the object list of each entry, as checked below, so it works
                // on a copy. The original snapshots are needed again by the later runs and by the
                // second round with small.
                PurgeSnapshot copy = *snapshot;
                EXPECT_TRUE(writer.writeItemsEventInPieces(
                    "purge", [&](std::string& line, const EventWriter::PayloadSpill& spill) {
                        appendPurgePayloadRendering(line, copy, processors, spill);
                    }));
                for (const PurgeEntry& entry : copy.entries) EXPECT_TRUE(entry.objects.empty());
            } else {
                EXPECT_TRUE(writer.writeEvent(itemsEvent("purge", purgePayload(*snapshot))));
            }
        }
        EXPECT_TRUE(writer.writeTerminalEvent(completedEvent(false)));
        ::lseek(fd, 0, SEEK_SET);
        const std::vector<std::string> lines = drain(fd);
        ::close(fd);
        return lines;
    };
    // The reference run builds its lines as text, so the processor count passed here is not used.
    const std::vector<std::string> text = run("text", false, 0);
    // Six lines: started, four items events and completed. Index 2 is the large snapshot; being
    // over eight times the spill size, it cannot pass as a single small piece.
    ASSERT_EQ(text.size(), 6u);
    EXPECT_GT(text[2].size(), 8 * EventWriter::kSpillBytes);
    // One processor, an odd few and many must all give the reference lines: the number of threads
    // may change the timing, never the bytes or their order.
    for (const unsigned processors : {1u, 3u, 16u}) {
        EXPECT_EQ(run("pieces-" + std::to_string(processors), true, processors), text) << processors << " processors";
    }

    // The output cannot be written: the first piece fails and the payload stops there.
    const std::string path = dir / "read-only";
    // Opening read-only makes the failure certain: a write to this descriptor returns EBADF at
    // once, without needing a full disk or a closed pipe.
    const int readOnly = ::open(path.c_str(), O_CREAT | O_RDONLY | O_CLOEXEC, 0600);
    ASSERT_GE(readOnly, 0);
    WorkerFlags flags;
    EventWriter writer(readOnly, "r", flags);
    PurgeSnapshot copy = large;
    std::size_t entriesAppended = 0;
    EXPECT_FALSE(writer.writeItemsEventInPieces("purge", [&](std::string& line, const EventWriter::PayloadSpill& spill) {
        // The wrapper counts the calls and hands on what spill returns. That result has to be
        // passed through, because it is how a failed write reaches the code appending the payload.
        appendPurgePayloadRendering(line, copy, 4, [&] {
            ++entriesAppended;
            return spill();
        });
    }));
    // More than zero proves that a piece was offered at all; fewer than the 2000 entries proves
    // that the payload was not rendered to its end after the failure.
    EXPECT_GT(entriesAppended, 0u);
    EXPECT_LT(entriesAppended, large.entries.size());
    // The failure stays with the writer: the error is kept, the shared flag is raised for others
    // to see, and a later event is refused.
    EXPECT_EQ(writer.writeError(), EBADF);
    EXPECT_TRUE(flags.disconnected.load());
    EXPECT_FALSE(writer.writeEvent(completedEvent(false)));
    ::close(readOnly);
}

TEST(WorkerProtocolConformanceTest, PurgeEvidenceCountsAFileSeenTwiceThroughASecondMountOnce) {
    sorvi::testing::TempDir dir;
    // The file is large enough to occupy blocks of its own, so counting it twice would visibly
    // double the byte count.
    dir.writeFile("proj/node_modules/real/f", std::string(20000, 'f'));
    dir.makeDir("proj/node_modules/view");
    const std::string real = dir / "proj/node_modules/real";
    const std::string view = dir / "proj/node_modules/view";
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "proj/node_modules/real/f").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes whatever the block size of the file system, so this is
    // the allocated size, which may differ from 20,000.
    const auto fileBytes = static_cast<std::int64_t>(st.st_blocks) * 512;
    // In the worker's own mount namespace the same folder appears a second time, on the same
    // device, so its one file (link count 1) is met twice by the sizing walk.
    const auto mounts = [&] {
        // The order matters. The new namespace comes first, then the whole tree is made private so
        // that no mount spreads back to the parent namespace, and only then is the folder bound to
        // its second place. Without sufficient privileges a step fails and the function returns
        // false.
        if (::unshare(CLONE_NEWNS) != 0) return false;
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        return ::mount(real.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) == 0;
    };
    WorkerProcess process({}, mounts);
    const int status = testing::runRequestLine(
        process, R"({"schemaVersion":"1","requestID":"b","operation":{"kind":"purge","path":)" + jsonString(dir.path()) +
                     R"(,"maxDepth":3,"fast":false}})");
    // Status 77 is taken to mean that the mounts could not be set up, which skips the test instead
    // of failing it.
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(status, 0) << process.describe();
    ASSERT_GE(process.lines().size(), 3u) << process.describe();
    // The items event is the line just before the terminal one. Counting from the back keeps the
    // index right however many progress lines come earlier.
    const auto items = parseEnvelope(process.lines()[process.lines().size() - 2]);
    const JsonNode* entries = testing::member(testing::member(items.event(), "payload"), "entries");
    ASSERT_NE(entries, nullptr) << process.describe();
    ASSERT_EQ(entries->items.size(), 1u) << process.describe();
    const JsonNode& entry = entries->items[0];
    // The file is listed under both paths, so two files and two objects are expected, while its
    // bytes count once. Its link count of 1 gives no hint of the second sighting, so recognising
    // it must not depend on that count.
    EXPECT_EQ(testing::integer(testing::member(&entry, "file_count")), 2) << process.describe();
    EXPECT_EQ(testing::member(&entry, "objects")->items.size(), 2u);
    EXPECT_EQ(testing::integer(testing::member(&entry, "byte_count")), fileBytes) << "the bytes of one object count once";
}

TEST(WorkerProtocolConformanceTest, OnePathWrittenTwoWaysIsWalkedOnceInPartitionedSummaries) {
    sorvi::testing::TempDir dir;
    dir.writeFile("a/f", std::string(5000, 'f'));
    dir.writeFile("a/sub/g", "g");
    const std::string a = dir / "a";
    const std::vector<std::string> paths{a, a + "/", a + "/sub"};
    // The trailing slash and the nested path do not open partitions of their own: the only index
    // returned is 0.
    EXPECT_EQ(summaryPartitions(paths), (std::vector<std::size_t>{0}));
    WorkerFlags flags;
    // The limit of 1000 is far above the two files here, so a truncated summary could not be
    // blamed on it.
    const PartitionedSummaries result = partitionSummaries(paths, 1000, flags, nullptr);
    ASSERT_EQ(result.summaries.size(), 3u);
    // The later of two equal paths owns the tree; nothing is counted twice.
    EXPECT_EQ(result.summaries[0].items, 0u);
    EXPECT_EQ(result.summaries[1].items, 1u) << "f; sub is a listed path of its own";
    EXPECT_EQ(result.summaries[2].items, 1u);
    EXPECT_FALSE(result.summaries[1].truncated);
}

TEST(WorkerProtocolConformanceTest, EndOfInputAfterAMatchingCancelLineDoesNotSilenceTheCancelledEvent) {
    sorvi::testing::TempDir dir;
    // 400 folders, each with a candidate, give the scan enough to do that the cancel line can be
    // noticed before it finishes.
    for (int i = 0; i < 400; ++i) dir.writeFile("d" + std::to_string(i) + "/node_modules/f", "x");
    WorkerProcess process;
    // Request and cancel go out in one call, so the cancel line is already on its way when the
    // scan starts. Both carry the identifier c, which is what makes the cancel match.
    process.write(R"({"schemaVersion":"1","requestID":"c","operation":{"kind":"purge","path":)" + jsonString(dir.path()) +
                  R"(,"maxDepth":3,"fast":false}})" "\n" R"({"schemaVersion":"1","requestID":"c","control":"cancel"})" "\n");
    // The control reader stops reading at the matching cancel line, so this end of input is
    // never seen: the request is cancelled, not silenced.
    process.closeInput();
    // A cancelled request still ends with status 0; the outcome is told by the last event, and no
    // partial items may come before it.
    EXPECT_EQ(process.finish(), 0) << process.describe();
    ASSERT_GE(process.lines().size(), 2u) << process.describe();
    EXPECT_EQ(parseEnvelope(process.lines().front()).type(), "started");
    EXPECT_EQ(parseEnvelope(process.lines().back()).type(), "cancelled") << process.describe();
    for (const auto& line : process.lines()) EXPECT_NE(parseEnvelope(line).type(), "items");
}

// One request and its expected answer: operation is the JSON text placed after the operation
// member of the request line, and name labels a failure.
struct WireCase {
    const char* name;
    std::string operation;
    std::vector<std::string> events;  // every event object but progress, in order
};

// The bytes a client reads for each operation: envelope, event set and order, payload member
// names and their byte order.
TEST(WorkerProtocolConformanceTest, EveryOperationAnswersWithTheExactWireForms) {
    sorvi::testing::TempDir dir;
    dir.writeFile("inst/Setup.dmg", std::string(5000, 'd'));
    dir.writeFile("proj/node_modules/f", "abc");
    // The files must exist before this is called, since devices, inodes and block counts cannot be
    // written down in advance. The path itself is examined, without following a symbolic link.
    const auto stat = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    };
    const auto number = [](auto value) { return std::to_string(value); };
    const struct stat dmg = stat(dir / "inst/Setup.dmg");
    const struct stat f = stat(dir / "proj/node_modules/f");
    const struct stat projStat = stat(dir / "proj");
    // Sizes on the wire are allocated bytes, not lengths: eight blocks would give 8 * 512 = 4096
    // for f although it holds three bytes. Only logical_bytes reports the 3.
    const std::string dmgBytes = number(dmg.st_blocks * 512);
    const std::string fBytes = number(f.st_blocks * 512);
    const struct stat modulesStatus = stat(dir / "proj/node_modules");
    const std::string modulesDevice = number(static_cast<std::uint64_t>(modulesStatus.st_dev));
    const std::string modulesInode = number(static_cast<std::uint64_t>(modulesStatus.st_ino));
    const std::string root = jsonString(dir.path());
    const std::string proj = jsonString(dir / "proj");
    const std::string modules = jsonString(dir / "proj/node_modules");
    const std::string fPath = jsonString(dir / "proj/node_modules/f");
    const std::string completed = R"({"partial":false,"type":"completed"})";
    const auto started = [](const char* kind) { return std::string(R"({"operation":")") + kind + R"(","type":"started"})"; };
    // The candidate folder's own device and inode, as the walk read them.
    const struct stat nm = stat(dir / "proj/node_modules");
    const std::string nmDevice = number(static_cast<std::uint64_t>(nm.st_dev));
    const std::string nmInode = number(static_cast<std::uint64_t>(nm.st_ino));
    // The mount every object of the folder was read through, as the application asks statx for it.
    const std::string mount = [&] {
        const std::uint64_t mark = platform::mountMarkOfPath(dir.path().c_str());
        EXPECT_NE(mark, 0u);
        return number(mark);
    }();
    // A fast purge names the candidate and its identity but does not measure it: counts and
    // evidence version are 0 and the object list is empty.
    const std::string fastEntry = R"({"byte_count":0,"device":)" + nmDevice +
                                  R"(,"directory_count":0,"evidence_version":0,"file_count":0,)"
                                  R"("inaccessible_item_count":0,"inode":)" + nmInode + R"(,"mount":)" + mount +
                                  R"(,"name":"node_modules","objects":[],"path":)" + modules +
                                  R"(,"target":"node_modules","truncated":false})";
    // The full scan measures the same folder. directory_count stays 0 because the candidate itself
    // is not counted, only what lies below it.
    const std::string fullEntry =
        R"({"byte_count":)" + fBytes + R"(,"device":)" + nmDevice +
        R"(,"directory_count":0,"evidence_version":2,"file_count":1,)"
        R"("inaccessible_item_count":0,"inode":)" + nmInode + R"(,"mount":)" + mount +
        R"(,"name":"node_modules","objects":[{"allocated_bytes":)" + fBytes +
        R"(,"device":)" + number(static_cast<std::uint64_t>(f.st_dev)) + R"(,"hard_link_count":1,"inode":)" +
        number(static_cast<std::uint64_t>(f.st_ino)) + R"(,"logical_bytes":3,"mount":)" + mount + R"(,"path":)" + fPath + R"(}],"path":)" + modules +
        R"(,"target":"node_modules","truncated":false})";
    // Request members appear in differing orders, fast before kind in one case, while the reply
    // members have one fixed order. The summary of proj counts two items, node_modules and f, but
    // not proj itself. The analysis sends its index event before the items event, and the two
    // spell their members differently, isDirectory against is_dir.
    const std::vector<WireCase> cases{
        {"installer",
         R"({"kind":"installer","scanPaths":[{"path":)" + jsonString(dir / "inst") + R"(,"source":"Downloads"}],"maxDepth":1})",
         {started("installer"),
          R"({"payload":{"entries":[{"byte_count":)" + dmgBytes + R"(,"device":)" +
              number(static_cast<std::uint64_t>(dmg.st_dev)) + R"(,"inode":)" +
              number(static_cast<std::uint64_t>(dmg.st_ino)) + R"(,"mount":)" + mount + R"(,"name":"Setup.dmg","path":)" +
              jsonString(dir / "inst/Setup.dmg") + R"(,"source":"Downloads"}],"inaccessible_item_count":0},)"
              R"("payloadKind":"installer","type":"items"})",
          completed}},
        {"purge fast",
         R"({"fast":true,"kind":"purge","maxDepth":2,"path":)" + root + "}",
         {started("purge"),
          R"({"payload":{"entries":[)" + fastEntry + R"(],"inaccessible_item_count":0,"root_path":)" + root +
              R"(},"payloadKind":"purge","type":"items"})",
          completed}},
        {"purge full",
         R"({"kind":"purge","path":)" + root + R"(,"maxDepth":2,"fast":false})",
         {started("purge"),
          R"({"payload":{"entries":[)" + fullEntry + R"(],"inaccessible_item_count":0,"root_path":)" + root +
              R"(},"payloadKind":"purge","type":"items"})",
          completed}},
        {"summaries",
         R"({"kind":"summaries","paths":[)" + proj + R"(],"itemLimit":100,"partition":false})",
         {started("summaries"),
          R"({"payload":{"summaries":[{"bytes":)" + fBytes + R"(,"device":)" +
              number(static_cast<std::uint64_t>(projStat.st_dev)) + R"(,"inaccessible_item_count":0,"inode":)" +
              number(static_cast<std::uint64_t>(projStat.st_ino)) + R"(,"items":2,"mount":)" + mount + R"(,"path":)" + proj +
              R"(,"truncated":false}]},"payloadKind":"summaries","type":"items"})",
          completed}},
        {"analysis",
         R"({"kind":"analysis","path":)" + proj + "}",
         {started("analysis"),
          R"({"records":[{"device":)" + modulesDevice + R"(,"fileCount":1,"inode":)" + modulesInode +
              R"(,"isDirectory":true,"mount":)" + mount + R"(,"name":"node_modules","parentPath":)" + proj + R"(,"path":)" + modules +
              R"(,"size":)" + fBytes + R"(}],"type":"analysis_index"})",
          R"({"analysis":{"entries":[{"device":)" + modulesDevice + R"(,"inode":)" + modulesInode +
              R"(,"is_dir":true,"mount":)" + mount + R"(,"name":"node_modules","path":)" + modules + R"(,"size":)" + fBytes +
              R"(}],"large_files":[{"device":)" + number(static_cast<std::uint64_t>(f.st_dev)) + R"(,"inode":)" +
              number(static_cast<std::uint64_t>(f.st_ino)) + R"(,"is_dir":false,"mount":)" + mount + R"(,"name":"f","path":)" + fPath +
              R"(,"size":)" + fBytes +
              R"(}],"overview":false,"path":)" + proj + R"(,"total_files":1,"total_size":)" + fBytes + R"(},"type":"items"})",
          completed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerProcess process;
        ASSERT_EQ(testing::runRequestLine(process, R"({"schemaVersion":"1","requestID":"w","operation":)" + c.operation + "}"), 0)
            << process.describe();
        std::vector<std::string> events;
        std::uint64_t sequence = 0;
        for (const auto& line : process.lines()) {
            // The number advances for progress lines too, before they are filtered out below, so a
            // gap or a repeat anywhere in the output fails here.
            const std::string prefix = R"({"schemaVersion":"1","requestID":"w","sequence":)" + number(sequence++) + R"(,"event":)";
            ASSERT_EQ(line.substr(0, prefix.size()), prefix) << process.describe();
            ASSERT_EQ(line.back(), '}');
            // What remains after cutting off the prefix and the final brace, which closes the
            // envelope, is the event object alone.
            const std::string event = line.substr(prefix.size(), line.size() - prefix.size() - 1);
            // Progress events depend partly on timing, so their number is not fixed and they are
            // left out of the exact comparison.
            if (event.find(R"("type":"progress")") == std::string::npos) events.push_back(event);
        }
        EXPECT_EQ(events, c.events) << process.describe();
    }
}

}  // namespace
}  // namespace sorvi::worker
