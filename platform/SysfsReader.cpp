/*
 * Reads small text files and folder listings below a sysfs root, plus os-release and the uname
 * fields. File reads go through readRootedText with a root and a relative path, while listings and
 * the device check build full paths from m_root. Single values are trimmed and then checked or
 * parsed. Except in readTrimmed and readOsRelease, which return the error, a failed read shows up
 * as an absent value, a skipped entry or empty fields.
 */
#include "platform/DirStream.h"
#include "platform/SysfsReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <charconv>

#include "platform/Paths.h"
#include "platform/ProcReader.h"

namespace sorvi::platform {
namespace {

constexpr std::size_t kSmallFile = 64 * 1024;

std::string trimRight(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// Names in a folder (no "." or ".."), sorted by bytes; empty when it cannot be listed.
std::vector<std::string> listNames(const std::string& folder) {
    std::vector<std::string> names;
    if (auto dir = DirStream::open(folder, DirStream::FinalLink::Follow)) {
        // A read error ends the loop just as the end of the folder does, so the names found up to
        // then are still returned.
        for (auto entry = dir->next(); entry && entry.value(); entry = dir->next()) {
            names.emplace_back(entry.value()->name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps a caller's name to one path component, so that "../x" cannot lead out of the folder it is
// appended to.
bool validName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::optional<std::uint64_t> parseCounter(const Result<std::string>& text) {
    if (!text.ok() || text->empty()) return std::nullopt;
    std::uint64_t value = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be the number: "1234" gives 1234, while "12 kB", "-1" and a value above
    // 64 bits give nothing, never a partial count.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

SysfsReader::SysfsReader(std::string root) : m_root(std::move(root)) {}

Result<std::string> SysfsReader::readTrimmed(std::string_view relative) const {
    auto text = readRootedText(m_root, relative, kSmallFile);
    if (!text) return text.error();
    return trimRight(std::move(text).value());
}

std::optional<std::string> SysfsReader::dmiField(std::string_view field) const {
    if (!validName(field)) return std::nullopt;
    auto text = readTrimmed("class/dmi/id/" + std::string(field));
    if (!text || text->empty()) return std::nullopt;
    return std::move(text).value();
}

std::vector<PowerSupplyEntry> SysfsReader::powerSupplies() const {
    std::vector<PowerSupplyEntry> supplies;
    for (std::string& name : listNames(m_root + "/class/power_supply")) {
        auto uevent = readRootedText(m_root, "class/power_supply/" + name + "/uevent", kSmallFile);
        // A supply whose uevent cannot be read is left out; the others are still listed. The text
        // is kept untrimmed.
        if (!uevent) continue;
        supplies.push_back(PowerSupplyEntry{std::move(name), std::move(uevent).value()});
    }
    return supplies;
}

std::vector<BlockDeviceEntry> SysfsReader::blockDevices() const {
    std::vector<BlockDeviceEntry> devices;
    for (std::string& name : listNames(m_root + "/block")) {
        struct stat st {};
        const std::string deviceLink = m_root + "/block/" + name + "/device";
        // lstat looks at the link itself, so its target need not be reachable. Any failure counts
        // as not physical.
        const bool physical = ::lstat(deviceLink.c_str(), &st) == 0;
        devices.push_back(BlockDeviceEntry{std::move(name), physical});
    }
    return devices;
}

InterfaceCounters SysfsReader::interfaceCounters(std::string_view interfaceName) const {
    if (!validName(interfaceName)) return {};
    const std::string base = "class/net/" + std::string(interfaceName) + "/statistics/";
    // Each counter is read on its own, so one may be present while the other is absent.
    InterfaceCounters counters;
    counters.rxBytes = parseCounter(readTrimmed(base + "rx_bytes"));
    counters.txBytes = parseCounter(readTrimmed(base + "tx_bytes"));
    return counters;
}

Result<std::string> readOsRelease(const std::string& etcRoot) {
    return readRootedText(etcRoot, "os-release", kSmallFile);
}

KernelIdentity kernelIdentity() {
    utsname names{};
    // On failure all four fields stay empty; no error is reported.
    if (::uname(&names) != 0) return {};
    return KernelIdentity{names.sysname, names.nodename, names.release, names.machine};
}

}  // namespace sorvi::platform
