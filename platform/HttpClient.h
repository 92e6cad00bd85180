#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Result.h"

// The one HTTP client (libcurl). It speaks https only: the requested address and every
// redirect must be https (anything else is refused before a byte is sent to it), the final
// address is reported so callers can check it again, and every request has a total time
// limit, a stall limit and a body cap. Bodies are handed to the caller in pieces, so a large
// download never sits in memory.
//
// Error codes (Error::code) that callers may rely on:
//   EPROTONOSUPPORT  the address, or a redirect, is not https (operation "https")
//   ETIMEDOUT        the time limit or the stall limit passed
//   EFBIG            the declared or received body is larger than the cap
//   EINVAL           the address cannot be parsed
//   ECANCELED        the request's cancel flag was set
//   EIO              any other transport failure (message: libcurl's text)
//   ENOSYS           libcurl could not be opened (it is opened on the first request)
// An error returned by the caller's own callbacks is passed back unchanged.
//
// Thread-safe: every request uses its own handle; the library is initialised once.
namespace sorvi::platform {

struct HttpRequest {
    std::string url;
    // Whole request, connection to last byte.
    std::chrono::milliseconds timeout{60'000};
    std::chrono::milliseconds connectTimeout{15'000};
    // Fewer than `stallBytesPerSecond` bytes per second for `stallTime` ends the request.
    std::chrono::seconds stallTime{20};
    long stallBytesPerSecond = 1;
    // The largest body accepted, declared or received.
    std::int64_t maxBodyBytes = 1024 * 1024;
    long maxRedirects = 5;
    // When set and it turns true, the transfer stops within about a second (ECANCELED,
    // operation "http cancelled"), also while the server sends nothing.
    const std::atomic<bool>* cancelled = nullptr;
};

// What is known once the response's headers are in.
struct HttpResponseHead {
    long status = 0;
    std::string finalUrl;
    // -1 when the server did not declare one.
    std::int64_t contentLength = -1;
};

struct HttpClientOptions {
    // A PEM file of the only certificates trusted; empty: the system's trust store.
    std::string trustedCertificatesFile;
    // Whether the usual proxy variables (https_proxy, no_proxy) are followed.
    bool honourProxyEnvironment = true;
};

class HttpClient {
public:
    // Called once, before the first body piece (also for an empty body); an error stops the
    // transfer and is returned as it is.
    using HeadCallback = std::function<Status(const HttpResponseHead&)>;
    // Each piece of the body; an error stops the transfer and is returned as it is.
    using BodyCallback = std::function<Status(std::string_view)>;

    HttpClient() = default;
    explicit HttpClient(HttpClientOptions options) : m_options(std::move(options)) {}

    // A plain GET. The head is also returned on success.
    [[nodiscard]] Result<HttpResponseHead> get(const HttpRequest& request, const HeadCallback& onHead,
                                               const BodyCallback& onBody) const;

    // A GET whose body (at most request.maxBodyBytes) is collected in memory.
    struct Response {
        HttpResponseHead head;
        std::string body;
    };
    [[nodiscard]] Result<Response> getBody(const HttpRequest& request) const;

    // True when `url` begins with "https://" in any letter case.
    [[nodiscard]] static bool isHttpsUrl(std::string_view url);

private:
    HttpClientOptions m_options;
};

}  // namespace sorvi::platform
