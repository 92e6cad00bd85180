/*
 * Appends JSON text to a caller's string: quoted strings, decimal integers and the members of a
 * walked record. Input strings may hold any bytes; ill-formed UTF-8 becomes U+FFFD, so the
 * original bytes cannot be recovered from such output. One function, validSequence, decides what
 * is well formed for escaping, lossy conversion and validation, which keeps the three in
 * agreement.
 */
#include "worker/src/lib/JsonText.h"

#include "worker/src/lib/DirectoryReader.h"

#include <array>
#include <charconv>
#include <cstring>

namespace sorvi::worker {

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are ill-formed; in
// that case `bad` receives the length of the maximal subpart to replace by one U+FFFD.
std::size_t validSequence(std::string_view s, std::size_t i, std::size_t& bad) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    bad = 1;
    if (b0 < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong forms, so they fall through to the refusal with stray
    // continuation bytes and F5 to FF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        // Only the second byte has a narrower range: after E0 and F0 it rules out overlong forms,
        // after ED surrogates, after F4 values above U+10FFFF.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char c = byte(i + k);
        const unsigned char low = (k == 1) ? lo : 0x80;
        const unsigned char high = (k == 1) ? hi : 0xBF;
        if (c < low || c > high) return 0;
        // Counts the bytes accepted so far. E2 82 41 fails at the third byte with bad at 2, so one
        // replacement stands for E2 82 and the 41 is read again as a letter.
        bad = k + 1;
    }
    return need + 1;
}

// Escapes one character below U+0080 that cannot stand as it is: '"', '\\' or a control
// character.
void appendEscapedAscii(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case 0x08: out += "\\b"; return;
        case 0x09: out += "\\t"; return;
        case 0x0A: out += "\\n"; return;
        case 0x0C: out += "\\f"; return;
        case 0x0D: out += "\\r"; return;
        default: break;
    }
    out += "\\u00";
    out += hex[c >> 4];
    out += hex[c & 0xF];
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The bytes below 0x80 written as they are: printable ASCII but '"' and '\\'.
constexpr auto kPlainAscii = [] {
    // Has 256 entries so that any byte can be an index unchecked. Bytes from 0x80 stay false and
    // go to validSequence; 0x7F counts as plain.
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    // Runs of bytes that stay as they are (printable ASCII but '"' and '\\', valid UTF-8
    // sequences) are copied at once; only what must be escaped or replaced is written alone.
    const char* const data = s.data();
    // Start of the bytes accepted but not yet copied. For a"b the quote at 1 flushes the a, the
    // escape is written, run becomes 2 and the final append adds the b.
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (kPlainAscii[c]) {
            ++i;
            continue;
        }
        std::size_t bad = 1;
        const std::size_t n = c < 0x80 ? 0 : validSequence(s, i, bad);
        if (n != 0) {
            i += n;
            continue;
        }
        // The pending run must go out before the escape or replacement, or the output would be out
        // of order.
        out.append(data + run, i - run);
        if (c < 0x80) {
            appendEscapedAscii(out, c);
            ++i;
        } else {
            out += kReplacement;
            i += bad;
        }
        run = i;
    }
    out.append(data + run, s.size() - run);
    out += '"';
}

std::string jsonString(std::string_view bytes) {
    std::string out;
    appendJsonString(out, bytes);
    return out;
}

std::string lossyUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t bad = 1;
        const std::size_t n = validSequence(s, i, bad);
        if (n == 0) {
            out += kReplacement;
            i += bad;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size()) {
        // Eight ASCII bytes at a time: paths are mostly ASCII.
        for (std::uint64_t word = 0; i + sizeof word <= s.size(); i += sizeof word) {
            std::memcpy(&word, s.data() + i, sizeof word);
            // The mask tests the top bit of all eight bytes at once. On a hit i stays at the start
            // of the word, and the code below steps to the byte that set it.
            if ((word & 0x8080808080808080ULL) != 0) break;
        }
        if (i >= s.size()) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 1;
        const std::size_t n = validSequence(s, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void appendUnsigned(std::string& out, std::uint64_t value) {
    // The longest values take 20 characters, a minus sign included, so to_chars cannot run out of
    // room and its error code is not checked. It writes no NUL, hence the append by pointer range.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendSigned(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendWalkedMember(std::string& out, const WalkedAs& walked, WalkedMember member, bool first) {
    std::uint64_t value = 0;
    const char* key = "";
    switch (member) {
        case WalkedMember::Device:
            key = "\"device\":";
            value = walked.device;
            break;
        case WalkedMember::Inode:
            key = "\"inode\":";
            value = walked.inode;
            break;
        case WalkedMember::Mount:
            // Leaves before the comma is written, so a missing mount adds nothing at all. If it
            // was to be the first member, the next call must still pass first as true.
            if (!walked.mount) return;
            key = "\"mount\":";
            value = *walked.mount;
            break;
    }
    if (!first) out += ',';
    out += key;
    appendUnsigned(out, value);
}

}  // namespace sorvi::worker
