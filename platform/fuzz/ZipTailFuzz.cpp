// libFuzzer entry: any bytes taken for an archive's last bytes give names that lie inside them,
// or nothing, within a bounded time, and the installer test agrees with the names visited.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/InstallerArchive.h"
#include "platform/ZipCentralDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t names = 0;
    bool installer = false;
    const auto listing = sorvi::platform::visitZipEntryNames(bytes, [&](std::string_view name) {
        if (name.data() < bytes.data() || name.data() + name.size() > bytes.data() + bytes.size()) std::abort();
        ++names;
        installer = installer || sorvi::platform::isInstallerEntryName(name);
        return false;
    });
    if (listing == sorvi::platform::ZipTailListing::Unreadable && names != 0) std::abort();
    // The one-pass test answers as the visit does.
    if (sorvi::platform::archiveTailListsInstaller(bytes) != installer) std::abort();
    return 0;
}
