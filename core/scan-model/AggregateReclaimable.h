#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/scan-model/ScanItemAccounting.h"

namespace sorvi::scan {

// The bytes that removing a whole set of items would free: exactly a figure, at most a
// figure, or no trustworthy figure at all.
class AggregateReclaimable {
public:
    enum class Kind { Exact, UpperBound, Unavailable };

    AggregateReclaimable() = default;  // unavailable

    [[nodiscard]] static AggregateReclaimable exact(std::int64_t bytes) noexcept { return {Kind::Exact, bytes}; }
    [[nodiscard]] static AggregateReclaimable upperBound(std::int64_t bytes) noexcept {
        return {Kind::UpperBound, bytes};
    }
    [[nodiscard]] static AggregateReclaimable unavailable() noexcept { return {}; }

    // The one statement for a set whose items the accounting already de-duplicated:
    // any unavailable or blocked object -> unavailable; a sum that overflows -> unavailable;
    // any upper-bound or shared part -> upperBound(exact + upperBound + shared); else exact.
    [[nodiscard]] static AggregateReclaimable fromSummary(const ScanItemAccounting::ReclaimableSummary& summary) noexcept;

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // The figure of exact and upperBound; nothing for unavailable.
    [[nodiscard]] std::optional<std::int64_t> bytes() const noexcept {
        return m_kind == Kind::Unavailable ? std::nullopt : std::optional(m_bytes);
    }
    [[nodiscard]] bool isExact() const noexcept { return m_kind == Kind::Exact; }

    friend bool operator==(const AggregateReclaimable&, const AggregateReclaimable&) = default;

private:
    AggregateReclaimable(Kind kind, std::int64_t bytes) noexcept : m_kind(kind), m_bytes(bytes) {}

    Kind m_kind = Kind::Unavailable;
    std::int64_t m_bytes = 0;  // 0 when unavailable
};

// "exact", "upperBound", "unavailable".
[[nodiscard]] std::string_view caseName(AggregateReclaimable::Kind kind) noexcept;

}  // namespace sorvi::scan
