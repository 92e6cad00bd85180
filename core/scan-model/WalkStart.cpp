#include "core/scan-model/WalkStart.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <string>

#include "platform/FileTimes.h"
#include "platform/TreeEntryStat.h"

namespace sorvi::scan {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
// Longer than any tick of the coarse clock (and its catching up after an idle spell); past it
// (a coarse clock that does not move), the start is the coarse reading taken first: still sound,
// as every later stamp is at or after it, only what changed just before may count as changed.
constexpr std::int64_t kLongestTick = 100'000'000;

std::int64_t nanosecondsOf(const std::timespec& time) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    if (time.tv_sec > max / kSecond) return max;
    if (time.tv_sec < min / kSecond + 1) return min;
    return static_cast<std::int64_t>(time.tv_sec) * kSecond + time.tv_nsec;
}

std::int64_t coarseNow() {
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanosecondsOf(now);
}

// The grain a stamp may have been cut to, told by its fraction of a second.
std::int64_t grainOf(const std::timespec& stamp) {
    const auto fraction = static_cast<std::int64_t>(stamp.tv_nsec);
    if (fraction == 0) return 2 * kSecond;
    for (const std::int64_t grain : {10'000'000LL, 1'000'000LL, 1'000LL, 100LL}) {
        if (fraction % grain == 0) return grain;
    }
    return 1;
}

}  // namespace

WalkStart WalkStart::now() {
    const std::int64_t coarse = coarseNow();
    std::timespec precise{};
    ::clock_gettime(CLOCK_REALTIME, &precise);
    const std::int64_t start = nanosecondsOf(precise);
    for (std::int64_t waited = 0; waited < kLongestTick;) {
        if (coarseNow() >= start) return WalkStart{start};
        const std::timespec pause{0, 200'000};
        ::nanosleep(&pause, nullptr);
        waited += pause.tv_nsec;
    }
    return WalkStart{coarse};
}

WalkedObject::WalkedObject(WalkedIdentity read, std::optional<bool> directory, std::optional<std::int64_t> counted)
    : walkedAs(read), isDirectory(directory), bytes(counted) {}

WalkedIdentity walkedIdentityOf(const platform::TreeEntryStat& status) {
    return {{status.device, status.inode}, status.mount};
}

bool mayHaveChangedSince(const std::timespec& changed, WalkStart start) {
    const std::int64_t stamp = nanosecondsOf(changed);
    const std::int64_t grain = grainOf(changed);
    // The latest moment the stamp may stand for.
    const std::int64_t latest =
        stamp > std::numeric_limits<std::int64_t>::max() - grain ? std::numeric_limits<std::int64_t>::max()
                                                                 : stamp + grain - 1;
    return latest >= start.nanoseconds;
}

std::optional<ObjectIdentity> identitySinceWalk(std::string_view path, WalkStart start, const WalkedObject& walked) {
    // A record that names no mount cannot tell the object from its look-alike on another file
    // system behind the same device number: nothing is taken for it.
    if (walked.walkedAs.object == FileIdentity{} || !walked.walkedAs.mount) return std::nullopt;
    const std::string name(path);
    auto status = platform::statusWithBirthAt(AT_FDCWD, name.c_str(), 0, "stat", path);
    if (!status) return std::nullopt;
    const platform::TreeEntryStat& found = status.value().stat;
    if (walkedIdentityOf(found) != walked.walkedAs) return std::nullopt;
    if (!found.isDirectory() && !found.isRegularFile()) return std::nullopt;
    if (walked.isDirectory && *walked.isDirectory != found.isDirectory()) return std::nullopt;
    if (found.isRegularFile() && walked.bytes) {
        const bool counted = found.allocatedBytes == *walked.bytes || found.logicalBytes == *walked.bytes;
        const bool countedInAnotherName = *walked.bytes == 0 && found.linkCount >= 2;
        if (!counted && !countedInAnotherName) return std::nullopt;
    }
    if (mayHaveChangedSince(found.changed, start)) return std::nullopt;
    return objectIdentityOf(found, path, std::nullopt);
}

}  // namespace sorvi::scan
