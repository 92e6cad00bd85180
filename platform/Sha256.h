#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sorvi::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of `bytes` (OpenSSL EVP). Thread-safe.
[[nodiscard]] Sha256Digest sha256(std::string_view bytes);

// The same digest as 64 lower-case hexadecimal characters.
[[nodiscard]] std::string sha256Hex(std::string_view bytes);

// Lower-case hexadecimal form of a digest.
[[nodiscard]] std::string toHex(const Sha256Digest& digest);

// Incremental SHA-256 for data that arrives in pieces (files read in blocks). Move-only; one
// object is used by one thread at a time. After finish() the object starts over, empty.
class Sha256 {
public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();

    void update(std::string_view bytes);
    [[nodiscard]] Sha256Digest finish();
    [[nodiscard]] std::string finishHex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace sorvi::platform
