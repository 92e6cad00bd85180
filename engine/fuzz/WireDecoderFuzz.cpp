// libFuzzer entry: any bytes must decode to an envelope or fail with the decoder's error; what
// decodes must encode again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/WireFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = sorvi::engine::SorviWireCoding::decode(text);
    if (decoded.ok()) (void)sorvi::engine::SorviWireCoding::encode(decoded.value());
    (void)sorvi::engine::SorviWireCoding::parseTimestamp(text);
    return 0;
}
