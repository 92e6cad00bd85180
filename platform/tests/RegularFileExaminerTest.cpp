#include "platform/RegularFileExaminer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TreeWalker.h"
#include "platform/UniqueFd.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using Request = RegularFileExaminer::Request;
using Kind = RegularFileExaminer::RingOperation::Kind;
using State = RegularFileExaminer::RingCompletion::State;

// Each result is what examining its request's file on its own gives: the same status, the same
// first bytes, the same refusal.
void expectAsAlone(std::span<const Request> requests, const std::vector<Result<RegularFileHead>>& results) {
    ASSERT_EQ(results.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const std::string name(requests[i].name);
        std::vector<char> alone(requests[i].buffer.size());
        const auto expected = examineRegularFileAt(requests[i].dirFd, name, alone);
        ASSERT_EQ(results[i].ok(), expected.ok()) << name;
        if (!expected.ok()) {
            EXPECT_EQ(results[i].error().code, expected.error().code) << name;
            continue;
        }
        const RegularFileHead& got = results[i].value();
        EXPECT_EQ(got.status.inode, expected.value().status.inode) << name;
        EXPECT_EQ(got.status.logicalBytes, expected.value().status.logicalBytes) << name;
        EXPECT_EQ(got.status.allocatedBytes, expected.value().status.allocatedBytes) << name;
        EXPECT_EQ(got.status.modified.tv_nsec, expected.value().status.modified.tv_nsec) << name;
        ASSERT_EQ(got.headBytes.has_value(), expected.value().headBytes.has_value()) << name;
        if (got.headBytes) {
            EXPECT_EQ(std::string_view(requests[i].buffer.data(), *got.headBytes),
                      std::string_view(alone.data(), *expected.value().headBytes))
                << name;
        }
    }
}

