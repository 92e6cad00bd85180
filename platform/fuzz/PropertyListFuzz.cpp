// libFuzzer entry: any bytes must either parse or fail cleanly, within the size and depth caps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sorvi::platform::PropertyListLimits limits;
    limits.maxBytes = 1u << 20;
    auto parsed = sorvi::platform::parsePropertyList(bytes, limits);
    if (parsed.ok()) {
        const auto* label = parsed->member("Label");
        if (label && label->stringValue()) (void)label->stringValue()->size();
    }
    return 0;
}
