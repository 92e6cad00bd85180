#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::kit {

// The rules of the protection-list editor. Pure; thread-safe.
struct ProtectionListEditing {
    ProtectionListEditing() = delete;

    // The editor's text of a list: the patterns joined by line feeds, none after the last.
    [[nodiscard]] static std::string editorText(std::span<const std::string> patterns);

    // A stored pattern and the lines that show it in the editor: the places it protects on this
    // computer, none when it names nothing here (it stays in the list, unseen).
    struct ShownPattern {
        std::string stored;
        std::vector<std::string> lines;

        friend bool operator==(const ShownPattern&, const ShownPattern&) = default;
    };
    // The editor's text of shown patterns: each line once, in order.
    [[nodiscard]] static std::string shownText(std::span<const ShownPattern> shown);
    // The patterns to store for the edited lines (linesToSave) of a text that showed `shown`: a
    // pattern whose lines are all still there is stored as it was, in the place of its first
    // line; one shown by no line is kept in its place among them (after the pattern before it, so
    // lines typed at the end come after it); every other line is stored as typed. An unedited
    // text stores the very patterns it showed.
    [[nodiscard]] static std::vector<std::string> storedPatterns(std::span<const std::string> lines,
                                                                 std::span<const ShownPattern> shown);
    // The lines to save: split at every line break (LF, CR, VT, FF, NEL, LS, PS), each trimmed of
    // Unicode white space (scan::trimUnicode), empty ones dropped; order, repeats and "#" lines kept as typed.
    [[nodiscard]] static std::vector<std::string> linesToSave(std::string_view text);
    // Save is refused only while the list file is unreadable and the editor holds no pattern.
    [[nodiscard]] static bool saveEnabled(bool unreadable, std::string_view text);

    enum class SaveCheck { Direct, ConfirmEmpty, ConfirmDroppedDefaults };
    // Saving nothing, or a list that leaves out a default pattern, asks first: either lets every
    // cleanup remove what the defaults kept safe.
    [[nodiscard]] static SaveCheck saveCheck(std::span<const std::string> lines, std::span<const std::string> defaults);

    // The warning shown while the list file cannot be read.
    [[nodiscard]] static std::string unreadableWarning(std::string_view shownPath, std::string_view error,
                                                       scan::AppResolvedLanguage language);
    // The question asked before a save that needs confirming.
    [[nodiscard]] static std::string confirmationText(SaveCheck check, scan::AppResolvedLanguage language);
};

}  // namespace sorvi::kit
