/*
 * Fills sixteen bytes from the random source, stamps the version and variant bits and prints them
 * as hexadecimal; the lower-case form reuses that text and changes its letters alone.
 */
#include "core/worker-client/RandomId.h"

#include <array>
#include <cstdint>
#include <random>

namespace sorvi::workerclient {

std::string randomUpperCaseUuid() {
    // std::random_device reads the kernel's random source on Linux; each call is independent.
    std::random_device source;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = source();
        for (std::size_t j = 0; j < 4; ++j) {
            bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    // Byte 6 opens the third group, so that group starts with 4; byte 8 keeps its low six bits, so
    // 0xFF becomes 0xBF and the fourth group starts with 8, 9, A or B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

std::string randomLowerCaseUuid() {
    std::string id = randomUpperCaseUuid();
    for (char& c : id) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return id;
}

}  // namespace sorvi::workerclient
