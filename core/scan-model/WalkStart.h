#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "core/scan-model/ObjectIdentity.h"

namespace sorvi::platform {
struct TreeEntryStat;
}  // namespace sorvi::platform

namespace sorvi::scan {

// The moment a walk began, in nanoseconds since the epoch, as the file systems stamp the change
// time (ctime) of what they change: an object whose change time is earlier has not changed
// since, as no program can set a change time back.
//
// A file system stamps a change with the kernel's coarse clock (a tick of 1 to 10 ms, which may
// lag a tick or more behind after an idle spell) or, for an object whose times were just read,
// with the precise clock. So now() reads the precise clock and returns that reading once the
// coarse clock has reached it: whatever changed before the call is stamped before the start (a
// file written just before a walk is not taken as changed by it), whatever changes once now()
// returns is stamped at or after it. A stamp equal to the start may stand for a change in that
// very instant, after the walk began: it counts as a change (mayHaveChangedSince).
struct WalkStart {
    std::int64_t nanoseconds = 0;

    // Waits until the coarse clock reaches the precise one (a tick, a few milliseconds, at most).
    [[nodiscard]] static WalkStart now();

    friend bool operator==(const WalkStart&, const WalkStart&) = default;
    friend auto operator<=>(const WalkStart&, const WalkStart&) = default;
};

// Whether an object whose last status change is stamped `changed` may have changed at or after
// `start`: the stamp taken as late as its own precision allows. A file system that keeps
// coarser times (whole seconds, two seconds, hundredths) cuts the moment down to its grain, and
// a change made after the start may then carry an earlier stamp; as no call tells a file
// system's grain, a stamp whose fraction of a second is round stands for the whole grain it may
// have been cut to: no fraction, two seconds; a multiple of 10 ms, 10 ms; of 1 ms, 1 ms; of
// 1 µs, 1 µs; of 100 ns, 100 ns. (A precise stamp that happens to be round is only taken a
// little later: an object is at worst refused, never accepted wrongly.)
[[nodiscard]] bool mayHaveChangedSince(const std::timespec& changed, WalkStart start);

// What a walk measured of an object: the device, inode and mount it read of it, a folder or a
// regular file, and for a file its bytes, as the walk counts them: allocated (st_blocks × 512) or
// logical (st_size); a walk counts a file of several names in one of them only, and shows 0 bytes
// in the others. Kind or bytes nothing: not known (then either kind, and any size). The device,
// inode and mount cannot be left out: without them no object found later can be told to be the
// one measured.
struct WalkedObject {
    // The device, inode and mount the walk itself read (a final link not followed) when it
    // measured the object; device and inode {0, 0}, or no mount (a record written before walks
    // recorded it): not read, and then no object is ever the one measured.
    WalkedIdentity walkedAs;
    std::optional<bool> isDirectory;
    std::optional<std::int64_t> bytes;

    WalkedObject(WalkedIdentity walkedAs, std::optional<bool> isDirectory, std::optional<std::int64_t> bytes);
};

// What a walk records of an object whose status it read (platform::readStatusAt and the readers
// built on it): its device, inode and mount.
[[nodiscard]] WalkedIdentity walkedIdentityOf(const platform::TreeEntryStat& status);

// The whole identity of the object at `path` (a final link not followed), read now after a walk
// that began at `start` measured `walked` there, and kept only when the object read is the one
// the walk measured: the very device, inode and mount the walk read there, a folder or a regular file
// (never a link or another object), a folder where it saw a folder and a regular file where it
// saw a file, a file of the bytes it counted (allocated or logical), and a change time before
// `start`. Otherwise nothing, and whatever the walk's list showed of that path can no longer be
// removed: the object there may be another one, or hold what the list never showed.
//
// This is the one place where a status read after a walk becomes the identity a removal is held
// to. Each check closes a way to put another object at the path: the device and inode, another
// object moved there (a folder on the way swapped for another by two renames keeps the change
// times of everything inside it, and a hard link to another file of the same size is that file);
// the mount, another file system that the same device number now stands for (a loop device given
// another image made alike before the walk: device, inode, size and times all match);
// the change time, an object made or renamed there since (which a file system may give the freed
// inode number at once), and one changed in place.
//
// A folder's own change time moves when an entry is added to it, removed or renamed in it; its
// bytes are those of everything below it, which only another walk can measure.
[[nodiscard]] std::optional<ObjectIdentity> identitySinceWalk(std::string_view path, WalkStart start,
                                                              const WalkedObject& walked);

}  // namespace sorvi::scan
