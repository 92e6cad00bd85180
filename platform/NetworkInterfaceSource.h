#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/SysfsReader.h"

namespace sorvi::platform {

// One entry of the interface address list, in the order the system gives them.
struct InterfaceAddressEntry {
    enum class Family { Link, IPv4, IPv6, Other };

    std::string name;
    bool up = false;
    bool loopback = false;
    Family family = Family::Other;
    // Numeric address text for IPv4 and IPv6 entries; absent when it could not be made.
    std::optional<std::string> address;
    // Byte counters, only on Link entries; each absent when the system does not tell it
    // (an absent counter must never be taken as 0).
    std::optional<std::uint64_t> rxBytes;
    std::optional<std::uint64_t> txBytes;
};

// The machine's network interfaces with their addresses and byte counters.
class NetworkInterfaceSource {
public:
    virtual ~NetworkInterfaceSource() = default;
    [[nodiscard]] virtual Result<std::vector<InterfaceAddressEntry>> entries() = 0;
};

// getifaddrs for names, flags and addresses; the 64-bit counters of
// /sys/class/net/<name>/statistics for the link entries (the AF_PACKET entries of getifaddrs
// carry 32-bit counters that wrap every 4 GiB).
class LinuxNetworkInterfaceSource final : public NetworkInterfaceSource {
public:
    explicit LinuxNetworkInterfaceSource(SysfsReader sysfs = SysfsReader());
    [[nodiscard]] Result<std::vector<InterfaceAddressEntry>> entries() override;

private:
    SysfsReader m_sysfs;
};

}  // namespace sorvi::platform
