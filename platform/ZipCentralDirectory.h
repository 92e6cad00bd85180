#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The entry names of a zip archive, read from the archive's last bytes, where its central
// directory lists them. Any bytes may be handed over (a truncated download, another kind of file,
// a hostile archive): every offset and length is checked against the bytes at hand, no count the
// archive states is trusted, nothing is allocated, and the work is bounded by the bytes' length.
// Header only, with no library behind it: the scanning worker, which links no platform library,
// reads archives with it too. Thread-safe (no state); the names are views into the given bytes.
namespace sorvi::platform {

enum class ZipTailListing {
    // The whole central directory lay in the bytes: every entry was visited (unless the visitor
    // stopped).
    Whole,
    // The central directory began before the bytes: its entries from the first whole one in the
    // bytes on were visited.
    FromWindow,
    // No central directory was found: no end record, or records that do not lead up to it.
    Unreadable,
};

namespace zipdetail {

inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kEntrySignature = 0x02014b50;
inline constexpr std::string_view kEntrySignatureBytes{"PK\x01\x02", 4};
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kZip64EndSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kEntrySize = 46;
inline constexpr std::size_t kMaxCommentSize = 0xffff;

// Little-endian fields; the caller has checked that they lie inside `bytes`.
template <typename Unsigned>
[[nodiscard]] inline Unsigned field(std::string_view bytes, std::size_t at) noexcept {
    Unsigned value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes.data() + at, sizeof value);
    } else {
        for (std::size_t i = sizeof value; i-- > 0;) {
            value = static_cast<Unsigned>((value << 8) | static_cast<unsigned char>(bytes[at + i]));
        }
    }
    return value;
}
[[nodiscard]] inline std::uint32_t u32(std::string_view bytes, std::size_t at) noexcept {
    return field<std::uint32_t>(bytes, at);
}
[[nodiscard]] inline std::size_t u16(std::string_view bytes, std::size_t at) noexcept {
    return field<std::uint16_t>(bytes, at);
}

// The length of the central directory entry at `at` when one stands there whole before `end`,
// else 0.
[[nodiscard]] inline std::size_t entryLength(std::string_view bytes, std::size_t at, std::size_t end) noexcept {
    if (end - at < kEntrySize || u32(bytes, at) != kEntrySignature) return 0;
    const std::size_t length = kEntrySize + u16(bytes, at + 28) + u16(bytes, at + 30) + u16(bytes, at + 32);
    return length <= end - at ? length : 0;
}

// Whether whole entries follow one another from `begin` exactly up to `end`, handing each
// entry's name to `onName` as it is read. Every entry read spends one step of `budget`; false
// once it is spent.
template <typename OnName>
[[nodiscard]] bool entriesReach(std::string_view bytes, std::size_t begin, std::size_t end, std::size_t& budget,
                                OnName&& onName) {
    for (std::size_t at = begin; at < end;) {
        if (budget == 0) return false;
        --budget;
        const std::size_t length = entryLength(bytes, at, end);
        if (length == 0) return false;
        onName(bytes.substr(at + kEntrySize, u16(bytes, at + 28)));
        at += length;
    }
    return true;
}

// Where the central directory ends and how long the end record says it is, for the end record at
// `at` (whose comment fits in the bytes). A ZIP64 archive's own end record, found just before its
// locator, gives the length and is where the directory ends.
struct DirectoryEnd {
    std::size_t end = 0;
    std::uint64_t length = 0;
    bool found = false;
};

[[nodiscard]] inline DirectoryEnd directoryEnd(std::string_view bytes, std::size_t at) noexcept {
    if (at >= kZip64LocatorSize + kZip64EndSize && u32(bytes, at - kZip64LocatorSize) == kZip64LocatorSignature) {
        const std::size_t record = at - kZip64LocatorSize - kZip64EndSize;
        // The record's own length field counts what follows its first 12 bytes: 44 without the
        // extensible data sector, which no archive of ours needs to read.
        if (u32(bytes, record) != kZip64EndSignature || field<std::uint64_t>(bytes, record + 4) != kZip64EndSize - 12) return {};
        return {record, field<std::uint64_t>(bytes, record + 40), true};
    }
    const std::uint64_t length = u32(bytes, at + 12);
    if (length == 0xffffffff) return {};  // a ZIP64 value whose record is missing
    return {at, length, true};
}

struct DirectorySpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    ZipTailListing listing = ZipTailListing::Unreadable;
    // The steps spent finding it: one per entry read and one per kEntrySize bytes searched for an
    // entry's signature.
    std::size_t steps = 0;
};

// The steps findDirectory may spend on `size` bytes: a directory fills at most the bytes with its
// smallest entries, so four passes over them cover the honest cases, and hostile bytes cost no
// more.
[[nodiscard]] constexpr std::size_t directoryStepBudget(std::size_t size) noexcept {
    return 4 * (size / kEntrySize) + 16;
}

