#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/testing/TempDir.h"

namespace sorvi::updates::testing {

// What the server sends for one request: `raw` is the whole response (status line, headers,
// body); after sending it the connection is held open for `stall` (or until the server
// stops) before it is closed.
struct LoopbackReply {
    std::string raw;
    std::chrono::milliseconds stall{0};
};

// "HTTP/1.1 <status> X" with Content-Length (unless declareLength is false) and the body.
[[nodiscard]] LoopbackReply httpReply(int status, std::string body, std::string extraHeaders = {},
                                      bool declareLength = true);

// A TLS server on 127.0.0.1 in this process, with a key and certificate for IP 127.0.0.1 made
// when it starts (the certificate file is the only thing the client under test trusts). It
// answers one connection at a time, at most 64 of them, and stops by itself after a minute
// at the latest; the destructor stops it at once.
class LoopbackHttpsServer {
public:
    using Handler = std::function<LoopbackReply(const std::string& path)>;

    explicit LoopbackHttpsServer(Handler handler);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    [[nodiscard]] std::string url(const std::string& path) const;
    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }
    [[nodiscard]] const std::string& certificateFile() const noexcept { return m_certificateFile; }
    [[nodiscard]] int requestCount() const noexcept { return m_requests.load(); }

private:
    struct Tls;
    void serve();

    Handler m_handler;
    sorvi::testing::TempDir m_folder{"sorvi-https"};
    std::string m_certificateFile;
    std::unique_ptr<Tls> m_tls;
    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

}  // namespace sorvi::updates::testing
