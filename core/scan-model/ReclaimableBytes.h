#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace sorvi::scan {

// Why the bytes of an item are shared with other files.
class SharedAllocationReason {
public:
    enum class Kind { HardLinks, CopyOnWriteUnknown, Other };

    SharedAllocationReason() = default;  // other

    // `expectedLinkCount`: how many directory entries name the same object.
    [[nodiscard]] static SharedAllocationReason hardLinks(std::uint64_t expectedLinkCount) noexcept {
        return {Kind::HardLinks, expectedLinkCount};
    }
    // The blocks may be shared through copy-on-write clones; how many cannot be told.
    [[nodiscard]] static SharedAllocationReason copyOnWriteUnknown() noexcept { return {Kind::CopyOnWriteUnknown, 0}; }
    [[nodiscard]] static SharedAllocationReason other() noexcept { return {}; }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] std::optional<std::uint64_t> expectedLinkCount() const noexcept;

    friend bool operator==(const SharedAllocationReason&, const SharedAllocationReason&) = default;

private:
    SharedAllocationReason(Kind kind, std::uint64_t count) noexcept : m_kind(kind), m_expectedLinkCount(count) {}

    Kind m_kind = Kind::Other;
    std::uint64_t m_expectedLinkCount = 0;  // 0 unless hardLinks
};

// The bytes that removing an item would give back to its volume.
class ReclaimableBytes {
public:
    enum class Kind { Exact, UpperBound, Shared, Unavailable };

    ReclaimableBytes() = default;  // unavailable

    // Removal frees exactly `value`.
    [[nodiscard]] static ReclaimableBytes exact(std::int64_t value) noexcept { return {Kind::Exact, value, {}}; }
    // Removal frees at most `value`.
    [[nodiscard]] static ReclaimableBytes upperBound(std::int64_t value) noexcept {
        return {Kind::UpperBound, value, {}};
    }
    // The bytes are shared: removal frees at most `upperBound`, possibly nothing.
    [[nodiscard]] static ReclaimableBytes shared(std::int64_t upperBound, SharedAllocationReason reason) noexcept {
        return {Kind::Shared, upperBound, reason};
    }
    [[nodiscard]] static ReclaimableBytes unavailable() noexcept { return {}; }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // The carried value of exact, upperBound or shared, negative values included.
    [[nodiscard]] std::optional<std::int64_t> value() const noexcept;
    // The carried value when it is zero or more; nothing for unavailable or a negative value.
    [[nodiscard]] std::optional<std::int64_t> upperBound() const noexcept;
    // The reason of a shared value; nothing for the other cases.
    [[nodiscard]] std::optional<SharedAllocationReason> sharedReason() const noexcept;

    friend bool operator==(const ReclaimableBytes&, const ReclaimableBytes&) = default;

private:
    ReclaimableBytes(Kind kind, std::int64_t value, SharedAllocationReason reason) noexcept
        : m_kind(kind), m_value(value), m_reason(reason) {}

    Kind m_kind = Kind::Unavailable;
    std::int64_t m_value = 0;          // 0 when unavailable
    SharedAllocationReason m_reason;   // other unless shared
};

// Case names as written in JSON: "hardLinks", "copyOnWriteUnknown", "other";
// "exact", "upperBound", "shared", "unavailable".
[[nodiscard]] std::string_view caseName(SharedAllocationReason::Kind kind) noexcept;
[[nodiscard]] std::string_view caseName(ReclaimableBytes::Kind kind) noexcept;

}  // namespace sorvi::scan

template <>
struct std::hash<sorvi::scan::SharedAllocationReason> {
    std::size_t operator()(const sorvi::scan::SharedAllocationReason& reason) const noexcept {
        return std::hash<std::uint64_t>{}(reason.expectedLinkCount().value_or(0) * 4u +
                                          static_cast<std::uint64_t>(reason.kind()));
    }
};
