#include "core/app-previews/DuplicateHashAttempt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/app-previews/DuplicateDetector.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "platform/RegularFileReader.h"
#include "platform/Sha256.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

constexpr std::size_t kFingerprintEdgeBytes = 4096;
// Reads of contents: small enough for the bytes to stay in the processor's cache until they are
// hashed or compared, and for each reading thread's two buffers to cost little memory.
constexpr std::size_t kContentChunkBytes = 128 << 10;

using Place = DuplicateDetector::FilePlace;

// The path still leads to the snapshot's file. The path is the snapshot's own, standardised
// already, so it is examined as it is; with a folder, only the name is looked up in it.
bool hashSnapshotHolds(const DuplicateFileSnapshot& expected, const Place& place) {
    const auto status =
        place.folderFd >= 0 ? platform::lstatAt(place.folderFd, place.name) : platform::lstatPath(expected.path);
    return status && expected.matches(*status);
}

// Opens the snapshot's file and checks the open handle with fstat, before any byte is read: the
// path may have been swapped for another file, a link or a FIFO since the walk saw it, and the
// open neither follows a link nor waits on a FIFO. This check takes the place of a separate
// look at the path before opening, with the same outcome: anything else is `changed`.
std::optional<platform::RegularFileReader> hashOpenSnapshot(const DuplicateFileSnapshot& expected,
                                                            const Place& place) {
    auto file = place.folderFd >= 0 ? platform::RegularFileReader::openAt(place.folderFd, place.name)
                                    : platform::RegularFileReader::open(expected.path);
    if (!file || !expected.matches(file->status())) return std::nullopt;
    return std::move(file).value();
}

// One hash context per reading thread, reused from file to file; every use ends with finish(),
// which leaves it empty for the next.
platform::Sha256& threadHash() {
    thread_local platform::Sha256 hash;
    return hash;
}

}  // namespace

namespace {

using Reading = DuplicateDetector::DigestReading;

Reading failedReading(DuplicateHashAttempt::Outcome outcome) {
    Reading reading;
    reading.outcome = outcome;
    return reading;
}

// What stands as the digest of a file its fingerprint reads whole: its fingerprint, or (where
// only files of one size are compared) its content digest.
enum class FingerprintOfWholeFile { fingerprint, content };

Reading readFingerprintHashing(const DuplicateFileSnapshot& expected, FingerprintOfWholeFile ofWholeFile,
                               const Place& place);

}  // namespace

DuplicateHashAttempt DuplicateDetector::DigestReading::attempt(const DuplicateFileSnapshot& snapshot) const {
    switch (outcome) {
    case DuplicateHashAttempt::Outcome::Evidence:
        return DuplicateHashAttempt::withEvidence({snapshot, hexDigest(digest), bytesRead});
    case DuplicateHashAttempt::Outcome::Changed: return DuplicateHashAttempt::changed();
    case DuplicateHashAttempt::Outcome::Unreadable: return DuplicateHashAttempt::unreadable();
    }
    return DuplicateHashAttempt::unreadable();
}

DuplicateHashAttempt DuplicateDetector::fingerprintAttempt(const DuplicateFileSnapshot& expected) {
    return readFingerprint(expected).attempt(expected);
}

DuplicateDetector::FingerprintReading DuplicateDetector::fingerprintReading(const DuplicateFileSnapshot& expected) {
    const Reading reading = readFingerprint(expected);
    std::optional<platform::Sha256Digest> content;
    if (reading.hasContent) content = reading.content;
    return {reading.attempt(expected), content};
}

Reading DuplicateDetector::readFingerprint(const DuplicateFileSnapshot& expected) {
    return readFingerprintHashing(expected, FingerprintOfWholeFile::fingerprint, Place{});
}

Reading DuplicateDetector::readGroupingFingerprint(const DuplicateFileSnapshot& expected, const FilePlace& place) {
    return readFingerprintHashing(expected, FingerprintOfWholeFile::content, place);
}

