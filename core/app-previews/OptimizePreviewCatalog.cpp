/*
 * Holds the fixed table of steps and makes report entries from it. The texts are stored in both
 * languages and one is picked each time an entry or detail is made, so the table itself does not
 * depend on the language.
 */
#include "core/app-previews/OptimizePreviewCatalog.h"

#include <algorithm>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::apppreviews {

OptimizePreviewEntry OptimizePreviewCatalog::Item::localizedEntry() const {
    // Safe and without detail is only the starting state; `entry` and the preview's `snapshot`
    // overwrite what differs.
    return OptimizePreviewEntry{id, scan::AppLocalization::currentText(zhName, enName),
                                scan::AppLocalization::currentText(zhDescription, enDescription), true, std::nullopt};
}

const std::vector<OptimizePreviewCatalog::Item>& OptimizePreviewCatalog::items() {
    // Built once on the first call and kept until the program ends, so the references and pointers
    // given out stay valid. Row order becomes report order and so the order in which steps run.
    // The five fields are all strings, so swapped texts would still compile.
    static const std::vector<Item> rows = {
        {std::string(dnsStepID), "DNS 缓存刷新", "DNS Cache Refresh",
         "清空本机的 DNS 解析缓存；网站换了地址但仍打不开时有用。",
         "Clear the local DNS resolver cache; useful when a site moved but still won't load."},
        {std::string(thumbnailStepID), "缩略图缓存重置", "Thumbnail Cache Reset",
         "清空缩略图缓存；预览图显示错误或旧内容时有用。",
         "Reset the thumbnail cache; useful when previews show wrong or stale content."},
        {std::string(dockStepID), "重启桌面面板", "Restart Desktop Panel",
         "重新启动桌面面板；图标或徽标显示异常时有用。", "Relaunch the desktop panel; useful when icons or badges look wrong."},
    };
    return rows;
}

const OptimizePreviewCatalog::Item* OptimizePreviewCatalog::item(std::string_view id) {
    const auto& rows = items();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Item& row) { return row.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

std::string OptimizePreviewCatalog::unavailableDetail() {
    return scan::AppLocalization::currentText("此系统上不可用。", "Not available on this system.");
}

OptimizePreviewEntry OptimizePreviewCatalog::entry(std::string_view id, std::optional<std::string> fallbackName,
                                                   std::optional<std::string> fallbackDescription, bool safe) {
    // A known id ignores both fallbacks. An unknown id "x" without fallbacks is named "x" and has
    // an empty description.
    if (const Item* row = item(id)) {
        OptimizePreviewEntry made = row->localizedEntry();
        made.safe = safe;
        return made;
    }
    return OptimizePreviewEntry{std::string(id), fallbackName.value_or(std::string(id)),
                                fallbackDescription.value_or(std::string()), safe, std::nullopt};
}

}  // namespace sorvi::apppreviews
