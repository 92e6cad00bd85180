/*
 * Turns the system's linked list of interface addresses into entries that own their data, one per
 * named item, so an interface with a link, an IPv4 and an IPv6 address gives three entries of one
 * name, of which the link entry alone carries the sysfs byte counters.
 */
#include "platform/NetworkInterfaceSource.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cerrno>

namespace sorvi::platform {

LinuxNetworkInterfaceSource::LinuxNetworkInterfaceSource(SysfsReader sysfs) : m_sysfs(std::move(sysfs)) {}

Result<std::vector<InterfaceAddressEntry>> LinuxNetworkInterfaceSource::entries() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return Error::fromErrno(errno, "getifaddrs");
    std::vector<InterfaceAddressEntry> result;
    for (ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
        if (item->ifa_name == nullptr) continue;
        InterfaceAddressEntry entry;
        // Copied, because the names in the list are freed with it before the return.
        entry.name = item->ifa_name;
        entry.up = (item->ifa_flags & IFF_UP) != 0;
        entry.loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
        // Tested before the family is read through this pointer; such an interface is still
        // reported, as Family::Other with its flags.
        if (item->ifa_addr == nullptr) {
            result.push_back(std::move(entry));
            continue;
        }
        const int family = item->ifa_addr->sa_family;
        if (family == AF_PACKET) {
            entry.family = InterfaceAddressEntry::Family::Link;
            InterfaceCounters counters = m_sysfs.interfaceCounters(entry.name);
            entry.rxBytes = counters.rxBytes;
            entry.txBytes = counters.txBytes;
        } else if (family == AF_INET || family == AF_INET6) {
            entry.family = family == AF_INET ? InterfaceAddressEntry::Family::IPv4 : InterfaceAddressEntry::Family::IPv6;
            const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
            char host[NI_MAXHOST] = {};
            // NI_NUMERICHOST keeps this from a name lookup; on failure the entry stays, without an
            // address.
            if (::getnameinfo(item->ifa_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0) {
                entry.address = std::string(host);
            }
        }
        result.push_back(std::move(entry));
    }
    ::freeifaddrs(list);
    return result;
}

}  // namespace sorvi::platform