namespace {

Reading readFingerprintHashing(const DuplicateFileSnapshot& expected, FingerprintOfWholeFile ofWholeFile,
                               const Place& place) {
    DuplicateDetector::FingerprintBuffer buffer;  // filled by the reads; only what they return is used
    const auto bytes = DuplicateDetector::readFingerprintBytes(expected, place, buffer);
    if (bytes.outcome != DuplicateHashAttempt::Outcome::Evidence) return failedReading(bytes.outcome);

    std::array<char, 8> size{};
    const auto unsignedSize = static_cast<std::uint64_t>(expected.byteCount);
    for (std::size_t i = 0; i < size.size(); ++i) {
        size[i] = static_cast<char>((unsignedSize >> (8 * (size.size() - 1 - i))) & 0xff);
    }
    Reading reading;
    platform::Sha256& hash = threadHash();
    if (bytes.isWhole) {
        hash.update(bytes.whole);
        reading.content = hash.finish();
        reading.hasContent = true;
    }
    if (bytes.isWhole && ofWholeFile == FingerprintOfWholeFile::content) {
        reading.digest = reading.content;
    } else {
        hash.update(std::string_view(size.data(), size.size()));
        hash.update(bytes.head);
        hash.update(bytes.tail);
        reading.digest = hash.finish();
    }
    reading.outcome = DuplicateHashAttempt::Outcome::Evidence;
    reading.bytesRead = bytes.bytesRead;
    return reading;
}

}  // namespace

namespace {

// Reads the bytes a fingerprint covers from the open file, without the check after reading:
// outcome evidence once they were read, unreadable when a read failed.
DuplicateDetector::FingerprintBytes readOpenFingerprintBytes(platform::RegularFileReader& file,
                                                             const DuplicateFileSnapshot& expected,
                                                             DuplicateDetector::FingerprintBuffer& buffer) {
    static_assert(sizeof(DuplicateDetector::FingerprintBuffer) == 2 * kFingerprintEdgeBytes);
    DuplicateDetector::FingerprintBytes result;
    // The handle holds the snapshot's size, so the head is min(size, 4,096) bytes and the tail
    // of a file of at most 4,096 bytes is empty without asking. A file of at most 8,192 bytes is
    // read whole in one read and its head and tail taken from those bytes. Should the file grow
    // or shrink meanwhile, the check after reading reports it changed.
    const auto edge = static_cast<std::int64_t>(kFingerprintEdgeBytes);
    const bool whole = expected.byteCount <= DuplicateDetector::kWholeFingerprintBytes;
    std::string_view head;
    std::string_view tail;
    std::string_view all;
    result.outcome = DuplicateHashAttempt::Outcome::Unreadable;
    if (whole) {
        const auto count = file.read(buffer.data(), static_cast<std::size_t>(expected.byteCount));
        if (!count) return result;
        all = std::string_view(buffer.data(), *count);
        const auto read = static_cast<std::int64_t>(*count);
        head = std::string_view(buffer.data(), static_cast<std::size_t>(std::min(read, edge)));
        const std::int64_t tailStart = expected.byteCount - edge;
        if (expected.byteCount > edge && read > tailStart) {
            tail = std::string_view(buffer.data() + tailStart, static_cast<std::size_t>(read - tailStart));
        }
    } else {
        const auto headCount = file.read(buffer.data(), kFingerprintEdgeBytes);
        if (!headCount) return result;
        const auto tailCount =
            file.readAt(buffer.data() + kFingerprintEdgeBytes, kFingerprintEdgeBytes, expected.byteCount - edge);
        if (!tailCount) return result;
        head = std::string_view(buffer.data(), *headCount);
        tail = std::string_view(buffer.data() + kFingerprintEdgeBytes, *tailCount);
    }
    result.outcome = DuplicateHashAttempt::Outcome::Evidence;
    result.isWhole = whole;
    result.whole = all;
    result.head = head;
    result.tail = tail;
    result.bytesRead = static_cast<std::int64_t>(head.size() + tail.size());
    return result;
}

}  // namespace

