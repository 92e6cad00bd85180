/*
 * Builds the sentences a receipt shows about items that stayed, failed, were already gone or went
 * with a folder above them. Items come in with name and reason already worded; for failures,
 * `failed` does that wording. The kept and failure lines go through groupedLine, which has
 * `grouped` gather items by cause and then writes each group with its reason, while `gone` uses
 * `grouped` directly and wentWith writes whole sentences of its own. Lines without items are
 * nullopt, so a caller can leave them out.
 */
#include "ui-kit/rules/ReceiptLines.h"

#include <algorithm>

#include "core/scan-model/ListSeparator.h"
#include "core/scan-model/SystemMessageText.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

namespace {

// A group while it is being gathered. `first` is an index into the caller's items, through which
// reason and detail are read; `count` takes in every item, also those whose name is not listed.
struct Collected {
    std::size_t first = 0;
    std::vector<std::string> names;
    std::int64_t count = 0;
};

std::string namesOf(const Collected& group, scan::AppResolvedLanguage language) {
    std::string out = scan::joinedList(group.names, language);
    // With five different names, three are listed: English counts the rest, "a, b, c and 2 more",
    // and Chinese the whole group, "a、b、c 等 5 项". A repeated name adds to the count alone, so a,
    // a, b gives "a, b and 1 more".
    const auto more = group.count - static_cast<std::int64_t>(group.names.size());
    if (more > 0) {
        out += language == scan::AppResolvedLanguage::English ? " and " + std::to_string(more) + " more"
                                                              : " 等 " + std::to_string(group.count) + " 项";
    }
    return out;
}

}  // namespace

std::vector<ReceiptLineGroup> ReceiptLines::grouped(const std::vector<ReceiptLineItem>& items,
                                                    scan::AppResolvedLanguage language) {
    std::vector<Collected> collected;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const ReceiptLineItem& item = items[index];
        // A search in the vector, not a map, keeps the groups in the order their first items came.
        auto group = std::find_if(collected.begin(), collected.end(), [&](const Collected& c) {
            return items[c.first].reason == item.reason && items[c.first].detail == item.detail;
        });
        // The iterator is taken anew from insert, because growing the vector invalidates the old
        // one.
        if (group == collected.end()) group = collected.insert(collected.end(), Collected{index, {}, 0});
        ++group->count;
        if (group->names.size() < shownNames &&
            std::find(group->names.begin(), group->names.end(), item.name) == group->names.end()) {
            group->names.push_back(item.name);
        }
    }
    std::vector<ReceiptLineGroup> out;
    out.reserve(collected.size());
    for (const Collected& group : collected) out.push_back({group.first, namesOf(group, language), group.count});
    return out;
}

namespace {

// "<title>a, b — <reason>; c — <reason>": the items by reason, at most `shownGroups` reasons,
// then "; and N more" / "；另有 N 项" for the items of the others.
std::string groupedLine(std::string title, const std::vector<ReceiptLineItem>& items, scan::AppResolvedLanguage language,
                        std::size_t shownGroups) {
    const bool en = language == scan::AppResolvedLanguage::English;
    std::string line = std::move(title);
    const std::vector<ReceiptLineGroup> groups = ReceiptLines::grouped(items, language);
    std::int64_t more = 0;
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const ReceiptLineGroup& group = groups[index];
        // Groups past the limit are not written, but their items are counted. With a limit of 3
        // and groups of 4, 1, 1, 2 and 3 items, the line ends in "; and 5 more": items, not
        // reasons.
        if (index >= shownGroups) {
            more += group.count;
            continue;
        }
        if (index > 0) line += en ? "; " : "；";
        line += group.names;
        // Items of a group share their reason, so the first one's serves for all. The detail is
        // not written; it only keeps groups apart.
        if (!items[group.first].reason.empty()) line += " — " + items[group.first].reason;
    }
    if (more > 0) line += en ? "; and " + std::to_string(more) + " more" : "；另有 " + std::to_string(more) + " 项";
    return line;
}

}  // namespace

std::optional<std::string> ReceiptLines::kept(const std::vector<ReceiptLineItem>& items,
                                              scan::AppResolvedLanguage language) {
    if (items.empty()) return std::nullopt;
    const bool en = language == scan::AppResolvedLanguage::English;
    // There can't be more groups than items, so this limit lets every reason be written.
    return groupedLine(en ? "Kept: " : "保留了：", items, language, items.size());
}

