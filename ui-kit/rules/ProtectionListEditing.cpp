/*
 * Turns stored protection patterns into the text an editor shows, and the edited text back into
 * patterns to store. The way back starts at linesToSave, which cuts the text into trimmed lines;
 * storedPatterns then matches those lines against the patterns that were shown, and saveCheck
 * compares lines with the defaults to choose whether a question comes first. Nothing is kept
 * between calls, so storedPatterns needs the same shown patterns the text was made from.
 */
#include "ui-kit/rules/ProtectionListEditing.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/scan-model/UnicodeTrim.h"

namespace sorvi::kit {

namespace {

// Length of the line break starting at `i` (0 when there is none).
std::size_t protectionLineBreak(std::string_view text, std::size_t i) {
    // Where char is signed, a byte such as 0xC2 would be negative and match none of the constants
    // below, hence the cast.
    const auto c = static_cast<unsigned char>(text[i]);
    // CR LF counts as two breaks; the empty line between them is dropped by linesToSave.
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        return 1;
    }
    // The size test comes before the read of the next byte, so a sequence cut off at the end of
    // the text is no break.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
        return 2;  // NEL
    }
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
        return 3;  // LS, PS
    }
    return 0;
}

}  // namespace

std::string ProtectionListEditing::editorText(std::span<const std::string> patterns) {
    std::string text;
    for (const auto& pattern : patterns) {
        if (!text.empty()) {
            text += '\n';
        }
        text += pattern;
    }
    return text;
}

std::string ProtectionListEditing::shownText(std::span<const ShownPattern> shown) {
    std::vector<std::string> lines;
    std::unordered_set<std::string> seen;
    for (const auto& pattern : shown) {
        for (const auto& line : pattern.lines) {
            // Two patterns can protect the same place. Its line stays where it first came, and
            // storedPatterns later credits it to both patterns.
            if (seen.insert(line).second) lines.push_back(line);
        }
    }
    return editorText(lines);
}

std::vector<std::string> ProtectionListEditing::storedPatterns(std::span<const std::string> lines,
                                                              std::span<const ShownPattern> shown) {
    const std::unordered_set<std::string_view> typed(lines.begin(), lines.end());
    // The test for no lines is needed because all_of is true for an empty range: without it an
    // unseen pattern would count as complete.
    const auto complete = [&typed](const ShownPattern& pattern) {
        return !pattern.lines.empty() && std::all_of(pattern.lines.begin(), pattern.lines.end(),
                                                     [&typed](const std::string& line) { return typed.contains(line); });
    };
    // One mark for each shown pattern, so a pattern with several lines, or an unseen one reached
    // by several calls, is stored once.
    std::vector<bool> emitted(shown.size(), false);
    std::vector<std::string> out;
    // The unseen patterns before `end` that are not stored yet, in their order.
    const auto keepUnseenBefore = [&](std::size_t end) {
        for (std::size_t j = 0; j < end; ++j) {
            if (!emitted[j] && shown[j].lines.empty()) {
                out.push_back(shown[j].stored);
                emitted[j] = true;
            }
        }
    };
    // Say A shows x1 and x2, and U after it shows nothing. For x1, x2, new the result is A, U,
    // new: x1 stores A and then U, x2 is covered and adds nothing, new is stored as typed. With x2
    // deleted A is incomplete, so the result is x1, U, new.
    for (const auto& line : lines) {
        bool covered = false;
        std::size_t keepAlso = 0;
        // The search goes on after a match, because a line shared by two patterns must store each
        // of them that is complete.
        for (std::size_t j = 0; j < shown.size(); ++j) {
            const auto& pattern = shown[j];
            if (std::find(pattern.lines.begin(), pattern.lines.end(), line) == pattern.lines.end()) continue;
            // A shown line keeps the unseen patterns before its own in their places.
            keepUnseenBefore(j);
            // And those right after its pattern stay with it, ahead of lines typed below it.
            std::size_t next = j + 1;
            while (next < shown.size() && shown[next].lines.empty()) ++next;
            // Only remembered here: these unseen patterns must follow the line or its pattern,
            // which is not stored until later in this pass.
            keepAlso = std::max(keepAlso, next);
            if (!complete(pattern)) continue;
            // Set before the check for an already stored pattern; otherwise the second line of a
            // complete pattern would also be stored as typed.
            covered = true;
            if (emitted[j]) continue;
            out.push_back(pattern.stored);
            emitted[j] = true;
        }
        if (!covered) out.push_back(line);
        keepUnseenBefore(keepAlso);
    }
    // Picks up the unseen patterns no line led to, which is all of them when the editor was
    // emptied.
    keepUnseenBefore(shown.size());
    return out;
}

