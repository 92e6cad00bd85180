#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app-previews/DuplicateHashAttempt.h"
#include "core/app-previews/DuplicateScanReport.h"
#include "core/app-previews/DuplicateScanScope.h"
#include "platform/Sha256.h"

namespace sorvi::platform {
class FileInspector;
}
namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::apppreviews {

// What a running duplicate scan has done so far. Counts are never below 0.
struct DuplicateScanProgress {
    int visitedFiles = 0;     // candidates collected
    int candidateGroups = 0;  // size groups of two or more taken into fingerprinting
    int confirmedGroups = 0;  // duplicate groups confirmed
    bool isComplete = false;  // finished without cancellation
    bool isCancelled = false;

    [[nodiscard]] static DuplicateScanProgress make(int visitedFiles, int candidateGroups, int confirmedGroups,
                                                    bool isComplete, bool isCancelled);

    friend bool operator==(const DuplicateScanProgress&, const DuplicateScanProgress&) = default;
};

// Where a reading finds a snapshot's file: by the snapshot's path (no folder), or as the entry
// `name` of the folder the walk listed it in, held open as `folderFd`. The checks before opening
// and after reading then look up that one name in that folder instead of the whole path, and
// find the file the walk saw even when a folder above was renamed.
struct DuplicateFilePlace {
    int folderFd = -1;
    std::string_view name;
};

// Finds files with identical content under the roots of a scope, in three stages: equal size,
// an equal fingerprint (size, first and last 4,096 bytes), an equal SHA-256 of the whole
// content. Names never count. It only reads: nothing is written, moved or removed.
//
// A file is read only while it is still the file the walk saw: every attempt checks the
// snapshot before opening, opens without following links and without blocking (a FIFO swapped
// in can never hang the scan), checks the open handle with fstat, and checks the path again
// after reading. A scan opens and checks each file by its name in the folder the walk listed it
// in, which it holds open (within a limit of descriptors), instead of looking its whole path up
// again. A file that changes is counted and left out of every group.
struct DuplicateDetector {
    DuplicateDetector() = delete;

    using ProgressHandler = std::function<void(const DuplicateScanProgress&)>;

    struct Options {
        // Asked whether a file's data is evicted to cloud storage (never opened then) and for
        // clone evidence. Null: the running system's inspector.
        const platform::FileInspector* files = nullptr;
        // Helper threads that walk folders and read files besides the calling thread; 0 does
        // everything on the calling thread. Negative: one less than the processors available,
        // at most 7.
        int readerThreads = -1;
        // How much work a helper thread is started for: one per `filesPerHelper` files to open or
        // files found by the walk, one per `bytesPerHelper` bytes to read, whichever asks for more
        // (0: 2,560 files, 32 MiB). A stage with less work runs on fewer helpers, small work on
        // the calling thread alone: each thread costs processor time of its own.
        std::size_t filesPerHelper = 0;
        std::int64_t bytesPerHelper = 0;
    };

    // Blocks the calling thread until the report is complete or cancellation was seen. Every
    // decision, every progress call and the report are made on the calling thread; the walk below
    // the top folders and the reading of files are shared with up to `Options::readerThreads`
    // helpers, as many as the work asks for, which are joined before this returns. `cancellation` (may be null) is read before each
    // root, each walked entry, each size group, each fingerprint group and each file read; groups
    // confirmed before it was seen stay in the report. `preferredKeepRoots` empty: the scope's
    // roots are preferred. Groups of equal reclaimable bytes come in the order of their first
    // member's path, so two scans of one unchanged tree give the same report apart from its date.
    [[nodiscard]] static DuplicateScanReport scan(const DuplicateScanScope& scope,
                                                  const std::vector<std::string>& preferredKeepRoots,
                                                  const scan::ScanCancellationToken* cancellation,
                                                  const ProgressHandler& onProgress);
    [[nodiscard]] static DuplicateScanReport scan(const DuplicateScanScope& scope,
                                                  const std::vector<std::string>& preferredKeepRoots,
                                                  const scan::ScanCancellationToken* cancellation,
                                                  const ProgressHandler& onProgress, const Options& options);

    // SHA-256 over the size (8 bytes, big-endian), the first 4,096 bytes and the last 4,096
    // bytes (which overlap the first for files under 8,192 bytes; empty for files of at most
    // 4,096). Reads at most 8,192 bytes. Thread-safe.
    [[nodiscard]] static DuplicateHashAttempt fingerprintAttempt(const DuplicateFileSnapshot& expected);

    // SHA-256 of the whole content, read in pieces of 128 KiB. Thread-safe.
    [[nodiscard]] static DuplicateHashAttempt contentHashAttempt(const DuplicateFileSnapshot& expected);

    // Files of at most this size are read whole by their fingerprint.
    static constexpr std::int64_t kWholeFingerprintBytes = 8192;

    // One file read for a digest, kept the way a scan keeps it: the outcome, the digest as bytes
    // and the bytes read, without the copy of the snapshot and the digest text an attempt's
    // evidence carries (the scan holds the snapshot already and spells out only the digests of
    // the groups it reports). `attempt` gives the attempt the reading stands for; a reading whose
    // digest is a token stands for no attempt.
    //
    // A content digest read side by side (readContentsSideBySide, readFilesOfOneSize) may be a
    // token instead of a SHA-256: files whose every byte was compared equal in one reading share
    // the token, which names the reading's reference file (its index, in the first eight bytes).
    // Equal tokens of one reading prove equal contents without any digest; a token never equals
    // a SHA-256, as the flag tells them apart.
    struct DigestReading {
        DuplicateHashAttempt::Outcome outcome = DuplicateHashAttempt::Outcome::Changed;
        platform::Sha256Digest digest{};
        bool digestIsToken = false;
        std::int64_t bytesRead = 0;
        // The whole content's digest, taken by the fingerprint of a file of at most
        // kWholeFingerprintBytes that succeeded.
        bool hasContent = false;
        platform::Sha256Digest content{};
        bool contentIsToken = false;
        // How reading the whole content for `content` ended: evidence, or unreadable or changed
        // when the content could not be read to its end (`content` then means nothing).
        DuplicateHashAttempt::Outcome contentOutcome = DuplicateHashAttempt::Outcome::Evidence;

        [[nodiscard]] DuplicateHashAttempt attempt(const DuplicateFileSnapshot& snapshot) const;
    };
    using FilePlace = DuplicateFilePlace;
    [[nodiscard]] static DigestReading readFingerprint(const DuplicateFileSnapshot& expected);
    // As readFingerprint, for grouping the files of one size: a file of at most
    // kWholeFingerprintBytes gets its content digest as its digest, without the fingerprint's own
    // hash. Head and tail cover all of such a file, so two files of that size have equal
    // fingerprints exactly when their contents, and so their content digests, are equal: the
    // files of one size are grouped as their fingerprints would group them.
    [[nodiscard]] static DigestReading readGroupingFingerprint(const DuplicateFileSnapshot& expected,
                                                               const FilePlace& place = {});
    [[nodiscard]] static DigestReading readContent(const DuplicateFileSnapshot& expected, const FilePlace& place = {});
    [[nodiscard]] static DigestReading checkKnownContent(const DuplicateFileSnapshot& expected,
                                                         const platform::Sha256Digest& content,
                                                         const FilePlace& place = {});

    // The bytes a fingerprint covers, read under the checks of every attempt (before opening and
    // after reading) into `buffer`: all of a file of at most kWholeFingerprintBytes (`whole`),
    // else its head and tail. Files of one size have equal fingerprints exactly when these bytes
    // are equal, so a scan compares them directly instead of hashing each; the views point into
    // `buffer` and are empty unless the outcome is evidence.
    using FingerprintBuffer = std::array<char, 2 * 4096>;
    struct FingerprintBytes {
        DuplicateHashAttempt::Outcome outcome = DuplicateHashAttempt::Outcome::Changed;
        bool isWhole = false;
        std::string_view whole;
        std::string_view head;
        std::string_view tail;
        std::int64_t bytesRead = 0;  // head and tail, as the fingerprint counts them
    };
    [[nodiscard]] static FingerprintBytes readFingerprintBytes(const DuplicateFileSnapshot& expected,
                                                               const FilePlace& place, FingerprintBuffer& buffer);

    // The bytes of the last file of at most kContentMemoryBytes one thread read for its content
    // digest, with that digest (always the SHA-256 of exactly these bytes). The copies of a
    // group are read one after the other: a file of the same size whose bytes are equal has that
    // same digest, so it is compared instead of hashed again. One object per thread.
    struct ContentMemory {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        bool holds = false;
        platform::Sha256Digest digest{};
    };
    static constexpr std::int64_t kContentMemoryBytes = 128 << 10;
    // The pieces in which files are read side by side: the two buffers stay in the processor's
    // cache from the read to the comparison.
    static constexpr std::int64_t kSideBySidePieceBytes = kContentMemoryBytes;
    // As readContent, with the same outcome, digest and bytes read.
    [[nodiscard]] static DigestReading readContent(const DuplicateFileSnapshot& expected, const FilePlace& place,
                                                   ContentMemory& memory);

    // The contents of files of one size, read side by side in pieces of kSideBySidePieceBytes
    // (the files of one fingerprint larger than the content memory): each piece of every other
    // file is compared with the first file's piece. The first file and every file whose every
    // byte was equal to it get one token (see DigestReading) and no digest: their bytes were
    // compared whole. A file that differed, fell short or is of another size is read again alone
    // and hashed, and so are all when the first file cannot be read to its end or no other file
    // stays equal to it. Every file has the checks of every attempt (before opening and after
    // reading); outcomes and bytes read are those readContent gives each file, in the order of
    // `files`, and so is the digest of a file hashed. `afterPiece`, when set, is called with the
    // number of each piece read of all files (0 first), before the next.
    struct ContentFile {
        const DuplicateFileSnapshot* snapshot = nullptr;
        FilePlace place;
    };
    using PieceHandler = std::function<void(std::size_t piece)>;
    [[nodiscard]] static std::vector<DigestReading> readContentsSideBySide(const std::vector<ContentFile>& files,
                                                                         ContentMemory& memory,
                                                                         const PieceHandler& afterPiece = {});

    // The files of one size read side by side, as a scan groups them (see
    // readGroupingFingerprint): the bytes their fingerprints cover are compared instead of
    // hashed, and each reading's digest only names the first file whose bytes equal its own
    // (its index, in the digest's first eight bytes). For every set of two or more equal files
    // the contents are taken in the same reading, each file open from its first read until the
    // check after its last, which stands for its fingerprint and its content: a token for a set
    // of files of at most kWholeFingerprintBytes (their bytes were compared whole already), else
    // by reading the files from their start side by side as readContentsSideBySide does; they
    // come as `content`, `contentIsToken` and `contentOutcome`. A file left unread for cancellation, which is looked at
    // before each file is opened, has no reading; after cancellation no content is read.
    [[nodiscard]] static std::vector<std::optional<DigestReading>> readFilesOfOneSize(
        const std::vector<ContentFile>& files, ContentMemory& memory,
        const scan::ScanCancellationToken* cancellation = nullptr, const PieceHandler& afterPiece = {});

    // The fingerprint attempt and, for a file of at most kWholeFingerprintBytes whose fingerprint
    // succeeded, the SHA-256 of its whole content taken from the same bytes: the fingerprint of
    // such a file reads all of it, so the content stage need not read it again. Thread-safe.
    struct FingerprintReading {
        DuplicateHashAttempt attempt;
        std::optional<platform::Sha256Digest> content;
    };
    [[nodiscard]] static FingerprintReading fingerprintReading(const DuplicateFileSnapshot& expected);

    // The content attempt of a file whose content digest a fingerprint reading already took:
    // `changed` unless the path still holds the snapshot's file, else evidence with that digest
    // and, as bytes read, the size the digest covers (what contentHashAttempt would count).
    [[nodiscard]] static DuplicateHashAttempt knownContentAttempt(const DuplicateFileSnapshot& expected,
                                                                  const platform::Sha256Digest& content);

    // 64 lower-case hexadecimal digits.
    [[nodiscard]] static std::string hexDigest(const platform::Sha256Digest& digest);
};

}  // namespace sorvi::apppreviews
