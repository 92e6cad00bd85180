/*
 * Turns kernel random bytes into hexadecimal text and UUIDs. randomBytes gathers them and reports
 * failure as a Result; randomHex and makeUuid go through randomOrThrow, which turns that failure
 * into an exception, and then through hex. No state is kept between calls.
 */
#include "platform/Random.h"

#include <cerrno>
#include <sys/random.h>
#include <system_error>

namespace sorvi::platform {
namespace {

std::string randomOrThrow(std::size_t count) {
    Result<std::string> bytes = randomBytes(count);
    if (!bytes) throw std::system_error(bytes.error().code, std::generic_category(), "getrandom");
    return std::move(bytes).value();
}

std::string hex(const std::string& bytes, const char* digits) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // A negative char would give a negative index, hence the unsigned byte: 0xA7 yields
        // digits[10], then digits[7].
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}  // namespace

Result<std::string> randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so each pass continues behind those
    // already filled.
    while (filled < count) {
        const ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Error::fromErrno(errno, "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

std::string randomHex(std::size_t byteCount) { return hex(randomOrThrow(byteCount), "0123456789abcdef"); }

std::string makeUuid(UuidLetters letters) {
    std::string bytes = randomOrThrow(16);
    // The mask clears the high four bits before 0100 goes in: 0xE7 becomes 0x47.
    bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);  // RFC 4122 variant
    const std::string digits =
        hex(bytes, letters == UuidLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef");
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
           "-" + digits.substr(20);
}

}  // namespace sorvi::platform
