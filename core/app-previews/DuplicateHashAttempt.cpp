#include "core/app-previews/DuplicateHashAttempt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/app-previews/DuplicateDetector.h"
#include "platform/RegularFileReader.h"
#include "platform/Sha256.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

constexpr std::size_t kFingerprintEdgeBytes = 4096;
constexpr std::size_t kContentChunkBytes = 1 << 20;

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

DuplicateDetector::FingerprintBytes DuplicateDetector::readFingerprintBytes(const DuplicateFileSnapshot& expected,
                                                                            const FilePlace& place,
                                                                            FingerprintBuffer& buffer) {
    static_assert(sizeof(FingerprintBuffer) == 2 * kFingerprintEdgeBytes);
    FingerprintBytes result;
    auto file = hashOpenSnapshot(expected, place);
    if (!file) return result;

    // The handle holds the snapshot's size, so the head is min(size, 4,096) bytes and the tail
    // of a file of at most 4,096 bytes is empty without asking. A file of at most 8,192 bytes is
    // read whole in one read and its head and tail taken from those bytes. Should the file grow
    // or shrink meanwhile, the check after reading reports it changed.
    const auto edge = static_cast<std::int64_t>(kFingerprintEdgeBytes);
    const bool whole = expected.byteCount <= kWholeFingerprintBytes;
    std::string_view head;
    std::string_view tail;
    std::string_view all;
    result.outcome = DuplicateHashAttempt::Outcome::Unreadable;
    if (whole) {
        const auto count = file->read(buffer.data(), static_cast<std::size_t>(expected.byteCount));
        if (!count) return result;
        all = std::string_view(buffer.data(), *count);
        const auto read = static_cast<std::int64_t>(*count);
        head = std::string_view(buffer.data(), static_cast<std::size_t>(std::min(read, edge)));
        const std::int64_t tailStart = expected.byteCount - edge;
        if (expected.byteCount > edge && read > tailStart) {
            tail = std::string_view(buffer.data() + tailStart, static_cast<std::size_t>(read - tailStart));
        }
    } else {
        const auto headCount = file->read(buffer.data(), kFingerprintEdgeBytes);
        if (!headCount) return result;
        const auto tailCount =
            file->readAt(buffer.data() + kFingerprintEdgeBytes, kFingerprintEdgeBytes, expected.byteCount - edge);
        if (!tailCount) return result;
        head = std::string_view(buffer.data(), *headCount);
        tail = std::string_view(buffer.data() + kFingerprintEdgeBytes, *tailCount);
    }
    result.outcome = DuplicateHashAttempt::Outcome::Changed;
    if (!hashSnapshotHolds(expected, place)) return result;
    result.outcome = DuplicateHashAttempt::Outcome::Evidence;
    result.isWhole = whole;
    result.whole = all;
    result.head = head;
    result.tail = tail;
    result.bytesRead = static_cast<std::int64_t>(head.size() + tail.size());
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

// One chunk per reading thread, reused from file to file: a fresh 1 MiB allocation would be
// mapped and faulted in anew for every file.
char* threadChunk() {
    thread_local std::unique_ptr<char[]> chunk;
    if (!chunk) chunk = std::make_unique_for_overwrite<char[]>(kContentChunkBytes);
    return chunk.get();
}

// Streams the open file through the hash in 1 MiB reads from its start, up to the snapshot's
// size: a file that grew or shrank meanwhile fails the check after reading, so no extra read is
// spent on confirming the end.
Reading hashOpenContent(platform::RegularFileReader& file, const DuplicateFileSnapshot& expected, const Place& place) {
    char* const chunk = threadChunk();
    platform::Sha256& hash = threadHash();
    std::int64_t total = 0;
    while (total < expected.byteCount) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(expected.byteCount - total, static_cast<std::int64_t>(kContentChunkBytes)));
        const auto count = file.readAt(chunk, want, total);
        if (!count) {
            (void)hash.finish();  // starts over empty for the next file
            return failedReading(DuplicateHashAttempt::Outcome::Unreadable);
        }
        if (*count == 0) break;
        hash.update(std::string_view(chunk, *count));
        total += static_cast<std::int64_t>(*count);
    }
    Reading reading;
    reading.digest = hash.finish();
    if (!hashSnapshotHolds(expected, place)) return failedReading(DuplicateHashAttempt::Outcome::Changed);
    reading.outcome = DuplicateHashAttempt::Outcome::Evidence;
    reading.bytesRead = total;
    return reading;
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
    static_assert(kContentMemoryBytes <= static_cast<std::int64_t>(kContentChunkBytes));
    enum class Way { failed, following, alone };
    std::vector<Reading> readings(files.size(), failedReading(DuplicateHashAttempt::Outcome::Changed));
    std::vector<std::optional<platform::RegularFileReader>> open(files.size());
    std::vector<Way> ways(files.size(), Way::failed);
    std::size_t first = files.size();
    for (std::size_t i = 0; i < files.size(); ++i) {
        open[i] = hashOpenSnapshot(*files[i].snapshot, files[i].place);
        if (!open[i]) continue;
        if (first == files.size()) first = i;
        ways[i] = files[i].snapshot->byteCount == files[first].snapshot->byteCount ? Way::following : Way::alone;
    }
    if (first == files.size()) return readings;

    // The first file's piece goes to the thread's chunk, each other file's in turn to the
    // memory's bytes, which then no longer hold a remembered file.
    if (!memory.bytes) memory.bytes = std::make_unique_for_overwrite<char[]>(kContentMemoryBytes);
    memory.holds = false;
    char* const reference = threadChunk();
    char* const other = memory.bytes.get();
    platform::Sha256& hash = threadHash();
    const std::int64_t size = files[first].snapshot->byteCount;
    bool firstWhole = true;
    std::size_t piece = 0;
    for (std::int64_t offset = 0; offset < size; offset += kContentMemoryBytes, ++piece) {
        const auto want = static_cast<std::size_t>(std::min(size - offset, kContentMemoryBytes));
        const auto count = open[first]->readAt(reference, want, offset);
        if (!count || *count != want) {
            firstWhole = false;
            break;
        }
        for (std::size_t i = first + 1; i < files.size(); ++i) {
            if (ways[i] != Way::following) continue;
            const auto otherCount = open[i]->readAt(other, want, offset);
            if (!otherCount || *otherCount != want || std::memcmp(other, reference, want) != 0) ways[i] = Way::alone;
        }
        hash.update(std::string_view(reference, want));
        if (afterPiece) afterPiece(piece);
    }
    const platform::Sha256Digest digest = hash.finish();  // also starts the context over after a break
    for (std::size_t i = first; i < files.size(); ++i) {
        if (ways[i] == Way::following && !firstWhole) ways[i] = Way::alone;
        if (ways[i] == Way::alone) {
            readings[i] = hashOpenContent(*open[i], *files[i].snapshot, files[i].place);
        } else if (ways[i] == Way::following && hashSnapshotHolds(*files[i].snapshot, files[i].place)) {
            readings[i].outcome = DuplicateHashAttempt::Outcome::Evidence;
            readings[i].digest = digest;
            readings[i].bytesRead = size;
        }
    }
    return readings;
}

std::string DuplicateDetector::hexDigest(const platform::Sha256Digest& digest) { return platform::toHex(digest); }

}  // namespace sorvi::apppreviews
