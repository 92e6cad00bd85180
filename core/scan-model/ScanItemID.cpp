/*
 * Builds an item's identifier by putting the source's length first: ("ab", "c") gives "2:abc" but
 * ("a", "bc") gives "1:abc".
 */
#include "core/scan-model/ScanItemID.h"

#include <fmt/format.h>

namespace sorvi::scan {

ScanItemID ScanItemID::deterministic(std::string_view sourceStableID, std::string_view standardizedPath) {
    std::string raw = fmt::format("{}:", sourceStableID.size());
    raw.append(sourceStableID);
    raw.append(standardizedPath);
    return ScanItemID(std::move(raw));
}

}  // namespace sorvi::scan
