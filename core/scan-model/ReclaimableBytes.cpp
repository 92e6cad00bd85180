/*
 * Turns the stored kind and number of the two value types into optional answers, so a caller sees
 * a count, a bound or a reason only where the kind gives it a meaning, and names each kind for
 * JSON.
 */
#include "core/scan-model/ReclaimableBytes.h"

namespace sorvi::scan {

std::optional<std::uint64_t> SharedAllocationReason::expectedLinkCount() const noexcept {
    if (m_kind != Kind::HardLinks) {
        return std::nullopt;
    }
    return m_expectedLinkCount;
}

std::optional<std::int64_t> ReclaimableBytes::value() const noexcept {
    if (m_kind == Kind::Unavailable) {
        return std::nullopt;
    }
    return m_value;
}

// An exact size is also its own bound, so each kind but unavailable answers here. exact(-5) gives
// nothing, although value() still gives -5.
std::optional<std::int64_t> ReclaimableBytes::upperBound() const noexcept {
    if (m_kind == Kind::Unavailable || m_value < 0) {
        return std::nullopt;
    }
    return m_value;
}

std::optional<SharedAllocationReason> ReclaimableBytes::sharedReason() const noexcept {
    if (m_kind != Kind::Shared) {
        return std::nullopt;
    }
    return m_reason;
}

std::string_view caseName(SharedAllocationReason::Kind kind) noexcept {
    switch (kind) {
    case SharedAllocationReason::Kind::HardLinks: return "hardLinks";
    case SharedAllocationReason::Kind::CopyOnWriteUnknown: return "copyOnWriteUnknown";
    case SharedAllocationReason::Kind::Other: return "other";
    }
    // Reached only by a value outside the enumerators; the name is then an empty view.
    return {};
}

std::string_view caseName(ReclaimableBytes::Kind kind) noexcept {
    switch (kind) {
    case ReclaimableBytes::Kind::Exact: return "exact";
    case ReclaimableBytes::Kind::UpperBound: return "upperBound";
    case ReclaimableBytes::Kind::Shared: return "shared";
    case ReclaimableBytes::Kind::Unavailable: return "unavailable";
    }
    return {};
}

}  // namespace sorvi::scan
