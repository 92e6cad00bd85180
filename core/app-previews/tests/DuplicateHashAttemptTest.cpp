#include "core/app-previews/DuplicateHashAttempt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "core/app-previews/DuplicateDetector.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/Sha256.h"
#include "platform/UniqueFd.h"
#include "platform/testing/TempDir.h"

namespace sorvi::apppreviews {
namespace {

using sorvi::testing::TempDir;

std::string bigEndianSize(std::uint64_t size) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((size >> (56 - 8 * i)) & 0xff);
    return bytes;
}

std::string patterned(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

DuplicateFileSnapshot snapshotOf(const std::string& path) {
    auto snapshot = DuplicateFileSnapshot::current(path);
    EXPECT_TRUE(snapshot.has_value()) << path;
    return snapshot.value_or(DuplicateFileSnapshot{});
}

// What a content reading read side by side says of files: equal tokens for files whose bytes were
// compared equal, else each file's own SHA-256. Two readings stand for one content when both
// carry the same token, or both the same digest.
bool sameContent(const DuplicateDetector::DigestReading& a, const DuplicateDetector::DigestReading& b) {
    return a.digestIsToken == b.digestIsToken && a.digest == b.digest;
}

TEST(DuplicateHashAttemptTest, SnapshotsOnlyRegularNonEmptyFiles) {
    const TempDir dir("sorvi-dup-hash");
    dir.writeFile("empty", "");
    dir.writeFile("full", "abc");
    dir.makeDir("folder");
    dir.makeSymlink(dir / "full", "link");
    for (const char* name : {"empty", "folder", "link", "missing"}) {
        EXPECT_FALSE(DuplicateFileSnapshot::current(dir / name).has_value()) << name;
    }
    struct stat s {};
    ASSERT_EQ(::lstat((dir / "full").c_str(), &s), 0);
    const auto snapshot = DuplicateFileSnapshot::current(dir.path() + "/folder/../full");
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->path, dir / "full");
    EXPECT_EQ(snapshot->byteCount, 3);
    EXPECT_EQ(snapshot->identity.inode, s.st_ino);
    EXPECT_EQ(snapshot->modificationTimeNanoseconds, s.st_mtim.tv_sec * 1'000'000'000LL + s.st_mtim.tv_nsec);
}

TEST(DuplicateHashAttemptTest, FingerprintHashesSizeHeadAndTail) {
    const TempDir dir("sorvi-dup-hash");
    struct Case {
        std::size_t size;
        std::int64_t bytesRead;
    };
    for (const Case c : {Case{1, 1}, Case{10, 10}, Case{4096, 4096}, Case{4097, 8192}, Case{8191, 8192},
                         Case{8192, 8192}, Case{8193, 8192}, Case{20000, 8192}}) {
        const std::string content = patterned(c.size);
        const std::string path = dir / ("f" + std::to_string(c.size));
        dir.writeFile("f" + std::to_string(c.size), content);
        const auto attempt = DuplicateDetector::fingerprintAttempt(snapshotOf(path));
        ASSERT_EQ(attempt.outcome(), DuplicateHashAttempt::Outcome::Evidence) << c.size;
        const std::string head = content.substr(0, 4096);
        const std::string tail = c.size > 4096 ? content.substr(c.size - 4096) : std::string();
        EXPECT_EQ(attempt.evidence()->digest, platform::sha256Hex(bigEndianSize(c.size) + head + tail)) << c.size;
        EXPECT_EQ(attempt.evidence()->contentBytesRead, c.bytesRead) << c.size;

        const auto whole = DuplicateDetector::contentHashAttempt(snapshotOf(path));
        ASSERT_EQ(whole.outcome(), DuplicateHashAttempt::Outcome::Evidence) << c.size;
        EXPECT_EQ(whole.evidence()->digest, platform::sha256Hex(content)) << c.size;
        EXPECT_EQ(whole.evidence()->contentBytesRead, static_cast<std::int64_t>(c.size));

        // A file of at most 8,192 bytes is read whole by its fingerprint, which then gives its
        // content digest too; the content attempt built on it counts the bytes as its own read.
        const auto reading = DuplicateDetector::fingerprintReading(snapshotOf(path));
        EXPECT_EQ(reading.attempt, attempt) << c.size;
        ASSERT_EQ(reading.content.has_value(), c.size <= 8192) << c.size;
        if (reading.content) {
            EXPECT_EQ(DuplicateDetector::knownContentAttempt(snapshotOf(path), *reading.content), whole) << c.size;
        }

        // The scan groups files of one size by a digest that is the content digest for a file
        // read whole (same bytes counted), the fingerprint for any other.
        const auto grouping = DuplicateDetector::readGroupingFingerprint(snapshotOf(path));
        ASSERT_EQ(grouping.outcome, DuplicateHashAttempt::Outcome::Evidence) << c.size;
        EXPECT_EQ(grouping.attempt(snapshotOf(path)).evidence()->contentBytesRead, c.bytesRead) << c.size;
        EXPECT_EQ(DuplicateDetector::hexDigest(grouping.digest),
                  c.size <= 8192 ? platform::sha256Hex(content) : attempt.evidence()->digest)
            << c.size;
    }
    // Files that begin and end alike but differ in size never share a fingerprint.
    dir.writeFile("short", "same");
    dir.writeFile("long", "same same");
    EXPECT_NE(DuplicateDetector::fingerprintAttempt(snapshotOf(dir / "short")).evidence()->digest,
              DuplicateDetector::fingerprintAttempt(snapshotOf(dir / "long")).evidence()->digest);
}

TEST(DuplicateHashAttemptTest, ContentHashReadsFilesLargerThanOneChunk) {
    const TempDir dir("sorvi-dup-hash");
    const std::string content = patterned((1 << 20) * 2 + 17);
    dir.writeFile("big", content);
    const auto attempt = DuplicateDetector::contentHashAttempt(snapshotOf(dir / "big"));
    ASSERT_EQ(attempt.outcome(), DuplicateHashAttempt::Outcome::Evidence);
    EXPECT_EQ(attempt.evidence()->digest, platform::sha256Hex(content));
    EXPECT_EQ(attempt.evidence()->contentBytesRead, static_cast<std::int64_t>(content.size()));
}

TEST(DuplicateHashAttemptTest, FileNoLongerMatchingItsSnapshotIsChangedAndNeverRead) {
    const TempDir dir("sorvi-dup-hash");
    struct Case {
        const char* name;
        void (*change)(const TempDir&);
    };
    const std::vector<Case> cases = {
        {"replaced by a file of same size and time",
         [](const TempDir& d) {
             struct stat s {};
             ASSERT_EQ(::lstat((d / "f").c_str(), &s), 0);
             d.writeFile("g", "0123456789");
             const timespec times[2] = {s.st_atim, s.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, (d / "g").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
             ASSERT_EQ(::rename((d / "g").c_str(), (d / "f").c_str()), 0);
         }},
        {"swapped for a FIFO",
         [](const TempDir& d) {
             ASSERT_EQ(::unlink((d / "f").c_str()), 0);
             ASSERT_EQ(::mkfifo((d / "f").c_str(), 0644), 0);
         }},
        {"swapped for a link to itself",
         [](const TempDir& d) {
             ASSERT_EQ(::rename((d / "f").c_str(), (d / "g").c_str()), 0);
             d.makeSymlink(d / "g", "f");
         }},
        {"touched", [](const TempDir& d) {
             const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, (d / "f").c_str(), times, 0), 0);
         }},
        {"removed", [](const TempDir& d) { ASSERT_EQ(::unlink((d / "f").c_str()), 0); }},
    };
    const platform::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    const DuplicateDetector::FilePlace inFolder{folder.get(), "f"};
    for (const Case& c : cases) {
        std::remove((dir / "f").c_str());
        std::remove((dir / "g").c_str());
        dir.writeFile("f", "abcdefghij");
        const DuplicateFileSnapshot snapshot = snapshotOf(dir / "f");
        c.change(dir);
        EXPECT_EQ(DuplicateDetector::fingerprintAttempt(snapshot), DuplicateHashAttempt::changed()) << c.name;
        EXPECT_EQ(DuplicateDetector::contentHashAttempt(snapshot), DuplicateHashAttempt::changed()) << c.name;
        // The same checks made by name in the folder held open.
        const auto known = platform::sha256("abcdefghij");
        for (const auto& reading : {DuplicateDetector::readGroupingFingerprint(snapshot, inFolder),
                                    DuplicateDetector::readContent(snapshot, inFolder),
                                    DuplicateDetector::checkKnownContent(snapshot, known, inFolder)}) {
            EXPECT_EQ(reading.outcome, DuplicateHashAttempt::Outcome::Changed) << c.name;
            EXPECT_EQ(reading.bytesRead, 0) << c.name;
        }
    }
}

// A scan reads each file by its name in the folder the walk listed it in, held open: the same
// readings as by path, and the file the walk saw is still found after a folder above it moved.
TEST(DuplicateHashAttemptTest, ReadingInTheHeldFolderGivesWhatReadingByPathGives) {
    const TempDir dir("sorvi-dup-hash");
    dir.makeDir("a");
    dir.makeDir("a/b");
    for (const std::size_t size : {std::size_t{10}, std::size_t{8192}, std::size_t{8193}, std::size_t{70'000}}) {
        const std::string name = "f" + std::to_string(size);
        const std::string text = patterned(size);
        dir.writeFile("a/b/" + name, text);
        const DuplicateFileSnapshot snapshot = snapshotOf(dir / ("a/b/" + name));
        const platform::UniqueFd folder(::open((dir / "a/b").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder);
        const DuplicateDetector::FilePlace place{folder.get(), name};
        const auto byPath = DuplicateDetector::readGroupingFingerprint(snapshot);
        const auto inFolder = DuplicateDetector::readGroupingFingerprint(snapshot, place);
        ASSERT_EQ(inFolder.outcome, DuplicateHashAttempt::Outcome::Evidence) << size;
        EXPECT_EQ(inFolder.digest, byPath.digest) << size;
        EXPECT_EQ(inFolder.bytesRead, byPath.bytesRead) << size;
        EXPECT_EQ(inFolder.hasContent, size <= 8192) << size;
        const auto content = DuplicateDetector::readContent(snapshot, place);
        ASSERT_EQ(content.outcome, DuplicateHashAttempt::Outcome::Evidence) << size;
        EXPECT_EQ(content.digest, platform::sha256(text)) << size;
        EXPECT_EQ(content.bytesRead, static_cast<std::int64_t>(size)) << size;
        if (inFolder.hasContent) {
            EXPECT_EQ(inFolder.content, content.digest) << size;
        }

        // A name that is not one entry of the folder is refused, never looked up as a path.
        const std::string nested = "b/" + name;
        const platform::UniqueFd above(::open((dir / "a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_EQ(DuplicateDetector::readContent(snapshot, {above.get(), nested}).outcome,
                  DuplicateHashAttempt::Outcome::Changed);

        ASSERT_EQ(::rename((dir / "a").c_str(), (dir / "moved").c_str()), 0);
        EXPECT_EQ(DuplicateDetector::readContent(snapshot).outcome, DuplicateHashAttempt::Outcome::Changed) << size;
        EXPECT_EQ(DuplicateDetector::readContent(snapshot, place).digest, content.digest) << size;
        ASSERT_EQ(::rename((dir / "moved").c_str(), (dir / "a").c_str()), 0);
    }
}

// Copies read one after the other are compared with the bytes remembered from the last file
// instead of hashed again: every reading must still be what reading the file alone gives, the
// SHA-256 of its own bytes, whatever came before it.
TEST(DuplicateHashAttemptTest, ContentReadBesideRememberedBytesGivesItsOwnDigest) {
    const TempDir dir("sorvi-dup-hash");
    const std::string a = patterned(20'000);
    std::string b = a;
    b[10'000] = static_cast<char>(b[10'000] + 1);  // same size, head and tail, other middle
    std::string c = a;
    c.back() = '!';
    const std::string big = patterned((1 << 20) + 5);
    dir.writeFile("a1", a);
    dir.writeFile("a2", a);
    dir.writeFile("b", b);
    dir.writeFile("a3", a);
    dir.writeFile("c", c);
    dir.writeFile("short", a.substr(0, 19'999));
    dir.writeFile("big1", big);
    dir.writeFile("big2", big);
    dir.writeFile("gone", a);
    dir.writeFile("touched", a);
    const std::map<std::string, std::string> contents = {
        {"a1", a}, {"a2", a}, {"b", b}, {"a3", a}, {"c", c}, {"short", a.substr(0, 19'999)}, {"big1", big}, {"big2", big}};
    const DuplicateFileSnapshot gone = snapshotOf(dir / "gone");
    const DuplicateFileSnapshot touched = snapshotOf(dir / "touched");
    ASSERT_EQ(::unlink((dir / "gone").c_str()), 0);
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "touched").c_str(), times, 0), 0);

    DuplicateDetector::ContentMemory memory;
    const std::vector<std::string> order = {"a1", "a2", "b",  "a3",      "gone", "a1",   "touched",
                                            "c",  "a2", "short", "big1", "big2", "a3"};
    for (const std::string& name : order) {
        if (name == "gone" || name == "touched") {
            const auto reading = DuplicateDetector::readContent(name == "gone" ? gone : touched, {}, memory);
            EXPECT_EQ(reading.outcome, DuplicateHashAttempt::Outcome::Changed) << name;
            continue;
        }
        const DuplicateFileSnapshot snapshot = snapshotOf(dir / name);
        const auto alone = DuplicateDetector::readContent(snapshot);
        const auto beside = DuplicateDetector::readContent(snapshot, {}, memory);
        ASSERT_EQ(beside.outcome, DuplicateHashAttempt::Outcome::Evidence) << name;
        EXPECT_EQ(beside.digest, platform::sha256(contents.at(name))) << name;
        EXPECT_EQ(beside.digest, alone.digest) << name;
        EXPECT_EQ(beside.bytesRead, alone.bytesRead) << name;
    }
}

// Files over the content memory's size of one fingerprint are read side by side: each file has
// the outcome and bytes read that reading it alone gives, whichever file comes first. Files whose
// bytes are all equal share one token and no digest is taken for them; a file equal to no other
// (another piece differs, the reference among them or not) has the SHA-256 reading it alone gives.
TEST(DuplicateHashAttemptTest, LargeFilesReadSideBySideGiveWhatReadingAloneGives) {
    const TempDir dir("sorvi-dup-hash");
    const std::size_t size = (5u << 20) / 2 + 3;  // three pieces, the last short
    const std::string big = patterned(size);
    std::string middle = big;
    middle[(3u << 20) / 2] = '#';  // the second piece differs
    std::string last = big;
    last.back() = '#';
    dir.writeFile("a1", big);
    dir.writeFile("a2", big);
    dir.writeFile("a3", big);
    dir.writeFile("middle", middle);
    dir.writeFile("last", last);
    dir.writeFile("longer", big + "+");
    dir.writeFile("gone", big);
    const DuplicateFileSnapshot gone = snapshotOf(dir / "gone");
    ASSERT_EQ(::unlink((dir / "gone").c_str()), 0);
    const std::map<std::string, std::string> contents = {{"a1", big},         {"a2", big},   {"a3", big},
                                                         {"middle", middle}, {"last", last}, {"longer", big + "+"}};
    const std::vector<std::vector<std::string>> orders = {
        {"a1", "a2", "a3"}, {"a1", "middle", "a2", "last"}, {"middle", "a1", "a2"},
        {"gone", "last", "a1", "a3"}, {"a1", "longer", "a2"}, {"a1", "gone"}};
    DuplicateDetector::ContentMemory memory;
    for (const auto& order : orders) {
        std::vector<DuplicateFileSnapshot> snapshots;
        for (const std::string& name : order) snapshots.push_back(name == "gone" ? gone : snapshotOf(dir / name));
        std::vector<DuplicateDetector::ContentFile> files;
        for (const DuplicateFileSnapshot& snapshot : snapshots) files.push_back({&snapshot, {}});
        std::size_t pieces = 0;
        const auto readings = DuplicateDetector::readContentsSideBySide(files, memory, [&](std::size_t) { ++pieces; });
        ASSERT_EQ(readings.size(), order.size());
        // At most the pieces of one file per round of references.
        const std::size_t piecesOfOne = (size + DuplicateDetector::kSideBySidePieceBytes - 1) /
                                        static_cast<std::size_t>(DuplicateDetector::kSideBySidePieceBytes);
        EXPECT_LE(pieces, order.size() * piecesOfOne) << order.front();
        for (std::size_t i = 0; i < order.size(); ++i) {
            const auto alone = DuplicateDetector::readContent(snapshots[i]);
            EXPECT_EQ(readings[i].outcome, alone.outcome) << order[i];
            EXPECT_EQ(readings[i].bytesRead, alone.bytesRead) << order[i];
            if (order[i] == "gone") {
                EXPECT_EQ(readings[i].outcome, DuplicateHashAttempt::Outcome::Changed);
                continue;
            }
            const auto equals = std::count_if(order.begin(), order.end(), [&](const std::string& name) {
                return name != "gone" && contents.at(name) == contents.at(order[i]);
            });
            EXPECT_EQ(readings[i].digestIsToken, equals >= 2) << order[i];
            if (!readings[i].digestIsToken) {
                EXPECT_EQ(readings[i].digest, platform::sha256(contents.at(order[i]))) << order[i];
            }
            for (std::size_t k = 0; k < order.size(); ++k) {
                if (k == i || order[k] == "gone") continue;
                EXPECT_EQ(sameContent(readings[i], readings[k]), contents.at(order[k]) == contents.at(order[i]))
                    << order[i] << " " << order[k];
            }
        }
    }
}

// A file changed while the files of one fingerprint are read side by side is caught: cut short,
// replaced, removed or written in place (its time put back) after the first piece, whether it is
// the first file, whose bytes the others are compared with, or another. The unchanged files still
// share one token; a file rewritten in place has the SHA-256 of its new bytes, read alone.
TEST(DuplicateHashAttemptTest, FileChangedWhileReadSideBySideIsCaught) {
    const TempDir dir("sorvi-dup-hash");
    const std::size_t size = (5u << 20) / 2;
    const std::string big = patterned(size);
    std::string rewritten = big;
    rewritten[(3u << 20) / 2] = '#';
    const auto putTimeBack = [](const std::string& path, const struct stat& before) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    // One byte in the middle rewritten, the file's times put back.
    const auto rewriteInPlace = [&](const TempDir& d, const std::string& name) {
        struct stat s {};
        ASSERT_EQ(::lstat((d / name).c_str(), &s), 0);
        const int fd = ::open((d / name).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "#", 1, (3 << 20) / 2), 1);
        ::close(fd);
        putTimeBack(d / name, s);
    };
    struct Case {
        const char* name;
        std::size_t victim;  // index among "f0", "f1", "f2"
        std::function<void(const TempDir&, const std::string&)> change;
        DuplicateHashAttempt::Outcome outcome;  // of the victim
        bool victimReadNewBytes;                // evidence of its rewritten bytes
    };
    const std::vector<Case> cases = {
        {"other cut short", 1,
         [](const TempDir& d, const std::string& name) { ASSERT_EQ(::truncate((d / name).c_str(), 1 << 20), 0); },
         DuplicateHashAttempt::Outcome::Changed, false},
        {"first cut short", 0,
         [](const TempDir& d, const std::string& name) { ASSERT_EQ(::truncate((d / name).c_str(), 1 << 20), 0); },
         DuplicateHashAttempt::Outcome::Changed, false},
        {"other replaced by an equal file", 1,
         [&](const TempDir& d, const std::string& name) {
             struct stat s {};
             ASSERT_EQ(::lstat((d / name).c_str(), &s), 0);
             d.writeFile("new", big);
             putTimeBack(d / "new", s);
             ASSERT_EQ(::rename((d / "new").c_str(), (d / name).c_str()), 0);
         },
         DuplicateHashAttempt::Outcome::Changed, false},
        {"first removed", 0,
         [](const TempDir& d, const std::string& name) { ASSERT_EQ(::unlink((d / name).c_str()), 0); },
         DuplicateHashAttempt::Outcome::Changed, false},
        {"other rewritten in place", 2,
         rewriteInPlace,
         DuplicateHashAttempt::Outcome::Evidence, true},
        {"first rewritten in place", 0,
         rewriteInPlace,
         DuplicateHashAttempt::Outcome::Evidence, true},
    };
    const platform::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    DuplicateDetector::ContentMemory memory;
    for (const bool inFolder : {false, true}) {
        for (const Case& c : cases) {
            const std::vector<std::string> names = {"f0", "f1", "f2"};
            std::vector<DuplicateFileSnapshot> snapshots;
            for (const std::string& name : names) {
                dir.writeFile(name, big);
                snapshots.push_back(snapshotOf(dir / name));
            }
            std::vector<DuplicateDetector::ContentFile> files;
            for (std::size_t i = 0; i < names.size(); ++i) {
                files.push_back({&snapshots[i], inFolder ? DuplicateDetector::FilePlace{folder.get(), names[i]}
                                                         : DuplicateDetector::FilePlace{}});
            }
            const auto readings = DuplicateDetector::readContentsSideBySide(files, memory, [&](std::size_t piece) {
                if (piece == 0) c.change(dir, names[c.victim]);
            });
            ASSERT_EQ(readings.size(), names.size()) << c.name;
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (i != c.victim) {
                    const std::size_t another = i != 0 && c.victim != 0 ? 0 : (i != 1 && c.victim != 1 ? 1 : 2);
                    EXPECT_EQ(readings[i].outcome, DuplicateHashAttempt::Outcome::Evidence) << c.name << " " << i;
                    EXPECT_TRUE(readings[i].digestIsToken) << c.name << " " << i;
                    EXPECT_TRUE(sameContent(readings[i], readings[another])) << c.name << " " << i;
                    EXPECT_EQ(readings[i].bytesRead, static_cast<std::int64_t>(size)) << c.name << " " << i;
                    continue;
                }
                EXPECT_EQ(readings[i].outcome, c.outcome) << c.name;
                if (c.victimReadNewBytes) {
                    EXPECT_FALSE(readings[i].digestIsToken) << c.name;
                    EXPECT_EQ(readings[i].digest, platform::sha256(rewritten)) << c.name;
                } else {
                    EXPECT_EQ(readings[i].bytesRead, 0) << c.name;
                }
            }
        }
    }
}

// The files of one size read side by side: each reading's digest names the first file of equal
// fingerprint bytes, and the sets of two or more equal files get their contents in the same
// reading (whole small files by their bytes compared already, large ones read on side by side;
// equal contents as one token, without a digest), with the one check
// after the last read standing for both: a file cut short or replaced while the contents are read
// is changed, and the others keep their readings.
TEST(DuplicateHashAttemptTest, FilesOfOneSizeReadSideBySideTakeTheContentsOfEqualOnes) {
    const TempDir dir("sorvi-dup-hash");
    const std::string big = patterned((5u << 20) / 2 + 1);
    std::string middle = big;
    middle[(3u << 20) / 2] = '#';  // same fingerprint bytes, another content
    std::string head = big;
    head[0] = '#';
    const std::string small = patterned(5000);
    std::string otherSmall = small;
    otherSmall[2500] = '#';
    const auto nameOf = [](std::uint64_t index) {
        platform::Sha256Digest digest{};
        std::memcpy(digest.data(), &index, sizeof(index));
        return digest;
    };
    struct Expected {
        std::size_t name;
        const std::string* content;  // null: no content taken
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, const std::string*>> files;
        std::vector<Expected> expected;
        std::size_t victim;  // changed after the first piece of contents; past the end: none
        bool replace;        // else cut short
    };
    const std::vector<Case> cases = {
        {"large, unchanged",
         {{"p0", &big}, {"p1", &big}, {"p2", &middle}, {"p3", &head}, {"p4", &big}},
         {{0, &big}, {0, &big}, {0, &middle}, {3, nullptr}, {0, &big}}, 9, false},
        {"large, one cut short",
         {{"p0", &big}, {"p1", &big}, {"p2", &middle}, {"p3", &head}, {"p4", &big}},
         {{0, &big}, {0, &big}, {0, &middle}, {3, nullptr}, {0, &big}}, 4, false},
        {"large, the first cut short",
         {{"p0", &big}, {"p1", &big}, {"p2", &middle}},
         {{0, &big}, {0, &big}, {0, &middle}}, 0, false},
        {"large, one replaced",
         {{"p0", &big}, {"p1", &big}, {"p2", &big}},
         {{0, &big}, {0, &big}, {0, &big}}, 1, true},
        {"small", {{"s0", &small}, {"s1", &otherSmall}, {"s2", &small}},
         {{0, &small}, {1, nullptr}, {0, &small}}, 9, false},
    };
    DuplicateDetector::ContentMemory memory;
    for (const Case& c : cases) {
        std::vector<DuplicateFileSnapshot> snapshots;
        for (const auto& [name, content] : c.files) {
            dir.writeFile(name, *content);
            snapshots.push_back(snapshotOf(dir / name));
        }
        std::vector<DuplicateDetector::ContentFile> files;
        for (const DuplicateFileSnapshot& snapshot : snapshots) files.push_back({&snapshot, {}});
        const auto readings = DuplicateDetector::readFilesOfOneSize(files, memory, nullptr, [&](std::size_t piece) {
            if (piece != 0 || c.victim >= c.files.size()) return;
            const std::string path = dir / c.files[c.victim].first;
            if (!c.replace) {
                ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);
                return;
            }
            struct stat s {};
            ASSERT_EQ(::lstat(path.c_str(), &s), 0);
            dir.writeFile("new", *c.files[c.victim].second);
            const timespec times[2] = {s.st_atim, s.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "new").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
            ASSERT_EQ(::rename((dir / "new").c_str(), path.c_str()), 0);
        });
        ASSERT_EQ(readings.size(), c.files.size()) << c.name;
        for (std::size_t i = 0; i < readings.size(); ++i) {
            ASSERT_TRUE(readings[i].has_value()) << c.name << " " << i;
            const auto& reading = *readings[i];
            if (i == c.victim) {
                EXPECT_EQ(reading.outcome, DuplicateHashAttempt::Outcome::Changed) << c.name;
                continue;
            }
            ASSERT_EQ(reading.outcome, DuplicateHashAttempt::Outcome::Evidence) << c.name << " " << i;
            EXPECT_EQ(reading.digest, nameOf(c.expected[i].name)) << c.name << " " << i;
            EXPECT_EQ(reading.bytesRead, 8192) << c.name << " " << i;  // head and tail
            ASSERT_EQ(reading.hasContent, c.expected[i].content != nullptr) << c.name << " " << i;
            if (!reading.hasContent) continue;
            EXPECT_EQ(reading.contentOutcome, DuplicateHashAttempt::Outcome::Evidence) << c.name << " " << i;
            // Equal contents share a token and no digest is taken; a content equal to no other
            // file's has its SHA-256.
            std::size_t equals = 0;
            for (std::size_t k = 0; k < readings.size(); ++k) {
                if (k == c.victim || !c.expected[k].content || *c.expected[k].content != *c.expected[i].content) continue;
                ++equals;
                EXPECT_TRUE(readings[k]->contentIsToken == reading.contentIsToken && readings[k]->content == reading.content)
                    << c.name << " " << i << " " << k;
            }
            EXPECT_EQ(reading.contentIsToken, equals >= 2) << c.name << " " << i;
            if (!reading.contentIsToken) {
                EXPECT_EQ(reading.content, platform::sha256(*c.expected[i].content)) << c.name << " " << i;
            }
        }
    }
    // Cancelled before: nothing is read.
    scan::ScanCancellationToken token;
    token.cancel();
    const DuplicateFileSnapshot snapshot = snapshotOf(dir / "s0");
    const auto none = DuplicateDetector::readFilesOfOneSize({{&snapshot, {}}, {&snapshot, {}}}, memory, &token);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_FALSE(none[0].has_value());
    EXPECT_FALSE(none[1].has_value());
}

}  // namespace
}  // namespace sorvi::apppreviews