std::optional<std::string> ReceiptLines::failures(const std::vector<ReceiptLineItem>& items,
                                                  scan::AppResolvedLanguage language) {
    if (items.empty()) return std::nullopt;
    const bool en = language == scan::AppResolvedLanguage::English;
    // Here shownNames also limits the reasons: three are written and the failures under the others
    // are counted.
    return groupedLine(en ? "Failed: " : "失败：", items, language, shownNames);
}

std::string ReceiptLines::goneTitle(scan::AppResolvedLanguage language) {
    // ReceiptBannerContent::itemReason uses these words as well, so a single item and the line of
    // `gone` say the same.
    return language == scan::AppResolvedLanguage::English ? "Already gone" : "已经不在原处";
}

std::optional<std::string> ReceiptLines::gone(const std::vector<std::string>& paths, std::string_view home,
                                              scan::AppResolvedLanguage language) {
    if (paths.empty()) return std::nullopt;
    std::vector<ReceiptLineItem> items;
    items.reserve(paths.size());
    // With reason and detail left empty, all paths fall into one group.
    for (const std::string& path : paths) items.push_back({ReviewRowRules::abbreviatedPath(path, home), {}, {}});
    const bool en = language == scan::AppResolvedLanguage::English;
    // The front group therefore holds everything, and the empty test above guarantees that it
    // exists. Past three distinct paths the rest are counted.
    return goneTitle(language) + (en ? ": " : "：") + grouped(items, language).front().names;
}

ReceiptLineItem ReceiptLines::failed(std::string_view path, const std::optional<std::string>& reason,
                                     std::string_view home, scan::AppResolvedLanguage language) {
    const bool en = language == scan::AppResolvedLanguage::English;
    // A missing reason and an empty one are treated alike, and the item is named by its own path.
    if (!reason || reason->empty()) {
        return {ReviewRowRules::abbreviatedPath(path, home), en ? "Unknown reason" : "未知原因", {}};
    }
    const auto cause = scan::SystemMessageText::entryCauseOf(*reason);
    // The reason names no entry of its own, so it is worded whole and the item keeps the path it
    // was given.
    if (!cause) return {ReviewRowRules::abbreviatedPath(path, home), scan::SystemMessageText::in(*reason, language), {}};
    std::string why = scan::SystemMessageText::in(cause->reason, language);
    // The name returned below is the single entry the cause gives, so the folder and its count go
    // into the reason: four entries in ~/a add "(4 entries inside ~/a could not be removed)". As
    // reasons decide the groups, such failures of different folders stay apart.
    if (cause->entriesInside > 1) {
        const std::string count = std::to_string(cause->entriesInside);
        const std::string folder = ReviewRowRules::abbreviatedPath(path, home);
        why += en ? " (" + count + " entries inside " + folder + " could not be removed)"
                  : "（" + folder + " 里有 " + count + " 项无法删除）";
    }
    // A cause stored as the home wrote it ("~/…") stays so; a whole path is written from "~" on.
    return {ReviewRowRules::abbreviatedPath(cause->path, home), std::move(why), {}};
}

std::optional<std::string> ReceiptLines::wentWith(const std::vector<WentWith>& items, std::string_view home,
                                                  scan::AppResolvedLanguage language) {
    if (items.empty()) return std::nullopt;
    const bool en = language == scan::AppResolvedLanguage::English;
    std::string line;
    for (const WentWith& item : items) {
        const std::string row = ReviewRowRules::abbreviatedPath(item.path, home);
        const std::string folder = ReviewRowRules::abbreviatedPath(item.folder, home);
        // English sentences need a space between them; the Chinese ones end in a full-width stop
        // and follow directly.
        if (!line.empty()) line += en ? " " : "";
        line += en ? row + " was not taken on its own: a folder on its way became a symbolic link; its files went with " +
                         folder + "."
                   : row + " 没有单独清理：它路径上的一个文件夹变成了符号链接，它的文件已随 " + folder + " 一同移除。";
    }
    return line;
}

}  // namespace sorvi::kit