DuplicateDetector::FingerprintBytes DuplicateDetector::readFingerprintBytes(const DuplicateFileSnapshot& expected,
                                                                            const FilePlace& place,
                                                                            FingerprintBuffer& buffer) {
    auto file = hashOpenSnapshot(expected, place);
    if (!file) return {};
    FingerprintBytes result = readOpenFingerprintBytes(*file, expected, buffer);
    if (result.outcome == DuplicateHashAttempt::Outcome::Evidence && !hashSnapshotHolds(expected, place)) return {};
    return result;
}

DuplicateHashAttempt DuplicateDetector::knownContentAttempt(const DuplicateFileSnapshot& expected,
                                                            const platform::Sha256Digest& content) {
    return checkKnownContent(expected, content).attempt(expected);
}

Reading DuplicateDetector::checkKnownContent(const DuplicateFileSnapshot& expected,
                                             const platform::Sha256Digest& content, const FilePlace& place) {
    if (!hashSnapshotHolds(expected, place)) return failedReading(DuplicateHashAttempt::Outcome::Changed);
    Reading reading;
    reading.outcome = DuplicateHashAttempt::Outcome::Evidence;
    reading.digest = content;
    reading.bytesRead = expected.byteCount;
    return reading;
}

DuplicateHashAttempt DuplicateDetector::contentHashAttempt(const DuplicateFileSnapshot& expected) {
    return readContent(expected).attempt(expected);
}

namespace {

// One chunk per reading thread, reused from file to file: a fresh allocation would be
// mapped and faulted in anew for every file.
char* threadChunk() {
    thread_local std::unique_ptr<char[]> chunk;
    if (!chunk) chunk = std::make_unique_for_overwrite<char[]>(kContentChunkBytes);
    return chunk.get();
}

// The digest of an open file read from its start, before the check after reading. A token
// digest is no SHA-256: it names the reference file of a side-by-side reading whose every byte
// this file's bytes were compared equal to (see DigestReading).
struct OpenDigest {
    bool readable = false;
    platform::Sha256Digest digest{};
    std::int64_t bytesRead = 0;
    bool token = false;
};

platform::Sha256Digest tokenNamed(std::uint64_t name) {
    platform::Sha256Digest digest{};
    std::memcpy(digest.data(), &name, sizeof(name));
    return digest;
}

// Streams the open file through the hash in reads of a chunk from its start, up to `size` bytes: a
// file that grew or shrank meanwhile fails the check after reading, so no extra read is spent
// on confirming the end.
OpenDigest digestOpenFile(platform::RegularFileReader& file, std::int64_t size) {
    char* const chunk = threadChunk();
    platform::Sha256& hash = threadHash();
    OpenDigest result;
    while (result.bytesRead < size) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(size - result.bytesRead, static_cast<std::int64_t>(kContentChunkBytes)));
        const auto count = file.readAt(chunk, want, result.bytesRead);
        if (!count) {
            (void)hash.finish();  // starts over empty for the next file
            return {};
        }
        if (*count == 0) break;
        hash.update(std::string_view(chunk, *count));
        result.bytesRead += static_cast<std::int64_t>(*count);
    }
    result.digest = hash.finish();
    result.readable = true;
    return result;
}

// The reading an open file's digest gives once the check after reading is made.
Reading checkedReading(const OpenDigest& digest, const DuplicateFileSnapshot& expected, const Place& place) {
    if (!digest.readable) return failedReading(DuplicateHashAttempt::Outcome::Unreadable);
    if (!hashSnapshotHolds(expected, place)) return failedReading(DuplicateHashAttempt::Outcome::Changed);
    Reading reading;
    reading.outcome = DuplicateHashAttempt::Outcome::Evidence;
    reading.digest = digest.digest;
    reading.digestIsToken = digest.token;
    reading.bytesRead = digest.bytesRead;
    return reading;
}

Reading hashOpenContent(platform::RegularFileReader& file, const DuplicateFileSnapshot& expected, const Place& place) {
    return checkedReading(digestOpenFile(file, expected.byteCount), expected, place);
}

