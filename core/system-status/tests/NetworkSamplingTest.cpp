/*
 * Tests how network entries become a list of active interfaces with rates, and how proxy settings
 * are read from recorded text. The sampler is stateful: each call compares its byte counters with
 * those of the call before, so the samples must be taken in order with rising times. Its history
 * gets one point per recorded list. A rate that cannot be worked out stays empty, which is kept
 * apart from a rate of 0.
 */
#include "core/system-status/NetworkSampling.h"

#include <gtest/gtest.h>

#include "platform/DesktopFactsSource.h"

namespace sorvi::status {
namespace {

using Entry = platform::InterfaceAddressEntry;
using Family = Entry::Family;

// Builds the entry that carries the counters of an interface; its addresses come as separate
// entries with the same name.
Entry link(std::string name, std::optional<std::uint64_t> rx, std::optional<std::uint64_t> tx) {
    Entry e;
    e.name = std::move(name);
    e.up = true;
    e.family = Family::Link;
    e.rxBytes = rx;
    e.txBytes = tx;
    return e;
}

Entry address(std::string name, Family family, std::string text) {
    Entry e;
    e.name = std::move(name);
    e.up = true;
    e.family = family;
    e.address = std::move(text);
    return e;
}

TEST(NetworkSamplerTest, ListsActiveInterfacesWithRates) {
    Entry loopback = address("lo", Family::IPv4, "127.0.0.1");
    loopback.loopback = true;
    Entry down = address("eth9", Family::IPv4, "10.9.9.9");
    down.up = false;
    std::vector<Entry> entries{
        link("eth0", 1048576, 100), address("eth0", Family::IPv6, "fe80::1%eth0"), address("eth0", Family::IPv4, "192.168.1.5"),
        link("wlan0", 10, 10),      address("wlan0", Family::IPv6, "fe80::2%wlan0"),
        link("aaa0", 5, 5),  // no address: after every interface with one
        loopback, down};
    // The loopback entry and the one that is down are left out, which leaves three names. For eth0
    // the IPv4 address wins although the IPv6 one is listed first.
    NetworkSampler sampler;
    auto first = sampler.sample(entries, 1000.0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].name, "eth0");
    EXPECT_EQ(first[0].ip, "192.168.1.5");
    EXPECT_EQ(first[1].name, "wlan0");
    EXPECT_EQ(first[1].ip, "fe80::2%wlan0");
    EXPECT_EQ(first[2].name, "aaa0");
    // This tests presence, so a rate of 0.0 would fail: the first sample has nothing to compare
    // with.
    for (const auto& n : first) EXPECT_FALSE(n.down || n.up);
    auto history = sampler.record(first);
    EXPECT_EQ(history.rxHistory, std::vector<double>{0.0});

    entries[0].rxBytes = 3145728;
    entries[3].rxBytes = std::nullopt;  // the counter could not be read this time
    auto second = sampler.sample(entries, 1002.0);
    // 3145728 − 1048576 bytes are 2 MiB, over 2 seconds 1.0 MiB per second. The sent counter did
    // not change, which gives a known 0.
    EXPECT_EQ(second[0].down, 1.0);
    EXPECT_EQ(second[0].rxRateMBs, 1.0);
    EXPECT_EQ(second[0].up, 0.0);
    EXPECT_FALSE(second[1].down.has_value());

    // The counter comes back: still no rate, since the previous value is unknown (not 0).
    entries[3].rxBytes = 5000000000;
    auto third = sampler.sample(entries, 1004.0);
    EXPECT_FALSE(third[1].down.has_value());
    EXPECT_EQ(third[1].up, 0.0);

    // A failed walk: empty list, previous samples kept.
    EXPECT_TRUE(sampler.sample(platform::Error::fromErrno(ENOMEM, "getifaddrs"), 1005.0).empty());
    history = sampler.record({});
    EXPECT_EQ(history.rxHistory->back(), 0.0);
    // The failed walk did not discard the sample taken at 1004, so a rate exists again; the
    // counter is unchanged since then, which makes it 0.
    EXPECT_EQ(sampler.sample(entries, 1006.0)[0].down, 0.0);
}

TEST(ProxyTest, ParsesRecordedScutilOutput) {
    constexpr const char* kBoth =
        "<dictionary> {\n  ExceptionsList : <array> {\n    0 : *.local\n  }\n  HTTPEnable : 1\n"
        "  HTTPPort : 8080\n  HTTPProxy : proxy.example.com\n  SOCKSEnable : 1\n  SOCKSPort : 1080\n"
        "  SOCKSProxy : socks.example.com   \n}";
    auto both = parseScutilProxy(kBoth);
    // HTTP and SOCKS are both on here, and SOCKS is the one reported. The spaces after its host
    // are trimmed.
    EXPECT_EQ(both.enabled, true);
    EXPECT_EQ(both.type, "SOCKS");
    EXPECT_EQ(both.host, "socks.example.com");

    auto off = parseScutilProxy("<dictionary> {\n  HTTPEnable : 0\n}");
    // A recorded "off" is a known answer, so the flag is present and false.
    EXPECT_EQ(off.enabled, false);
    EXPECT_FALSE(off.type.has_value());

    // The surrounding braces are not needed, since single lines are recognised.
    auto https = parseScutilProxy("  HTTPSEnable : 1\n  HTTPSProxy : secure.example.org  \n");
    EXPECT_EQ(https.type, "HTTPS");
    EXPECT_EQ(https.host, "secure.example.org");

    EXPECT_FALSE(proxyFromSetting(std::nullopt).has_value());  // Linux: unknown, not "off"
}

}  // namespace
}  // namespace sorvi::status
