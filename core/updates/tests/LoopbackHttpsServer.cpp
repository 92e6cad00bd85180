/*
 * Answers HTTPS requests on the loopback from inside the test process, so that code which insists
 * on TLS can be driven without a network. The constructor makes a key and a self-signed
 * certificate, writes the certificate out for clients to trust, binds a port and starts one
 * thread. That thread takes a connection, reads one request, hands its path to the handler, writes
 * the raw reply and closes. The handler runs on that thread, so data it shares with a test needs a
 * lock or must be settled before the first request.
 */
#include "LoopbackHttpsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace sorvi::updates::testing {

// The free functions accept null, so a constructor that throws halfway still releases whatever it
// had made by then.
struct LoopbackHttpsServer::Tls {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = nullptr;
    ~Tls() {
        SSL_CTX_free(context);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// Each line in extraHeaders must bring its own "\r\n". Without a declared length the client learns
// where the body ends only from the connection closing.
LoopbackReply httpReply(int status, std::string body, std::string extraHeaders, bool declareLength) {
    std::string raw = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
    if (declareLength) raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    raw += extraHeaders;
    raw += "\r\n";
    raw += body;
    return LoopbackReply{std::move(raw), {}};
}

namespace {

// The certificate is passed as issuer and as subject because it signs itself. X509_add_ext stores
// a copy, so the extension is freed here.
void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) throw std::runtime_error("certificate extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(Handler handler) : m_handler(std::move(handler)), m_tls(std::make_unique<Tls>()) {
    m_tls->key = EVP_EC_gen("P-256");
    if (m_tls->key == nullptr) throw std::runtime_error("key generation");
    m_tls->certificate = X509_new();
    X509* certificate = m_tls->certificate;
    // The field counts from zero: 2 means X.509 version 3, the one that may carry extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Starting a minute in the past makes the certificate valid at the first handshake; the hour
    // ahead outlasts the server's own one-minute limit.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, m_tls->key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    // A client that connects to an IP address looks for it among the alternative names as an IP
    // entry.
    addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    // The signature covers the names, dates and extensions set above, so signing has to come last.
    if (X509_sign(certificate, m_tls->key, EVP_sha256()) == 0) throw std::runtime_error("certificate signing");

    m_certificateFile = m_folder / "certificate.pem";
    std::FILE* file = std::fopen(m_certificateFile.c_str(), "w");
    if (file == nullptr) throw std::runtime_error("certificate file");
    PEM_write_X509(file, certificate);
    std::fclose(file);

    m_tls->context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(m_tls->context, certificate);
    SSL_CTX_use_PrivateKey(m_tls->context, m_tls->key);

    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so test runs side by side do not collide;
    // getsockname reads the choice back for url().
    address.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listenFd, 16) != 0) {
        throw std::runtime_error("listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, because serve() uses the TLS context and the listening socket at once.
    m_thread = std::thread([this] { serve(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    // The thread must have ended before the socket is closed, or it could poll a descriptor that
    // is already gone.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listenFd >= 0) ::close(m_listenFd);
}

std::string LoopbackHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackHttpsServer::serve() {
    // A client that hangs up while the reply is written would raise SIGPIPE and end the whole
    // test run; blocked on this thread, the write fails with EPIPE instead.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int connections = 0;
    while (!m_stop && connections < 64 && std::chrono::steady_clock::now() < deadline) {
        // A short poll instead of a blocking accept, so that m_stop is noticed within about 50 ms
        // when no client comes.
        pollfd waiting{m_listenFd, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ++connections;
        timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(m_tls->context);
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1) {
            std::string request;
            char buffer[4096];
            // The blank line ends the headers; a request body is not waited for. The size limit
            // ends a header block that never finishes.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const int count = SSL_read(ssl, buffer, sizeof buffer);
                if (count <= 0) break;
                request.append(buffer, static_cast<size_t>(count));
            }
            // The path stands between the first two spaces: in "GET /pkg HTTP/1.1" they are at 3
            // and 8, so four characters from position 4 give "/pkg".
            const auto firstSpace = request.find(' ');
            const auto secondSpace = request.find(' ', firstSpace + 1);
            if (firstSpace != std::string::npos && secondSpace != std::string::npos) {
                ++m_requests;
                const LoopbackReply reply = m_handler(request.substr(firstSpace + 1, secondSpace - firstSpace - 1));
                size_t sent = 0;
                while (sent < reply.raw.size()) {
                    const int count = SSL_write(ssl, reply.raw.data() + sent,
                                                static_cast<int>(std::min<size_t>(reply.raw.size() - sent, 1 << 16)));
                    if (count <= 0) break;
                    sent += static_cast<size_t>(count);
                }
                const auto stallEnd = std::chrono::steady_clock::now() + reply.stall;
                // Stall until the time is up, the server stops or the client goes away (it
                // sends nothing more on its own, so anything readable means it is closing).
                while (!m_stop && std::chrono::steady_clock::now() < stallEnd) {
                    pollfd peer{client, POLLIN | POLLRDHUP, 0};
                    if (::poll(&peer, 1, 20) > 0) break;
                }
            }
            // Sends the TLS closing message, which lets the client tell a finished reply from a
            // cut connection.
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(client);
    }
}

}  // namespace sorvi::updates::testing
