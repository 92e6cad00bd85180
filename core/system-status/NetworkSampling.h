#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system-report/SystemReport.h"
#include "platform/NetworkInterfaceSource.h"

namespace sorvi::platform {
struct SystemProxySetting;
}

namespace sorvi::status {

// Interface rates between samples and the 60-value histories of their sums.
//
// Unlike a plain "0 when unknown", a counter the system did not give stays unknown: it is
// never stored as 0, so its return cannot show as a burst of traffic. Thread-safe: the
// previous samples and the histories each have their own lock, never held together.
class NetworkSampler {
public:
    // The active, non-loopback interfaces with an address or a counter: addressed ones first,
    // each group by name. Rates are against the previous walk (absent the first time, after a
    // counter went back, or when either counter is unknown). A failed walk answers an empty
    // list and keeps the previous samples.
    [[nodiscard]] std::vector<SystemReport::Network> sample(
        const platform::Result<std::vector<platform::InterfaceAddressEntry>>& entries, double nowSeconds);

    // Appends the summed receive and send rates (0 when none) and answers the newest 60.
    [[nodiscard]] SystemReport::NetworkHistory record(const std::vector<SystemReport::Network>& interfaces);

private:
    struct Sample {
        std::optional<std::uint64_t> rx;
        std::optional<std::uint64_t> tx;
        double at = 0;
    };
    std::mutex m_samplesMutex;
    std::map<std::string, Sample> m_previous;
    std::mutex m_historyMutex;
    std::vector<double> m_rxHistory;
    std::vector<double> m_txHistory;
};

// The proxy from `scutil --proxy` output: the first of SOCKS, HTTPS, HTTP whose "<kind>Enable : 1"
// appears, with the host of "<kind>Proxy : host"; `enabled` false when none is on.
[[nodiscard]] SystemReport::Proxy parseScutilProxy(std::string_view text);

// The proxy from a desktop source's setting; absent when the setting is unknown.
[[nodiscard]] std::optional<SystemReport::Proxy> proxyFromSetting(const std::optional<platform::SystemProxySetting>& setting);

}  // namespace sorvi::status
