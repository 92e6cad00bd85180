#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {

// One entry of /sys/class/power_supply: its folder name and the text of its "uevent" file
// (POWER_SUPPLY_*=value lines).
struct PowerSupplyEntry {
    std::string name;
    std::string uevent;
};

// One block device of /sys/block; `physical` is true when it has a "device" link (a real disk
// rather than a loop, ram, zram or device-mapper node), so that summing over physical devices
// counts every byte once.
struct BlockDeviceEntry {
    std::string name;
    bool physical = false;
};

// The 64-bit byte counters of one network interface (/sys/class/net/<name>/statistics).
// A counter that cannot be read stays absent.
struct InterfaceCounters {
    std::optional<std::uint64_t> rxBytes;
    std::optional<std::uint64_t> txBytes;
};

// Reads sysfs. The root is /sys by default and a temporary folder with recorded files in tests.
// Stateless apart from the root; safe to share between threads.
class SysfsReader {
public:
    explicit SysfsReader(std::string root = "/sys");

    [[nodiscard]] const std::string& root() const noexcept { return m_root; }

    // A file below the root, trimmed of trailing white space.
    [[nodiscard]] Result<std::string> readTrimmed(std::string_view relative) const;
    // A DMI field such as "product_name" (class/dmi/id/<field>); absent when missing or empty.
    [[nodiscard]] std::optional<std::string> dmiField(std::string_view field) const;
    // Every power supply, in name order; an empty list when the class folder is missing.
    [[nodiscard]] std::vector<PowerSupplyEntry> powerSupplies() const;
    // Every block device, in name order.
    [[nodiscard]] std::vector<BlockDeviceEntry> blockDevices() const;
    [[nodiscard]] InterfaceCounters interfaceCounters(std::string_view interfaceName) const;

private:
    std::string m_root;
};

// Reads "<root>/os-release" (root /etc by default): the text, or an Error.
[[nodiscard]] Result<std::string> readOsRelease(const std::string& etcRoot = "/etc");

// uname(2) fields.
struct KernelIdentity {
    std::string sysname;
    std::string nodename;
    std::string release;
    std::string machine;
};
[[nodiscard]] KernelIdentity kernelIdentity();

}  // namespace sorvi::platform
