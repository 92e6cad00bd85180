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

#include "platform/testing/TempDir.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/worker/DirectorySummaries.h"
#include "worker/src/worker/EventWriter.h"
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
    ssize_t n = 0;
    while ((n = ::read(readFd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<std::size_t>(n));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
}

TEST(WorkerProtocolConformanceTest, UnwritableInvalidRequestReplyEndsWithStatusOneAndTheWriteErrorAlone) {
    WorkerProcess process;
    process.closeOutput();
    process.write(R"({"schemaVersion":"2","requestID":"r","operation":{"kind":"analysis","path":"/"}})" "\n");
    process.closeInput();
    EXPECT_EQ(process.finish(), 1) << process.describe();
    EXPECT_EQ(process.standardError(), "sorvi-scanner-worker: " + std::string(std::strerror(EPIPE)) + "\n");
}

TEST(WorkerProtocolConformanceTest, ProgressThrottleLetsTheFirstAnalysisObjectAndEvery256NewObjectsThrough) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    WorkerFlags flags;
    EventWriter writer(fds[1], "p", flags);
    WalkProgressState analysis;
    analysis.emit(writer, 1, 4096, true);   // the first object of an analysis always goes out
    analysis.emit(writer, 2, 8192, true);   // one more object, no time passed: dropped
    analysis.emit(writer, 258, 9000, true); // 257 since the last event: goes out
    WalkProgressState plain;
    plain.emit(writer, 1);                  // the plain scans have no first-object rule
    plain.emit(writer, 256);                // exactly 256 new objects: goes out with bytes 0
    ::close(fds[1]);
    const std::vector<std::string> lines = drain(fds[0]);
    ::close(fds[0]);
    const std::vector<std::string> expected{
        R"({"schemaVersion":"1","requestID":"p","sequence":0,"event":{"bytesScanned":4096,"objectsScanned":1,"type":"progress"}})",
        R"({"schemaVersion":"1","requestID":"p","sequence":1,"event":{"bytesScanned":9000,"objectsScanned":258,"type":"progress"}})",
        R"({"schemaVersion":"1","requestID":"p","sequence":2,"event":{"bytesScanned":0,"objectsScanned":256,"type":"progress"}})",
    };
    EXPECT_EQ(lines, expected);
}

TEST(WorkerProtocolConformanceTest, PurgeEvidenceCountsAFileSeenTwiceThroughASecondMountOnce) {
    sorvi::testing::TempDir dir;
    dir.writeFile("proj/node_modules/real/f", std::string(20000, 'f'));
    dir.makeDir("proj/node_modules/view");
    const std::string real = dir / "proj/node_modules/real";
    const std::string view = dir / "proj/node_modules/view";
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "proj/node_modules/real/f").c_str(), &st), 0);
    const auto fileBytes = static_cast<std::int64_t>(st.st_blocks) * 512;
    // In the worker's own mount namespace the same folder appears a second time, on the same
    // device, so its one file (link count 1) is met twice by the sizing walk.
    const auto mounts = [&] {
        if (::unshare(CLONE_NEWNS) != 0) return false;
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        return ::mount(real.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) == 0;
    };
    WorkerProcess process({}, mounts);
    const int status = testing::runRequestLine(
        process, R"({"schemaVersion":"1","requestID":"b","operation":{"kind":"purge","path":)" + jsonString(dir.path()) +
                     R"(,"maxDepth":3,"fast":false}})");
    if (status == 77) GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(status, 0) << process.describe();
    ASSERT_GE(process.lines().size(), 3u) << process.describe();
    const auto items = parseEnvelope(process.lines()[process.lines().size() - 2]);
    const JsonNode* entries = testing::member(testing::member(items.event(), "payload"), "entries");
    ASSERT_NE(entries, nullptr) << process.describe();
    ASSERT_EQ(entries->items.size(), 1u) << process.describe();
    const JsonNode& entry = entries->items[0];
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
    EXPECT_EQ(summaryPartitions(paths), (std::vector<std::size_t>{0}));
    WorkerFlags flags;
    const PartitionedSummaries result = partitionSummaries(paths, 1000, flags, nullptr);
    ASSERT_EQ(result.summaries.size(), 3u);
    // The later of two equal paths owns the tree; nothing is counted twice.
    EXPECT_EQ(result.summaries[0].items, 0u);
    EXPECT_EQ(result.summaries[1].items, 1u) << "f; sub is a listed path of its own";
    EXPECT_EQ(result.summaries[2].items, 1u);
    EXPECT_FALSE(result.summaries[1].truncated);
}

}  // namespace
}  // namespace sorvi::worker