// The contents of open files of `size` bytes each, read side by side in pieces, before the check
// after reading (see readContentsSideBySide). In one round, the pieces of the round's first file
// (the reference) are read into one buffer and every other file's same piece into a second and
// compared; the reference, read to its end, and every file whose every piece was equal to it get
// the token named by the reference's entry in `names` (one distinct name per file): their bytes
// were compared whole, so no digest is taken. The files that differed go to the next round, at most kSideBySideRounds; a file left
// alone, one that fell short and the files past the last round are read again alone and hashed.
constexpr int kSideBySideRounds = 4;

std::vector<OpenDigest> digestOpenSideBySide(const std::vector<platform::RegularFileReader*>& files, std::int64_t size,
                                             DuplicateDetector::ContentMemory& memory,
                                             const DuplicateDetector::PieceHandler& afterPiece,
                                             const std::vector<std::uint64_t>& names) {
    std::vector<OpenDigest> digests(files.size());
    std::vector<bool> done(files.size(), false);
    if (files.empty()) return digests;
    // The reference's piece goes to the thread's chunk, each other file's in turn to the
    // memory's bytes, which then no longer hold a remembered file. Pieces are small enough for
    // both to stay in the processor's cache between the read and the comparison.
    if (!memory.bytes) memory.bytes = std::make_unique_for_overwrite<char[]>(DuplicateDetector::kContentMemoryBytes);
    memory.holds = false;
    char* const reference = threadChunk();
    char* const other = memory.bytes.get();
    std::vector<std::size_t> round(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) round[i] = i;
    std::size_t piece = 0;
    for (int rounds = 0; round.size() >= 2 && rounds < kSideBySideRounds; ++rounds) {
        const std::size_t first = round.front();
        std::vector<bool> following(round.size(), true);
        bool firstWhole = true;
        bool anyFollowing = true;
        for (std::int64_t offset = 0; offset < size && anyFollowing; offset += DuplicateDetector::kSideBySidePieceBytes) {
            const auto want =
                static_cast<std::size_t>(std::min(size - offset, DuplicateDetector::kSideBySidePieceBytes));
            const auto count = files[first]->readAt(reference, want, offset);
            if (!count || *count != want) {
                firstWhole = false;
                break;
            }
            anyFollowing = false;
            for (std::size_t k = 1; k < round.size(); ++k) {
                if (!following[k]) continue;
                const auto otherCount = files[round[k]]->readAt(other, want, offset);
                following[k] = otherCount && *otherCount == want && std::memcmp(other, reference, want) == 0;
                anyFollowing = anyFollowing || following[k];
            }
            if (afterPiece) afterPiece(piece++);
        }
        std::vector<std::size_t> next;
        if (firstWhole && anyFollowing) {
            for (std::size_t k = 0; k < round.size(); ++k) {
                if (k == 0 || following[k]) {
                    digests[round[k]] = OpenDigest{true, tokenNamed(names[first]), size, true};
                    done[round[k]] = true;
                } else {
                    next.push_back(round[k]);
                }
            }
        } else {
            // The reference stands alone (or fell short): the others go on without it.
            next.assign(round.begin() + 1, round.end());
        }
        round = std::move(next);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!done[i]) digests[i] = digestOpenFile(*files[i], size);
    }
    return digests;
}

}  // namespace

Reading DuplicateDetector::readContent(const DuplicateFileSnapshot& expected, const FilePlace& place) {
    auto file = hashOpenSnapshot(expected, place);
    if (!file) return failedReading(DuplicateHashAttempt::Outcome::Changed);
    return hashOpenContent(*file, expected, place);
}

