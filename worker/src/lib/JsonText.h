#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvi::worker {

// The one escaper of the worker's output. Every text that reaches standard output, file
// names included, goes through appendJsonString, so a name holding a newline, a quote or
// bytes that are not UTF-8 can never break an envelope line.
//
// Escaping: '"' and '\\' get a backslash; U+0008, U+0009, U+000A, U+000C, U+000D are written
// as \b \t \n \f \r; every other character below U+0020 as \u00xx (lower-case hex); all
// else, U+007F, '/' and non-ASCII included, as its UTF-8 bytes.
//
// Bytes that are not valid UTF-8 are replaced, one U+FFFD per maximal ill-formed
// subsequence (the Unicode "substitution of maximal subparts" practice), before escaping.
// Such a text is a display form only: it no longer names the file on disk.
void appendJsonString(std::string& out, std::string_view bytes);

// Quoted and escaped as above, as a new string.
[[nodiscard]] std::string jsonString(std::string_view bytes);

// The lossy UTF-8 text of a byte string (invalid sequences become U+FFFD).
[[nodiscard]] std::string lossyUtf8(std::string_view bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view bytes) noexcept;

void appendUnsigned(std::string& out, std::uint64_t value);

struct WalkedAs;
enum class WalkedMember : std::uint8_t { Device, Inode, Mount };
// The one writer of the walked record of an object (WalkedAs) in every payload and record, member
// by member, as each stands in byte order among the other members of its object: ,"device":N,
// ,"inode":N or ,"mount":N (the mount only when the walk read it). `first`: the member opens its
// object, no comma before it.
void appendWalkedMember(std::string& out, const WalkedAs& walked, WalkedMember member, bool first = false);
void appendSigned(std::string& out, std::int64_t value);

}  // namespace sorvi::worker
