/*
 * Checks the way from a feed address to the decision that an update is available. Version
 * comparison, record decoding and the lookup of the feed address are tested on values in memory.
 * The fetch is tested with a real client against the loopback server, whose certificate file is
 * what the client is told to trust. Failures are compared by exact text or error code, so callers
 * may rely on both.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "LoopbackHttpsServer.h"
#include "core/scan-model/AppLocalization.h"
#include "core/updates/UpdateFeed.h"

namespace sorvi::updates {
namespace {

using namespace testing;
using Comparator = UpdateVersionComparator;

// Needed before a message is compared word for word, since the wording depends on the preferred
// language.
void useEnglish() {
    scan::AppLocalization::setStandardSources(
        {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
}

TEST(UpdateVersionTest, ComponentsOrderAndBuilds) {
    using V = std::vector<std::int64_t>;
    // Each component counts by its leading digits, so "0-beta" is 0.
    EXPECT_EQ(Comparator::versionComponents("2.0-beta"), V({2, 0}));
    // A component that starts with something else counts as 0, which makes "v1" a 0 and not a 1.
    EXPECT_EQ(Comparator::versionComponents("v1.2"), V({0, 2}));
    // Empty components are dropped rather than counted as 0.
    EXPECT_EQ(Comparator::versionComponents("1..2"), V({1, 2}));
    EXPECT_EQ(Comparator::versionComponents(""), V());
    // A sign is not a digit, so "+3" is 0, and a number too large for 64 bits becomes 0 as well.
    EXPECT_EQ(Comparator::versionComponents("+3.99999999999999999999"), V({0, 0}));
    // Components compare as numbers; as text, "1.10" would sort before "1.9".
    EXPECT_GT(Comparator::compareVersions("1.10", "1.9"), 0);
    // Missing trailing components count as 0.
    EXPECT_EQ(Comparator::compareVersions("1.2", "1.2.0"), 0);
    EXPECT_EQ(Comparator::compareVersions("", "0"), 0);

    struct Case {
        const char* current;
        std::optional<std::string> currentBuild;
        const char* latest;
        std::optional<std::string> latestBuild;
        bool available;
    };
    // The builds decide only between equal versions, and both must then be whole numbers: 119 to
    // 120 is an update, a missing build or "12a" is not. Surrounding blanks and a leading plus are
    // tolerated. A higher build never makes up for a lower version: 1.9 build 999 does not replace
    // 2.0 build 1.
    const Case cases[] = {
        {"1.2", "119", "1.2.0", "120", true},   {"1.2", std::nullopt, "1.2", "120", false},
        {"1.2", "119", "1.2", std::nullopt, false}, {"1.2", "119", "1.2", " 120\n", true},
        {"1.2", "119", "1.2", "12a", false},    {"1.2", "119", "1.2", "+120", true},
        {"2.0", "1", "1.9", "999", false},      {"1.9", std::nullopt, "1.10", std::nullopt, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Comparator::isUpdateAvailable(c.current, c.currentBuild, c.latest, c.latestBuild), c.available)
            << c.current << " -> " << c.latest << " " << c.latestBuild.value_or("-");
    }
}

TEST(UpdateFeedTest, RecordDecodingAndFeedAddress) {
    // A null build reads as absent, and the unknown key "x" is ignored.
    auto info = UpdateInfo::fromJsonText(R"({"version":"1.4.2","build":null,"sha256":"AB","x":1})");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->displayVersion(), "v1.4.2");
    EXPECT_FALSE(info->build.has_value());
    EXPECT_TRUE(Comparator::isUpdateAvailable("1.0", std::nullopt, info->version, info->build));
    EXPECT_EQ(info->installableDownloadURL("1.0", std::nullopt), std::nullopt);  // newer, but nothing to download
    // The version is the one field a record cannot do without.
    EXPECT_FALSE(UpdateInfo::fromJsonText(R"({"build":"1"})").ok());
    EXPECT_FALSE(UpdateInfo::fromJsonText(R"({"version":"1","download_url":"not a url"})").ok());
    auto withUrl = UpdateInfo::fromJsonText(R"({"version":"2","download_url":"https://x/y"})");
    EXPECT_EQ(withUrl->installableDownloadURL("1", std::nullopt), "https://x/y");
    // The scheme is compared without regard to case.
    EXPECT_TRUE(UpdateInfo::fromJsonText(R"({"version":"2","download_url":"HTTPS://x/y"})").ok());
    // A download only ever comes over https.
    for (const char* url : {"http://x/y", "file:///tmp/Sorvi.AppImage", "ftp://x/y", "data:,x", "httpsx://x/y"}) {
        const std::string record = std::string(R"({"version":"2","download_url":")") + url + R"("})";
        EXPECT_FALSE(UpdateInfo::fromJsonText(record).ok()) << url;
    }
    // Release notes are only shown, so another scheme stays readable there.
    EXPECT_TRUE(UpdateInfo::fromJsonText(R"({"version":"2","release_notes_url":"http://x/notes"})").ok());

    auto feed = [](std::string value) {
        BundleInfo bundle;
        bundle.values["SorviUpdateFeedURL"] = std::move(value);
        // The lookup offers an address for whatever name it is asked about. The expectations below
        // show that it is not used, not even when the bundle's value is blank.
        return UpdateConfiguration::feedURL(bundle, [](std::string_view) { return std::optional<std::string>("https://evil/"); });
    };
    EXPECT_EQ(feed(" https://example.com/feed.json\n"), "https://example.com/feed.json");
    EXPECT_EQ(feed(" \n "), std::nullopt);
    EXPECT_EQ(UpdateConfiguration::feedURL({}, {}), std::nullopt);
}

TEST(UpdateServiceTest, FetchOverHttps) {
    useEnglish();
    // "/big" is one byte over 1 MiB and declares no length, so the limit has to be noticed while
    // the body arrives.
    std::map<std::string, LoopbackReply> replies{
        {"/201", httpReply(201, R"({"version":"2.0","download_url":"https://x/y"})")},
        {"/304", httpReply(304, "")},
        {"/big", httpReply(200, std::string((1 << 20) + 1, ' '), {}, false)},
        {"/bad", httpReply(200, R"({"build":"1"})")},
    };
    LoopbackHttpsServer server([&](const std::string& path) {
        auto found = replies.find(path);
        return found != replies.end() ? found->second : httpReply(404, "");
    });
    // The target needs the server's port, so this reply is added after the start. The handler
    // reads the map by reference and without a lock, so it must be complete before the first
    // fetch.
    replies["/redirect"] = httpReply(302, "", "Location: http://127.0.0.1:" + std::to_string(server.port()) + "/201\r\n");
    platform::HttpClient client({server.certificateFile(), false});
    UpdateService service(client);

    auto ok = service.fetchLatest(server.url("/201"));
    ASSERT_TRUE(ok.ok()) << ok.error().describe();
    EXPECT_EQ(ok->version, "2.0");
    EXPECT_EQ(service.fetchLatest(server.url("/304")).error().message, "The update check failed with server status 304.");
    EXPECT_EQ(service.fetchLatest(server.url("/404")).error().message, "The update check failed with server status 404.");
    // The status survives the conversion to the general error and can be read back from it.
    EXPECT_EQ(UpdateServiceError::from(service.fetchLatest(server.url("/404")).error())->status, 404);
    EXPECT_EQ(service.fetchLatest(server.url("/big")).error().code, EFBIG);
    // The path /201 would answer over HTTPS; it is the step down to plain http that is refused.
    EXPECT_EQ(service.fetchLatest(server.url("/redirect")).error().code, EPROTONOSUPPORT);
    EXPECT_FALSE(service.fetchLatest(server.url("/bad")).ok());
    // A client that does not trust the test certificate refuses the server.
    platform::HttpClient stranger({{}, false});
    EXPECT_FALSE(UpdateService(stranger).fetchLatest(server.url("/201")).ok());
}

}  // namespace
}  // namespace sorvi::updates
