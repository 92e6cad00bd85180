/*
 * Fetches one https address per call over libcurl, which is bound at run time, and hands the
 * answer out in pieces. The request's settings go onto a fresh handle and perform() blocks while
 * libcurl calls back with body bytes and progress. The callbacks share one HttpTransfer on the
 * caller's stack, and an error they meet is parked there, because libcurl itself only learns that
 * it must stop. The head is delivered ahead of the first body piece, or after the transfer when no
 * body came.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "platform/SharedLibrary.h"
#include "platform/TextFields.h"

namespace sorvi::platform {
namespace {

// libcurl's functions, from the library opened on the first request (it and the TLS, LDAP, SSH
// and other libraries it links are not mapped at program start; see SharedLibrary).
struct CurlCalls {
    // decltype takes only the type from the curl header, so no libcurl symbol is referenced at
    // link time.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
};

// The functions with the library initialised once, or the reason they are missing.
Result<const CurlCalls*> curlCalls() {
    static SharedLibrary library("libcurl.so.4");
    // Initialised after `library`, which it binds from. Both are function statics, so concurrent
    // first requests wait for one initialisation, and a failure is kept: later requests get the
    // error without another attempt.
    static const std::optional<CurlCalls> calls = []() -> std::optional<CurlCalls> {
        CurlCalls found;
        if (!library.bind(found.globalInit, "curl_global_init") || !library.bind(found.init, "curl_easy_init") ||
            !library.bind(found.setopt, "curl_easy_setopt") || !library.bind(found.perform, "curl_easy_perform") ||
            !library.bind(found.getinfo, "curl_easy_getinfo") || !library.bind(found.strerror, "curl_easy_strerror") ||
            !library.bind(found.cleanup, "curl_easy_cleanup")) {
            return std::nullopt;
        }
        // Has to succeed before any easy handle is made; inside the static's initialiser it runs
        // once per process.
        if (found.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
        return found;
    }();
    if (!calls) return library.unavailable("http");
    return &*calls;
}

// Carries the function table because curl_easy_cleanup's address is known only at run time.
struct CurlHandleDeleter {
    const CurlCalls* curl = nullptr;
    void operator()(CURL* handle) const noexcept { curl->cleanup(handle); }
};

struct HttpTransfer {
    const CurlCalls* curl = nullptr;
    CURL* handle = nullptr;
    const HttpClient::HeadCallback* onHead = nullptr;
    const HttpClient::BodyCallback* onBody = nullptr;
    // `cap` and `received` count body bytes; a body of exactly `cap` bytes still passes.
    std::int64_t cap = 0;
    std::int64_t received = 0;
    bool headDelivered = false;
    HttpResponseHead head;
    // The error a callback met, which get() reports in preference to libcurl's own code.
    std::optional<Error> failure;
};

Status deliverHead(HttpTransfer& transfer) {
    if (transfer.headDelivered) return {};
    // Set before anything can fail, so the caller's head callback runs at most once.
    transfer.headDelivered = true;
    long status = 0;
    transfer.curl->getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    transfer.curl->getinfo(transfer.handle, CURLINFO_EFFECTIVE_URL, &effective);
    curl_off_t length = -1;
    transfer.curl->getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.head.status = status;
    transfer.head.finalUrl = effective != nullptr ? effective : "";
    // libcurl gives -1 when the server announced no length, and that is passed on as -1.
    transfer.head.contentLength = length < 0 ? -1 : static_cast<std::int64_t>(length);
    // Checked on the address reached after redirects and before onHead, so a caller is never shown
    // the head of a non-https answer.
    if (!HttpClient::isHttpsUrl(transfer.head.finalUrl)) {
        return Error::make("https", "the final address is not https", transfer.head.finalUrl);
    }
    if (transfer.onHead != nullptr && *transfer.onHead) return (*transfer.onHead)(transfer.head);
    return {};
}

// Returning a count other than the one offered makes libcurl abort the transfer, so each failure
// is stored first and then 0 returned.
size_t writeBodyPiece(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<HttpTransfer*>(user);
    const size_t total = size * count;
    if (Status headStatus = deliverHead(transfer); !headStatus) {
        transfer.failure = headStatus.error();
        return 0;
    }
    transfer.received += static_cast<std::int64_t>(total);
    // Counted before the piece is handed on: with a cap of 10 and two pieces of 6 bytes, the first
    // is delivered, the second makes 12 and is withheld.
    if (transfer.received > transfer.cap) {
        transfer.failure = Error{EFBIG, "http body", transfer.head.finalUrl, "the response is larger than allowed"};
        return 0;
    }
    if (transfer.onBody != nullptr && *transfer.onBody) {
        if (Status bodyStatus = (*transfer.onBody)(std::string_view(data, total)); !bodyStatus) {
            transfer.failure = bodyStatus.error();
            return 0;
        }
    }
    return total;
}

// A non-zero return makes libcurl abort the transfer.
int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::atomic<bool>*>(user);
    return cancelled != nullptr && cancelled->load() ? 1 : 0;
}

Error transportError(const CurlCalls& curl, CURLcode code, const char* detail, const std::string& url) {
    // The error buffer starts zeroed and may stay empty, in which case the generic text for the
    // code is used.
    std::string message = detail != nullptr && detail[0] != '\0' ? detail : curl.strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return Error{ETIMEDOUT, "http", url, message};
        case CURLE_UNSUPPORTED_PROTOCOL: return Error{EPROTONOSUPPORT, "https", url, "a redirect to a non-https address was refused"};
        case CURLE_FILESIZE_EXCEEDED: return Error{EFBIG, "http body", url, "the response is larger than allowed"};
        case CURLE_URL_MALFORMAT: return Error{EINVAL, "http", url, message};
        default: return Error{EIO, "http", url, message};
    }
}

}  // namespace

bool HttpClient::isHttpsUrl(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    return url.size() > scheme.size() && equalsIgnoringAsciiCase(url.substr(0, scheme.size()), scheme);
}

// An HTTP error status such as 404 is not a failure here: it comes back in the head, and its body
// goes to onBody like any other.
Result<HttpResponseHead> HttpClient::get(const HttpRequest& request, const HeadCallback& onHead,
                                         const BodyCallback& onBody) const {
    if (!isHttpsUrl(request.url)) {
        return Error{EPROTONOSUPPORT, "https", request.url, "the address is not https"};
    }
    const Result<const CurlCalls*> loaded = curlCalls();
    if (!loaded) {
        Error error = loaded.error();
        // The loading error is not about this request, so the address is filled in for the caller.
        error.path = request.url;
        return error;
    }
    const CurlCalls& curl = *loaded.value();
    std::unique_ptr<CURL, CurlHandleDeleter> handle(curl.init(), CurlHandleDeleter{&curl});
    if (!handle) return Error::make("http", "could not create a transfer", request.url);
    CURL* h = handle.get();

    HttpTransfer transfer;
    transfer.curl = &curl;
    transfer.handle = h;
    transfer.onHead = &onHead;
    transfer.onBody = &onBody;
    transfer.cap = request.maxBodyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl.setopt(h, CURLOPT_URL, request.url.c_str());
    curl.setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
#if LIBCURL_VERSION_NUM >= 0x075500
    // 0x075500 is libcurl 7.85.0, which introduced the string options. The second option holds
    // redirects to https too.
    curl.setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl.setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
    curl.setopt(h, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
    curl.setopt(h, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#endif
    curl.setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl.setopt(h, CURLOPT_MAXREDIRS, request.maxRedirects);
    // Keeps libcurl from using signals for timeouts, which would be unsuitable in a program with
    // several threads.
    curl.setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl.setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    // A transfer slower than this for stallTime ends as a timeout, and so as ETIMEDOUT.
    curl.setopt(h, CURLOPT_LOW_SPEED_LIMIT, request.stallBytesPerSecond);
    curl.setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTime.count()));
    // Stops early when the announced length is too large; the count in writeBodyPiece covers
    // bodies of unannounced length.
    curl.setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl.setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_options.trustedCertificatesFile.empty()) {
        curl.setopt(h, CURLOPT_CAINFO, m_options.trustedCertificatesFile.c_str());
        // Clears the default certificate directory, so that the given file is not supplemented by
        // it.
        curl.setopt(h, CURLOPT_CAPATH, nullptr);
    }
    if (!m_options.honourProxyEnvironment) curl.setopt(h, CURLOPT_PROXY, "");
    curl.setopt(h, CURLOPT_USERAGENT, "Sorvi");
    curl.setopt(h, CURLOPT_WRITEFUNCTION, &writeBodyPiece);
    curl.setopt(h, CURLOPT_WRITEDATA, &transfer);

    if (request.cancelled != nullptr) {
        // Progress reporting is off by default, and checkCancelled would not be called without
        // this.
        curl.setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl.setopt(h, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
        curl.setopt(h, CURLOPT_XFERINFODATA, request.cancelled);
    }

    const CURLcode code = curl.perform(h);
    // Tested first, so a cancelled request reports ECANCELED even if the transfer had already
    // finished or failed otherwise.
    if (request.cancelled != nullptr && request.cancelled->load()) {
        return Error{ECANCELED, "http cancelled", request.url, "the request was cancelled"};
    }
    if (transfer.failure) return *transfer.failure;
    if (code != CURLE_OK) return transportError(curl, code, errorBuffer, request.url);
    // Does nothing if a body piece already delivered the head; needed for answers with an empty
    // body.
    if (Status headStatus = deliverHead(transfer); !headStatus) return headStatus.error();
    return transfer.head;
}

// Collects the body in memory, bounded by maxBodyBytes. On failure the part already received is
// dropped with `response`.
Result<HttpClient::Response> HttpClient::getBody(const HttpRequest& request) const {
    Response response;
    auto head = get(
        request, {},
        [&response](std::string_view piece) -> Status {
            response.body.append(piece);
            return {};
        });
    if (!head) return head.error();
    response.head = std::move(head).value();
    return response;
}

}  // namespace sorvi::platform
