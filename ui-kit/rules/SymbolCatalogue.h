#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace sorvi::kit {

// One symbol name used by the interface and the Material Icons glyph that draws it.
struct SymbolEntry {
    std::string_view name;          // the designed name ("xmark.circle")
    std::string_view materialName;  // the Material Icons name ("cancel")
    char32_t codepoint;             // its code point in the Material Icons font
};

// Every symbol the interface may draw, sorted by name. A name not listed has no glyph.
[[nodiscard]] std::span<const SymbolEntry> symbolCatalogue() noexcept;
[[nodiscard]] std::optional<char32_t> symbolCodepoint(std::string_view name) noexcept;

// The family name of the symbol font.
inline constexpr std::string_view symbolFontFamily = "Material Icons";

}  // namespace sorvi::kit
