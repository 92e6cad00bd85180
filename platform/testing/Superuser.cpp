#include "platform/testing/Superuser.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/testing/ChildRun.h"

namespace sorvi::testing {

namespace {

// The effective capability set from /proc/self/status; `known` says whether it could be read.
std::uint64_t effectiveCapabilities(bool& known) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) != 0) continue;
        std::istringstream value(line.substr(7));
        std::uint64_t bits = 0;
        known = static_cast<bool>(value >> std::hex >> bits);
        return bits;
    }
    known = false;
    return 0;
}

// Whether `id` has an identity in this process's user namespace (true when the map is unreadable,
// as outside any namespace).
bool mapped(const char* map, unsigned id) {
    std::ifstream ranges(map);
    if (!ranges) return true;
    std::uint64_t inside = 0, outside = 0, count = 0;
    while (ranges >> inside >> outside >> count) {
        if (id >= inside && id - inside < count) return true;
    }
    return false;
}

}  // namespace

bool actsAsRoot() {
    if (::geteuid() != 0) return false;
    bool known = false;
    const std::uint64_t capabilities = effectiveCapabilities(known);
    // CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_KILL, CAP_SETGID, CAP_SETUID.
    constexpr std::uint64_t needed = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7);
    if (known && (capabilities & needed) != needed) return false;
    return mapped("/proc/self/uid_map", kUnprivilegedUser) && mapped("/proc/self/gid_map", kUnprivilegedUser);
}

std::string needsRoot(std::string_view what) { return "needs root: " + std::string(what); }

bool overridesFolderModes() {
    bool known = false;
    const std::uint64_t capabilities = effectiveCapabilities(known);
    constexpr std::uint64_t dacOverride = 1u << 1;  // CAP_DAC_OVERRIDE
    return known ? (capabilities & dacOverride) != 0 : ::geteuid() == 0;
}

std::string needsOrdinaryUser(std::string_view what) { return "needs an ordinary user: " + std::string(what); }

}  // namespace sorvi::testing
