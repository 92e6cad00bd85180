#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sorvi::worker
