#include "ui-kit/rules/ReceiptLines.h"

#include <algorithm>

#include "core/scan-model/ListSeparator.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

namespace {

struct Collected {
    std::size_t first = 0;
    std::vector<std::string> names;
    std::int64_t count = 0;
};

std::string namesOf(const Collected& group, scan::AppResolvedLanguage language) {
    std::string out = scan::joinedList(group.names, language);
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
        auto group = std::find_if(collected.begin(), collected.end(), [&](const Collected& c) {
            return items[c.first].reason == item.reason && items[c.first].detail == item.detail;
        });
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

std::optional<std::string> ReceiptLines::kept(const std::vector<ReceiptLineItem>& items,
                                              scan::AppResolvedLanguage language) {
    if (items.empty()) return std::nullopt;
    const bool en = language == scan::AppResolvedLanguage::English;
    std::string line = en ? "Kept: " : "保留了：";
    bool firstGroup = true;
    for (const ReceiptLineGroup& group : grouped(items, language)) {
        if (!firstGroup) line += en ? "; " : "；";
        firstGroup = false;
        line += group.names;
        if (!items[group.first].reason.empty()) line += " — " + items[group.first].reason;
    }
    return line;
}

std::string ReceiptLines::goneTitle(scan::AppResolvedLanguage language) {
    return language == scan::AppResolvedLanguage::English ? "Already gone" : "已经不在原处";
}

std::optional<std::string> ReceiptLines::gone(const std::vector<std::string>& paths, std::string_view home,
                                              scan::AppResolvedLanguage language) {
    if (paths.empty()) return std::nullopt;
    std::vector<ReceiptLineItem> items;
    items.reserve(paths.size());
    for (const std::string& path : paths) items.push_back({ReviewRowRules::abbreviatedPath(path, home), {}, {}});
    const bool en = language == scan::AppResolvedLanguage::English;
    return goneTitle(language) + (en ? ": " : "：") + grouped(items, language).front().names;
}

}  // namespace sorvi::kit