// examineRegularFileAt gives the status and first bytes of one object, and refuses what is not
// a regular file without following or blocking on it.
TEST(RegularFileExaminerTest, ExaminingAFileAtItsFolderGivesItsStatusAndFirstBytesOrAClearRefusal) {
    sorvi::testing::TempDir dir;
    dir.writeFile("f/short.txt", "hello");
    dir.writeFile("f/long.bin", std::string(300, 'L'));
    dir.writeFile("f/empty", "");
    dir.makeDir("f/folder");
    dir.makeSymlink(dir / "f/short.txt", "f/link");
    ASSERT_EQ(::mkfifo((dir / "f/pipe").c_str(), 0600), 0);
    const UniqueFd folder(::open((dir / "f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());

    struct Case {
        std::string name;
        std::optional<std::string> head;  // nothing: refused
        int error = 0;
    };
    for (const Case& c : {Case{"short.txt", "hello"}, Case{"long.bin", std::string(256, 'L')}, Case{"empty", ""},
                          Case{"link", std::nullopt, ELOOP}, Case{"pipe", std::nullopt, EINVAL},
                          Case{"folder", std::nullopt, EINVAL}, Case{"missing", std::nullopt, ENOENT},
                          Case{"../f/short.txt", std::nullopt, EINVAL}, Case{"", std::nullopt, EINVAL}}) {
        std::array<char, 256> buffer{};
        auto examined = examineRegularFileAt(folder.get(), c.name, buffer);
        if (!c.head) {
            ASSERT_FALSE(examined.ok()) << c.name;
            EXPECT_EQ(examined.error().code, c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(examined.ok()) << c.name;
        const auto byName = lstatPath(dir / ("f/" + c.name));
        ASSERT_TRUE(byName.ok());
        EXPECT_EQ(examined.value().status.inode, byName.value().inode) << c.name;
        EXPECT_EQ(examined.value().status.logicalBytes, byName.value().logicalBytes) << c.name;
        EXPECT_EQ(examined.value().status.allocatedBytes, byName.value().allocatedBytes) << c.name;
        ASSERT_TRUE(examined.value().headBytes.has_value()) << c.name;
        EXPECT_EQ(std::string(buffer.data(), *examined.value().headBytes), *c.head) << c.name;
    }
}

// A file this process may not open is still examined, by name, and has no head.
TEST(RegularFileExaminerTest, AFileThatCannotBeOpenedIsExaminedWithoutItsBytes) {
    if (sorvi::testing::actsAsRoot()) GTEST_SKIP() << "root opens any file: this needs an ordinary user";
    sorvi::testing::TempDir dir;
    dir.writeFile("f/locked.txt", "secret");
    ASSERT_EQ(::chmod((dir / "f/locked.txt").c_str(), 0), 0);
    const UniqueFd folder(::open((dir / "f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::array<char, 16> buffer{};
    auto examined = examineRegularFileAt(folder.get(), "locked.txt", buffer);
    ASSERT_TRUE(examined.ok());
    EXPECT_EQ(examined.value().status.logicalBytes, 6);
    EXPECT_FALSE(examined.value().headBytes.has_value());
}

// A batch, through the kernel's submission ring where there is one and without it, examines each
// file exactly as examining it on its own does (status, first bytes, refusals and their errors),
// for files of two folders, the same file twice, a full batch, and leaves no descriptor open.
TEST(RegularFileExaminerTest, ExaminingFilesInABatchGivesWhatExaminingEachOnItsOwnGives) {
    sorvi::testing::TempDir dir;
    dir.writeFile("f/short.txt", "hello");
    dir.writeFile("f/long.bin", std::string(300, 'L'));
    dir.writeFile("f/head.bin", std::string(256, 'H'));
    dir.writeFile("f/empty", "");
    dir.writeFile("g/other.txt", "other folder");
    dir.makeDir("f/folder");
    dir.makeSymlink(dir / "f/short.txt", "f/link");
    ASSERT_EQ(::mkfifo((dir / "f/pipe").c_str(), 0600), 0);
    const bool superuser = sorvi::testing::actsAsRoot();
    if (!superuser) {
        dir.writeFile("f/locked.txt", "secret");
        ASSERT_EQ(::chmod((dir / "f/locked.txt").c_str(), 0), 0);
    }
    const UniqueFd f(::open((dir / "f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const UniqueFd g(::open((dir / "g").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(f.valid() && g.valid());

    std::vector<std::pair<int, std::string>> files{
        {f.get(), "short.txt"}, {f.get(), "long.bin"}, {f.get(), "head.bin"},  {f.get(), "empty"},
        {g.get(), "other.txt"}, {f.get(), "link"},     {f.get(), "pipe"},      {f.get(), "folder"},
        {f.get(), "missing"},   {f.get(), "../f/short.txt"}, {f.get(), ""},   {f.get(), "short.txt"},
        {-1, "short.txt"}};
    if (!superuser) files.emplace_back(f.get(), "locked.txt");
    while (files.size() < RegularFileExaminer::batchLimit) files.emplace_back(f.get(), "long.bin");

    for (const bool ring : {true, false}) {
        SCOPED_TRACE(ring ? "ring allowed" : "one by one");
        RegularFileExaminer examiner(ring);
        if (!ring) {
            EXPECT_FALSE(examiner.usesRing());
        }
        std::vector<std::array<char, 256>> buffers(files.size());
        std::vector<RegularFileExaminer::Request> requests;
        for (std::size_t i = 0; i < files.size(); ++i) {
            requests.push_back(RegularFileExaminer::Request{files[i].first, files[i].second, buffers[i]});
        }
        const int descriptors = sorvi::testing::openDescriptorCount();
        std::vector<Result<RegularFileHead>> results;
        for (int round = 0; round < 2; ++round) {  // the ring is used again after a batch
            examiner.examine(requests, results);
            ASSERT_EQ(results.size(), files.size());
            expectAsAlone(requests, results);
        }
        EXPECT_EQ(sorvi::testing::openDescriptorCount(), descriptors);
    }
}

// Reading a file's first bytes, alone or in a batch, leaves its access time as it was, even where
// the file system would otherwise record the read (an access time older than the last change).
TEST(RegularFileExaminerTest, ExaminingAFileLeavesItsAccessTimeAlone) {
    sorvi::testing::TempDir dir;
    dir.writeFile("f/a.txt", "first");
    dir.writeFile("f/b.txt", "second");
    const struct timespec times[2] = {{1000000, 0}, {0, UTIME_NOW}};  // accessed long before its change
    for (const char* name : {"f/a.txt", "f/b.txt"}) ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
    const UniqueFd folder(::open((dir / "f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::array<char, 16> buffer{};
    ASSERT_TRUE(examineRegularFileAt(folder.get(), "a.txt", buffer).ok());
    RegularFileExaminer examiner;
    std::vector<Result<RegularFileHead>> results;
    const std::array requests{RegularFileExaminer::Request{folder.get(), "b.txt", buffer}};
    examiner.examine(requests, results);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].ok());
    EXPECT_EQ(results[0].value().headBytes, std::optional<std::size_t>(6));
    for (const char* name : {"f/a.txt", "f/b.txt"}) {
        struct stat status {};
        ASSERT_EQ(::stat((dir / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_atim.tv_sec, 1000000) << name;
    }
}


// The kernel calls, real, with the failures a test asks for. Its ring runs each operation with
// the plain call, then reports what the faults say.
class FaultyCalls final : public RegularFileExaminer::SystemCalls {
public:
    struct RingFaults {
        std::optional<Kind> refused;  // the ring refuses the batch of this kind: nothing of it runs
        std::optional<Kind> lost;     // the batch of this kind runs, but the ring stops answering
        std::string failedOpen;       // this name's open is not done and reports -openError
        int openError = 0;
        std::optional<std::uint32_t> readLimit;  // a read reads and reports at most this many bytes
        int readError = 0;            // a read is not done and reports -readError
        int closeError = 0;           // a close closes, then reports -closeError
    };

    bool refuseRing = false;
    RingFaults ring;
    std::string plainOpenDenied;                // a plain open of this name fails with EACCES
    std::optional<std::size_t> plainReadLimit;  // a plain read reads at most this many bytes
    bool plainCloseFails = false;               // a plain close closes, then reports EIO
    int plainCloses = 0;

    std::unique_ptr<RegularFileExaminer::Ring> openRing(unsigned) override {
        if (refuseRing) return nullptr;
        return std::make_unique<FaultyRing>(ring);
    }
    int openAt(int dirFd, const char* name, int flags) override {
        if (plainOpenDenied == name) return -EACCES;
        return SystemCalls::openAt(dirFd, name, flags);
    }
    long pread(int fd, char* buffer, std::size_t size, std::int64_t offset) override {
        return SystemCalls::pread(fd, buffer, plainReadLimit ? std::min(size, *plainReadLimit) : size, offset);
    }
    int close(int fd) override {
        ++plainCloses;
        const int closed = SystemCalls::close(fd);
        return plainCloseFails && closed == 0 ? -EIO : closed;
    }

private:
    class FaultyRing final : public RegularFileExaminer::Ring {
    public:
        explicit FaultyRing(const RingFaults& faults) : m_faults(faults) {}

        bool run(std::span<const RegularFileExaminer::RingOperation> operations,
                 std::span<RegularFileExaminer::RingCompletion> completions) override {
            for (auto& completion : completions) completion = {};
            if (operations.empty()) return true;
            const Kind kind = operations.front().kind;
            if (m_faults.refused == kind) return false;
            for (std::size_t i = 0; i < operations.size(); ++i) {
                completions[i] = {m_faults.lost == kind ? State::Lost : State::Done, perform(operations[i])};
            }
            return m_faults.lost != kind;
        }

    private:
        int perform(const RegularFileExaminer::RingOperation& operation) const {
            switch (operation.kind) {
                case Kind::Open: {
                    if (m_faults.failedOpen == operation.name) return -m_faults.openError;
                    const int fd = ::openat(operation.fd, operation.name, operation.flags);
                    return fd >= 0 ? fd : -errno;
                }
                case Kind::Read: {
                    if (m_faults.readError != 0) return -m_faults.readError;
                    const ssize_t count = ::pread(operation.fd, operation.buffer,
                                                  std::min(operation.length, m_faults.readLimit.value_or(operation.length)), 0);
                    return count >= 0 ? static_cast<int>(count) : -errno;
                }
                case Kind::Close:
                    return ::close(operation.fd) == 0 ? -m_faults.closeError : -errno;
            }
            return -EINVAL;
        }

        const RingFaults& m_faults;
    };
};

// Files of one folder and a batch over them: the same file twice, one longer than its buffer,
// one missing, a folder.
struct Batch {
    sorvi::testing::TempDir dir;
    UniqueFd folder;
    std::vector<std::string> names{"short.txt", "long.bin", "missing", "sub", "short.txt", "other.txt"};
    std::vector<std::array<char, 64>> buffers;
    std::vector<Request> requests;

    Batch() {
        dir.writeFile("f/short.txt", "hello");
        dir.writeFile("f/long.bin", std::string(300, 'L'));
        dir.writeFile("f/other.txt", "another file");
        dir.makeDir("f/sub");
        folder = UniqueFd(::open((dir / "f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        buffers.resize(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) requests.push_back(Request{folder.get(), names[i], buffers[i]});
    }
};

TEST(RegularFileExaminerTest, ARingRefusedAtSetUpLeavesEveryFileToPlainCalls) {
    Batch batch;
    FaultyCalls calls;
    calls.refuseRing = true;
    RegularFileExaminer examiner(calls);
    EXPECT_FALSE(examiner.usesRing());
    const int descriptors = sorvi::testing::openDescriptorCount();
    std::vector<Result<RegularFileHead>> results;
    examiner.examine(batch.requests, results);
    expectAsAlone(batch.requests, results);
    EXPECT_EQ(sorvi::testing::openDescriptorCount(), descriptors);
    EXPECT_GT(calls.plainCloses, 0);
}

// Whatever the ring does wrong, each file gets the outcome it has on its own and no descriptor
// stays open; a ring that failed is not used again.
TEST(RegularFileExaminerTest, EveryFailureOfTheRingGivesEachFileItsOwnOutcomeAndClosesEveryDescriptor) {
    using Faults = FaultyCalls::RingFaults;
    struct Case {
        const char* road;
        void (*fault)(Faults&);
        bool ringKept;
        bool headsLost;   // the ring's reads failed: the files come without first bytes
        int plainCloses;  // when not -1: the closes done by plain calls
    };
    const Case cases[] = {
        {"an open fails for want of descriptors", [](Faults& f) { f.failedOpen = "long.bin";
             f.openError = EMFILE; },
         true, false, -1},
        {"an open is refused for permission", [](Faults& f) { f.failedOpen = "short.txt";
             f.openError = EACCES; }, true,
         false, -1},
        {"the ring refuses the opens", [](Faults& f) { f.refused = Kind::Open; }, false, false, -1},
        {"a read is short", [](Faults& f) { f.readLimit = 3; }, true, false, -1},
        {"a read is interrupted", [](Faults& f) { f.readError = EINTR; }, true, false, -1},
        {"a read fails", [](Faults& f) { f.readError = EIO; }, true, true, -1},
        {"the ring refuses the reads", [](Faults& f) { f.refused = Kind::Read; }, false, false, -1},
        {"a close reports an error, having released its descriptor", [](Faults& f) { f.closeError = EIO; }, true,
         false, 0},
        {"the ring refuses the closes", [](Faults& f) { f.refused = Kind::Close; }, false, false, -1},
        {"the ring stops answering while it closes", [](Faults& f) { f.lost = Kind::Close; }, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        Batch batch;
        FaultyCalls calls;
        c.fault(calls.ring);
        RegularFileExaminer examiner(calls);
        ASSERT_TRUE(examiner.usesRing());
        const int descriptors = sorvi::testing::openDescriptorCount();
        std::vector<Result<RegularFileHead>> results;
        examiner.examine(batch.requests, results);
        EXPECT_EQ(sorvi::testing::openDescriptorCount(), descriptors);
        EXPECT_EQ(examiner.usesRing(), c.ringKept);
        if (c.plainCloses >= 0) {
            EXPECT_EQ(calls.plainCloses, c.plainCloses);
        }
        if (!c.headsLost) {
            expectAsAlone(batch.requests, results);
            continue;
        }
        ASSERT_EQ(results.size(), batch.names.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (results[i].ok()) {
                EXPECT_FALSE(results[i]->headBytes.has_value()) << batch.names[i];
            }
        }
        EXPECT_TRUE(results[0].ok());
    }
}

// Without a ring: a file that cannot be opened is examined by name and has no head, a short read
// is read on, and a close that reports an error leaves no descriptor open.
TEST(RegularFileExaminerTest, PlainCallFailuresGiveTheOutcomesOfTheFileOnItsOwn) {
    Batch batch;
    FaultyCalls calls;
    calls.plainOpenDenied = "other.txt";
    calls.plainReadLimit = 2;
    calls.plainCloseFails = true;
    RegularFileExaminer examiner(calls, false);
    const int descriptors = sorvi::testing::openDescriptorCount();
    std::vector<Result<RegularFileHead>> results;
    examiner.examine(batch.requests, results);
    EXPECT_EQ(sorvi::testing::openDescriptorCount(), descriptors);
    ASSERT_EQ(results.size(), batch.names.size());

    ASSERT_TRUE(results[5].ok());
    const auto byName = lstatPath(batch.dir / "f/other.txt");
    ASSERT_TRUE(byName.ok());
    EXPECT_EQ(results[5]->status.inode, byName->inode);
    EXPECT_EQ(results[5]->status.logicalBytes, 12);
    EXPECT_FALSE(results[5]->headBytes.has_value());

    ASSERT_TRUE(results[1].ok());
    EXPECT_EQ(results[1]->headBytes, std::optional<std::size_t>(64));
    EXPECT_EQ(std::string_view(batch.buffers[1].data(), 64), std::string(64, 'L'));
    ASSERT_TRUE(results[0].ok());
    EXPECT_EQ(std::string_view(batch.buffers[0].data(), *results[0]->headBytes), "hello");
    ASSERT_FALSE(results[2].ok());
    EXPECT_EQ(results[2].error().code, ENOENT);
    ASSERT_FALSE(results[3].ok());
    EXPECT_EQ(results[3].error().code, EINVAL);
}

}  // namespace
}  // namespace sorvi::platform