Reading DuplicateDetector::readContent(const DuplicateFileSnapshot& expected, const FilePlace& place,
                                       ContentMemory& memory) {
    static_assert(kContentMemoryBytes <= static_cast<std::int64_t>(kContentChunkBytes));
    auto file = hashOpenSnapshot(expected, place);
    if (!file) return failedReading(DuplicateHashAttempt::Outcome::Changed);
    if (expected.byteCount > kContentMemoryBytes) return hashOpenContent(*file, expected, place);

    // A file of the remembered size is read beside the remembered bytes; any other replaces them.
    const auto size = static_cast<std::size_t>(expected.byteCount);
    const bool compare = memory.holds && memory.size == size;
    if (!memory.bytes) memory.bytes = std::make_unique_for_overwrite<char[]>(kContentMemoryBytes);
    char* const target = compare ? threadChunk() : memory.bytes.get();
    if (!compare) memory.holds = false;
    const auto count = file->read(target, size);
    if (!count) return failedReading(DuplicateHashAttempt::Outcome::Unreadable);
    const std::string_view bytes(target, *count);
    Reading reading;
    if (compare && *count == size && std::memcmp(target, memory.bytes.get(), size) == 0) {
        reading.digest = memory.digest;
    } else {
        platform::Sha256& hash = threadHash();
        hash.update(bytes);
        reading.digest = hash.finish();
        if (!compare) {
            memory.size = *count;
            memory.digest = reading.digest;
            memory.holds = true;
        }
    }
    if (!hashSnapshotHolds(expected, place)) return failedReading(DuplicateHashAttempt::Outcome::Changed);
    reading.outcome = DuplicateHashAttempt::Outcome::Evidence;
    reading.bytesRead = static_cast<std::int64_t>(*count);
    return reading;
}

std::vector<Reading> DuplicateDetector::readContentsSideBySide(const std::vector<ContentFile>& files,
                                                              ContentMemory& memory, const PieceHandler& afterPiece) {
    static_assert(kSideBySidePieceBytes <= static_cast<std::int64_t>(kContentChunkBytes) &&
                  kSideBySidePieceBytes <= kContentMemoryBytes);
    std::vector<Reading> readings(files.size(), failedReading(DuplicateHashAttempt::Outcome::Changed));
    std::vector<std::optional<platform::RegularFileReader>> open(files.size());
    std::vector<platform::RegularFileReader*> sideBySide;
    std::vector<std::size_t> sideBySideIndex;
    for (std::size_t i = 0; i < files.size(); ++i) {
        open[i] = hashOpenSnapshot(*files[i].snapshot, files[i].place);
        if (!open[i]) continue;
        if (sideBySide.empty() || files[i].snapshot->byteCount == files[sideBySideIndex.front()].snapshot->byteCount) {
            sideBySide.push_back(&*open[i]);
            sideBySideIndex.push_back(i);
        }
    }
    if (sideBySide.empty()) return readings;
    const auto digests =
        digestOpenSideBySide(sideBySide, files[sideBySideIndex.front()].snapshot->byteCount, memory, afterPiece,
                             std::vector<std::uint64_t>(sideBySideIndex.begin(), sideBySideIndex.end()));
    for (std::size_t k = 0; k < digests.size(); ++k) {
        const std::size_t i = sideBySideIndex[k];
        readings[i] = checkedReading(digests[k], *files[i].snapshot, files[i].place);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool read = std::find(sideBySideIndex.begin(), sideBySideIndex.end(), i) != sideBySideIndex.end();
        if (open[i] && !read) readings[i] = hashOpenContent(*open[i], *files[i].snapshot, files[i].place);
    }
    return readings;
}

