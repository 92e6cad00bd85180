/*
 * Resolves a fixed set of libcrypto functions by name on the first call and gives later callers
 * the same table, or an error. The function-local statics are initialised once, even when several
 * threads call together.
 */
#include "platform/CryptoLibrary.h"

#include <optional>

#include "platform/SharedLibrary.h"

namespace sorvi::platform {

Result<const CryptoCalls*> cryptoCalls() {
    static SharedLibrary library("libcrypto.so.3");
    static const std::optional<CryptoCalls> calls = []() -> std::optional<CryptoCalls> {
        CryptoCalls found;
        const bool complete =
            library.bind(found.mdFetch, "EVP_MD_fetch") && library.bind(found.sha256, "EVP_sha256") &&
            library.bind(found.contextNew, "EVP_MD_CTX_new") && library.bind(found.contextFree, "EVP_MD_CTX_free") &&
            library.bind(found.digestInit, "EVP_DigestInit_ex") &&
            library.bind(found.digestUpdate, "EVP_DigestUpdate") &&
            library.bind(found.digestFinal, "EVP_DigestFinal_ex") &&
            library.bind(found.newRawPublicKey, "EVP_PKEY_new_raw_public_key") &&
            library.bind(found.publicKeyFree, "EVP_PKEY_free") &&
            library.bind(found.verifyInit, "EVP_DigestVerifyInit") && library.bind(found.verify, "EVP_DigestVerify");
        // One missing symbol fails the whole set, so a caller that gets a table can use each
        // pointer without a null check.
        if (!complete) return std::nullopt;
        return found;
    }();
    if (!calls) return library.unavailable("libcrypto");
    // Points into the static table: callers do not own it.
    return &*calls;
}

}  // namespace sorvi::platform
