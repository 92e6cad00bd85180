/*
 * Maps the interface's symbol names to glyphs of the Material Icons font, using one table fixed at
 * compile time. The whole table is handed out as a span, and a single name is resolved to its code
 * point by binary search over the same array. The search relies on the sort order: an entry out of
 * place can make itself or its neighbours impossible to find. Several names may share a glyph, as
 * battery.100 and battery.100percent both give 0xE1A4. Nothing here changes at run time, so the
 * two functions may be called in any order and from any thread.
 */
#include "ui-kit/rules/SymbolCatalogue.h"

#include <algorithm>
#include <array>

namespace sorvi::kit {

namespace {

// Sorted by name (a test checks it), looked up by binary search.
constexpr auto symbolTable = std::to_array<SymbolEntry>({
    {"app.badge", "apps", 0xE5C3},
    {"app.dashed", "select_all", 0xE162},
    {"arrow.clockwise", "refresh", 0xE5D5},
    {"arrow.down", "arrow_downward", 0xE5DB},
    {"arrow.down.circle", "download", 0xF090},
    {"arrow.down.to.line", "vertical_align_bottom", 0xE258},
    {"arrow.right.circle", "arrow_forward", 0xE5C8},
    {"arrow.triangle.2.circlepath", "autorenew", 0xE863},
    {"arrow.up", "arrow_upward", 0xE5D8},
    {"arrow.up.arrow.down", "sort", 0xE164},
    {"arrow.up.forward.app", "launch", 0xE895},
    {"arrow.up.forward.square", "open_in_new", 0xE89E},
    {"arrow.up.right", "call_made", 0xE0B2},
    {"battery.100", "battery_full", 0xE1A4},
    {"battery.100percent", "battery_full", 0xE1A4},
    {"bell.slash", "notifications_off", 0xE7F6},
    {"bolt.batteryblock", "battery_charging_full", 0xE1A3},
    {"bolt.fill", "flash_on", 0xE3E7},
    {"book.closed", "menu_book", 0xEA19},
    {"chart.line.uptrend.xyaxis", "trending_up", 0xE8E5},
    {"chart.pie", "pie_chart", 0xE6C4},
    {"checklist.checked", "checklist", 0xE6B1},
    {"checkmark", "check", 0xE5CA},
    {"checkmark.circle", "check_circle_outline", 0xE92D},
    {"checkmark.circle.badge", "done_all", 0xE877},
    {"checkmark.circle.fill", "check_circle", 0xE86C},
    {"checkmark.seal", "verified_user", 0xE8E8},
    {"checkmark.shield", "verified_user", 0xE8E8},
    {"chevron.down", "expand_more", 0xE5CF},
    {"chevron.left", "chevron_left", 0xE5CB},
    {"chevron.left.forwardslash.chevron.right", "code", 0xE86F},
    {"chevron.right", "chevron_right", 0xE5CC},
    {"circle", "radio_button_unchecked", 0xE836},
    {"circle.fill", "fiber_manual_record", 0xE061},
    {"clock", "schedule", 0xE8B5},
    {"clock.arrow.circlepath", "history", 0xE889},
    {"cloud", "cloud", 0xE2BD},
    {"cpu", "memory", 0xE322},
    {"cpu.fill", "videogame_asset", 0xE338},
    {"desktopcomputer", "computer", 0xE30A},
    {"doc", "insert_drive_file", 0xE24D},
    {"doc.fill", "description", 0xE873},
    {"doc.on.doc", "content_copy", 0xE14D},
    {"doc.text", "description", 0xE873},
    {"envelope.fill", "email", 0xE0BE},
    {"exclamationmark.circle", "error_outline", 0xE001},
    {"exclamationmark.octagon", "report", 0xE160},
    {"exclamationmark.triangle", "report_problem", 0xE8B2},
    {"exclamationmark.triangle.fill", "warning", 0xE002},
    {"externaldrive", "storage", 0xE1DB},
    {"externaldrive.badge.magnifyingglass", "find_in_page", 0xE880},
    {"externaldrive.badge.minus", "unarchive", 0xE169},
    {"eye", "visibility", 0xE8F4},
    {"fan", "toys", 0xE332},
    {"film.fill", "movie", 0xE02C},
    {"folder", "folder", 0xE2C7},
    {"folder.badge.gearshape", "folder_open", 0xE2C8},
    {"gauge", "speed", 0xE9E4},
    {"gauge.with.dots.needle.50percent", "speed", 0xE9E4},
    {"gearshape", "settings", 0xE8B8},
    {"globe", "language", 0xE894},
    {"hammer", "build", 0xE869},
    {"hammer.fill", "build", 0xE869},
    {"hand.raised", "pan_tool", 0xE925},
    {"heart.fill", "favorite", 0xE87D},
    {"hourglass", "hourglass_empty", 0xE88B},
    {"icloud", "cloud", 0xE2BD},
    {"info.circle", "info", 0xE88E},
    {"info.circle.fill", "info", 0xE88E},
    {"internaldrive", "sd_storage", 0xE1C2},
    {"line.3.horizontal.decrease", "filter_list", 0xE152},
    {"list.bullet.rectangle", "list_alt", 0xE0EE},
    {"lock", "lock", 0xE897},
    {"magnifyingglass", "search", 0xE8B6},
    {"memorychip", "developer_board", 0xE30D},
    {"menubar.rectangle", "web_asset", 0xE069},
    {"minus", "remove", 0xE15B},
    {"minus.circle.fill", "remove_circle", 0xE15C},
    {"music.note", "music_note", 0xE405},
    {"network", "language", 0xE894},
    {"pause.circle", "pause_circle_outline", 0xE036},
    {"photo.on.rectangle", "photo_library", 0xE413},
    {"photo.on.rectangle.angled", "photo_library", 0xE413},
    {"photo.stack", "photo_library", 0xE413},
    {"plus", "add", 0xE145},
    {"powerplug", "power", 0xE63C},
    {"questionmark.folder.fill", "folder", 0xE2C7},
    {"shield", "shield", 0xE9E0},
    {"shippingbox", "inventory_2", 0xE1A1},
    {"slider.horizontal.3", "tune", 0xE429},
    {"sparkles", "auto_awesome", 0xE65F},
    {"speedometer", "speed", 0xE9E4},
    {"square.and.arrow.down", "file_download", 0xE2C4},
    {"square.grid.2x2", "grid_view", 0xE9B0},
    {"tag", "sell", 0xF05B},
    {"terminal", "terminal", 0xEB8E},
    {"text.alignleft", "format_align_left", 0xE236},
    {"thermometer.medium", "device_thermostat", 0xE1FF},
    {"trash", "delete_outline", 0xE92E},
    {"tray", "inbox", 0xE156},
    {"video.fill", "videocam", 0xE04B},
    {"wand.and.stars", "cleaning_services", 0xF0FF},
    {"waveform.path.ecg", "timeline", 0xE922},
    {"wrench.and.screwdriver", "build", 0xE869},
    {"xmark", "close", 0xE5CD},
    {"xmark.circle", "cancel", 0xE5C9},
    {"xmark.circle.fill", "cancel", 0xE5C9},
});

}  // namespace

// Gives a view and not a copy. The array and the string literals its entries point at have static
// storage, so the span and the names in it stay valid for the whole run.
std::span<const SymbolEntry> symbolCatalogue() noexcept { return symbolTable; }

// Finds the first entry whose name is not less than the wanted one, then checks that it is an
// exact match. With 107 entries this takes at most seven name comparisons in the search. Case
// matters and no shortened or similar name is accepted, so a caller must be ready for an empty
// result.
std::optional<char32_t> symbolCodepoint(std::string_view name) noexcept {
    // The comparison must order names just as the table is sorted, by plain character values. A
    // dot sorts before digits and letters, and a name sorts before its own extensions, so "circle"
    // stands before "circle.fill" and "battery.100" before "battery.100percent". A new entry has
    // to be placed by that rule.
    const auto it = std::lower_bound(symbolTable.begin(), symbolTable.end(), name,
                                     [](const SymbolEntry& e, std::string_view n) { return e.name < n; });
    // The search gives a position even when the name is absent, so both tests are needed. "gear"
    // stops at "gearshape", which differs, and an empty name stops at the first entry, which
    // differs too. A name past "xmark.circle.fill" gives the end, which must be ruled out before
    // the iterator is read.
    if (it == symbolTable.end() || it->name != name) {
        return std::nullopt;
    }
    // Reached on an exact match alone, so the value is the code point listed beside that very
    // name.
    return it->codepoint;
}

}  // namespace sorvi::kit
