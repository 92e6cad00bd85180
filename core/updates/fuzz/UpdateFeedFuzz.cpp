// libFuzzer entry: any bytes must read as a feed record or fail cleanly; a record that reads
// gives its version pieces, build number and download address without fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/updates/UpdateFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using sorvi::updates::UpdateInfo;
    using sorvi::updates::UpdateVersionComparator;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto info = UpdateInfo::fromJsonText(text);
    if (info.ok()) {
        (void)UpdateVersionComparator::versionComponents(info->version);
        (void)UpdateVersionComparator::parseBuildNumber(info->build);
        (void)info->installableDownloadURL("1.0", std::string("1"));
        (void)info->displayVersion();
    }
    (void)UpdateVersionComparator::compareVersions(text, "1.2.3");
    return 0;
}
