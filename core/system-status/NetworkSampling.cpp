/*
 * Turns successive walks over the interface addresses into receive and send rates, keeps histories
 * of their sums, and converts proxy settings to the report's form. A refresh passes its entries to
 * sample and hands the result to record. Rates exist only from the second walk on, because sample
 * compares counters with those it stored the time before. The times given to sample must come from
 * one clock that moves forward.
 */
#include "core/system-status/NetworkSampling.h"

#include <algorithm>
#include <regex>

#include "core/scan-model/UnicodeTrim.h"
#include "core/system-status/DiskSampling.h"
#include "core/system-status/StatusText.h"
#include "platform/DesktopFactsSource.h"

namespace sorvi::status {
namespace {

// One interface put together from several entries: its link entry brings the counters, its address
// entries the address.
struct Gathered {
    std::string name;
    std::optional<std::uint64_t> rx;
    std::optional<std::uint64_t> tx;
    std::optional<std::string> ip;
    bool hasCounters = false;
};

std::optional<double> rate(std::optional<std::uint64_t> now, std::optional<std::uint64_t> before, double elapsed) {
    // Written as !(elapsed > 0) so that NaN is refused along with zero and negative times.
    // Counters are unsigned, so one that went back would otherwise wrap to a huge rate. Example:
    // 3,145,728 bytes more in 2 seconds gives 1.5.
    if (!now || !before || *now < *before || !(elapsed > 0)) return std::nullopt;
    return static_cast<double>(*now - *before) / 1048576.0 / elapsed;
}

}  // namespace

std::vector<SystemReport::Network> NetworkSampler::sample(
    const platform::Result<std::vector<platform::InterfaceAddressEntry>>& entries, double nowSeconds) {
    // Leaves before the stored samples are touched, so the next good walk measures over the longer
    // gap.
    if (!entries) return {};
    std::map<std::string, Gathered> gathered;
    for (const auto& entry : *entries) {
        if (!entry.up || entry.loopback) continue;
        using Family = platform::InterfaceAddressEntry::Family;
        if (entry.family == Family::Other) continue;
        Gathered& item = gathered[entry.name];
        item.name = entry.name;
        if (entry.family == Family::Link) {
            item.rx = entry.rxBytes;
            item.tx = entry.txBytes;
            item.hasCounters = entry.rxBytes || entry.txBytes;
        } else {
            if (!entry.address || entry.address->empty()) continue;
            // IPv6 only fills a gap, while an IPv4 address replaces what is there, so IPv4 wins in
            // either order of entries.
            if (entry.family == Family::IPv6 && item.ip) continue;
            item.ip = entry.address;
        }
    }
    std::vector<Gathered> ordered;
    for (auto& [name, item] : gathered) {
        // Drops interfaces that were seen but gave neither a counter nor a usable address.
        if (item.hasCounters || item.ip) ordered.push_back(std::move(item));
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const Gathered& a, const Gathered& b) {
        if (a.ip.has_value() != b.ip.has_value()) return a.ip.has_value();
        return a.name < b.name;
    });

    std::vector<SystemReport::Network> result;
    std::map<std::string, Sample> current;
    // Held from the first comparison to the replacement of the samples, so two callers cannot both
    // measure from the same earlier walk.
    std::lock_guard lock(m_samplesMutex);
    for (const Gathered& item : ordered) {
        SystemReport::Network network;
        network.name = item.name;
        network.ip = item.ip;
        if (auto previous = m_previous.find(item.name); previous != m_previous.end()) {
            const double elapsed = nowSeconds - previous->second.at;
            network.down = rate(item.rx, previous->second.rx, elapsed);
            network.up = rate(item.tx, previous->second.tx, elapsed);
        }
        network.rxRateMBs = network.down;
        network.txRateMBs = network.up;
        current[item.name] = Sample{item.rx, item.tx, nowSeconds};
        result.push_back(std::move(network));
    }
    // Replaced, not merged: an interface missing from this walk is forgotten and has no rate when
    // it first returns.
    m_previous = std::move(current);
    return result;
}

SystemReport::NetworkHistory NetworkSampler::record(const std::vector<SystemReport::Network>& interfaces) {
    double rx = 0;
    double tx = 0;
    for (const auto& network : interfaces) {
        rx += network.rxRateMBs ? *network.rxRateMBs : network.down.value_or(0.0);
        tx += network.txRateMBs ? *network.txRateMBs : network.up.value_or(0.0);
    }
    // Both values go in under one lock, which keeps the two histories equally long and in step.
    std::lock_guard lock(m_historyMutex);
    appendBounded(m_rxHistory, rx);
    appendBounded(m_txHistory, tx);
    return SystemReport::NetworkHistory{m_rxHistory, m_txHistory};
}

SystemReport::Proxy parseScutilProxy(std::string_view text) {
    const std::string subject(text);
    SystemReport::Proxy proxy;
    proxy.enabled = false;
    for (const char* kind : {"SOCKS", "HTTPS", "HTTP"}) {
        // "HTTPEnable" does not occur inside "HTTPSEnable", so the HTTP test cannot be met by the
        // HTTPS line.
        if (subject.find(std::string(kind) + "Enable : 1") == std::string::npos) continue;
        proxy.enabled = true;
        proxy.type = kind;
        std::smatch match;
        const std::regex pattern(std::string(kind) + R"(Proxy\s*:\s*([^\n]+))");
        // Without a host line the proxy still counts as enabled, with its type but no host.
        if (std::regex_search(subject, match, pattern) && match.size() >= 2) {
            std::string host = scan::trimUnicode(match[1].str());
            proxy.host = std::move(host);
        }
        return proxy;
    }
    return proxy;
}

std::optional<SystemReport::Proxy> proxyFromSetting(const std::optional<platform::SystemProxySetting>& setting) {
    if (!setting) return std::nullopt;
    SystemReport::Proxy proxy;
    proxy.enabled = setting->enabled;
    proxy.type = setting->type;
    proxy.host = setting->host;
    return proxy;
}

}  // namespace sorvi::status
