/*
 * Reads a measurement back as an optional number, so callers can't mistake the 0 stored for
 * unavailable for a real size; bytes() also withholds negative values, which value() passes on.
 */
#include "core/scan-model/ByteMeasurement.h"

namespace sorvi::scan {

std::optional<std::int64_t> ByteMeasurement::value() const noexcept {
    if (m_kind == Kind::Unavailable) {
        return std::nullopt;
    }
    return m_value;
}

std::optional<std::int64_t> ByteMeasurement::bytes() const noexcept {
    if (m_kind == Kind::Unavailable || m_value < 0) {
        return std::nullopt;
    }
    return m_value;
}

std::string_view caseName(ByteMeasurement::Kind kind) noexcept {
    switch (kind) {
    case ByteMeasurement::Kind::Exact: return "exact";
    case ByteMeasurement::Kind::Estimated: return "estimated";
    case ByteMeasurement::Kind::Unavailable: return "unavailable";
    }
    return {};
}

}  // namespace sorvi::scan
