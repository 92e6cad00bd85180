/*
 * Checks that SharedLibrary opens a library when a function is first asked for, hands out typed
 * pointers, and turns a missing library or function into a readable problem instead of a crash.
 * The last test follows the same path through HttpClient, with a refused local connection as proof
 * that libcurl ran.
 */
#include "platform/SharedLibrary.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HttpClient.h"

namespace sorvi::platform {
namespace {

TEST(SharedLibraryTest, OpensOnFirstUseAndGivesTypedFunctions) {
    SharedLibrary library("libm.so.6");
    // bind takes the signature from this variable; nothing compares it with the real function, so
    // it must match the C declaration.
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(library.bind(cosine, "cos")) << library.problem();
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library.problem(), "");
}

TEST(SharedLibraryTest, MissingLibraryOrFunctionIsReportedNotFatal) {
    SharedLibrary absent("libsorvi-absent-library.so.0");
    void (*function)() = nullptr;
    EXPECT_FALSE(absent.bind(function, "anything"));
    EXPECT_FALSE(absent.bind(function, "anything"));  // asked again: still refused, no retry crash
    EXPECT_NE(absent.problem().find("libsorvi-absent-library.so.0"), std::string::npos) << absent.problem();
    // Turns the remembered problem into an Error that a caller can return, with the caller's own
    // operation name in it.
    const Error error = absent.unavailable("archive");
    EXPECT_EQ(error.code, ENOSYS);
    EXPECT_EQ(error.operation, "archive");
    EXPECT_EQ(error.message, absent.problem());

    SharedLibrary present("libm.so.6");
    EXPECT_FALSE(present.bind(function, "sorvi_no_such_function"));
    EXPECT_NE(present.problem().find("sorvi_no_such_function"), std::string::npos) << present.problem();
}

TEST(SharedLibraryTest, ConcurrentFirstUsesOpenItOnce) {
    SharedLibrary library("libm.so.6");
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own element.
    std::vector<void*> found(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < found.size(); ++i) {
        threads.emplace_back([&library, &found, i] { found[i] = library.symbol("sqrt"); });
    }
    // Every thread must be joined before the results are read.
    for (auto& thread : threads) thread.join();
    for (void* address : found) {
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address, found.front());
    }
}

// The HTTP client opens libcurl on its first request: a refused connection on this machine comes
// back as libcurl's transport failure, so the library was found and ran.
TEST(SharedLibraryTest, HttpClientOpensLibcurlOnItsFirstRequest) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the kernel picks a free one, and getsockname then tells
    // which.
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);  // nothing listens on the port now

    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/feed.json";
    request.timeout = std::chrono::seconds(10);
    request.connectTimeout = std::chrono::seconds(5);
    const auto response = HttpClient().getBody(request);
    ASSERT_FALSE(response.ok());
    // EIO marks a failed transfer. A libcurl that could not be opened would be a different
    // failure, like the ENOSYS that unavailable() gives above.
    EXPECT_EQ(response.error().code, EIO) << response.error().describe();
    EXPECT_EQ(response.error().path, request.url);
}

}  // namespace
}  // namespace sorvi::platform
