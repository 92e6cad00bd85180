/*
 * Turns a file status into the pin a file is later compared against, and checks later statuses
 * against that pin. Taking and matching a snapshot go through one helper that accepts only
 * regular, non-empty files with a representable time, so both apply the same rules. A path is
 * standardised first, and the status is read from that same standardised path.
 */
#include "core/app-previews/DuplicateFileSnapshot.h"

#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/FileInspector.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

std::optional<DuplicateFileSnapshot> DuplicateFileSnapshot::current(std::string_view path) {
    std::string standard = scan::absoluteStandardizedPath(path, platform::systemFileInspector());
    if (standard.empty()) return std::nullopt;
    const auto status = platform::lstatPath(standard);
    if (!status) return std::nullopt;
    return fromStatus(std::move(standard), *status);
}

namespace {

// Nanoseconds since 1970 of a regular, non-empty file; nothing for anything else or when the
// time does not fit 64 bits.
std::optional<std::int64_t> snapshotNanoseconds(const platform::TreeEntryStat& status) {
    if (!status.isRegularFile() || status.logicalBytes < 1) return std::nullopt;
    std::int64_t nanoseconds = 0;
    // Seconds are scaled first, then the nanoseconds added, each step checked: 2 s and 5 ns give
    // 2,000,000,005, while 10,000,000,000 s would pass the 64-bit limit of about 9.22e18 and gives
    // nothing.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(status.modified.tv_sec), std::int64_t{1'000'000'000},
                               &nanoseconds) ||
        __builtin_add_overflow(nanoseconds, static_cast<std::int64_t>(status.modified.tv_nsec), &nanoseconds)) {
        return std::nullopt;
    }
    return nanoseconds;
}

}  // namespace

std::optional<DuplicateFileSnapshot> DuplicateFileSnapshot::fromStatus(std::string path,
                                                                       const platform::TreeEntryStat& status) {
    const auto nanoseconds = snapshotNanoseconds(status);
    if (!nanoseconds) return std::nullopt;
    return DuplicateFileSnapshot{std::move(path), scan::FileIdentity{status.device, status.inode},
                                 status.logicalBytes, *nanoseconds, scan::bornAtNanosecondsOf(status)};
}

bool DuplicateFileSnapshot::matches(const platform::TreeEntryStat& status) const {
    // Empty when the file has since become empty, been replaced by another kind of object or got a
    // time out of range, so such a status never matches.
    const auto nanoseconds = snapshotNanoseconds(status);
    return nanoseconds && *nanoseconds == modificationTimeNanoseconds && status.logicalBytes == byteCount &&
           status.device == identity.device && status.inode == identity.inode &&
           scan::bornAtNanosecondsOf(status) == bornAtNanoseconds;
}

}  // namespace sorvi::apppreviews
