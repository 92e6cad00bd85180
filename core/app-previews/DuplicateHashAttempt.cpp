#include "core/app-previews/DuplicateHashAttempt.h"

#include <array>
#include <memory>

#include "core/app-previews/DuplicateDetector.h"
#include "platform/RegularFileReader.h"
#include "platform/Sha256.h"

namespace sorvi::apppreviews {

namespace {

constexpr std::size_t kFingerprintEdgeBytes = 4096;
constexpr std::size_t kContentChunkBytes = 1 << 20;

bool hashSnapshotHolds(const DuplicateFileSnapshot& expected) {
    const auto now = DuplicateFileSnapshot::current(expected.path);
    return now && *now == expected;
}

// The open handle must be the very file of the snapshot: the path may have been swapped for
// another file, a link or a FIFO between the check and the open.
bool hashHandleMatches(const platform::RegularFileReader& file, const DuplicateFileSnapshot& expected) {
    const auto snapshot = DuplicateFileSnapshot::fromStatus(expected.path, file.status());
    return snapshot && *snapshot == expected;
}

}  // namespace

DuplicateHashAttempt DuplicateDetector::fingerprintAttempt(const DuplicateFileSnapshot& expected) {
    if (!hashSnapshotHolds(expected)) return DuplicateHashAttempt::changed();
    auto file = platform::RegularFileReader::open(expected.path);
    if (!file || !hashHandleMatches(*file, expected)) return DuplicateHashAttempt::changed();

    std::array<char, kFingerprintEdgeBytes> head{};
    std::array<char, kFingerprintEdgeBytes> tail{};
    const auto headCount = file->read(head.data(), head.size());
    if (!headCount) return DuplicateHashAttempt::unreadable();
    if (expected.byteCount > static_cast<std::int64_t>(kFingerprintEdgeBytes)) {
        if (!file->seek(expected.byteCount - static_cast<std::int64_t>(kFingerprintEdgeBytes))) {
            return DuplicateHashAttempt::unreadable();
        }
    }
    const auto tailCount = file->read(tail.data(), tail.size());
    if (!tailCount) return DuplicateHashAttempt::unreadable();

    std::array<char, 8> size{};
    const auto unsignedSize = static_cast<std::uint64_t>(expected.byteCount);
    for (std::size_t i = 0; i < size.size(); ++i) {
        size[i] = static_cast<char>((unsignedSize >> (8 * (size.size() - 1 - i))) & 0xff);
    }
    platform::Sha256 hash;
    hash.update(std::string_view(size.data(), size.size()));
    hash.update(std::string_view(head.data(), *headCount));
    hash.update(std::string_view(tail.data(), *tailCount));
    std::string digest = hexDigest(hash.finish());
    if (!hashSnapshotHolds(expected)) return DuplicateHashAttempt::changed();
    return DuplicateHashAttempt::withEvidence(
        {expected, std::move(digest), static_cast<std::int64_t>(*headCount + *tailCount)});
}

DuplicateHashAttempt DuplicateDetector::contentHashAttempt(const DuplicateFileSnapshot& expected) {
    if (!hashSnapshotHolds(expected)) return DuplicateHashAttempt::changed();
    auto file = platform::RegularFileReader::open(expected.path);
    if (!file || !hashHandleMatches(*file, expected)) return DuplicateHashAttempt::changed();

    // One chunk per reading thread, reused from file to file: a fresh 1 MiB allocation would be
    // mapped and faulted in anew for every file.
    thread_local std::unique_ptr<char[]> chunk;
    if (!chunk) chunk = std::make_unique<char[]>(kContentChunkBytes);

    platform::Sha256 hash;
    std::int64_t total = 0;
    for (;;) {
        const auto count = file->read(chunk.get(), kContentChunkBytes);
        if (!count) return DuplicateHashAttempt::unreadable();
        if (*count == 0) break;
        hash.update(std::string_view(chunk.get(), *count));
        if (__builtin_add_overflow(total, static_cast<std::int64_t>(*count), &total)) {
            return DuplicateHashAttempt::unreadable();
        }
        if (*count < kContentChunkBytes) break;  // read() fills the chunk unless the file ended
    }
    std::string digest = hexDigest(hash.finish());
    if (!hashSnapshotHolds(expected)) return DuplicateHashAttempt::changed();
    return DuplicateHashAttempt::withEvidence({expected, std::move(digest), total});
}

std::string DuplicateDetector::hexDigest(const platform::Sha256Digest& digest) { return platform::toHex(digest); }

}  // namespace sorvi::apppreviews
