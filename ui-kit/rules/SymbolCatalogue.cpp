#include "ui-kit/rules/SymbolCatalogue.h"

#include <algorithm>
#include <array>

namespace sorvi::kit {

namespace {

// Sorted by name (a test checks it), looked up by binary search.
constexpr std::array<SymbolEntry, 49> symbolTable{{
    {"app.badge", "apps", 0xE5C3},
    {"arrow.clockwise", "refresh", 0xE5D5},
    {"arrow.down.circle", "download", 0xF090},
    {"arrow.right.circle", "arrow_forward", 0xE5C8},
    {"arrow.up.arrow.down", "sort", 0xE164},
    {"arrow.up.forward.square", "open_in_new", 0xE89E},
    {"battery.100", "battery_full", 0xE1A4},
    {"chart.pie", "pie_chart", 0xE6C4},
    {"checkmark", "check", 0xE5CA},
    {"checkmark.circle.badge", "done_all", 0xE877},
    {"checkmark.circle.fill", "check_circle", 0xE86C},
    {"checkmark.seal", "verified_user", 0xE8E8},
    {"chevron.down", "expand_more", 0xE5CF},
    {"chevron.left", "chevron_left", 0xE5CB},
    {"chevron.left.forwardslash.chevron.right", "code", 0xE86F},
    {"chevron.right", "chevron_right", 0xE5CC},
    {"circle", "radio_button_unchecked", 0xE836},
    {"clock", "schedule", 0xE8B5},
    {"clock.arrow.circlepath", "history", 0xE889},
    {"cloud", "cloud", 0xE2BD},
    {"cpu", "memory", 0xE322},
    {"doc", "insert_drive_file", 0xE24D},
    {"doc.on.doc", "content_copy", 0xE14D},
    {"doc.text", "description", 0xE873},
    {"exclamationmark.circle", "error_outline", 0xE001},
    {"exclamationmark.triangle.fill", "warning", 0xE002},
    {"externaldrive", "storage", 0xE1DB},
    {"eye", "visibility", 0xE8F4},
    {"folder", "folder", 0xE2C7},
    {"folder.badge.gearshape", "folder_open", 0xE2C8},
    {"gauge", "speed", 0xE9E4},
    {"gearshape", "settings", 0xE8B8},
    {"info.circle", "info", 0xE88E},
    {"info.circle.fill", "info", 0xE88E},
    {"line.3.horizontal.decrease", "filter_list", 0xE152},
    {"lock", "lock", 0xE897},
    {"magnifyingglass", "search", 0xE8B6},
    {"minus", "remove", 0xE15B},
    {"photo.on.rectangle", "photo_library", 0xE413},
    {"plus", "add", 0xE145},
    {"shield", "shield", 0xE9E0},
    {"slider.horizontal.3", "tune", 0xE429},
    {"sparkles", "auto_awesome", 0xE65F},
    {"tag", "sell", 0xF05B},
    {"trash", "delete_outline", 0xE92E},
    {"tray", "inbox", 0xE156},
    {"wand.and.stars", "cleaning_services", 0xF0FF},
    {"xmark", "close", 0xE5CD},
    {"xmark.circle", "cancel", 0xE5C9},
}};

}  // namespace

std::span<const SymbolEntry> symbolCatalogue() noexcept { return symbolTable; }

std::optional<char32_t> symbolCodepoint(std::string_view name) noexcept {
    const auto it = std::lower_bound(symbolTable.begin(), symbolTable.end(), name,
                                     [](const SymbolEntry& e, std::string_view n) { return e.name < n; });
    if (it == symbolTable.end() || it->name != name) {
        return std::nullopt;
    }
    return it->codepoint;
}

}  // namespace sorvi::kit
