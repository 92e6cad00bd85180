#pragma once

#include <openssl/evp.h>

#include "platform/Result.h"

// OpenSSL's digest and signature functions, from libcrypto opened the first time a digest is
// taken or a signature checked (see SharedLibrary): its relocations are the largest of any
// library the application would otherwise map at every start. Include only where those
// functions are called.
namespace sorvi::platform {

struct CryptoCalls {
    decltype(&EVP_MD_fetch) mdFetch = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) digestFinal = nullptr;
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) publicKeyFree = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;
};

// The functions, or why libcrypto could not be opened (code ENOSYS, operation "libcrypto").
[[nodiscard]] Result<const CryptoCalls*> cryptoCalls();

}  // namespace sorvi::platform
