#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace sorvi::scan {

// The identifier of one scan item, unique within one scan result. Compared and hashed by its
// raw text only; the text is kept byte for byte.
class ScanItemID {
public:
    ScanItemID() = default;
    explicit ScanItemID(std::string rawValue) : m_rawValue(std::move(rawValue)) {}

    [[nodiscard]] const std::string& rawValue() const noexcept { return m_rawValue; }

    // The identifier of the item at `standardizedPath` found by the source `sourceStableID`:
    // the UTF-8 byte length of the stable identifier in decimal, ":", the stable identifier,
    // then the path as passed (no separator). ("smart-cleanup", "/x") -> "13:smart-cleanup/x".
    // The length prefix keeps two different (source, path) pairs from ever giving one text.
    [[nodiscard]] static ScanItemID deterministic(std::string_view sourceStableID,
                                                  std::string_view standardizedPath);

    friend bool operator==(const ScanItemID&, const ScanItemID&) = default;
    friend std::strong_ordering operator<=>(const ScanItemID&, const ScanItemID&) = default;

private:
    std::string m_rawValue;
};

}  // namespace sorvi::scan

template <>
struct std::hash<sorvi::scan::ScanItemID> {
    std::size_t operator()(const sorvi::scan::ScanItemID& id) const noexcept {
        return std::hash<std::string>{}(id.rawValue());
    }
};
