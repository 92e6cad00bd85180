#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::kit {

// One item a receipt line names: as it is shown, and the reason it is grouped under, both in the
// line's language. `detail` is grouped with the reason (two failures with different messages are
// two groups); empty for none.
struct ReceiptLineItem {
    std::string name;
    std::string reason;
    std::string detail;
};

// The items of one reason: the index of its first item, its names as a line shows them
// ("a, b, c and 2 more" / "a、b、c 等 5 项") and how many items it holds.
struct ReceiptLineGroup {
    std::size_t first = 0;
    std::string names;
    std::int64_t count = 0;

    friend bool operator==(const ReceiptLineGroup&, const ReceiptLineGroup&) = default;
};

// The lines that say what a removal left where it was, and what it found already gone: the one
// builder of every page's receipt lines. Pure; thread-safe.
struct ReceiptLines {
    ReceiptLines() = delete;

    // Names a group shows before it counts the rest.
    static constexpr std::size_t shownNames = 3;

    // The items grouped by reason and detail, in the order the groups first come; each shows its
    // first three distinct names, then "and N more" (N the others) or "等 N 项" (N all of them).
    [[nodiscard]] static std::vector<ReceiptLineGroup> grouped(const std::vector<ReceiptLineItem>& items,
                                                               scan::AppResolvedLanguage language);
    // What stayed: "Kept: a, b — <reason>; c — <reason>" / "保留了：a、b — <reason>；c — <reason>";
    // none without items.
    [[nodiscard]] static std::optional<std::string> kept(const std::vector<ReceiptLineItem>& items,
                                                         scan::AppResolvedLanguage language);
    // What failed: "Failed: ~/a, ~/b — Permission denied; ~/c — <reason>" / "失败：~/a、~/b — 没有权限；…",
    // grouped as the Kept line groups (ReceiptLines::failed makes the items); past three reasons,
    // the failures of the others are counted: "; and 2 more" / "；另有 2 项". None without items.
    [[nodiscard]] static std::optional<std::string> failures(const std::vector<ReceiptLineItem>& items,
                                                             scan::AppResolvedLanguage language);
    // The words that tell an item another program had removed before the removal came to it:
    // "Already gone" / "已经不在原处".
    [[nodiscard]] static std::string goneTitle(scan::AppResolvedLanguage language);
    // What another program had removed before the removal came to it, named by where it was (the
    // home folder written "~"): "Already gone: ~/code/app/node_modules" / "已经不在原处：…"; none
    // without paths.
    [[nodiscard]] static std::optional<std::string> gone(const std::vector<std::string>& paths, std::string_view home,
                                                         scan::AppResolvedLanguage language);

    // An item that failed or stayed, as a line names it: by the entry its cause names (the entry
    // inside a folder that could not be removed), else by `path`, from "~" on; and why, through
    // the one cause rule in `language` ("Permission denied" / "没有权限"), with how many entries
    // of the folder stayed when the cause counts them. No reason: "Unknown reason" / "未知原因".
    [[nodiscard]] static ReceiptLineItem failed(std::string_view path, const std::optional<std::string>& reason,
                                                std::string_view home, scan::AppResolvedLanguage language);

    // A chosen row not taken on its own, whose files went with a chosen folder above it.
    struct WentWith {
        std::string path;
        std::string folder;
    };
    // "~/.cache/mozilla/firefox was not taken on its own: a folder on its way became a symbolic
    // link; its files went with ~/.cache" (one sentence each); none without items.
    [[nodiscard]] static std::optional<std::string> wentWith(const std::vector<WentWith>& items, std::string_view home,
                                                             scan::AppResolvedLanguage language);
};

}  // namespace sorvi::kit