std::vector<std::optional<Reading>> DuplicateDetector::readFilesOfOneSize(const std::vector<ContentFile>& files,
                                                                          ContentMemory& memory,
                                                                          const scan::ScanCancellationToken* cancellation,
                                                                          const PieceHandler& afterPiece) {
    const std::size_t count = files.size();
    std::vector<std::optional<Reading>> readings(count);
    // Fingerprint buffers of one thread, kept for its life and grown only for a longer run than
    // any before. The first allocation holds the 64 files a scan compares at most (pages never
    // written cost no memory), so runs that grow one after the other do not map and unmap a new
    // block each time, which a process with several threads pays in processor-wide flushes.
    thread_local std::unique_ptr<FingerprintBuffer[]> buffers;
    thread_local std::size_t bufferCount = 0;
    if (bufferCount < count) {
        bufferCount = std::max<std::size_t>(count, 64);
        buffers = std::make_unique_for_overwrite<FingerprintBuffer[]>(bufferCount);
    }
    std::vector<std::optional<platform::RegularFileReader>> open(count);
    std::vector<FingerprintBytes> bytes(count);  // changed until read
    std::size_t read = 0;
    for (; read < count && !scan::isCancelled(cancellation); ++read) {
        open[read] = hashOpenSnapshot(*files[read].snapshot, files[read].place);
        if (!open[read]) continue;
        bytes[read] = readOpenFingerprintBytes(*open[read], *files[read].snapshot, buffers[read]);
        if (bytes[read].outcome != DuplicateHashAttempt::Outcome::Evidence) open[read].reset();
    }
    const auto isRead = [&](std::size_t i) { return bytes[i].outcome == DuplicateHashAttempt::Outcome::Evidence; };
    const auto same = [](const FingerprintBytes& a, const FingerprintBytes& b) {
        return a.isWhole ? a.whole == b.whole : a.head == b.head && a.tail == b.tail;
    };
    // The first file of equal bytes stands for them all.
    std::vector<std::size_t> first(read);
    std::vector<std::size_t> equalCount(read, 0);
    for (std::size_t i = 0; i < read; ++i) {
        if (!isRead(i)) continue;
        first[i] = i;
        for (std::size_t j = 0; j < i; ++j) {
            if (isRead(j) && first[j] == j && same(bytes[j], bytes[i])) {
                first[i] = j;
                break;
            }
        }
        ++equalCount[first[i]];
    }

    // The contents of the sets of two or more equal files, before the check after reading.
    std::vector<std::optional<OpenDigest>> contents(read);
    for (std::size_t stand = 0; stand < read && !scan::isCancelled(cancellation); ++stand) {
        if (!isRead(stand) || first[stand] != stand || equalCount[stand] < 2) continue;
        const std::int64_t size = files[stand].snapshot->byteCount;
        if (bytes[stand].isWhole) {
            // Compared whole already: the set's token stands for its content.
            const OpenDigest content{true, tokenNamed(stand), size, true};
            for (std::size_t i = stand; i < read; ++i) {
                if (isRead(i) && first[i] == stand) contents[i] = content;
            }
            continue;
        }
        std::vector<platform::RegularFileReader*> set;
        std::vector<std::size_t> members;
        for (std::size_t i = stand; i < read; ++i) {
            if (isRead(i) && first[i] == stand) {
                set.push_back(&*open[i]);
                members.push_back(i);
            }
        }
        const auto digests = digestOpenSideBySide(set, size, memory, afterPiece,
                                                  std::vector<std::uint64_t>(members.begin(), members.end()));
        for (std::size_t k = 0; k < members.size(); ++k) contents[members[k]] = digests[k];
    }

    for (std::size_t i = 0; i < read; ++i) {
        if (!isRead(i)) {
            readings[i] = failedReading(bytes[i].outcome);
            continue;
        }
        if (!hashSnapshotHolds(*files[i].snapshot, files[i].place)) {
            readings[i] = failedReading(DuplicateHashAttempt::Outcome::Changed);
            continue;
        }
        Reading reading;
        reading.outcome = DuplicateHashAttempt::Outcome::Evidence;
        const auto name = static_cast<std::uint64_t>(first[i]);
        std::memcpy(reading.digest.data(), &name, sizeof(name));
        reading.bytesRead = bytes[i].bytesRead;
        if (const auto& content = contents[i]) {
            reading.hasContent = true;
            reading.content = content->digest;
            reading.contentIsToken = content->token;
            reading.contentOutcome = !content->readable ? DuplicateHashAttempt::Outcome::Unreadable
                                     : content->bytesRead != files[i].snapshot->byteCount
                                         ? DuplicateHashAttempt::Outcome::Changed
                                         : DuplicateHashAttempt::Outcome::Evidence;
        }
        readings[i] = reading;
    }
    return readings;
}

std::string DuplicateDetector::hexDigest(const platform::Sha256Digest& digest) { return platform::toHex(digest); }

}  // namespace sorvi::apppreviews
