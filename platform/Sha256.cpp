#include "platform/Sha256.h"

#include <stdexcept>

#include "platform/CryptoLibrary.h"

namespace sorvi::platform {

namespace {

// libcrypto's functions, opened with the first digest. A libcrypto that cannot be opened is as
// broken as one that fails below.
const CryptoCalls& crypto() {
    const Result<const CryptoCalls*> calls = cryptoCalls();
    if (!calls) throw std::runtime_error("SHA-256 unavailable: " + calls.error().describe());
    return *calls.value();
}

// The digest fetched once for the process: naming EVP_sha256() at every start would look the
// algorithm up in the provider tables again each time, a cost that shows when many small
// files are hashed.
const EVP_MD* sha256Digest() {
    static EVP_MD* const fetched = crypto().mdFetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : crypto().sha256();
}

}  // namespace

// A failure of the EVP calls means OpenSSL itself is broken (out of memory, no SHA-256):
// a broken invariant, so it throws instead of returning a digest that is not one.
struct Sha256::Context {
    Context() : calls(crypto()), context(calls.contextNew()) {
        if (context == nullptr) throw std::runtime_error("EVP_MD_CTX_new failed");
        reset();
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() { calls.contextFree(context); }

    void reset() {
        if (calls.digestInit(context, sha256Digest(), nullptr) != 1) throw std::runtime_error("EVP_DigestInit_ex failed");
    }

    const CryptoCalls& calls;
    EVP_MD_CTX* context;
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (!m_context) m_context = std::make_unique<Context>();
    if (m_context->calls.digestUpdate(m_context->context, bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("EVP_DigestUpdate failed");
    }
}

Sha256Digest Sha256::finish() {
    if (!m_context) m_context = std::make_unique<Context>();
    Sha256Digest digest{};
    unsigned int length = 0;
    if (m_context->calls.digestFinal(m_context->context, digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("EVP_DigestFinal_ex failed");
    }
    m_context->reset();
    return digest;
}

std::string Sha256::finishHex() { return toHex(finish()); }

std::string toHex(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

Sha256Digest sha256(std::string_view bytes) {
    Sha256 hasher;
    hasher.update(bytes);
    return hasher.finish();
}

std::string sha256Hex(std::string_view bytes) { return toHex(sha256(bytes)); }

}  // namespace sorvi::platform