std::vector<std::string> ProtectionListEditing::linesToSave(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Takes the line from `start` up to, not including, `end`. Trimming comes before the empty
    // test, so a line of white space alone is dropped too.
    const auto take = [&](std::size_t end) {
        auto line = scan::trimUnicode(text.substr(start, end - start));
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = protectionLineBreak(text, i)) {
            take(i);
            i += n;
            // The next line begins after the whole break, which may be two or three bytes long.
            start = i;
        } else {
            ++i;
        }
    }
    // The last line has no break to end it. After a closing break this is an empty piece, which is
    // dropped.
    take(text.size());
    return lines;
}

bool ProtectionListEditing::saveEnabled(bool unreadable, std::string_view text) {
    // An empty text can be saved while the file is readable; saveCheck answers that case with
    // ConfirmEmpty.
    return !unreadable || !linesToSave(text).empty();
}

ProtectionListEditing::SaveCheck ProtectionListEditing::saveCheck(std::span<const std::string> lines,
                                                                  std::span<const std::string> defaults) {
    // Tested first, since an empty list also drops every default and would otherwise get the other
    // question.
    if (lines.empty()) {
        return SaveCheck::ConfirmEmpty;
    }
    const std::unordered_set<std::string_view> kept(lines.begin(), lines.end());
    // Defaults are compared as exact text, and order and extra lines do not matter: with defaults
    // a and b, the lines b, c, a are Direct, while a, c asks first. A default written another way
    // counts as left out.
    const bool dropsDefault =
        std::any_of(defaults.begin(), defaults.end(), [&](const std::string& d) { return !kept.contains(d); });
    return dropsDefault ? SaveCheck::ConfirmDroppedDefaults : SaveCheck::Direct;
}

std::string ProtectionListEditing::unreadableWarning(std::string_view shownPath, std::string_view error,
                                                     scan::AppResolvedLanguage language) {
    if (language == scan::AppResolvedLanguage::English) {
        // The error is inserted as it is, with no full stop added, so it has to end its own
        // sentence and already be in `language`.
        return "Sorvi can't read the protection list file (" + std::string(shownPath) + "): " + std::string(error) +
               " Until it's fixed, cleanups remove nothing. Fix the file, or choose Restore Defaults and save to "
               "replace it with the default list.";
    }
    return "读不出保护名单文件（" + std::string(shownPath) + "）：" + std::string(error) +
           " 修好之前，所有清理都不会删除任何东西。可以修复这个文件，或者点「恢复默认」再保存，用默认名单替换它。";
}

std::string ProtectionListEditing::confirmationText(SaveCheck check, scan::AppResolvedLanguage language) {
    const bool en = language == scan::AppResolvedLanguage::English;
    switch (check) {
    case SaveCheck::ConfirmEmpty:
        return en ? "Save an empty protection list? Cleanups will no longer skip any of your own locations."
                  : "要保存空的保护名单吗？清理将不再跳过你自己的任何位置。";
    case SaveCheck::ConfirmDroppedDefaults:
        return en ? "This list leaves out default protections. Save it anyway? Cleanups may then remove what "
                    "those patterns kept safe."
                  : "这份名单去掉了默认的保护规则。仍要保存吗？之后清理可能会删除这些规则原本保护的内容。";
    // Direct has no question and gives an empty string.
    case SaveCheck::Direct:
        break;
    }
    return {};
}

}  // namespace sorvi::kit
