/*
 * Runs the release service against a loopback HTTPS server and checks both of its steps, reading
 * the release record from a feed and downloading the archive that the record names. A test puts
 * canned replies in a map keyed by path, asks for a fresh service, and compares the result or the
 * exact error text. Downloads land in the fixture's temporary folder, so a failed one can be
 * checked for leftovers there. The last test needs no server and covers how the feed address is
 * read from bundle values.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "LoopbackHttpsServer.h"
#include "TestPackages.h"
#include "core/updates/AgentToolsRelease.h"
#include "platform/Sha256.h"
#include "platform/testing/TempDir.h"

namespace sorvi::updates {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::TempDir;
using namespace testing;

// Member order matters: the server's handler reads `replies` and the client needs the server's
// certificate file, so each must be declared after what it uses. Destruction runs in reverse, so
// the map outlives the server.
class ReleaseServiceFixture : public ::testing::Test {
protected:
    TempDir dir{"sorvi-release"};
    std::map<std::string, LoopbackReply> replies;
    // The map is searched on every request, so a test can add or replace a reply while the server
    // is running. An unlisted path gets a 404, which the "/nothing" check relies on.
    LoopbackHttpsServer server{[this](const std::string& path) {
        auto found = replies.find(path);
        return found != replies.end() ? found->second : httpReply(404, "missing");
    }};
    platform::HttpClient client{{server.certificateFile(), false}};
    AgentToolsManifest manifest = toolManifest("1.4.0", "120", "a", "b");

    AgentToolsReleaseService service(std::int64_t maximum = 1 << 20) const {
        AgentToolsReleaseService::Limits limits;
        limits.feedTimeout = std::chrono::seconds(20);
        limits.downloadTimeout = std::chrono::seconds(20);
        // Far below the two 20-second limits, so a silent server is given up on for stalling and
        // not for total time.
        limits.stallTime = std::chrono::seconds(1);
        return AgentToolsReleaseService(client, maximum, dir.path(), limits);
    }
    std::string feedBody(const std::string& downloadUrl, const std::string& digest) const {
        return AgentToolsRelease{manifest, downloadUrl, digest}.toJsonText();
    }
    std::string errorMessage(const platform::Error& error) const { return error.message; }
    // Matches by name prefix in the top level of the folder only; a temporary file under another
    // name would go unnoticed.
    bool noDownloadLeft() const {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string().rfind("sorvi-agent-tools-", 0) == 0) return false;
        }
        return true;
    }
};

TEST_F(ReleaseServiceFixture, FetchesTheReleaseRecord) {
    // "AB" is no full SHA-256, yet the fetch succeeds: the digest only has to match once an
    // archive is downloaded.
    replies["/feed"] = httpReply(200, feedBody("https://example.invalid/p.tar", "AB"));
    auto release = service().fetchLatest(server.url("/feed"));
    ASSERT_TRUE(release.ok()) << release.error().describe();
    EXPECT_EQ(release->manifest, manifest);
    EXPECT_EQ(release->downloadURL, "https://example.invalid/p.tar");

    // Exactly the cap without a declared length decodes; one byte more is refused.
    std::string padded = feedBody("https://example.invalid/p.tar", "AB");
    // JSON allows trailing spaces, so the padding changes the length to exactly 1048576 bytes and
    // leaves the record valid.
    padded += std::string((1 << 20) - padded.size(), ' ');
    replies["/exact"] = httpReply(200, padded, {}, false);
    EXPECT_TRUE(service().fetchLatest(server.url("/exact")).ok());
    replies["/over"] = httpReply(200, padded + " ", {}, false);
    EXPECT_EQ(errorMessage(service().fetchLatest(server.url("/over")).error()), "The Agent Tools release feed is invalid.");
    // The same oversized body with its length declared must end in the same error.
    replies["/declared"] = httpReply(200, padded + " ");
    EXPECT_EQ(errorMessage(service().fetchLatest(server.url("/declared")).error()),
              "The Agent Tools release feed is invalid.");
}

TEST_F(ReleaseServiceFixture, FeedFailuresEndInTheirErrors) {
    const auto before = server.requestCount();
    // Same server and port, but plain http, so only the scheme can be the reason for refusal.
    replies["/redirect"] = httpReply(302, "", "Location: http://127.0.0.1:" + std::to_string(server.port()) + "/feed\r\n");
    replies["/feed"] = httpReply(200, feedBody("https://example.invalid/p.tar", "AB"));
    EXPECT_EQ(errorMessage(service().fetchLatest(server.url("/redirect")).error()),
              "Agent Tools must be downloaded over HTTPS.");
    EXPECT_EQ(server.requestCount(), before + 1);  // the http address was never asked

    // An https redirect (with a body of its own) is followed.
    replies["/hop"] = httpReply(302, "moved", "Location: " + server.url("/feed") + "\r\n");
    auto followed = service().fetchLatest(server.url("/hop"));
    ASSERT_TRUE(followed.ok()) << followed.error().describe();
    EXPECT_EQ(followed->downloadURL, "https://example.invalid/p.tar");

    // The feed itself arrives over HTTPS here; it is the http download address inside the record
    // that makes the fetch fail.
    replies["/plain"] = httpReply(200, feedBody("http://example.invalid/p.tar", "AB"));
    EXPECT_EQ(errorMessage(service().fetchLatest(server.url("/plain")).error()),
              "Agent Tools must be downloaded over HTTPS.");
    // Getting the HTTPS message instead of a connection error shows that the scheme is checked
    // before connecting.
    EXPECT_EQ(errorMessage(service().fetchLatest("http://127.0.0.1:1/feed").error()),
              "Agent Tools must be downloaded over HTTPS.");
    EXPECT_EQ(errorMessage(service().fetchLatest(server.url("/nothing")).error()),
              "The Agent Tools server returned HTTP 404.");
    // 299 and 300 are the two sides of the success range's upper edge. The 300 reply carries no
    // Location, so it is reported as a plain status.
    replies["/299"] = httpReply(299, feedBody("https://example.invalid/p.tar", "AB"));
    EXPECT_TRUE(service().fetchLatest(server.url("/299")).ok());
    replies["/300"] = httpReply(300, "{}");
    EXPECT_EQ(errorMessage(service().fetchLatest(server.url("/300")).error()), "The Agent Tools server returned HTTP 300.");
    // The address is https, so the failure comes from the empty manifest and the absent digest.
    replies["/garbage"] = httpReply(200, R"({"manifest":{},"downloadURL":"https://x/y"})");
    EXPECT_EQ(errorMessage(service().fetchLatest(server.url("/garbage")).error()),
              "The Agent Tools release feed is invalid.");
}

TEST_F(ReleaseServiceFixture, DownloadsCheckSizeAndDigestAndLeaveNothingOnFailure) {
    const std::string archive(65536 * 2, 'x');  // an exact multiple of the buffer
    replies["/archive"] = httpReply(200, archive);
    std::string digest = platform::sha256Hex(archive);
    // The published digest may be in upper case and must still match. The cast to unsigned char is
    // needed because toupper is undefined for negative values.
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The cap equals the archive size, 131072 bytes, so the limit is inclusive.
    auto downloaded = service(static_cast<std::int64_t>(archive.size()))
                          .download({manifest, server.url("/archive"), digest});
    ASSERT_TRUE(downloaded.ok()) << downloaded.error().describe();
    EXPECT_EQ(fileSha256Hex(*downloaded).value(), platform::sha256Hex(archive));
    // A successful download belongs to the caller. Left here, it would make noDownloadLeft() fail
    // in the cases below.
    fs::remove(*downloaded);

    struct Case {
        const char* what;
        LoopbackReply reply;
        std::int64_t cap;
        std::string digest;
        std::string message;
    };
    // Each case breaks one thing. Without a declared length the excess shows only as bytes arrive
    // (131072 against 131071); with one, the size is known from the header. The digest case stays
    // well under its cap, so only the comparison can fail.
    const Case cases[] = {
        {"one byte over the cap", httpReply(200, archive, {}, false), static_cast<std::int64_t>(archive.size()) - 1,
         digest, "The Agent Tools download is larger than the allowed limit."},
        {"declared over the cap", httpReply(200, archive), 10, digest,
         "The Agent Tools download is larger than the allowed limit."},
        {"wrong digest", httpReply(200, archive), 1 << 20, std::string(64, 'a'),
         "The Agent Tools download did not match its published SHA-256."},
        {"server error", httpReply(500, "no"), 1 << 20, digest, "The Agent Tools server returned HTTP 500."},
    };
    for (const auto& c : cases) {
        replies["/case"] = c.reply;
        auto result = service(c.cap).download({manifest, server.url("/case"), c.digest});
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(errorMessage(result.error()), c.message) << c.what;
        EXPECT_TRUE(noDownloadLeft()) << c.what;
    }
}

TEST_F(ReleaseServiceFixture, StalledServerHitsTheTimeLimit) {
    // The header promises 100000 bytes but only the 7 of "partial" follow, so the transfer can
    // never complete.
    LoopbackReply stalled{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial", std::chrono::seconds(30)};
    replies["/stall"] = stalled;
    const auto start = std::chrono::steady_clock::now();
    auto result = service().download({manifest, server.url("/stall"), std::string(64, 'a')});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ETIMEDOUT);
    // 15 seconds is below both the 20-second download limit and the reply's 30 seconds, so passing
    // means the one-second stall limit ended the transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(noDownloadLeft());
}

TEST(AgentToolsConfigurationTest, FeedAddressComesFromTheBundleOnly) {
    auto feed = [](std::optional<std::string> value) {
        BundleInfo bundle;
        if (value) bundle.values["SorviAgentToolsFeedURL"] = *value;
        // The lookup offers an https address for whatever name it is asked; no expectation below
        // contains it, so a fallback to it would fail the test.
        return AgentToolsConfiguration::feedURL(
            bundle, [](std::string_view) { return std::optional<std::string>("https://evil.example/feed"); });
    };
    // Surrounding whitespace is trimmed and the scheme is matched without regard to case, but the
    // address keeps its original spelling.
    EXPECT_EQ(feed("  HTTPS://example.com/feed.json\n"), "HTTPS://example.com/feed.json");
    EXPECT_EQ(feed("http://example.com/feed.json"), std::nullopt);
    EXPECT_EQ(feed("   "), std::nullopt);
    EXPECT_EQ(feed("12"), std::nullopt);
    EXPECT_EQ(feed(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace sorvi::updates
