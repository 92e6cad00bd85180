#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Small readers of the text that system files and tools write (mount tables, /proc files,
// command output).
namespace sorvi::platform {

// The pieces of `text` between any of the `separators`; empty pieces (runs of separators, one
// at either end) are dropped. The pieces point into `text`.
[[nodiscard]] inline std::vector<std::string_view> splitNonEmpty(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Which bytes trimmedAscii removes from the ends of a text.
enum class AsciiSpace {
    WhiteSpace,     // space, \t, \n, \r, \v and \f (what isspace gives in the C locale)
    SpacesAndTabs,  // space and \t only: line breaks are kept
};

// `text` without the given ASCII space at either end; every other byte (UTF-8 included) is kept,
// whatever the process's locale. A view into `text`.
[[nodiscard]] constexpr std::string_view trimmedAscii(std::string_view text,
                                                      AsciiSpace space = AsciiSpace::WhiteSpace) noexcept {
    const auto isTrimmed = [space](char c) {
        if (c == ' ' || c == '\t') return true;
        return space == AsciiSpace::WhiteSpace && (c == '\n' || c == '\r' || c == '\v' || c == '\f');
    };
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

// True when every byte of `text` is ASCII (below 0x80).
[[nodiscard]] constexpr bool isAscii(std::string_view text) noexcept {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// `c` turned into a-z when it is A-Z; every other byte as it is.
[[nodiscard]] constexpr char asciiLowercase(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with A-Z turned into a-z; every other byte (UTF-8 included) kept as it is, whatever the
// process's locale.
[[nodiscard]] inline std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = asciiLowercase(c);
    return result;
}

// `text` with a-z turned into A-Z; every other byte kept as it is.
[[nodiscard]] inline std::string asciiUppercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// True when `a` and `b` are the same text but for the case of ASCII letters.
[[nodiscard]] constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLowercase(a[i]) != asciiLowercase(b[i])) return false;
    }
    return true;
}

// True when `text` contains `needle` but for the case of ASCII letters; an empty needle is in
// every text.
[[nodiscard]] constexpr bool containsIgnoringAsciiCase(std::string_view text, std::string_view needle) noexcept {
    if (needle.size() > text.size()) return false;
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
        if (equalsIgnoringAsciiCase(text.substr(at, needle.size()), needle)) return true;
    }
    return false;
}

// True, with `value` set, when the whole of `text` is one decimal number that fits T (a
// leading "-" only for signed types; no "+", no spaces).
template <typename T>
[[nodiscard]] bool parseWholeNumber(std::string_view text, T& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace sorvi::platform