// The first entry signature in bytes[from, limit), or `limit` when none begins there, for one step
// per kEntrySize bytes looked at (at least one), taken from `budget`; `limit` too once it is
// spent.
[[nodiscard]] inline std::size_t findEntrySignature(std::string_view bytes, std::size_t from, std::size_t limit,
                                                    std::size_t& budget) noexcept {
    if (from >= limit) return limit;
    const std::size_t searchable = std::min(budget * kEntrySize, limit - from);
    const std::size_t last = std::min(from + searchable + kEntrySignatureBytes.size() - 1, bytes.size());
    const std::size_t found = bytes.substr(0, last).find(kEntrySignatureBytes, from);
    const std::size_t looked = (found == std::string_view::npos ? searchable : found - from + 1);
    budget -= std::min(budget, (looked + kEntrySize - 1) / kEntrySize);
    return found == std::string_view::npos || found >= limit ? limit : found;
}

// Where the central directory's whole entries lie in `tail`. `walk(begin, end, budget)` reads the
// entries from `begin` and tells whether they lead exactly up to `end` (entriesReach); it is
// called once per place tried. The end record is looked for backwards from the end through the
// longest comment a zip can carry; a stub before the archive (a self-extracting one) does not
// matter, since the directory is found by its length before the end record, never by its stated
// offset. Entry counts are never read.
template <typename Walk>
[[nodiscard]] DirectorySpan findDirectory(std::string_view tail, Walk&& walk) {
    if (tail.size() < kEndSize) return {};
    // One budget for every attempt, the entries read and the searches for where they begin alike:
    // however many end records the last bytes hold, the work stays within a few passes over them.
    const std::size_t granted = directoryStepBudget(tail.size());
    std::size_t budget = granted;
    const auto span = [&](std::size_t begin, std::size_t end, ZipTailListing listing) {
        return DirectorySpan{begin, end, listing, granted - budget};
    };
    const std::size_t last = tail.size() - kEndSize;
    const std::size_t first = last > kMaxCommentSize ? last - kMaxCommentSize : 0;
    for (std::size_t at = last + 1; at-- > first;) {
        if (u32(tail, at) != kEndSignature || u16(tail, at + 20) > tail.size() - at - kEndSize) continue;
        const DirectoryEnd end = directoryEnd(tail, at);
        if (!end.found) continue;
        if (end.length <= end.end) {
            const std::size_t begin = end.end - static_cast<std::size_t>(end.length);
            if (walk(begin, end.end, budget)) return span(begin, end.end, ZipTailListing::Whole);
            continue;
        }
        // The directory began before these bytes: its first whole entry here is the first place
        // from which whole entries lead exactly up to its end.
        for (std::size_t begin = findEntrySignature(tail, 0, end.end, budget); begin < end.end;
             begin = findEntrySignature(tail, begin + 1, end.end, budget)) {
            if (walk(begin, end.end, budget)) return span(begin, end.end, ZipTailListing::FromWindow);
        }
        if (budget == 0) return span(0, 0, ZipTailListing::Unreadable);
    }
    return span(0, 0, ZipTailListing::Unreadable);
}

}  // namespace zipdetail

// Visits the entry names of the zip archive whose last bytes are `tail` (the whole archive when it
// is no longer), in the directory's order. `visit(std::string_view name)` returns true when it
// has seen enough, which ends the visit. Names are visited only once the entries holding them are
// known to lead up to the directory's end record, so that bytes which merely look like an entry
// are never taken for one.
template <typename Visitor>
[[nodiscard]] ZipTailListing visitZipEntryNames(std::string_view tail, Visitor&& visit) {
    using namespace zipdetail;
    const DirectorySpan span = findDirectory(tail, [&](std::size_t begin, std::size_t end, std::size_t& budget) {
        return entriesReach(tail, begin, end, budget, [](std::string_view) {});
    });
    for (std::size_t entry = span.begin; entry < span.end; entry += entryLength(tail, entry, span.end)) {
        if (visit(tail.substr(entry + kEntrySize, u16(tail, entry + 28)))) break;
    }
    return span.listing;
}

// Whether `test(std::string_view name)` holds for an entry name that visitZipEntryNames would
// visit: the same answer in one reading of the entries instead of two, for a directory read whole
// on every call (a name that holds is trusted only once its entries reach the end record).
template <typename Test>
[[nodiscard]] bool anyZipEntryName(std::string_view tail, Test&& test) {
    using namespace zipdetail;
    bool holds = false;
    const DirectorySpan span = findDirectory(tail, [&](std::size_t begin, std::size_t end, std::size_t& budget) {
        holds = false;
        return entriesReach(tail, begin, end, budget, [&](std::string_view name) { holds = holds || test(name); });
    });
    return span.listing != ZipTailListing::Unreadable && holds;
}

}  // namespace sorvi::platform
